// SPDX-License-Identifier: MIT
#pragma once

namespace morva {

class Image;

// Screenshot file kinds, chosen by the name's extension (any letter case).
enum SCREENSHOT_FILE { SCREENSHOT_FILE_UNKNOWN, SCREENSHOT_FILE_PNG, SCREENSHOT_FILE_JPEG };

SCREENSHOT_FILE screenshot_file_kind(const char* path);

// Writes an 8-bit RGBA image, rows top first, as PNG; false when the file
// cannot be written.
bool write_png_file(Image& image, const char* path);

} // namespace morva
