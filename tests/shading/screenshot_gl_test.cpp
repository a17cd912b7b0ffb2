// SPDX-License-Identifier: MIT
// Screenshots by file name: PNG and JPEG, read back with libpng and libjpeg
// rather than the engine's own decoder.
#include "support/gl_fixture.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <morva/shading/image_codec_stb.h>
#include <morva/shading/texture_mgr.h>

#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <string>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

// Side of the square picture the tests expect. The scissor in SetUp halves it, so each quarter is
// 32 by 32.
constexpr int kSize = 64;

// Pixels are packed RGB, three bytes each, with no row padding. at(8, 8) in a 64-wide picture
// reads bytes from (8 * 64 + 8) * 3 = 1560.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // rows top first
    const unsigned char* at(int x, int y) const { return &rgb[size_t(y * width + x) * 3]; }
};

// Uses libpng's simplified API. Setting PNG_FORMAT_RGB after the header is read makes libpng
// convert to three bytes per pixel, and a row stride of 0 means packed rows. A file that is not a
// PNG fails at begin_read and leaves out untouched.
bool read_png(const std::string& path, Picture& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

bool read_jpeg(const std::string& path, Picture& out)
{
    const std::string bytes = read_file(path);
    // libjpeg reports a non-JPEG through its error exit; the magic first.
    if (bytes.size() < 3 || (unsigned char)bytes[0] != 0xFF || (unsigned char)bytes[1] != 0xD8)
        return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    // The colour space must be set between reading the header and starting decompression so each
    // scanline comes out as three RGB bytes.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
    // Each scanline is written at its own row offset, output_scanline * width * 3, so rows land
    // top first like the PNG reader's.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.rgb.data() + size_t(cinfo.output_scanline) * size_t(out.width) * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

class Screenshot : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // Returns early when the base fixture failed or skipped, for example when no GL context is
        // available, so no GL call is made without one.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The engine's start gives the manager this codec, which writes JPEG.
        ASSERT_TRUE(TextureMgr::get()->register_image_codec_plugin(new ImageCodecStb));
        // Blue below, red in the top left quarter, as the window shows it.
        renderer()->clear_color_buffer(0, 0, 1, 1);
        // Window coordinates start at the bottom left, so a 32 by 32 box at y = 32 is the upper
        // half's left quarter, which matches the red area in the comment above.
        renderer()->set_scissor(0, kSize / 2, kSize / 2, kSize / 2);
        renderer()->set_scissor_state(true);
        renderer()->clear_color_buffer(1, 0, 0, 1);
        renderer()->set_scissor_state(false);
    }
    // Stops the texture manager with the renderer while the GL context still exists, before the
    // base fixture tears it down.
    void TearDown() override
    {
        TextureMgr::get()->stop(renderer());
        GlTest::TearDown();
    }
    TempDir dir;
};

TEST_F(Screenshot, FileKindFollowsTheExtension)
{
    const struct {
        const char* name;
        bool png;
        int tolerance;
    } kCases[] = {
        {"shot.png", true, 0}, {"SHOT.PNG", true, 0}, {"shot.jpg", false, 24}, {"shot.JPEG", false, 24}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(TextureMgr::get()->do_screenshot(renderer(), path.c_str()));
        Picture picture;
        ASSERT_TRUE(c.png ? read_png(path, picture) : read_jpeg(path, picture));
        // The file must not also decode as the other kind. This shows the extension chose the
        // format, rather than one format always being written.
        EXPECT_FALSE(c.png ? read_jpeg(path, picture) : read_png(path, picture));
        // Reads the file again so the checks below run on a picture filled by the matching reader,
        // whatever the failed attempt did.
        ASSERT_TRUE(c.png ? read_png(path, picture) : read_jpeg(path, picture));
        ASSERT_EQ(picture.width, kSize);
        ASSERT_EQ(picture.height, kSize);
        const unsigned char* top_left = picture.at(8, 8);
        // (56, 56) in top-first rows is in the bottom-right quarter, which stays blue.
        const unsigned char* bottom_right = picture.at(kSize - 8, kSize - 8);
        EXPECT_NEAR(top_left[0], 255, c.tolerance);
        EXPECT_NEAR(top_left[2], 0, c.tolerance);
        EXPECT_NEAR(bottom_right[0], 0, c.tolerance);
        EXPECT_NEAR(bottom_right[2], 255, c.tolerance);
    }
}

TEST_F(Screenshot, UnknownExtensionWritesNothingAndSaysSo)
{
    // Only the end of the name counts: ".bmp" is not accepted, a name with no extension is
    // refused, and ".png" in a directory part does not make "shot" a PNG.
    for (const char* name : {"shot.bmp", "shot", "dir.png/shot"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        const std::string path = dir.file(name);
        EXPECT_FALSE(TextureMgr::get()->do_screenshot(renderer(), path.c_str()));
        EXPECT_FALSE(file_exists(path));
        // Each refused name gives exactly one log line and writes no file.
        ASSERT_EQ(log.texts().size(), 1u);
        EXPECT_EQ(log.texts()[0], "morva::TextureMgr - screenshot " + path +
                                      " not written: the name must end in .png, .jpg or .jpeg.");
    }
}

} // namespace
