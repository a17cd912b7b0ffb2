// SPDX-License-Identifier: MIT
#include "support/gl_fixture.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <morva/geometry/mesh.h>
#include <morva/math/mat4.h>
#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/shading/font.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_mgr.h>
#include <morva/shading/image_codec_stb.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace morva;
// Xlib names a type Font as well: the engine's is spelled out here.
using namespace morva_test;

namespace {

// A 32x16 atlas, top row first: columns 0-7 and 16-23 white, the rest
// black, so a glyph's quad lights up whole whichever way rows are stored.
std::vector<unsigned char> atlas_tga()
{
    // An 18-byte TGA header. Byte 2 is the image type, bytes 12 and 14 are the low bytes of width
    // and height (both below 256, so the high bytes stay 0), byte 16 is the bits per pixel and
    // byte 17 the descriptor.
    const int w = 32, h = 16;
    std::vector<unsigned char> tga(18, 0);
    tga[2] = 2; // uncompressed true colour
    tga[12] = w;
    tga[14] = h;
    tga[16] = 24;
    tga[17] = 0x20; // top-left origin
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Columns 0-7 cover glyph A (x 0 to 8). Columns 16-23 cover B and glyph 233 (x 16 to
            // 24). Each pixel's three bytes are equal, so channel order does not matter.
            const unsigned char v = (x < 8 || (x >= 16 && x < 24)) ? 255 : 0;
            tga.insert(tga.end(), {v, v, v});
        }
    }
    return tga;
}

// The atlas size matches atlas_tga. The horizontal spacing of 5 and the A-B kerning pair are there
// to show which of them the layout applies.
const char* const kDescription = R"(<?xml version="1.0"?>
<font>
  <info face="Test" size="12" padding="0,0,0,0" spacing="5,6"/>
  <common lineHeight="16" base="12" scaleW="32" scaleH="16" pages="1"/>
  <pages><page id="0" file="atlas.tga"/></pages>
  <chars count="4">
    <char id="65" x="0" y="0" width="8" height="9" xoffset="1" yoffset="2" xadvance="10" page="0"/>
    <char id="32" x="0" y="0" width="0" height="0" xoffset="0" yoffset="0" xadvance="4" page="0"/>
    <char id="66" x="16" y="0" width="8" height="16" xoffset="0" yoffset="0" xadvance="9" page="0"/>
    <char id="233" x="16" y="4" width="8" height="4" xoffset="0" yoffset="0" xadvance="9" page="0"/>
  </chars>
  <kernings count="1"><kerning first="65" second="66" amount="-3"/></kernings>
</font>
)";

class FontGlTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // The base fixture failed, so there is no context to load into.
        if (HasFatalFailure()) {
            return;
        }
        // Registered before the atlas is loaded from TGA bytes. TextureMgr::stop in TearDown
        // releases it.
        TextureMgr::get()->register_image_codec_plugin(new ImageCodecStb);
        font = new morva::Font;
        // Paired with the release in TearDown.
        font->add_ref();
        ASSERT_TRUE(font->bm_load_charset_from_memory(kDescription));
        std::vector<unsigned char> tga = atlas_tga();
        ASSERT_TRUE(font->bm_load_charset_texture_from_memory(renderer(), tga.data(), tga.size()));
        font->set_opengl_2_3_rendering_states(false, nullptr);
    }
    void TearDown() override
    {
        // The font and the remaining textures are released before GlTest::TearDown, while the
        // renderer still exists.
        if (font) {
            font->release(renderer(), nullptr);
        }
        // Releases what is left and the codec.
        TextureMgr::get()->stop(renderer());
        GlTest::TearDown();
    }

    morva::Font* font = nullptr;
};

struct Expected {
    float x, y, z, u, v;
};

::testing::AssertionResult vertex_is(const Vertex& got, const Expected& e, const vec4& color)
{
    // Position and first UV must match within 1e-5. The colour must match exactly.
    const float g[] = {got.position.x, got.position.y, got.position.z, got.uv0.x, got.uv0.y};
    const float w[] = {e.x, e.y, e.z, e.u, e.v};
    for (int i = 0; i < 5; ++i) {
        if (std::abs(g[i] - w[i]) > 1e-5f) {
            return ::testing::AssertionFailure()
                   << "component " << i << " is " << g[i] << ", expected " << w[i];
        }
    }
    if (got.color.x != color.x || got.color.y != color.y || got.color.z != color.z ||
        got.color.w != color.w) {
        return ::testing::AssertionFailure() << "colour differs";
    }
    return ::testing::AssertionSuccess();
}

// The six corners of one glyph quad, counter-clockwise in a y-up space.
std::vector<Expected> quad(float l, float t, float r, float b, float z, float u0, float vt, float u1,
                           float vb)
{
    // Two triangles: top-left, top-right, bottom-right, then bottom-right, bottom-left, top-left.
    return {{l, t, z, u0, vt}, {r, t, z, u1, vt}, {r, b, z, u1, vb},
            {r, b, z, u1, vb}, {l, b, z, u0, vb}, {l, t, z, u0, vt}};
}

TEST_F(FontGlTest, QueuedStringsBecomeScaledQuadsWithTheirColour)
{
    const vec4 orange(1.0f, 0.5f, 0.25f, 1.0f);
    const vec4 blue(0.0f, 0.0f, 1.0f, 0.5f);
    // Worked value for A in 2D: pen x 10, y stored as -20. Left is 10 + 1×2 = 12, right 12 + 8×2 =
    // 28, top -20 - 2×2 = -24, bottom -24 - 9×2 = -42. u runs from 0 to 8/32 = 0.25. The pen then
    // moves 10×2 to 30.
    font->bm_set_scale(2.0f);
    ASSERT_TRUE(font->bm_draw_text_2d(10, 20, orange.x, orange.y, orange.z, orange.w, "A B"));
    // 3D text keeps its y: A spans x 3 to 19 and y -2 to -20 at z 3. The pen moves to 21, where
    // glyph 233 spans y 2 to -6, with v from 1 - 4/16 = 0.75 to 1 - 8/16 = 0.5.
    ASSERT_TRUE(font->bm_draw_text_3d(1, 2, 3, blue.x, blue.y, blue.z, blue.w, "A\xE9"));
    ASSERT_TRUE(font->bm_update_vb(renderer(), false));
    MeshData* data = font->bm_get_mesh()->get_mesh_data();
    // Five glyphs still get a capacity of 1000 glyphs, which is 6000 vertices at six per glyph.
    // Drawing ends at 5 × 6 = 30.
    EXPECT_EQ(font->bm_get_vb_capacity(), 1000u);
    EXPECT_EQ(data->num_vertices, 6000u);
    EXPECT_EQ(data->draw_start_vertex, 0u);
    EXPECT_EQ(data->draw_end_vertex, 30u);

    std::vector<std::pair<std::vector<Expected>, vec4>> quads = {
        // A: pen 10, offsets (1, 2) and size 8x9 doubled; v from the top.
        {quad(12, -24, 28, -42, 0, 0.0f, 1.0f, 0.25f, 1.0f - 9.0f / 16.0f), orange},
        // The space: an empty quad at the pen, which then moves by its
        // advance plus the spacing (4 + 5, doubled).
        {quad(30, -20, 30, -20, 0, 0, 1, 0, 1), orange},
        // B at 48: the A-B kerning pair is not applied.
        {quad(48, -20, 64, -52, 0, 0.5f, 1.0f, 0.75f, 0.0f), orange},
        {quad(3, -2, 19, -20, 3, 0.0f, 1.0f, 0.25f, 1.0f - 9.0f / 16.0f), blue},
        // Byte 0xE9 is glyph 233.
        {quad(21, 2, 37, -6, 3, 0.5f, 0.75f, 0.75f, 0.5f), blue},
    };
    for (size_t q = 0; q < quads.size(); ++q) {
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_TRUE(vertex_is(*data->get_vertex(q * 6 + i), quads[q].first[i], quads[q].second))
                << "quad " << q << " vertex " << i;
        }
    }
    // The CPU-side write (false) marks all three streams dirty.
    EXPECT_TRUE(data->positions_dirty);
    EXPECT_TRUE(data->uv0_dirty);
    EXPECT_TRUE(data->colors_dirty);

    // Written through the mapped buffer instead, the GPU holds the same.
    std::vector<Vertex> cpu(data->get_vertex(0), data->get_vertex(0) + 30);
    // The CPU vertices are zeroed, so the mapped pass cannot reuse them and must lay the text out
    // again.
    std::fill(data->get_vertex(0), data->get_vertex(0) + 30, Vertex{});
    ASSERT_TRUE(font->bm_update_vb(renderer(), true));
    std::vector<Vertex> gpu(30);
    // Fetched by name from the GL library, then used to read the buffer back.
    auto bind = gl_proc_as<PFNGLBINDBUFFERPROC>("glBindBuffer");
    auto read = gl_proc_as<PFNGLGETBUFFERSUBDATAPROC>("glGetBufferSubData");
    bind(GL_ARRAY_BUFFER, data->vertex_buffer_id);
    read(GL_ARRAY_BUFFER, 0, 30 * sizeof(Vertex), gpu.data());
    bind(GL_ARRAY_BUFFER, 0);
    for (size_t i = 0; i < 30; ++i) {
        EXPECT_TRUE(vertex_is(
            gpu[i], {cpu[i].position.x, cpu[i].position.y, cpu[i].position.z, cpu[i].uv0.x, cpu[i].uv0.y},
            cpu[i].color))
            << "vertex " << i;
    }
}

TEST_F(FontGlTest, VertexBufferGrowsWithHeadroomAndNeverShrinks)
{
    const std::string hundred(100, 'A');
    // 800 glyphs fit the 1000-glyph minimum.
    for (int i = 0; i < 8; ++i) {
        font->bm_draw_text_2d(0, 0, 1, 1, 1, 1, hundred.c_str());
    }
    ASSERT_TRUE(font->bm_update_vb(renderer(), false));
    EXPECT_EQ(font->bm_get_vb_capacity(), 1000u);
    for (int i = 0; i < 7; ++i) {
        font->bm_draw_text_2d(0, 0, 1, 1, 1, 1, hundred.c_str());
    }
    // With 1500 glyphs queued, the capacity becomes 2500 glyphs, or 15000 vertices.
    ASSERT_TRUE(font->bm_update_vb(renderer(), true));
    EXPECT_EQ(font->bm_get_vb_capacity(), 2500u);
    EXPECT_EQ(font->bm_get_mesh()->get_mesh_data()->num_vertices, 15000u);
    font->bm_draw_reset();
    font->bm_draw_text_2d(0, 0, 1, 1, 1, 1, "A");
    ASSERT_TRUE(font->bm_update_vb(renderer(), false));
    // A single glyph keeps the larger buffer.
    EXPECT_EQ(font->bm_get_vb_capacity(), 2500u);
    font->bm_draw_reset();
    EXPECT_TRUE(font->bm_update_vb(renderer(), false)) << "an empty queue is nothing to do";
    EXPECT_FALSE(font->bm_render_vb(renderer())) << "nothing queued, nothing drawn";
}

TEST_F(FontGlTest, AtlasFromAFileIsAnOpaqueRgbaTextureTheFontHolds)
{
    TempDir dir;
    const std::vector<unsigned char> tga = atlas_tga();
    write_file(dir.file("atlas.tga"), std::string(tga.begin(), tga.end()));
    EXPECT_FALSE(font->bm_load_charset_texture(renderer(), dir.file("missing.tga").c_str()));
    EXPECT_EQ(font->bm_get_charset_texture(), nullptr) << "the previous atlas was let go first";

    ASSERT_TRUE(font->bm_load_charset_texture(renderer(), dir.file("atlas.tga").c_str()));
    Texture* atlas = font->bm_get_charset_texture();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->get_pixel_format(), PIXEL_FORMAT_RGBA_U8);
    EXPECT_EQ(atlas->get_width(), 32u);
    // The fourth byte of the first pixel: 24-bit input becomes RGBA with alpha 255.
    EXPECT_EQ(atlas->get_pixmap_u8_ptr()[3], 255) << "opaque alpha added";
    EXPECT_EQ(atlas->get_ref(), 2) << "the manager's reference and the font's";
    EXPECT_TRUE(TextureMgr::get()->has_resource(atlas));
    EXPECT_TRUE(font->bm_release_charset_texture(renderer()));
    EXPECT_EQ(font->bm_get_charset_texture(), nullptr);
    // After the font lets go, the manager holds no textures either.
    EXPECT_EQ(TextureMgr::get()->get_num_resources(), 0u);
}

// Uses the names the engine feeds, so the font's buffer binds to them. The colour is scaled by the
// atlas red, so black texels draw black.
const char* const kTextProgram = R"(
[Vertex_Shader]
#version 330
in vec4 morva_Position;
in vec4 morva_Color;
in vec4 morva_TexCoord0;
uniform mat4 morva_ModelViewProjectionMatrix;
out vec4 color;
out vec2 uv;
void main()
{
    gl_Position = morva_ModelViewProjectionMatrix * morva_Position;
    color = morva_Color;
    uv = morva_TexCoord0.xy;
}
[Pixel_Shader]
#version 330
in vec4 color;
in vec2 uv;
uniform sampler2D atlas;
out vec4 frag;
void main() { frag = vec4(color.rgb * texture(atlas, uv).r, 1.0); }
)";

TEST_F(FontGlTest, DrawnTextLightsThePixelsOfItsGlyphs)
{
    const std::string text = kTextProgram;
    // The length counts the terminating null.
    GpuProgram* program = GpuProgramMgr::get()->create_gpu_program_from_memory(renderer(), text.c_str(),
                                                                               text.size() + 1, "text");
    ASSERT_TRUE(program->is_valid()) << program->get_shader_error_messages();
    // One unit of the text's space is one pixel, y up from the window's
    // top edge (2D text is queued at -y).
    mat4 projection;
    // x runs from 0 to 64, and y from -64 at the bottom to 0 at the top, so window row = 64 + y.
    projection.buildRHOrthographicProjectionMatrix(0, 64, -64, 0, -1, 1);
    mat4 view;
    renderer()->set_projection_matrix(projection, false);
    renderer()->set_view_matrix(view, false);

    font->bm_set_scale(2.0f);
    // At scale 2, A's 8x9 glyph with offsets (1, 2) at pen (4, -4) covers x 6 to 22 and y -8 to
    // -26.
    ASSERT_TRUE(font->bm_draw_text_2d(4, 4, 1, 0, 0, 1, "A"));
    ASSERT_TRUE(font->bm_draw_text_3d(30, -30, 0, 0, 1, 0, 1, "B"));
    ASSERT_TRUE(font->bm_update_vb(renderer(), false));
    renderer()->clear_color_depth_buffers(0, 0, 0, 1, 1);
    ASSERT_TRUE(program->bind(renderer()));
    // Unit 0, which the sampler "atlas" uses because GLSL sampler uniforms start at 0.
    ASSERT_TRUE(font->bm_get_charset_texture()->bind(renderer(), 0));
    ASSERT_TRUE(font->bm_render_vb(renderer()));
    // Drawing completes before pixels are read back.
    glFinish();

    // A: x 6..22, y -8..-26, i.e. window rows 38..56. B: x 30..46, window
    // rows 2..34 (16 rows doubled, from y -30).
    EXPECT_TRUE(pixel_near(read_pixel(14, 47), {255, 0, 0, 255}, 2));
    EXPECT_TRUE(pixel_near(read_pixel(7, 39), {255, 0, 0, 255}, 2));
    EXPECT_TRUE(pixel_near(read_pixel(38, 18), {0, 255, 0, 255}, 2));
    // Each black probe lies just outside a glyph: x 24 is past A's 22, row 58 is above A's 56, and
    // x 50 is past B's 46.
    EXPECT_TRUE(pixel_near(read_pixel(24, 47), {0, 0, 0, 255}, 2)) << "right of A";
    EXPECT_TRUE(pixel_near(read_pixel(14, 58), {0, 0, 0, 255}, 2)) << "above A";
    EXPECT_TRUE(pixel_near(read_pixel(50, 18), {0, 0, 0, 255}, 2)) << "right of B";
    program->unbind(renderer());
}

// GLUT's bitmap font on the compatibility profile.
class GlutTextTest : public GlTest {
protected:
    static void init_glut()
    {
        // glutInit is pointed at the fixture's own X display through "-display".
        Display* display = static_cast<Display*>(gl_test_display());
        ASSERT_NE(display, nullptr);
        std::string name = DisplayString(display);
        std::string arg0 = "test_text_gl";
        std::string flag = "-display";
        // glutInit takes non-const strings, so they live in writable std::string buffers. argc
        // excludes the null terminator.
        char* argv[] = {&arg0[0], &flag[0], &name[0], nullptr};
        int argc = 3;
        glutInit(&argc, argv);
    }

    static int lit_pixels(int x, int y, int w, int h)
    {
        int lit = 0;
        for (const Rgba& p : read_pixels(x, y, w, h)) {
            // Counts clearly red pixels, the colour both draws in this fixture use.
            lit += p.r > 128 && p.g < 64 && p.b < 64;
        }
        return lit;
    }
};

TEST_F(GlutTextTest, WithoutGlutInitNothingIsDrawnAndTheProcessLives)
{
    // glutInit cannot be undone, and the missing call is reported once per
    // process: run after a test that made it (a shuffled run of the whole
    // executable), there is nothing left to check here.
    if (glutGet(GLUT_INIT_STATE)) {
        GTEST_SKIP() << "glutInit already ran in this process";
    }
    morva::Font font;
    // A new font that is never set up, used only for its default face data.
    font.set_viewport_info(0, 0, 64, 64);
    LogCapture capture;
    // Both calls return 0, and the missing glutInit is logged once across both.
    EXPECT_EQ(renderer()->font_bitmap_linux_render(font.get_font_data(), 10, 20, 1, 0, 0, 1, "HI", 2), 0);
    EXPECT_EQ(renderer()->font_bitmap_linux_render_3d(font.get_font_data(), 0, 0, 0, 1, 0, 0, 1, "HI", 2), 0);
    EXPECT_EQ(capture.count("bitmap text needs glutInit"), 1u);
}

TEST_F(GlutTextTest, DrawsAtThePositionFromTheViewportsTopLeftAndHonoursTheLength)
{
    init_glut();
    morva::Font font;
    font.set_viewport_info(0, 0, 64, 64);
    RenderWindow* window = context().window();
    // Null text and zero length are both refused.
    EXPECT_FALSE(font.bitmap_font_linux_render(renderer(), window, 10, 20, 1, 0, 0, 1, nullptr, 2));
    EXPECT_FALSE(font.bitmap_font_linux_render(renderer(), window, 10, 20, 1, 0, 0, 1, "H", 0));

    // Both are turned on, so the check afterwards shows the draw left them off.
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    renderer()->clear_color_depth_buffers(0, 0, 0, 1, 1);
    // "HIHI" with a length of 2: only "HI" may be drawn.
    ASSERT_TRUE(font.bitmap_font_linux_render(renderer(), window, 10, 20, 1, 0, 0, 1, "HIHI", 2));
    glFinish();
    // The baseline sits at row 64 - 14 - 20 - 1 = 29, starting at column 9.
    GLfloat raster[4] = {};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    EXPECT_FLOAT_EQ(raster[1], 29.0f);
    // The raster position after drawing: it must lie more than 8 columns past the start at 9.
    const float after_two = raster[0];
    EXPECT_GT(after_two, 9.0f + 8.0f);
    EXPECT_GT(lit_pixels(9, 29, 16, 10), 10) << "glyphs above the baseline";
    EXPECT_EQ(lit_pixels(0, 0, 64, 28), 0) << "nothing below it";
    // Nothing lit beyond where the raster stopped, so the last two characters were not drawn.
    EXPECT_EQ(lit_pixels(static_cast<int>(after_two) + 1, 29, 20, 12), 0) << "nothing past the length";

    // Matrices identity, blending and depth test off.
    GLfloat m[16];
    // Column-major: m[0] and m[5] are diagonal scales, m[12] and m[13] are x and y translations.
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[12], 0.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[5], 1.0f);
    EXPECT_EQ(m[13], 0.0f);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64) << "the viewport is restored";

    // The 3D form draws at a raster position in the current matrices.
    renderer()->clear_color_depth_buffers(0, 0, 0, 1, 1);
    // Under identity matrices, (-0.5, 0.5) in the 64x64 viewport lands at window (16, 48). For x:
    // (-0.5 + 1) / 2 × 64 = 16. The region checked below starts there.
    ASSERT_EQ(
        renderer()->font_bitmap_linux_render_3d(font.get_font_data(), -0.5f, 0.5f, 0.0f, 1, 0, 0, 1, "H", 1),
        1);
    glFinish();
    EXPECT_GT(lit_pixels(16, 48, 12, 10), 5);
}

} // namespace
