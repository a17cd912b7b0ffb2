#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <morva/shading/image.h>
#include <morva/shading/image_codec_stb.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace morva;
using morva_test::read_file;
using morva_test::TempDir;

namespace {

// Runs morva-view; its exit status, with stdout and stderr in `output`.
int run_view(const std::string& args, std::string& output)
{
    // In the sanitizer build the tool runs with the memory checks but without
    // the leak report: llvmpipe's JIT-compiled code allocates from frames
    // the leak checker cannot unwind, so no suppression can name them.
    const std::string command =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" " + std::string(MORVA_VIEW) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool is_background(const unsigned char* p)
{
    // The clear colour (0.08, 0.09, 0.12), give or take JPEG's rounding.
    return std::abs(p[0] - 20) < 14 && std::abs(p[1] - 23) < 14 && std::abs(p[2] - 31) < 14;
}

TEST(ModelView, TexturedModelIsDrawnAroundTheCentreOfTheView)
{
    TempDir dir;
    const std::string shot = dir.file("spider.jpg");
    std::string output;
    ASSERT_EQ(run_view("/usr/share/assimp/models/OBJ/spider.obj --size 200x150 --screenshot " + shot, output),
              0)
        << output;
    EXPECT_NE(output.find("1368 triangles"), std::string::npos) << output;

    ImageCodecStb codec;
    Image image;
    ASSERT_TRUE(codec.load_image_from_file(&image, shot.c_str(), true));
    ASSERT_EQ(image.get_width(), 200u);
    ASSERT_EQ(image.get_height(), 150u);
    const int components = image.get_pixel_format_size();
    ASSERT_GE(components, 3);
    const unsigned char* pixels = image.get_u8_ptr();
    ASSERT_NE(pixels, nullptr);
    long lo_x = 200, hi_x = -1, lo_y = 150, hi_y = -1, covered = 0, textured_colours = 0;
    for (long y = 0; y < 150; ++y) {
        for (long x = 0; x < 200; ++x) {
            const unsigned char* p = pixels + (y * 200 + x) * components;
            if (is_background(p))
                continue;
            ++covered;
            lo_x = std::min(lo_x, x);
            hi_x = std::max(hi_x, x);
            lo_y = std::min(lo_y, y);
            hi_y = std::max(hi_y, y);
            // Texture detail: neither grey nor the white of an untextured surface.
            if (std::abs(p[0] - p[2]) > 30)
                ++textured_colours;
        }
    }
    // Not blank, and framed: inside the picture, around its middle.
    ASSERT_GT(covered, 200 * 150 / 20);
    EXPECT_GT(textured_colours, covered / 10);
    EXPECT_GT(lo_x, 0);
    EXPECT_LT(hi_x, 199);
    EXPECT_GT(lo_y, 0);
    EXPECT_LT(hi_y, 149);
    EXPECT_NEAR((lo_x + hi_x) / 2.0, 100.0, 30.0);
    EXPECT_NEAR((lo_y + hi_y) / 2.0, 75.0, 25.0);
}

TEST(ModelView, FileThatDoesNotLoadGivesOneMessageAndStatusOne)
{
    TempDir dir;
    morva_test::write_file(dir.file("lines.obj"), "v 0 0 0\nv 1 0 0\nl 1 2\n");
    for (const std::string& file : {dir.file("missing.obj"), dir.file("lines.obj"), dir.path()}) {
        std::string output;
        EXPECT_EQ(run_view(file, output), 1) << output;
        EXPECT_EQ(output.find("morva-view: cannot load " + file + ": "), 0u) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
    std::string output;
    EXPECT_EQ(run_view("", output), 2);
}

} // namespace
