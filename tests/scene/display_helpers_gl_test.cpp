// SPDX-License-Identifier: MIT
// The LED bar, the tripod visualizers and the HUD drawn on both profiles.

#include "objects_gl_support.h"
#include "support/gl_fixture.h"
#include "support/temp_dir.h"

#include <morva/geometry/mesh_plane.h>
#include <morva/scene/camera.h>
#include <morva/scene/hud.h>
#include <morva/scene/mad_led_bar.h>
#include <morva/scene/tripod_visualizer.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_mgr.h>
#include <morva/shading/image_codec_stb.h>
#include <morva/shading/texture_mgr.h>

#include <morva/renderer_opengl/render_target.h>

#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

// Side of the square viewport used by every draw and every pixel read.
constexpr int kSize = 64;
const Rgba kBlack{0, 0, 0, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

// Core-profile vertex shader that passes the per-vertex colour through and transforms by the
// model-view-projection uniform. It writes a point size of 5, matching the glPointSize(5.0f) set
// on the compatibility path.
const char* const kColourVertex =
    "#version 150\nin vec4 morva_Position;\nin vec4 morva_Color;\nout vec4 colour;\n"
    "uniform mat4 morva_ModelViewProjectionMatrix;\nvoid main()\n{\n  colour = "
    "morva_Color;\n  gl_PointSize = 5.0;\n  gl_Position = "
    "morva_ModelViewProjectionMatrix * morva_Position;\n}";
// Fragment shader that outputs the interpolated vertex colour unchanged.
const char* const kColourPixel =
    "#version 150\nin vec4 colour;\nout vec4 c;\nvoid main()\n{\n  c = colour;\n}";

// Any pixel of the square of `radius` around (x, y) near `expected`.
bool colour_near(int x, int y, const Rgba& expected, int radius = 1)
{
    // A square of side 2 * radius + 1, so the default radius of 1 reads 3 x 3 = 9 pixels. This
    // suits thin tripod lines whose exact pixel can shift by one. The per-channel tolerance passed
    // is 16.
    const int size = 2 * radius + 1;
    for (const Rgba& p : read_pixels(x - radius, y - radius, size, size)) {
        if (pixel_near(p, expected, 16)) {
            return true;
        }
    }
    return false;
}

// A 4 x 4 BMP whose quadrants are, as seen, red (top left), green (top
// right), blue (bottom left) and white (bottom right).
bool write_quadrant_bmp(const std::string& path)
{
    const int size = 4;
    // Three bytes per pixel times 4 pixels is 12 bytes, so the 4-byte row alignment of BMP needs
    // no padding. The image is 48 bytes and the file 54 + 48 = 102.
    const int row_bytes = size * 3; // already a multiple of 4
    const int image_bytes = row_bytes * size;
    // A 14-byte file header followed by a 40-byte info header. Fields not written stay zero,
    // including compression, which zero marks as uncompressed.
    unsigned char header[54] = {'B', 'M'};
    // Writes a 32-bit value little-endian, as BMP requires.
    auto put32 = [&header](int at, unsigned value) {
        for (int i = 0; i < 4; ++i) {
            header[at + i] = static_cast<unsigned char>(value >> (8 * i));
        }
    };
    // Offsets of the standard BMP fields: 2 file size, 10 start of the pixel data, 14 info header
    // size, 18 width, 22 height, 26 planes, 28 bits per pixel, 34 image size.
    put32(2, 54 + image_bytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, size);
    put32(22, size); // positive: rows bottom-up
    header[26] = 1;
    header[28] = 24;
    put32(34, image_bytes);
    std::vector<unsigned char> pixels;
    for (int row = 0; row < size; ++row) { // bottom row first
        // The file stores rows bottom-up, so rows 2 and 3 are the top half of the picture.
        const bool top = row >= size / 2;
        for (int column = 0; column < size; ++column) {
            const bool left = column < size / 2;
            const Rgba c = top ? (left ? kRed : kGreen) : (left ? kBlue : Rgba{255, 255, 255, 255});
            // BMP stores each pixel in blue, green, red order.
            pixels.insert(pixels.end(), {c.b, c.g, c.r});
        }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    const bool ok = std::fwrite(header, 1, sizeof(header), f) == sizeof(header) &&
                    std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
    // fclose runs even after a failed write, so the file is always closed. The result is true only
    // if both writes and the close succeeded.
    return std::fclose(f) == 0 && ok;
}

// Runs each test once per OpenGL profile (see the instantiation at the end).
class DisplayHelpers : public GlProfileTest {
protected:
    void TearDown() override
    {
        // Textures and programs made through the manager singletons are released while the
        // renderer still exists, before the base fixture tears it down. The next test then starts
        // with no leftovers.
        TextureMgr::get()->release_all_textures(renderer(), nullptr);
        GpuProgramMgr::get()->release_all_resources(renderer(), nullptr);
        GlProfileTest::TearDown();
    }

    bool core() const { return profile() == GlProfile::core; }

    void clear()
    {
        // Resets the viewport to the full 64 x 64 square and clears to opaque black with depth 1,
        // since earlier draws may have changed the viewport.
        renderer()->set_viewport(0, 0, kSize, kSize);
        renderer()->clear_color_depth_buffers(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    }

    // On the core profile a vertex-colour program; on the compatibility one
    // the fixed pipeline with client arrays.
    GpuProgram* colour_program()
    {
        // On the compatibility profile no program is made, so draw_bar falls back to glPointSize
        // and the fixed pipeline.
        if (!core()) {
            return nullptr;
        }
        // A new program for each draw. It is released in TearDown through the manager, not here.
        GpuProgram* program = GpuProgramMgr::get()->create_gpu_program_from_shaders(
            renderer(), kColourVertex, kColourPixel, nullptr, nullptr, nullptr, nullptr, "led colour");
        EXPECT_TRUE(program && program->is_valid());
        return program;
    }

    void draw_bar(MadLedBar& bar, Camera& camera)
    {
        clear();
        // Depth testing is off so the points and the strip are not hidden by depth.
        renderer()->set_depth_test_state(false);
        // The last argument here and in camera.bind is true only on the compatibility profile.
        bar.set_opengl_2_3_rendering_states(!core(), nullptr);
        camera.bind(renderer(), true, false, true, true, !core());
        GpuProgram* program = colour_program();
        if (program) {
            program->bind(renderer());
        } else {
            glPointSize(5.0f);
        }
        bar.render(renderer(), nullptr);
        if (program) {
            program->unbind(renderer());
        }
        // Rendering is finished before the GL error check and the pixel reads that follow.
        renderer()->finish_pipeline();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
};

TEST_P(DisplayHelpers, LedBarPointsShowTheirColours)
{
    // Window pixels as world units.
    Camera camera;
    camera.set_viewport(0, 0, kSize, kSize);
    // With a 64-unit orthographic box over a 64-pixel viewport, one world unit is one pixel. The
    // camera at z = 1 looks down -z at the z = 0 plane.
    camera.build_projection_ortho(0.0f, kSize, 0.0f, kSize, 0.1f, 10.0f, true);
    camera.set_view_params(vec4(0, 0, 1, 1), vec4(0, 0, 0, 1), vec4(0, 1, 0, 0), true);
    MadLedBar* bar = new MadLedBar;
    // Balanced by the release at the end of the test.
    bar->add_ref();
    // 48 units split over 4 LEDs puts them 12 apart, at x = 8.5, 20.5, 32.5 and 44.5, with none at
    // the end 56.5. The .5 places each point on a pixel centre.
    ASSERT_EQ(bar->initialize(vec3(8.5f, 32.5f, 0), vec3(56.5f, 32.5f, 0), 4), 1);
    bar->set_led_color(1, 1.0f, 0.0f, 0.0f, 1.0f);
    bar->set_led_color(2, 0.0f, 1.0f, 0.0f, 1.0f);
    bar->set_led_color(3, 0.0f, 0.0f, 1.0f, 1.0f);
    draw_bar(*bar, camera);
    // LED 0 is never given a colour, and the test expects it white.
    EXPECT_TRUE(pixel_near(read_pixel(8, 32), Rgba{255, 255, 255, 255}, 2));
    EXPECT_TRUE(pixel_near(read_pixel(20, 32), kRed, 2));
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kGreen, 2));
    EXPECT_TRUE(pixel_near(read_pixel(44, 32), kBlue, 2));
    EXPECT_TRUE(pixel_near(read_pixel(56, 32), kBlack, 0)); // the end itself has no LED
    // A 5-pixel point at 20.5 covers about 18 to 23, so pixel 26 falls in the gap between LEDs.
    EXPECT_TRUE(pixel_near(read_pixel(26, 32), kBlack, 0));

    bar->cleanup(renderer(), nullptr);
    bar->release(renderer(), nullptr);
}

TEST_P(DisplayHelpers, LedBarPlaneCellsEndInTheirColours)
{
    // Looking down on the plane (y = 0), x to the right, -z up.
    Camera camera;
    camera.set_viewport(0, 0, kSize, kSize);
    // Eight units over 64 pixels gives 8 pixels per unit. The bar from -4 to 4 holds 4 cells of 2
    // units, each 16 pixels wide. The strip width of 2.0 spans 16 pixels, rows 24 to 40.
    camera.build_projection_ortho(-4.0f, 4.0f, -4.0f, 4.0f, 0.1f, 20.0f, true);
    camera.set_view_params(vec4(0, 10, 0, 1), vec4(0, 0, 0, 1), vec4(0, 0, -1, 0), true);
    MadLedBar* bar = new MadLedBar;
    bar->add_ref();
    ASSERT_EQ(bar->initialize(vec3(-4, 0, 0), vec3(4, 0, 0), 4, 2.0f), 1);
    // Every LED starts black, so only LEDs 1 and 3 add colour.
    for (unsigned long i = 0; i < 4; ++i) {
        bar->set_led_color(i, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    bar->set_led_color(1, 1.0f, 0.0f, 0.0f, 1.0f);
    bar->set_led_color(3, 0.0f, 0.0f, 1.0f, 1.0f);
    draw_bar(*bar, camera);
    // Cells are 16 pixels wide; each shades towards its LED's colour at its end.
    EXPECT_TRUE(pixel_near(read_pixel(31, 32), Rgba{247, 0, 0, 255}, 12));
    EXPECT_TRUE(pixel_near(read_pixel(63, 32), Rgba{0, 0, 247, 255}, 12));
    // Pixel 33 has its centre 1.5 pixels into cell 2, which fades from LED 1's red toward its own
    // black: 255 * (1 - 1.5 / 16) ≈ 231.
    EXPECT_TRUE(pixel_near(read_pixel(33, 32), Rgba{231, 0, 0, 255}, 20)); // starts at LED 1's red
    // Outside the 2-unit-wide strip nothing is drawn.
    EXPECT_TRUE(pixel_near(read_pixel(31, 50), kBlack, 0));

    bar->cleanup(renderer(), nullptr);
    bar->release(renderer(), nullptr);
}

TEST_P(DisplayHelpers, CameraTripodShowsTheCameraOrientation)
{
    int major = 0;
    int minor = 0;
    // The version is recorded so the test output shows which driver path drew.
    renderer()->get_opengl_version(&major, &minor);
    // Run once more on a driver reporting OpenGL 2.1 (see the CMake file):
    // then the version-120 programs and the fixed-function path draw.
    RecordProperty("opengl_major", major);
    aux::TripodVisualizerCamera tripod;
    ASSERT_TRUE(tripod.init(renderer()));
    Camera viewed;
    // From (5, 5, 5) toward (5, 5, 0), the viewed camera looks down -z.
    viewed.set_view_params(vec4(5, 5, 5, 1), vec4(5, 5, 0, 1), vec4(0, 1, 0, 0), true);
    clear();
    tripod.render(renderer(), &viewed, 0, 0, kSize, kSize);
    renderer()->finish_pipeline();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Looking down -z: x to the right, y up; one unit is about 26 pixels.
    EXPECT_TRUE(colour_near(44, 32, kRed));
    EXPECT_TRUE(colour_near(32, 44, kGreen));
    // No red on the left shows the x axis is not mirrored.
    EXPECT_FALSE(colour_near(20, 32, kRed));
    EXPECT_TRUE(pixel_near(read_pixel(5, 5), kBlack, 0));

    // Turned to look down -x: world z points left.
    viewed.set_view_params(vec4(5, 5, 5, 1), vec4(0, 5, 5, 1), vec4(0, 1, 0, 0), true);
    clear();
    tripod.render(renderer(), &viewed, 0, 0, kSize, kSize);
    renderer()->finish_pipeline();
    EXPECT_TRUE(colour_near(20, 32, kBlue));
    EXPECT_FALSE(colour_near(44, 32, kRed));

    // Into a corner viewport of its own.
    clear();
    // In a 32 x 32 viewport at the origin the centre moves to (16, 16), and nothing is drawn
    // beyond the viewport. The 7 x 7 check at (42, 48) confirms this.
    tripod.render(renderer(), &viewed, 0, 0, 32, 32);
    renderer()->finish_pipeline();
    EXPECT_TRUE(colour_near(10, 16, kBlue));
    EXPECT_FALSE(colour_near(42, 48, kBlue, 3));
    tripod.cleanup(renderer());
}

TEST_P(DisplayHelpers, ObjectTripodFollowsTheObjectTransform)
{
    aux::TripodVisualizerObject tripod;
    ASSERT_TRUE(tripod.init(renderer()));
    Camera camera;
    camera.set_viewport(0, 0, kSize, kSize);
    // One world unit is one pixel, with the camera at z = 50 looking down -z.
    camera.build_projection_ortho(0.0f, kSize, 0.0f, kSize, 0.1f, 100.0f, true);
    camera.set_view_params(vec4(0, 0, 50, 1), vec4(0, 0, 0, 1), vec4(0, 1, 0, 0), true);
    Object object;
    object.set_position(20.5f, 20.5f, 0.0f);
    // A scale of 20 stretches the axes. Samples at 13.5 and 29.5 pixels from the centre (20.5,
    // 20.5) fall either side of the red axis tip.
    object.set_scale(20.0f, 20.0f, 20.0f);
    clear();
    // The camera is bound after clear() and before each tripod draw.
    camera.bind(renderer(), true, false, true, true, !core());
    tripod.render(renderer(), &object);
    renderer()->finish_pipeline();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(colour_near(34, 20, kRed));
    EXPECT_TRUE(colour_near(20, 34, kGreen));
    EXPECT_FALSE(colour_near(50, 20, kRed, 2));

    // Turned a quarter about z: x now points up.
    object.set_orientation_euler_xyz(0.0f, 0.0f, 90.0f);
    clear();
    camera.bind(renderer(), true, false, true, true, !core());
    tripod.render(renderer(), &object);
    renderer()->finish_pipeline();
    EXPECT_TRUE(colour_near(20, 34, kRed));
    EXPECT_FALSE(colour_near(34, 20, kRed));
    tripod.cleanup(renderer());
}

TEST_P(DisplayHelpers, HudDrawsTheTextureInItsRectangleOnly)
{
    // The texture is red on its left half and blue on its right, as the samples below expect.
    Texture* texture = make_two_colour_texture(renderer());
    ASSERT_NE(texture, nullptr);
    aux::Hud hud;
    clear();
    renderer()->set_depth_test_state(false);
    renderer()->set_blend_state(true);
    // The rectangle covers x 16 to 47 and y 8 to 23. Blend factors ONE and ZERO replace the
    // framebuffer colour. The outside samples sit one pixel past each edge.
    hud.render(renderer(), texture, 16, 8, 32, 16, false, RENDERER_BLEND_FACTOR_ONE,
               RENDERER_BLEND_FACTOR_ZERO);
    renderer()->finish_pipeline();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Red on the left half, blue on the right; nothing outside.
    EXPECT_TRUE(pixel_near(read_pixel(18, 10), kRed, 2));
    EXPECT_TRUE(pixel_near(read_pixel(30, 22), kRed, 2));
    EXPECT_TRUE(pixel_near(read_pixel(34, 10), kBlue, 2));
    EXPECT_TRUE(pixel_near(read_pixel(46, 22), kBlue, 2));
    EXPECT_TRUE(pixel_near(read_pixel(15, 10), kBlack, 0));
    EXPECT_TRUE(pixel_near(read_pixel(48, 10), kBlack, 0));
    EXPECT_TRUE(pixel_near(read_pixel(30, 7), kBlack, 0));
    EXPECT_TRUE(pixel_near(read_pixel(30, 24), kBlack, 0));
    // The host's states and viewport as they were.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kSize);
    EXPECT_EQ(viewport[3], kSize);

    // Blended half and half over green.
    renderer()->clear_color_buffer(0.0f, 1.0f, 0.0f, 1.0f);
    glColor4f(1, 1, 1, 1);
    // Factors ONE and ONE add the texture to the cleared green, so the red half becomes yellow
    // (255, 255, 0). Pixel (10, 10) is in the left half of the full-screen rectangle.
    hud.render(renderer(), texture, 0, 0, kSize, kSize, true, RENDERER_BLEND_FACTOR_ONE,
               RENDERER_BLEND_FACTOR_ONE);
    renderer()->finish_pipeline();
    EXPECT_TRUE(pixel_near(read_pixel(10, 10), Rgba{255, 255, 0, 255}, 2));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // Restores the renderer defaults that the fixture's other tests expect.
    renderer()->set_blend_state(false);
    renderer()->set_depth_test_state(true);
    hud.cleanup(renderer());
}

// A picture file (rows top-down) and a render target's texture (rows
// bottom-up, clamped at its edges) both come out the right way up, over
// host states the HUD must put back: culling on, depth testing off.
TEST_P(DisplayHelpers, HudShowsFilesAndRenderTargetsUprightAndRestoresTheHostStates)
{
    // Registers the codec that decodes the BMP below.
    TextureMgr::get()->register_image_codec_plugin(new ImageCodecStb);
    TempDir dir;
    ASSERT_TRUE(write_quadrant_bmp(dir.file("quadrants.bmp")));
    aux::Hud hud;
    ASSERT_EQ(hud.init_texture(renderer(), dir.file("quadrants.bmp").c_str()), 1);
    clear();
    // Front-face culling is switched on to check that the HUD still draws and then leaves the
    // host's culling state as it found it.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    renderer()->set_depth_test_state(false);
    hud.render(renderer(), 0, 0, kSize, kSize, false, RENDERER_BLEND_FACTOR_ONE, RENDERER_BLEND_FACTOR_ZERO);
    renderer()->finish_pipeline();
    // Window y grows upward, so row 48 is the top half: red at left and green at right, as the
    // picture is seen.
    EXPECT_TRUE(pixel_near(read_pixel(16, 48), kRed, 2)) << read_pixel(16, 48);
    EXPECT_TRUE(pixel_near(read_pixel(48, 48), kGreen, 2)) << read_pixel(48, 48);
    EXPECT_TRUE(pixel_near(read_pixel(16, 16), kBlue, 2)) << read_pixel(16, 16);
    EXPECT_TRUE(pixel_near(read_pixel(48, 16), Rgba{255, 255, 255, 255}, 2)) << read_pixel(48, 16);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint face = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(face, GL_FRONT);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    // A target drawn red above green, sampled clamped to its edges.
    RenderTarget* target = renderer()->create_render_target();
    ASSERT_NE(target, nullptr);
    // An 8 x 8 RGBA target; activate is expected to return 1 on success.
    ASSERT_TRUE(target->create_target(8, 8, PIXEL_FORMAT_RGBA_U8, false, false, true, 0));
    ASSERT_EQ(target->activate(), 1);
    glViewport(0, 0, 8, 8);
    glEnable(GL_SCISSOR_TEST);
    // The scissor limits each clear to half the target: rows 0 to 3 green, rows 4 to 7 red.
    glScissor(0, 0, 8, 4);
    renderer()->clear_color_buffer(0.0f, 1.0f, 0.0f, 1.0f);
    glScissor(0, 4, 8, 4);
    renderer()->clear_color_buffer(1.0f, 0.0f, 0.0f, 1.0f);
    glDisable(GL_SCISSOR_TEST);
    target->deactivate();
    Texture* drawn = TextureMgr::get()->create_color_texture_from_render_target(target, 0);
    ASSERT_NE(drawn, nullptr);
    drawn->set_addressing_mode(renderer(), SAMPLER_ADDRESSING_CLAMP);
    clear();
    // The opposite host states to the file case: culling off and depth testing on. Both must
    // survive the draw.
    glDisable(GL_CULL_FACE);
    renderer()->set_depth_test_state(true);
    hud.render(renderer(), drawn, 0, 0, kSize, kSize, false, RENDERER_BLEND_FACTOR_ONE,
               RENDERER_BLEND_FACTOR_ZERO);
    renderer()->finish_pipeline();
    // Red at the top and green at the bottom shows the bottom-up target texture is not drawn
    // flipped.
    EXPECT_TRUE(pixel_near(read_pixel(32, 56), kRed, 2)) << read_pixel(32, 56);
    EXPECT_TRUE(pixel_near(read_pixel(32, 8), kGreen, 2)) << read_pixel(32, 8);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // Puts back the OpenGL default cull face so later tests on the same context are unaffected.
    glCullFace(GL_BACK);
    hud.cleanup(renderer());
    // Frees the target and, through the texture manager's stop, the textures and the registered
    // codec.
    renderer()->kill_all_render_targets();
    TextureMgr::get()->stop(renderer());
}

TEST_P(DisplayHelpers, HudWithoutTextureTouchesNothing)
{
    aux::Hud hud;
    clear();
    renderer()->set_depth_test_state(false);
    renderer()->set_blend_state(true);
    renderer()->set_viewport(1, 2, 30, 20);
    // Both forms of render with no texture must return without drawing or touching state. The odd
    // viewport (1, 2, 30, 20) shows whether it was reset.
    hud.render(renderer(), 0, 0, kSize, kSize, false, RENDERER_BLEND_FACTOR_ONE, RENDERER_BLEND_FACTOR_ZERO);
    hud.render(renderer(), nullptr, 0, 0, kSize, kSize, false, RENDERER_BLEND_FACTOR_ONE,
               RENDERER_BLEND_FACTOR_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[2], 30);
    EXPECT_TRUE(pixel_near(read_pixel(10, 10), kBlack, 0));
    // init_texture reports 0 for a missing file and for a null renderer.
    EXPECT_EQ(hud.init_texture(renderer(), "/nonexistent/hud.png"), 0);
    EXPECT_EQ(hud.init_texture(nullptr, "/nonexistent/hud.png"), 0);
    renderer()->set_blend_state(false);
    renderer()->set_depth_test_state(true);
}

TEST_P(DisplayHelpers, HudLoadsItsOwnTextureFromAFile)
{
    TextureMgr::get()->register_image_codec_plugin(new ImageCodecStb);
    aux::Hud hud;
    // Depends on an image installed on the host system.
    ASSERT_EQ(hud.init_texture(renderer(), "/usr/share/glmark2/textures/crate-base.png"), 1);
    clear();
    hud.render(renderer(), 0, 0, kSize, kSize, false, RENDERER_BLEND_FACTOR_ONE, RENDERER_BLEND_FACTOR_ZERO);
    renderer()->finish_pipeline();
    int lit = 0;
    for (const Rgba& p : read_pixels(0, 0, kSize, kSize)) {
        // Counts pixels whose channel sum exceeds 60. More than half of the 4096 must be lit for
        // the texture to count as drawn over the whole square.
        lit += (p.r + p.g + p.b) > 60 ? 1 : 0;
    }
    EXPECT_GT(lit, kSize * kSize / 2);
    // A second load replaces the first.
    ASSERT_EQ(hud.init_texture(renderer(), "/usr/share/glmark2/textures/crate-base.png"), 1);
    hud.cleanup(renderer());
    // Releases what is left and the codec.
    TextureMgr::get()->stop(renderer());
}

// Creates one instance of every DisplayHelpers test for each OpenGL profile.
MORVA_INSTANTIATE_GL_PROFILES(DisplayHelpers);

} // namespace
