// SPDX-License-Identifier: MIT
// morva-view as users run it: textures the right way up, the up axis option,
// screenshots by file name.
#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <png.h>
#include <stb_image_write.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using morva_test::TempDir;
using morva_test::write_file;

namespace {

int run_view(const std::string& args, std::string& output)
{
    // As in the loaders' morva-view tests: no leak report for llvmpipe's JIT.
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

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // rows top first
    const unsigned char* at(int x, int y) const { return &rgb[size_t(y * width + x) * 3]; }
};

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

// The strongest channel of a pixel: 0 red, 1 green, 2 blue, 3 all (white).
int dominant(const unsigned char* p)
{
    const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    if (hi - lo < 40)
        return 3;
    return p[0] == hi ? 0 : (p[1] == hi ? 1 : 2);
}

// A square textured red top left, green top right, blue bottom left and
// white bottom right, as a modelling tool writes it (v = 0 at the picture's
// bottom), seen from the viewer's default angle: each colour stays in its
// corner, neither mirrored nor upside down.
TEST(ViewTool, TexturesShowTheRightWayUp)
{
    TempDir dir;
    std::vector<unsigned char> pixels(8 * 8 * 3);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int corner = (y < 4 ? 0 : 2) + (x < 4 ? 0 : 1);
            const unsigned char colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
            for (int k = 0; k < 3; ++k)
                pixels[size_t(y * 8 + x) * 3 + size_t(k)] = colours[corner][k];
        }
    }
    ASSERT_TRUE(stbi_write_png(dir.file("corners.png").c_str(), 8, 8, 3, pixels.data(), 24));
    write_file(dir.file("quad.mtl"), "newmtl painted\nKa 1 1 1\nKd 1 1 1\nKs 0 0 0\nmap_Kd corners.png\n");
    write_file(dir.file("quad.obj"), "mtllib quad.mtl\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                                     "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
                                     "usemtl painted\nf 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n");
    const std::string shot = dir.file("shot.png");
    std::string output;
    ASSERT_EQ(run_view(dir.file("quad.obj") + " --size 160x160 --screenshot " + shot, output), 0) << output;
    Picture picture;
    ASSERT_TRUE(read_png(shot, picture)) << "the screenshot is not a PNG";
    ASSERT_EQ(picture.width, 160);
    const int c = 80, d = 30;
    EXPECT_EQ(dominant(picture.at(c - d, c - d)), 0) << "top left";
    EXPECT_EQ(dominant(picture.at(c + d, c - d)), 1) << "top right";
    EXPECT_EQ(dominant(picture.at(c - d, c + d)), 2) << "bottom left";
    EXPECT_EQ(dominant(picture.at(c + d, c + d)), 3) << "bottom right";
}

// A model stands on the axis it was modelled with: glmark2's horse is a
// rearing horse with Y up, which a 3DS file reads as Z up by default.
TEST(ViewTool, UpAxisStandsTheModelUp)
{
    TempDir dir;
    const struct {
        const char* option;
        bool taller;
    } kCases[] = {{"", false}, {" --up z", false}, {" --up y", true}};
    for (const auto& k : kCases) {
        const std::string shot = dir.file("horse.png");
        std::string output;
        ASSERT_EQ(run_view(std::string("/usr/share/glmark2/models/horse.3ds --size 160x160 --screenshot ") +
                               shot + k.option,
                           output),
                  0)
            << output;
        Picture p;
        ASSERT_TRUE(read_png(shot, p));
        int lo_x = 160, hi_x = -1, lo_y = 160, hi_y = -1;
        for (int y = 0; y < 160; ++y) {
            for (int x = 0; x < 160; ++x) {
                if (p.at(x, y)[0] > 60) {
                    lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x);
                    lo_y = std::min(lo_y, y), hi_y = std::max(hi_y, y);
                }
            }
        }
        EXPECT_EQ(hi_y - lo_y > hi_x - lo_x, k.taller) << k.option;
    }
    std::string output;
    EXPECT_EQ(run_view("/usr/share/glmark2/models/horse.3ds --up x", output), 2);
}

} // namespace
