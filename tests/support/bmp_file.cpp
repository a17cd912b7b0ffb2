// SPDX-License-Identifier: MIT
#include "support/bmp_file.h"

#include <fstream>
#include <vector>

namespace morva_test {

bool write_bmp(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    // Zero or negative sizes write nothing.
    if (width <= 0 || height <= 0) {
        return false;
    }
    // Rows pad to a multiple of 4 bytes: a width of 5 gives 15 bytes, and (15 + 3) & ~3 = 16.
    const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    // 54 = 14-byte file header + 40-byte info header, with pixels right after.
    const size_t size = 54 + row * static_cast<size_t>(height);
    std::vector<uint8_t> f(size, 0);
    // Stores fields little-endian, low byte first, as BMP requires.
    auto put32 = [&f](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            f[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<uint32_t>(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    f[26] = 1;
    f[28] = 24;
    // Pixels are stored blue, green, red. Padding bytes stay zero from the vector's fill.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = 54 + row * static_cast<size_t>(y) + static_cast<size_t>(x) * 3;
            f[at] = b;
            f[at + 1] = g;
            f[at + 2] = r;
        }
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    // The stream state reports both a failed open and a failed write.
    return static_cast<bool>(out);
}

} // namespace morva_test
