// SPDX-License-Identifier: MIT
#include "info_writer.h"

#include <cmath>

namespace morva_info {

// In JSON the outermost brace opens here and an object frame is pushed at depth 1, so top-level
// sections become its members. In text the stacks start empty at depth 0.
InfoWriter::InfoWriter(FILE* out, bool json) : m_out(out), m_json(json)
{
    if (!m_json)
        return;
    fputs("{", m_out);
    m_has_member.push_back(false);
    m_is_array.push_back(false);
    m_depth = 1;
}

// Writes the root's closing brace. Every begin must already be matched by its end, or inner
// brackets stay unclosed.
void InfoWriter::finish()
{
    if (!m_json)
        return;
    fputs("\n}\n", m_out);
    m_has_member.clear();
    m_is_array.clear();
    m_depth = 0;
}

std::string InfoWriter::json_quote(const char* text)
{
    std::string out = "\"";
    for (const char* c = text ? text : ""; *c; ++c) {
        unsigned char ch = static_cast<unsigned char>(*c);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\u%04x", ch);
            out += escaped;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

// Starts a new member of the innermost open object or array: separator,
// line break, indentation and, inside objects, the quoted key.
void InfoWriter::json_member(const char* key)
{
    // The comma goes before every member but the first of its container, which is why the flag is
    // set only after it is tested.
    if (!m_has_member.empty()) {
        if (m_has_member.back())
            fputs(",", m_out);
        m_has_member.back() = true;
    }
    // Two spaces per level: a member of the root object at depth 1 is indented by 2.
    fprintf(m_out, "\n%*s", m_depth * 2, "");
    // Array elements carry no key; list passes nullptr for them.
    if (m_is_array.empty() || !m_is_array.back())
        fprintf(m_out, "%s: ", json_quote(key).c_str());
}

void InfoWriter::text_line(const std::string& line)
{
    fprintf(m_out, "%*s%s\n", m_depth * 2, "", line.c_str());
}

void InfoWriter::begin_object(const char* key, const char* title)
{
    if (m_json) {
        json_member(key);
        fputs("{", m_out);
    } else {
        // In text the heading is printed at the parent's depth and its members one level deeper.
        text_line(title ? title : key);
    }
    m_has_member.push_back(false);
    m_is_array.push_back(false);
    ++m_depth;
}

// Pops the frame in both modes so the depth stays in step. An empty object closes as {} on the
// same line; a non-empty one puts its brace on a new line at the parent's indentation.
void InfoWriter::end_object()
{
    --m_depth;
    bool had_members = m_has_member.back();
    m_has_member.pop_back();
    m_is_array.pop_back();
    if (!m_json)
        return;
    if (had_members)
        fprintf(m_out, "\n%*s", m_depth * 2, "");
    fputs("}", m_out);
}

void InfoWriter::begin_array(const char* key, const char* title)
{
    if (m_json) {
        json_member(key);
        fputs("[", m_out);
    } else {
        text_line(std::string(title ? title : key) + ":");
    }
    m_has_member.push_back(false);
    m_is_array.push_back(true);
    ++m_depth;
}

void InfoWriter::end_array()
{
    --m_depth;
    bool had_members = m_has_member.back();
    m_has_member.pop_back();
    m_is_array.pop_back();
    if (!m_json)
        return;
    if (had_members)
        fprintf(m_out, "\n%*s", m_depth * 2, "");
    fputs("]", m_out);
}

// A null value prints as empty text, and through json_quote as "" in JSON.
void InfoWriter::field(const char* key, const char* value)
{
    if (!m_json) {
        text_line(std::string(key) + ": " + (value ? value : ""));
        return;
    }
    json_member(key);
    fputs(json_quote(value).c_str(), m_out);
}

void InfoWriter::field(const char* key, uint64_t value)
{
    if (!m_json) {
        text_line(std::string(key) + ": " + std::to_string(value));
        return;
    }
    json_member(key);
    fprintf(m_out, "%llu", static_cast<unsigned long long>(value));
}

void InfoWriter::field(const char* key, bool value)
{
    if (!m_json) {
        text_line(std::string(key) + ": " + (value ? "yes" : "no"));
        return;
    }
    json_member(key);
    fputs(value ? "true" : "false", m_out);
}

// JSON has no infinity or NaN: such a value is written as null.
void InfoWriter::field(const char* key, double value)
{
    char text[64];
    // %.9g keeps nine significant digits and drops trailing zeros: 16.0 prints as 16.
    if (std::isfinite(value))
        snprintf(text, sizeof text, "%.9g", value);
    else
        snprintf(text, sizeof text, "%s", m_json ? "null" : "unknown");
    if (!m_json) {
        text_line(std::string(key) + ": " + text);
        return;
    }
    json_member(key);
    fputs(text, m_out);
}

// In text the array's title gets a colon, and each number gets its own line one level deeper.
void InfoWriter::list(const char* key, const std::vector<int64_t>& values)
{
    begin_array(key);
    for (int64_t value : values) {
        if (m_json) {
            json_member(nullptr);
            fprintf(m_out, "%lld", static_cast<long long>(value));
        } else {
            text_line(std::to_string(value));
        }
    }
    end_array();
}

void InfoWriter::list(const char* key, const std::vector<std::string>& values)
{
    begin_array(key);
    for (const std::string& value : values) {
        if (m_json) {
            json_member(nullptr);
            fputs(json_quote(value.c_str()).c_str(), m_out);
        } else {
            text_line(value);
        }
    }
    end_array();
}

} // namespace morva_info
