// SPDX-License-Identifier: MIT
#include <morva/shading/internal/screenshot_file.h>

#include <morva/shading/image.h>

#include <stb_image_write.h>

#include <strings.h>

#include <climits>
#include <cstring>

namespace morva {

SCREENSHOT_FILE screenshot_file_kind(const char* path)
{
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    // A dot in a directory name is no extension.
    if (!dot || std::strchr(dot, '/'))
        return SCREENSHOT_FILE_UNKNOWN;
    if (!strcasecmp(dot, ".png"))
        return SCREENSHOT_FILE_PNG;
    if (!strcasecmp(dot, ".jpg") || !strcasecmp(dot, ".jpeg"))
        return SCREENSHOT_FILE_JPEG;
    return SCREENSHOT_FILE_UNKNOWN;
}

bool write_png_file(Image& image, const char* path)
{
    Image& im = image;
    const uint64_t width = im.get_width();
    const uint64_t height = im.get_height();
    if (!path || im.get_pixel_format() != PIXEL_FORMAT_RGBA_U8 || !im.get_u8_ptr() || width == 0 ||
        height == 0 || width > INT_MAX / 4 || height > INT_MAX || im.get_u8_size() < width * height * 4)
        return false;
    return stbi_write_png(path, int(width), int(height), 4, im.get_u8_ptr(), int(width * 4)) != 0;
}

} // namespace morva
