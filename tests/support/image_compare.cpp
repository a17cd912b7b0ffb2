// SPDX-License-Identifier: MIT
#include "support/image_compare.h"

#include <GL/gl.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace morva_test {

namespace {

// Builds the path inside the compile-time reference folder, e.g. name "grid" gives that folder
// plus "/grid.png".
std::string reference_path(const std::string& name)
{
    return std::string(MORVA_REFERENCE_DIR) + "/" + name + ".png";
}

bool refreshing()
{
    // Only the exact value "1" turns refreshing on; "true", "yes" or an empty value leave it off.
    const char* flag = getenv("MORVA_REFRESH_REFERENCES");
    return flag && strcmp(flag, "1") == 0;
}

// PNG rows run top to bottom, OpenGL's bottom to top.
bool write_png(const std::string& path, const RgbaImage& image)
{
    const int stride = image.width * 4;
    // Starting at the last buffer row and stepping by a negative stride hands stb the rows
    // top-first without copying, e.g. a 4x3 image has stride 16 and its last row starts at byte
    // 32.
    const uint8_t* last_row = image.pixels.data() + size_t(image.height - 1) * size_t(stride);
    return stbi_write_png(path.c_str(), image.width, image.height, 4, last_row, -stride) != 0;
}

bool read_png(const std::string& path, RgbaImage& image)
{
    int w = 0;
    int h = 0;
    int channels = 0;
    // Asking for 4 channels makes stb expand grey or RGB files to RGBA, so the buffer holds w*h*4
    // bytes whatever the file stored.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data)
        return false;
    image.width = w;
    image.height = h;
    image.pixels.resize(size_t(w) * size_t(h) * 4);
    const size_t stride = size_t(w) * 4;
    // Flips the rows so the result is bottom-first like read_framebuffer's; buffer row 0 takes the
    // file's last row.
    for (int row = 0; row < h; ++row)
        memcpy(image.pixels.data() + size_t(row) * stride, data + size_t(h - 1 - row) * stride, stride);
    stbi_image_free(data);
    return true;
}

std::string describe(const ImageDifference& d)
{
    std::ostringstream out;
    out.precision(3);
    out << "max (" << d.max[0] << ", " << d.max[1] << ", " << d.max[2] << ", " << d.max[3] << "), mean ("
        << d.mean[0] << ", " << d.mean[1] << ", " << d.mean[2] << ", " << d.mean[3] << ")";
    return out.str();
}

} // namespace

ImageDifference compare_images(const RgbaImage& a, const RgbaImage& b)
{
    ImageDifference d;
    // Only the overlapping bytes are compared, so unequal sizes are not an error here;
    // matches_reference checks the sizes first.
    const size_t count = std::min(a.pixels.size(), b.pixels.size()) / 4;
    double sums[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c) {
            const int diff = std::abs(int(a.pixels[i * 4 + c]) - int(b.pixels[i * 4 + c]));
            d.max[c] = std::max(d.max[c], diff);
            sums[c] += diff;
        }
    }
    // With no pixels the means stay 0 instead of dividing by zero. Example: two pixels whose red
    // differs by 2 and 6 give max 6, mean 4.
    for (int c = 0; c < 4 && count > 0; ++c)
        d.mean[c] = sums[c] / double(count);
    return d;
}

RgbaImage read_framebuffer(int x, int y, int width, int height)
{
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * size_t(height) * 4);
    // Alignment 1 makes the driver pack rows exactly width*4 bytes apart, matching the vector's
    // size.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    return image;
}

::testing::AssertionResult matches_reference(const std::string& name, const RgbaImage& actual,
                                             ImageThresholds thresholds)
{
    const std::string path = reference_path(name);
    // In refresh mode the rendering becomes the new reference and the assertion passes without
    // comparing anything.
    if (refreshing()) {
        if (!write_png(path, actual))
            return ::testing::AssertionFailure() << "could not write " << path;
        return ::testing::AssertionSuccess() << "refreshed " << path;
    }
    RgbaImage expected;
    if (!read_png(path, expected))
        return ::testing::AssertionFailure()
               << "no reference image " << path << " (scripts/refresh-references.sh makes it)";
    if (expected.width != actual.width || expected.height != actual.height)
        return ::testing::AssertionFailure()
               << name << ": reference is " << expected.width << "x" << expected.height << ", the rendering "
               << actual.width << "x" << actual.height;
    const ImageDifference d = compare_images(expected, actual);
    bool within = true;
    // Every channel must meet both limits: with the defaults one pixel off by 9 fails though the
    // mean is tiny, and a mean of 0.6 fails though no pixel exceeds 8.
    for (int c = 0; c < 4; ++c)
        within = within && d.max[c] <= thresholds.max_channel && d.mean[c] <= thresholds.mean_channel;
    if (within)
        return ::testing::AssertionSuccess();
    // A relative path, so the file lands in the process's working directory.
    const std::string actual_path = name + ".actual.png";
    write_png(actual_path, actual);
    return ::testing::AssertionFailure()
           << name << " differs from its reference: " << describe(d) << "; allowed max "
           << thresholds.max_channel << ", mean " << thresholds.mean_channel << "; the rendering is in "
           << actual_path;
}

} // namespace morva_test
