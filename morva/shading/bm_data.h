// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/vec.h>

#include <string>
#include <vector>

namespace morva {

// One queued string of bitmap-font text: where it starts, its colour and
// its bytes.
struct MORVA_API bm_string {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    vec4 color = vec4(1.0f, 1.0f, 1.0f, 1.0f);
    std::string text;
};

// The string queue of a font. Strings beyond the capacity are refused;
// resetting keeps the storage for the next frame.
class MORVA_API BmData {
public:
    BmData() = default;
    BmData(const BmData&) = delete;
    BmData& operator=(const BmData&) = delete;

    bool alloc_strings(size_t capacity);
    void free_strings();
    void reset_string_counter() { m_count = 0; }
    size_t get_string_counter() const { return m_count; }
    size_t get_capacity() const { return m_strings.size(); }
    // Null at or past the capacity.
    bm_string* get_string(size_t index);
    // Bytes of all queued strings.
    size_t get_num_chars() const;
    // False for null text or a full queue; the text is copied.
    bool add_string(float x, float y, float z, const vec4& color, const char* text);

private:
    std::vector<bm_string> m_strings;
    size_t m_count = 0;
};

} // namespace morva
