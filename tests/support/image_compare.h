// SPDX-License-Identifier: MIT
#pragma once

// Reference images: a rendered RGBA picture compared with a PNG under
// tests/references by per-channel thresholds, so that a change of look fails
// while the last bit of a driver's rounding does not.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace morva_test {

// Tightly packed 8-bit RGBA rows, bottom row first as OpenGL reads them.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Per channel (R, G, B, A): the largest absolute difference and the mean
// absolute difference over all pixels.
struct ImageDifference {
    int max[4] = {0, 0, 0, 0};
    double mean[4] = {0, 0, 0, 0};
};

struct ImageThresholds {
    int max_channel = 8;
    double mean_channel = 0.5;
};

// The images must have the same size.
ImageDifference compare_images(const RgbaImage& a, const RgbaImage& b);

// Reads the colour buffer of the current context: x, y, width, height in
// window pixels.
RgbaImage read_framebuffer(int x, int y, int width, int height);

// Compares `actual` with tests/references/<name>.png. On a mismatch the
// rendered image is written beside the test executable as <name>.actual.png.
// With MORVA_REFRESH_REFERENCES=1 in the environment the reference is
// rewritten instead (scripts/refresh-references.sh does that).
::testing::AssertionResult matches_reference(const std::string& name, const RgbaImage& actual,
                                             ImageThresholds thresholds = {});

} // namespace morva_test
