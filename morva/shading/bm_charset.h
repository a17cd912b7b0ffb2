// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace morva {

// One glyph of a bitmap-font atlas: its rectangle in the atlas (pixels),
// the offset from the pen position to the rectangle's top-left corner, and
// how far the pen moves on.
struct MORVA_API BMCharDescriptor {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    int16_t xoffset = 0;
    int16_t yoffset = 0;
    int16_t xadvance = 0;
    uint16_t page = 0;
};

// A bitmap-font description: metrics, the 256 glyphs indexed by character
// code, and the atlas image file of page 0.
struct MORVA_API BMCharset {
    static constexpr int kNumChars = 256;
    static constexpr int kPageFileSize = 1024;

    int16_t line_height = 0;
    int32_t padding_up = 0;
    int32_t padding_right = 0;
    int32_t padding_down = 0;
    int32_t padding_left = 0;
    int32_t spacing_x = 0;
    int32_t spacing_y = 0;
    int16_t base = 0;
    uint16_t scale_w = 0;
    uint16_t scale_h = 0;
    BMCharDescriptor chars[kNumChars];
    char page_file[kPageFileSize] = {};
};

// Descriptions larger than this are refused before parsing.
constexpr size_t kMaxBMDescriptionBytes = 8u << 20;

// Reads the XML form of a BMFont description from `text` (`length` bytes,
// no terminating zero needed) into `out`. False with the reason in `error`
// when the text is not XML, has no root element, or lacks what laying out
// text needs: a common element with a non-zero atlas size, a page file and
// a chars element. Values that do not fit their fields and absurd counts
// refuse the description; a char whose id lies outside the 256 glyphs is
// skipped. `out` is written only on success.
MORVA_API bool bm_parse_charset(const char* text, size_t length, BMCharset& out, std::string& error);

} // namespace morva
