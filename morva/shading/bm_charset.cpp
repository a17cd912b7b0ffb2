// SPDX-License-Identifier: MIT
#include <morva/shading/bm_charset.h>

#include <tinyxml2.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace morva {

namespace {

using tinyxml2::XMLElement;

// strncmp stops at the terminating null, so the short names compared here still need an exact
// match.
constexpr size_t kNameCompareLength = 64;
// A BMFont description lists at most one entry per code point of the basic
// multilingual plane, in at most that many pages.
constexpr int kMaxCount = 65536;

bool named(const XMLElement* element, const char* name)
{
    return std::strncmp(element->Name(), name, kNameCompareLength) == 0;
}

std::string describe(const char* element, const char* attribute, int value)
{
    // Long element names are truncated by snprintf to fit the 160 bytes.
    char text[160];
    std::snprintf(text, sizeof(text), "%s %s=%d is out of range", element, attribute, value);
    return text;
}

// Reads an integer attribute into a field of type T when present. False
// (with the reason) when it is present but does not fit.
template <class T>
bool read_field(const XMLElement* element, const char* attribute, T& field, std::string& error)
{
    int value = 0;
    // An absent or non-integer attribute is not an error: the field keeps its prior value.
    if (element->QueryIntAttribute(attribute, &value) != tinyxml2::XML_SUCCESS) {
        return true;
    }
    // The range is T's own, so an out-of-range value fails with a message rather than wrapping in
    // the cast.
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
        error = describe(element->Name(), attribute, value);
        return false;
    }
    field = static_cast<T>(value);
    return true;
}

// Only checks that the value lies in 0..65536. The count is not stored and not compared with the
// elements actually present.
bool read_count(const XMLElement* element, const char* attribute, std::string& error)
{
    int count = 0;
    if (element->QueryIntAttribute(attribute, &count) != tinyxml2::XML_SUCCESS) {
        return true;
    }
    if (count < 0 || count > kMaxCount) {
        error = describe(element->Name(), attribute, count);
        return false;
    }
    return true;
}

void read_info(const XMLElement* info, BMCharset& cs)
{
    int p[4];
    const char* padding = info->Attribute("padding");
    // All four integers must parse or the padding stays unchanged: "1,2,3,4" gives up 1, right 2,
    // down 3, left 4. The values are not range-checked.
    if (padding && std::sscanf(padding, "%d,%d,%d,%d", &p[0], &p[1], &p[2], &p[3]) == 4) {
        cs.padding_up = p[0];
        cs.padding_right = p[1];
        cs.padding_down = p[2];
        cs.padding_left = p[3];
    }
    int s[2];
    const char* spacing = info->Attribute("spacing");
    // The same rule holds for spacing: both numbers or neither.
    if (spacing && std::sscanf(spacing, "%d,%d", &s[0], &s[1]) == 2) {
        cs.spacing_x = s[0];
        cs.spacing_y = s[1];
    }
}

bool read_common(const XMLElement* common, BMCharset& cs, std::string& error)
{
    // Short-circuits at the first field that does not fit, and the error names that field.
    return read_field(common, "scaleW", cs.scale_w, error) &&
           read_field(common, "scaleH", cs.scale_h, error) && read_field(common, "base", cs.base, error) &&
           read_field(common, "lineHeight", cs.line_height, error) && read_count(common, "pages", error);
}

// Only page 0 is used: the first page element, once.
void read_pages(const XMLElement* pages, BMCharset& cs)
{
    // Once a file is set, later pages elements are ignored. A pages element whose first page has
    // no file leaves the way open for the next one.
    if (cs.page_file[0]) {
        return;
    }
    const XMLElement* page = pages->FirstChildElement();
    // The first child element must be a page; otherwise this pages element sets nothing.
    if (!page || !named(page, "page")) {
        return;
    }
    const char* file = page->Attribute("file");
    if (file) {
        std::strncpy(cs.page_file, file, sizeof(cs.page_file) - 1);
    }
}

bool read_char(const XMLElement* ch, BMCharset& cs, std::string& error)
{
    int id = 0;
    ch->QueryIntAttribute("id", &id);
    // Ids outside the table are skipped without error.
    if (id < 0 || id >= BMCharset::kNumChars) {
        return true;
    }
    // Works on a copy and commits only when every field fits, so a failing char leaves its entry
    // untouched. A repeated id overwrites only the attributes it carries.
    BMCharDescriptor d = cs.chars[id];
    const bool fits =
        read_field(ch, "x", d.x, error) && read_field(ch, "y", d.y, error) &&
        read_field(ch, "width", d.width, error) && read_field(ch, "height", d.height, error) &&
        read_field(ch, "page", d.page, error) && read_field(ch, "xadvance", d.xadvance, error) &&
        read_field(ch, "xoffset", d.xoffset, error) && read_field(ch, "yoffset", d.yoffset, error);
    if (fits) {
        cs.chars[id] = d;
    }
    return fits;
}

bool read_chars(const XMLElement* chars, BMCharset& cs, std::string& error)
{
    if (!read_count(chars, "count", error)) {
        return false;
    }
    for (const XMLElement* ch = chars->FirstChildElement(); ch; ch = ch->NextSiblingElement()) {
        // Other child elements are skipped; the first char that fails ends the whole parse.
        if (named(ch, "char") && !read_char(ch, cs, error)) {
            return false;
        }
    }
    return true;
}

bool check_complete(bool has_common, bool has_chars, const BMCharset& cs, std::string& error)
{
    // Checked in this order, so the error names only the first thing missing.
    if (!has_common) {
        error = "no common element";
    } else if (cs.scale_w == 0 || cs.scale_h == 0) {
        error = "the atlas size (common scaleW, scaleH) is missing or zero";
    } else if (!cs.page_file[0]) {
        error = "no page file (pages/page file)";
    } else if (!has_chars) {
        error = "no chars element";
    } else {
        return true;
    }
    return false;
}

} // namespace

bool bm_parse_charset(const char* text, size_t length, BMCharset& out, std::string& error)
{
    if (!text || length == 0) {
        error = "empty description";
        return false;
    }
    // The size cap is checked before any parsing work.
    if (length > kMaxBMDescriptionBytes) {
        error = "description larger than " + std::to_string(kMaxBMDescriptionBytes) + " bytes";
        return false;
    }
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    // The length is passed explicitly, so the text need not end in a null.
    if (doc.Parse(text, length) != tinyxml2::XML_SUCCESS) {
        error = std::string("not XML: ") + doc.ErrorStr();
        return false;
    }
    const XMLElement* root = doc.RootElement();
    if (!root) {
        error = "no root element";
        return false;
    }
    BMCharset cs;
    bool has_common = false;
    bool has_chars = false;
    // Unknown elements are ignored. Repeated ones are read again in document order, each over the
    // state the earlier ones left.
    for (const XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (named(e, "info")) {
            read_info(e, cs);
        } else if (named(e, "common")) {
            has_common = true;
            if (!read_common(e, cs, error)) {
                return false;
            }
        } else if (named(e, "pages")) {
            read_pages(e, cs);
        } else if (named(e, "chars")) {
            has_chars = true;
            if (!read_chars(e, cs, error)) {
                return false;
            }
        }
    }
    if (!check_complete(has_common, has_chars, cs, error)) {
        return false;
    }
    // out is written only here, so on any failure it keeps its previous contents.
    out = cs;
    return true;
}

} // namespace morva
