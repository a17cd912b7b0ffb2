// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace morva_test {

// Writes a 24-bit BMP of width x height pixels of one colour; false when
// the file cannot be written.
bool write_bmp(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b);

} // namespace morva_test
