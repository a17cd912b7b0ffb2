// SPDX-License-Identifier: MIT
#include "support/gl_fixture.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <morva/renderer_opengl/render_target.h>
#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/shading/image_codec_stb.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

// Draws the bound 2D texture over the whole viewport with the fixed
// pipeline; texture coordinates run from 0 to `repeat` across.
void draw_textured_quad(float repeat = 1.0f)
{
    // Depth testing and lighting are switched off so the quad is neither hidden by old depth
    // values nor shaded, and identity matrices make the corners at -1 and 1 fill the whole
    // viewport.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    // With GL_REPLACE the fragment takes the texel colour as it is, so the probed pixels equal the
    // texels and the current colour does not tint them.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    // With `repeat` at 2 the right half of the quad samples u from 1 to 2, where the texture's
    // addressing mode decides which texel shows.
    glTexCoord2f(repeat, 0);
    glVertex2f(1, -1);
    glTexCoord2f(repeat, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    // Texturing is switched off again so later fixed-pipeline draws in the same context are not
    // textured by accident.
    glDisable(GL_TEXTURE_2D);
}

// Channels are 8-bit with opaque alpha; the tests compare read-back pixels against these, mostly
// with a tolerance of a few steps per channel.
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kBlack{0, 0, 0, 255};

// The 0–255 channel values go into the vec4 unscaled, and the tests read them back as the same
// bytes, e.g. kGreen stores 255 in the green byte.
void set_rgb(Texture* t, uint64_t x, uint64_t y, const Rgba& c)
{
    t->set_texel_2d(x, y, vec4(c.r, c.g, c.b, c.a));
}

// Read from the driver itself, not from the renderer's copy of the list.
bool driver_has_extension(const char* name)
{
    // glGetStringi is reached through the fixture's proc lookup, and each name is compared whole
    // with strcmp, so a name that only starts like another does not match.
    auto get_stringi = gl_proc_as<PFNGLGETSTRINGIPROC>("glGetStringi");
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        if (std::strcmp(reinterpret_cast<const char*>(get_stringi(GL_EXTENSIONS, GLuint(i))), name) == 0)
            return true;
    }
    return false;
}

GLint image_binding(GLenum query, GLuint unit)
{
    // The -1 start value is returned as it is if the indexed query writes nothing.
    GLint value = -1;
    gl_proc_as<PFNGLGETINTEGERI_VPROC>("glGetIntegeri_v")(query, unit, &value);
    return value;
}

// Stopping the texture manager comes before the base TearDown, so it still runs against the
// fixture's renderer and GL state.
class TextureGlTest : public GlTest {
protected:
    void TearDown() override
    {
        TextureMgr::get()->stop(renderer());
        GlTest::TearDown();
    }
    TextureMgr* mgr() { return TextureMgr::get(); }
};

} // namespace

// The 2x2 texture is stretched over the 64x64 window, so each texel covers a 32x32 quadrant and
// each probe sits in the middle of one.
TEST_F(TextureGlTest, UploadedTextureIsDrawnOnScreen)
{
    // Rows bottom-up: red green / blue white.
    Texture* t = mgr()->create_texture_2d(2, 2, PIXEL_FORMAT_RGB_U8);
    set_rgb(t, 0, 0, kRed);
    set_rgb(t, 1, 0, kGreen);
    set_rgb(t, 0, 1, kBlue);
    set_rgb(t, 1, 1, kWhite);
    // Nearest filtering keeps each quadrant a single texel colour instead of a blend of its
    // neighbours.
    t->set_filtering_mode(nullptr, SAMPLER_FILTERING_NEAREST);
    // A successful upload must leave a nonzero GL name and tie the texture to this renderer's id.
    ASSERT_TRUE(t->upload(renderer()));
    EXPECT_TRUE(t->get_data_ptr()->is_loaded_in_gpu_memory());
    EXPECT_NE(t->get_data_ptr()->texture_id, 0u);
    EXPECT_EQ(t->get_renderer_id(), renderer()->getid());
    ASSERT_TRUE(t->bind(renderer(), 0));

    renderer()->clear_color_buffer(0, 0, 0, 1);
    draw_textured_quad();
    // Probe (16,16) lies in the bottom-left quadrant, texel (0,0), which is red; (48,48) is texel
    // (1,1), white.
    EXPECT_TRUE(pixel_near(read_pixel(16, 16), kRed, 2));
    EXPECT_TRUE(pixel_near(read_pixel(48, 16), kGreen, 2));
    EXPECT_TRUE(pixel_near(read_pixel(16, 48), kBlue, 2));
    EXPECT_TRUE(pixel_near(read_pixel(48, 48), kWhite, 2));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Writing a texel only raises pixels_changed; the GPU copy is refreshed by the next bind, which
// also lowers the flag again.
TEST_F(TextureGlTest, TexelChangesReachTheGpuAtTheNextBindOnly)
{
    Texture* t = mgr()->create_texture_2d(5, 3, PIXEL_FORMAT_RGB_U8);
    ASSERT_TRUE(t->upload(renderer()));
    TextureData* record = t->get_data_ptr();
    EXPECT_FALSE(record->pixels_changed);

    set_rgb(t, 4, 2, kGreen);
    EXPECT_TRUE(record->pixels_changed);
    ASSERT_TRUE(t->bind(renderer(), 0));
    EXPECT_FALSE(record->pixels_changed);

    // Drop the CPU pixels and read the GPU copy back in their place.
    t->get_image_ptr()->cleanup();
    // A return of 1 is success; the read refills the image that cleanup just emptied, so the
    // checks below can only see what reached the GPU.
    ASSERT_EQ(renderer()->texture_2d_read_pixmap_rgb_u8(record), 1);
    const unsigned char* px = t->get_pixmap_u8_ptr();
    ASSERT_NE(px, nullptr);
    // Texel (4,2) in a 5-wide RGB row is byte (2*5+4)*3 = 42, so byte 43 is its green, 255 after
    // the bind; texel (3,2) was never set and must still read 0.
    EXPECT_EQ(px[(2 * 5 + 4) * 3 + 1], 255);
    EXPECT_EQ(px[(2 * 5 + 3) * 3 + 1], 0);
}

// Both cases draw the same black-then-white 2x1 texture and differ only in the filter set after
// the bind.
TEST_F(TextureGlTest, FilteringModesShowInPixels)
{
    struct Case {
        SAMPLER_FILTERING_MODE mode;
        bool blended;
    };
    const Case cases[] = {{SAMPLER_FILTERING_NEAREST, false}, {SAMPLER_FILTERING_LINEAR, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // Black texel left, white right, stretched over 64 pixels.
        Texture* t = mgr()->create_texture_2d(2, 1, PIXEL_FORMAT_RGB_U8);
        // Texel 0 is left as created; the test expects it to read black.
        set_rgb(t, 1, 0, kWhite);
        // Mipmaps are switched off so that only the base level is sampled.
        t->gen_mipmaps(false);
        // Clamping keeps the outer pixels from blending with the far texel: with wrapping, linear
        // filtering at pixel 2 would mix in the white texel.
        t->set_addressing_mode(nullptr, SAMPLER_ADDRESSING_CLAMP);
        ASSERT_TRUE(t->upload(renderer()));
        ASSERT_TRUE(t->bind(renderer(), 0));
        // The mode is given after the bind and with the renderer, so it changes the texture that
        // is already on the GPU.
        t->set_filtering_mode(renderer(), c.mode);
        // A red background makes an undrawn pixel fail both the black and the white checks, and
        // its red of 255 is above the blended range.
        renderer()->clear_color_buffer(1, 0, 0, 1);
        draw_textured_quad();
        // Pixel 26 has u = 26.5/64 ≈ 0.41, texel coordinate 0.41*2 - 0.5 ≈ 0.33: nearest picks
        // texel 0 (black), linear gives red ≈ 0.33*255 ≈ 84.
        const Rgba left_of_middle = read_pixel(26, 10);
        if (c.blended) {
            EXPECT_GT(left_of_middle.r, 40);
            EXPECT_LT(left_of_middle.r, 215);
        } else {
            EXPECT_TRUE(pixel_near(left_of_middle, kBlack, 0));
        }
        // Pixel 2 maps below the first texel centre and pixel 61 (texel coordinate ≈ 1.42) above
        // the last, so with clamping both read a pure texel under either filter.
        EXPECT_TRUE(pixel_near(read_pixel(2, 10), kBlack, 2));
        EXPECT_TRUE(pixel_near(read_pixel(61, 10), kWhite, 2));
    }
}

// Each case draws u from 0 to 2 over a red, green texture with nearest filtering and checks a
// pixel on each side of u = 1.
TEST_F(TextureGlTest, AddressingModesShowInPixels)
{
    struct Case {
        SAMPLER_ADDRESSING_MODE mode;
        Rgba right_quarter_three; // texel at u = 1.4
    };
    // Texels: red, green. The quad runs u from 0 to 2.
    const Case cases[] = {{SAMPLER_ADDRESSING_WRAP, kRed},
                          {SAMPLER_ADDRESSING_CLAMP, kGreen},
                          {SAMPLER_ADDRESSING_MIRROR, kGreen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Texture* t = mgr()->create_texture_2d(2, 1, PIXEL_FORMAT_RGB_U8);
        set_rgb(t, 0, 0, kRed);
        set_rgb(t, 1, 0, kGreen);
        t->set_filtering_mode(nullptr, SAMPLER_FILTERING_NEAREST);
        t->set_addressing_mode(nullptr, c.mode);
        ASSERT_TRUE(t->upload(renderer()));
        ASSERT_TRUE(t->bind(renderer(), 0));
        renderer()->clear_color_buffer(0, 0, 0, 1);
        draw_textured_quad(2.0f);
        // Pixel 8 has u ≈ 0.27, texel coordinate ≈ 0.53, which is texel 0 (red) in every mode.
        EXPECT_TRUE(pixel_near(read_pixel(8, 10), kRed, 2));
        // Pixel 44 has u ≈ 1.39, texel coordinate ≈ 2.78: wrap keeps the fraction 0.78, texel 0
        // red; clamp stops at texel 1 green; mirror reflects to u ≈ 0.61, texel 1 green.
        EXPECT_TRUE(pixel_near(read_pixel(44, 10), c.right_quarter_three, 2));
    }
}

TEST_F(TextureGlTest, CubeMapFacesLandOnTheirTargets)
{
    // The six colours differ from one another, so a face that lands on the wrong target shows up
    // as a wrong colour.
    const Rgba colours[6] = {kRed, kGreen, kBlue, kWhite, {255, 255, 0, 255}, {0, 255, 255, 255}};
    Texture* cube = mgr()->create_texture_cube(4, PIXEL_FORMAT_RGB_U8);
    for (int face = 0; face < 6; ++face)
        cube->get_cubemap_image_ptr(CUBEMAP_FACE(face))
            ->fill_color_rgb_u8(colours[face].r, colours[face].g, colours[face].b);
    ASSERT_TRUE(cube->upload(renderer()));
    // A change of the CPU faces goes out with the next bind.
    cube->get_cubemap_image_ptr(CUBEMAP_FACE_NEGATIVE_Z)->fill_color_rgb_u8(10, 20, 30);
    cube->get_data_ptr()->pixels_changed = true;
    // The bind is on unit 1, and the GL bind below on the active unit only matters for reading the
    // faces back.
    ASSERT_TRUE(cube->bind(renderer(), 1));

    glBindTexture(GL_TEXTURE_CUBE_MAP, cube->get_data_ptr()->texture_id);
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        unsigned char px[4 * 4 * 3] = {};
        // Tight packing makes the 4*4*3-byte buffer match one face exactly.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL numbers the face targets consecutively as +X, -X, +Y, -Y, +Z, -Z; the test expects
        // CUBEMAP_FACE to use the same order, so face 5 is the refilled -Z.
        glGetTexImage(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GL_RGB, GL_UNSIGNED_BYTE, px);
        const Rgba want = face == 5 ? Rgba{10, 20, 30, 255} : colours[face];
        // Byte 15*3 starts the last texel (3,3) of the face, which both the fill and the refill
        // cover.
        EXPECT_EQ(px[15 * 3 + 0], want.r);
        EXPECT_EQ(px[15 * 3 + 1], want.g);
        EXPECT_EQ(px[15 * 3 + 2], want.b);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureGlTest, TooLargeTextureIsRefusedWithTheLimitInTheLog)
{
    LogCapture log;
    const int max = renderer()->get_max_texture_size();
    ASSERT_GT(max, 0);
    // One texel wider than the reported limit; the upload must fail and leave no GL name.
    Texture* wide = mgr()->create_texture_2d(uint64_t(max) + 1, 1, PIXEL_FORMAT_RGBA_U8);
    EXPECT_FALSE(wide->upload(renderer()));
    EXPECT_EQ(wide->get_data_ptr()->texture_id, 0u);
    // The log text must match exactly, with the limit shown for both sides, e.g. "<= 16384x16384"
    // for a limit of 16384.
    const std::string line = "texture loading failed (texture size must be <= " + std::to_string(max) + "x" +
                             std::to_string(max) + ")";
    EXPECT_TRUE(log.contains(line));

    // Wrong types are refused without a word.
    Texture* flat = mgr()->create_texture_1d(4, PIXEL_FORMAT_RGB_U8);
    // Only the loader that matches the record's type accepts it; the 2D and cube loaders and the
    // 2D update return 0 for a 1D record.
    EXPECT_EQ(renderer()->texture_2d_load(flat->get_data_ptr(), 0), 0);
    EXPECT_EQ(renderer()->texture_cube_load(flat->get_data_ptr(), 0), 0);
    EXPECT_EQ(renderer()->texture_1d_load(flat->get_data_ptr(), 40), 1);
    EXPECT_EQ(renderer()->texture_2d_update(flat->get_data_ptr(), 0, 0, 4, 1), 0);
}

TEST_F(TextureGlTest, UnloadingTheLastSharerDeletesTheGpuTexture)
{
    // A and b share one GL texture, so its name must survive until the last of them is released.
    Texture* a = mgr()->create_texture_2d(4, 4, PIXEL_FORMAT_RGBA_U8);
    ASSERT_TRUE(a->upload(renderer()));
    const GLuint id = a->get_data_ptr()->texture_id;
    Texture* b = mgr()->create_texture();
    b->share_texture_data(renderer(), a);

    // Releasing a alone keeps the name alive and b still bindable; releasing b deletes it, so
    // glIsTexture turns false.
    mgr()->release_texture(renderer(), a, nullptr);
    EXPECT_TRUE(glIsTexture(id));
    EXPECT_TRUE(b->bind(renderer(), 0));
    mgr()->release_texture(renderer(), b, nullptr);
    EXPECT_FALSE(glIsTexture(id));
}

TEST_F(TextureGlTest, UpdatesGoToTheRecordsTextureWhateverIsBound)
{
    // The 2x2 texture stays zero-filled; it is bound on the active unit while another texture is
    // updated, so any write that followed the binding would show in it.
    Texture* other = mgr()->create_texture_2d(2, 2, PIXEL_FORMAT_RGB_U8);
    ASSERT_TRUE(other->upload(renderer()));
    ImageCodecStb* codec = new ImageCodecStb;
    mgr()->register_image_codec_plugin(codec);
    // The test needs this PNG to be readable; the ASSERT below stops it when the file is missing.
    const char* path = "/usr/share/glmark2/textures/crate-base.png";
    Image file;
    ASSERT_TRUE(codec->load_image_from_file(&file, path, false));
    // Only the width and height are used, to give `big` the file's size, so the decoded pixels are
    // freed here.
    codec->free_image_resources(&file);
    // `other` stays bound on the active unit; the file's pixels belong to `big`.
    Texture* big = mgr()->create_texture_2d(file.get_width(), file.get_height(), PIXEL_FORMAT_RGB_U8);
    ASSERT_TRUE(big->upload(renderer()));
    ASSERT_TRUE(other->bind(renderer(), 0));
    EXPECT_TRUE(mgr()->update_gpu_memory_from_file(renderer(), big, path, false));
    // A path that cannot be read makes the update return false.
    EXPECT_FALSE(mgr()->update_gpu_memory_from_file(renderer(), big, "/nonexistent.png", false));

    ASSERT_EQ(renderer()->texture_2d_read_pixmap_rgb_u8(other->get_data_ptr()), 1);
    // The 2x2 RGB readback is 12 bytes, all of which must still be zero.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(other->get_pixmap_u8_ptr()[i], 0) << "the update landed in the bound texture";
    ASSERT_EQ(renderer()->texture_2d_read_pixmap_rgb_u8(big->get_data_ptr()), 1);
    // `big` was uploaded before the update, and any nonzero byte in its readback shows that the
    // file's pixels reached it.
    bool any = false;
    for (uint64_t i = 0; i < big->get_image_ptr()->get_u8_size(); ++i)
        any = any || big->get_pixmap_u8_ptr()[i] != 0;
    EXPECT_TRUE(any);
}

TEST_F(TextureGlTest, ScreenshotIsAJpegOfTheWindowTopRowFirst)
{
    TempDir dir;
    ImageCodecStb* codec = new ImageCodecStb;
    ASSERT_TRUE(mgr()->register_image_codec_plugin(codec));

    // Bottom half red, top half blue (OpenGL rows go bottom-up).
    glEnable(GL_SCISSOR_TEST);
    // glClear follows the scissor box, so rows 0–31 become red and rows 32–63 blue in the 64x64
    // window.
    glScissor(0, 0, 64, 32);
    renderer()->clear_color_buffer(1, 0, 0, 1);
    glScissor(0, 32, 64, 32);
    renderer()->clear_color_buffer(0, 0, 1, 1);
    glDisable(GL_SCISSOR_TEST);

    const std::string path = dir.file("shot.jpg");
    ASSERT_TRUE(mgr()->do_screenshot(renderer(), path.c_str()));
    // A second screenshot to the same path must also succeed, and a null renderer or a null path
    // makes it fail.
    ASSERT_TRUE(mgr()->do_screenshot(renderer(), path.c_str()));
    EXPECT_FALSE(mgr()->do_screenshot(nullptr, path.c_str()));
    EXPECT_FALSE(mgr()->do_screenshot(renderer(), nullptr));

    Image shot;
    ASSERT_TRUE(codec->load_image_from_file(&shot, path.c_str(), false));
    ASSERT_EQ(shot.get_width(), 64u);
    ASSERT_EQ(shot.get_height(), 64u);
    const unsigned char* px = shot.get_u8_ptr();
    // The saved image is stored top row first, so row 8 is near the top of the window (blue) and
    // row 56 near the bottom (red); JPEG is lossy, hence the thresholds near 0 and 255.
    const unsigned char* top = px + (8 * 64 + 32) * 3;
    const unsigned char* bottom = px + (56 * 64 + 32) * 3;
    EXPECT_LT(top[0], 20);
    EXPECT_GT(top[2], 235);
    EXPECT_GT(bottom[0], 235);
    EXPECT_LT(bottom[2], 20);
    codec->free_image_resources(&shot);
}

TEST_F(TextureGlTest, BindlessAndImageUnitsFollowTheDriver)
{
    Texture* t = mgr()->create_texture_2d(4, 4, PIXEL_FORMAT_RGBA_U8);
    ASSERT_TRUE(t->upload(renderer()));
    TextureData* record = t->get_data_ptr();
    const bool bindless = driver_has_extension("GL_ARB_bindless_texture");
    // The expected result comes from the driver's own extension list: 1 with bindless support, 0
    // without, and then the handle must stay 0.
    EXPECT_EQ(renderer()->bindless_texture_make_resident(record), bindless ? 1 : 0);
    if (bindless) {
        auto is_resident = gl_proc_as<PFNGLISTEXTUREHANDLERESIDENTARBPROC>("glIsTextureHandleResidentARB");
        EXPECT_NE(record->bindless_handle, 0u);
        EXPECT_TRUE(is_resident(record->bindless_handle));
        // Making the handle non-resident must be visible to the driver's own residency query.
        EXPECT_EQ(renderer()->bindless_texture_make_non_resident(record), 1);
        EXPECT_FALSE(is_resident(record->bindless_handle));
    } else {
        EXPECT_EQ(renderer()->bindless_texture_make_non_resident(record), 0);
        EXPECT_EQ(record->bindless_handle, 0u);
    }
    EXPECT_EQ(renderer()->bindless_texture_make_resident(nullptr), 0);

    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Image load/store is core from GL 4.2, else available through the ARB extension.
    const bool image_units =
        major > 4 || (major == 4 && minor >= 2) || driver_has_extension("GL_ARB_shader_image_load_store");
    const GLuint unit = 1;
    // image_bind and image_unbind are expected to succeed exactly when image units exist.
    EXPECT_EQ(t->image_bind(renderer(), unit, DATA_ACCESS_READ_WRITE), image_units);
    if (image_units) {
        // The unit must hold this texture at level 0, not layered, read-write, in GL_RGBA8, the
        // sized format of an RGBA_U8 texture.
        EXPECT_EQ(image_binding(GL_IMAGE_BINDING_NAME, unit), GLint(record->texture_id));
        EXPECT_EQ(image_binding(GL_IMAGE_BINDING_LEVEL, unit), 0);
        EXPECT_EQ(image_binding(GL_IMAGE_BINDING_LAYERED, unit), GL_FALSE);
        EXPECT_EQ(image_binding(GL_IMAGE_BINDING_ACCESS, unit), GL_READ_WRITE);
        EXPECT_EQ(image_binding(GL_IMAGE_BINDING_FORMAT, unit), GL_RGBA8);
        EXPECT_EQ(image_binding(GL_IMAGE_BINDING_NAME, 0), 0) << "only the asked unit";
    }
    EXPECT_EQ(t->image_unbind(renderer(), unit), image_units);
    if (image_units) {
        EXPECT_EQ(image_binding(GL_IMAGE_BINDING_NAME, unit), 0);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

namespace {

// The three places pixels are read from into a texture's image.
enum class ReadSource { TEXTURE_GPU_COPY, WINDOW_FRAMEBUFFER, RENDER_TARGET };

// 5x3 everywhere: rows of 15 bytes need an alignment of 1 both ways.
constexpr int kReadWidth = 5;
// RGBA rows are 20 bytes, a multiple of 4, but the RGB rows need the tight alignment.
constexpr int kReadHeight = 3;

struct ImageReadCase {
    const char* label;
    ReadSource source;
    // An RGBA_F32 start has the same size but 16 bytes per pixel, so the read has to remake the
    // image rather than reuse its storage.
    PIXEL_FORMAT start; // the image's format before the read, at the same size
    bool lent;          // its pixels lent by someone else, as a codec lends them
    bool rgba;          // the 4-byte read, else the 3-byte one
};
// googletest uses this to print a case by its label.
void PrintTo(const ImageReadCase& c, std::ostream* out) { *out << c.label; }

// What each source shows at (x, y), rows bottom-up.
Rgba source_pixel(ReadSource source, int x, int y)
{
    switch (source) {
    case ReadSource::TEXTURE_GPU_COPY:
        // The pattern stays within a byte for x < 5 and y < 3: probe (1,1) is {50,100,7} and (4,2)
        // is {200,200,7}.
        return Rgba{uint8_t(x * 50), uint8_t(y * 100), 7, 255};
    case ReadSource::WINDOW_FRAMEBUFFER:
        return kGreen;
    case ReadSource::RENDER_TARGET:
        // Magenta differs from the green that the window and texture sources show, so a read from
        // the wrong source fails.
        return Rgba{255, 0, 255, 255};
    }
    return Rgba{};
}

class ImageReadTest : public TextureGlTest, public ::testing::WithParamInterface<ImageReadCase> {
protected:
    void TearDown() override
    {
        // Render targets are destroyed before the texture manager is stopped in the base TearDown.
        renderer()->kill_all_render_targets();
        TextureGlTest::TearDown();
    }

    // Gives the source its pixels; the texture is the one read into.
    RenderTarget* fill_source(ReadSource source, Texture* t)
    {
        switch (source) {
        case ReadSource::TEXTURE_GPU_COPY:
            for (int y = 0; y < kReadHeight; ++y)
                for (int x = 0; x < kReadWidth; ++x) {
                    const Rgba c = source_pixel(source, x, y);
                    // The texture is RGB_U8, so the alpha passed here is not stored; an RGBA read
                    // of an RGB texture gets alpha 255 from GL, matching source_pixel.
                    t->set_texel_2d(uint64_t(x), uint64_t(y), vec4(c.r, c.g, c.b, 0));
                }
            EXPECT_TRUE(t->upload(renderer()));
            return nullptr;
        case ReadSource::WINDOW_FRAMEBUFFER:
            // The read covers the viewport.
            renderer()->set_viewport(0, 0, kReadWidth, kReadHeight);
            renderer()->clear_color_buffer(0, 1, 0, 1);
            return nullptr;
        case ReadSource::RENDER_TARGET: {
            RenderTarget* rt = renderer()->create_render_target();
            EXPECT_TRUE(
                rt->create_target(kReadWidth, kReadHeight, PIXEL_FORMAT_RGBA_U8, false, false, true, 0))
                << rt->get_error_str();
            rt->activate();
            // After the leading 0, the four values are red, green, blue and alpha: 1, 0, 1, 1
            // gives the magenta that source_pixel expects.
            rt->clear_color_buffer(0, 1, 0, 1, 1);
            rt->deactivate();
            return rt;
        }
        }
        return nullptr;
    }

    bool read(const ImageReadCase& c, Texture* t, RenderTarget* rt)
    {
        switch (c.source) {
        case ReadSource::TEXTURE_GPU_COPY:
            return (c.rgba ? renderer()->texture_2d_read_pixmap_rgba_u8(t->get_data_ptr())
                           : renderer()->texture_2d_read_pixmap_rgb_u8(t->get_data_ptr())) == 1;
        case ReadSource::WINDOW_FRAMEBUFFER:
            // The window source has only an RGBA read, so an RGB case returns false; every window
            // case in the list uses RGBA.
            return c.rgba && t->update_pixmap_rgba_u8_from_framebuffer(renderer());
        case ReadSource::RENDER_TARGET:
            return c.rgba ? t->update_pixmap_rgba_u8_from_render_target(rt, 0)
                          : t->update_pixmap_rgb_u8_from_render_target(rt, 0);
        }
        return false;
    }
};

} // namespace

// An image of the right size but the wrong format, or with lent pixels, is
// remade by the read rather than overrun or written through.
TEST_P(ImageReadTest, RemakesAnImageThatDoesNotFitAndNeverWritesLentPixels)
{
    const ImageReadCase& c = GetParam();
    // The texture starts as RGB_U8, but its image is replaced below by one in the case's starting
    // format or by lent pixels.
    Texture* t = mgr()->create_texture_2d(kReadWidth, kReadHeight, PIXEL_FORMAT_RGB_U8);
    RenderTarget* rt = fill_source(c.source, t);
    ASSERT_FALSE(HasFailure());

    Image* image = t->get_image_ptr();
    image->cleanup();
    // 5*3*4 bytes holds the lent image at up to four bytes per pixel; 0xAB marks every byte so
    // that a write into it is caught.
    std::vector<unsigned char> lent(size_t(kReadWidth * kReadHeight * 4), 0xAB);
    if (c.lent)
        ASSERT_TRUE(image->set_shared_u8_ptr(lent.data(), kReadWidth, kReadHeight, c.start));
    else
        ASSERT_TRUE(image->create(kReadWidth, kReadHeight, 1, c.start, true));

    ASSERT_TRUE(read(c, t, rt));
    // Whatever the start, the image must end in the format of the read: 4 bytes per pixel for
    // RGBA, 3 for RGB.
    ASSERT_EQ(t->get_pixel_format(), c.rgba ? PIXEL_FORMAT_RGBA_U8 : PIXEL_FORMAT_RGB_U8);
    if (c.lent) {
        // The read must have given the image pixels of its own and left each lent byte at 0xAB.
        EXPECT_TRUE(image->has_owned_u8_pixels());
        for (unsigned char byte : lent)
            ASSERT_EQ(byte, 0xAB);
        image->take_shared_u8_ptr();
    }
    const int size = c.rgba ? 4 : 3;
    const int probes[2][2] = {{1, 1}, {kReadWidth - 1, kReadHeight - 1}};
    for (const auto& at : probes) {
        SCOPED_TRACE(testing::Message() << "pixel " << at[0] << "," << at[1]);
        // Offsets are row-major in the read's bytes per pixel: probe (4,2) in RGB is (2*5+4)*3 =
        // 42.
        const unsigned char* px = t->get_pixmap_u8_ptr() + (at[1] * kReadWidth + at[0]) * size;
        const Rgba expected = source_pixel(c.source, at[0], at[1]);
        // An RGB read has no alpha byte, so 255 is used in its place to compare with source_pixel.
        EXPECT_EQ(Rgba({px[0], px[1], px[2], c.rgba ? px[3] : uint8_t(255)}), expected);
    }
}

// The cases cover each source with a format change in both directions, a float start, and lent
// pixels; each test is named by its label.
INSTANTIATE_TEST_SUITE_P(
    Sources, ImageReadTest,
    ::testing::Values(ImageReadCase{"texture_rgb_image_rgba_read", ReadSource::TEXTURE_GPU_COPY,
                                    PIXEL_FORMAT_RGB_U8, false, true},
                      ImageReadCase{"texture_rgba_image_rgb_read", ReadSource::TEXTURE_GPU_COPY,
                                    PIXEL_FORMAT_RGBA_U8, false, false},
                      ImageReadCase{"texture_lent_rgb_read", ReadSource::TEXTURE_GPU_COPY,
                                    PIXEL_FORMAT_RGB_U8, true, false},
                      ImageReadCase{"framebuffer_rgb_image_rgba_read", ReadSource::WINDOW_FRAMEBUFFER,
                                    PIXEL_FORMAT_RGB_U8, false, true},
                      ImageReadCase{"framebuffer_lent_rgba_read", ReadSource::WINDOW_FRAMEBUFFER,
                                    PIXEL_FORMAT_RGBA_U8, true, true},
                      ImageReadCase{"target_rgb_image_rgba_read", ReadSource::RENDER_TARGET,
                                    PIXEL_FORMAT_RGB_U8, false, true},
                      ImageReadCase{"target_rgba_image_rgb_read", ReadSource::RENDER_TARGET,
                                    PIXEL_FORMAT_RGBA_U8, false, false},
                      ImageReadCase{"target_float_image_rgba_read", ReadSource::RENDER_TARGET,
                                    PIXEL_FORMAT_RGBA_F32, false, true},
                      ImageReadCase{"target_lent_rgb_read", ReadSource::RENDER_TARGET, PIXEL_FORMAT_RGB_U8,
                                    true, false}),
    [](const ::testing::TestParamInfo<ImageReadCase>& info) { return std::string(info.param.label); });
