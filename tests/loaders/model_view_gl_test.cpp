// SPDX-License-Identifier: MIT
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

// What a screenshot shows apart from the clear colour.
struct Coverage {
    long covered = 0;
    long lo_x = 0, hi_x = -1, lo_y = 0, hi_y = -1;
    int brightest = 0;     // the highest channel value on the model
    long grey_pixels = 0;  // model pixels with channels within 12 of each other
    double mean_level = 0; // mean channel value over the model's pixels
};

bool read_coverage(const std::string& file, unsigned width, unsigned height, Coverage& c)
{
    ImageCodecStb codec;
    Image image;
    if (!codec.load_image_from_file(&image, file.c_str(), true) || image.get_width() != width ||
        image.get_height() != height || image.get_pixel_format_size() < 3 || !image.get_u8_ptr())
        return false;
    const int components = image.get_pixel_format_size();
    c = Coverage{0, long(width), -1, long(height), -1, 0, 0, 0};
    for (long y = 0; y < long(height); ++y) {
        for (long x = 0; x < long(width); ++x) {
            const unsigned char* p = image.get_u8_ptr() + (y * long(width) + x) * components;
            if (is_background(p))
                continue;
            ++c.covered;
            c.lo_x = std::min(c.lo_x, x);
            c.hi_x = std::max(c.hi_x, x);
            c.lo_y = std::min(c.lo_y, y);
            c.hi_y = std::max(c.hi_y, y);
            c.brightest = std::max({c.brightest, int(p[0]), int(p[1]), int(p[2])});
            if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) <= 12)
                ++c.grey_pixels;
            c.mean_level += (p[0] + p[1] + p[2]) / 3.0;
        }
    }
    if (c.covered)
        c.mean_level /= double(c.covered);
    return true;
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

// The refused option is named, with the way to the full usage.
TEST(ModelView, OptionValuesOutOfRangeGiveTheUsageAndStatusTwo)
{
    const std::string model = " /usr/share/glmark2/models/cat.3ds";
    for (const char* args : {"--frames 0", "--frames 12x", "--size 10x600", "--size 800", "--msaa 3",
                             "--distance 1.0", "--distance 13", "--distance far", "--frames", "--speed 2"}) {
        std::string output;
        EXPECT_EQ(run_view(args + model, output), 2) << args;
        const std::string option = std::string(args).substr(0, std::string(args).find(' '));
        EXPECT_EQ(output.find("morva-view: "), 0u) << args << ": " << output;
        EXPECT_NE(output.find(option), std::string::npos) << args << ": " << output;
        EXPECT_NE(output.find("Try 'morva-view --help'"), std::string::npos) << args << ": " << output;
    }
}

TEST(ModelView, BenchTimesTheFramesAndShadesAPlainModelWithAHighlight)
{
    TempDir dir;
    const std::string shot = dir.file("cat.jpg");
    std::string output;
    ASSERT_EQ(run_view("/usr/share/glmark2/models/cat.3ds --y-up --cull --size 200x150 --bench --frames 4 "
                       "--screenshot " +
                           shot,
                       output),
              0)
        << output;
    EXPECT_NE(output.find("morva-view: 4 frames of 200x150 in "), std::string::npos) << output;
    EXPECT_NE(output.find(" frames per second\n"), std::string::npos) << output;

    Coverage c;
    ASSERT_TRUE(read_coverage(shot, 200, 150, c));
    ASSERT_GT(c.covered, 200 * 150 / 20);
    // An untextured grey surface, lit per pixel: grey almost everywhere, with a
    // highlight near white where the light reflects into the eye.
    EXPECT_GT(c.grey_pixels, c.covered * 9 / 10);
    EXPECT_GE(c.brightest, 240);
}

TEST(ModelView, CullingDropsOnlyTheFacesTurnedAway)
{
    // One square facing the camera side (+z, counter-clockwise seen from
    // there) and one wound the other way.
    TempDir dir;
    const std::string quad = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n";
    morva_test::write_file(dir.file("front.obj"), quad + "f 1 2 3\nf 1 3 4\n");
    morva_test::write_file(dir.file("back.obj"), quad + "f 1 3 2\nf 1 4 3\n");
    const struct {
        const char* file;
        const char* options;
        bool drawn;
    } kCases[] = {{"front.obj", "", true},
                  {"back.obj", "", true},
                  {"front.obj", " --cull", true},
                  {"back.obj", " --cull", false}};
    double front_level = 0;
    for (const auto& k : kCases) {
        const std::string shot = dir.file("shot.jpg");
        std::string output;
        ASSERT_EQ(run_view(dir.file(k.file) + k.options + " --size 120x90 --screenshot " + shot, output), 0)
            << output;
        Coverage c;
        ASSERT_TRUE(read_coverage(shot, 120, 90, c));
        if (!k.drawn) {
            EXPECT_EQ(c.covered, 0) << k.file << k.options;
            continue;
        }
        EXPECT_GT(c.covered, 120 * 90 / 8) << k.file << k.options;
        // Shown from behind, a face is lit like its front.
        if (front_level == 0)
            front_level = c.mean_level;
        EXPECT_NEAR(c.mean_level, front_level, front_level * 0.1) << k.file << k.options;
    }
}

TEST(ModelView, YUpFileStandsUpright)
{
    // glmark2's horse is modelled with Y up: read as Z up it lies galloping
    // across the view, wider than tall; turned back it rears, taller than wide.
    TempDir dir;
    const std::string shot = dir.file("horse.jpg");
    for (const bool y_up : {false, true}) {
        std::string output;
        ASSERT_EQ(run_view(std::string("/usr/share/glmark2/models/horse.3ds --size 160x160 --screenshot ") +
                               shot + (y_up ? " --y-up" : ""),
                           output),
                  0)
            << output;
        Coverage c;
        ASSERT_TRUE(read_coverage(shot, 160, 160, c));
        ASSERT_GT(c.covered, 160 * 160 / 30);
        const long width = c.hi_x - c.lo_x, height = c.hi_y - c.lo_y;
        if (y_up)
            EXPECT_GT(height, width * 6 / 5);
        else
            EXPECT_GT(width, height * 6 / 5);
    }
}

} // namespace
