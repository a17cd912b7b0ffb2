// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace morva_info {

// Writes the report as indented plain text or as one JSON document, so
// that every section describes its facts once for both forms.
class InfoWriter {
public:
    InfoWriter(FILE* out, bool json);

    // `key` names the member in JSON (ignored inside arrays); `title` is
    // the heading line in text (the key when null).
    void begin_object(const char* key, const char* title = nullptr);
    void end_object();
    void begin_array(const char* key, const char* title = nullptr);
    void end_array();

    void field(const char* key, const char* value);
    void field(const char* key, const std::string& value) { field(key, value.c_str()); }
    void field(const char* key, uint64_t value);
    void field(const char* key, bool value);
    void field(const char* key, double value);
    void list(const char* key, const std::vector<std::string>& values);
    void list(const char* key, const std::vector<int64_t>& values);

    // Closes the JSON document; call once, after the last section.
    void finish();

private:
    void json_member(const char* key);
    void text_line(const std::string& line);
    static std::string json_quote(const char* text);

    FILE* m_out;
    bool m_json;
    int m_depth = 0;
    // One entry per open object or array: true once it has a member.
    std::vector<bool> m_has_member;
    std::vector<bool> m_is_array;
};

} // namespace morva_info
