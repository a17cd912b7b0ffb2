#include "support/gl_fixture.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/shading/image_codec_stb.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>

using namespace morva;
using namespace morva_test;

namespace {

// Draws the bound 2D texture over the whole viewport with the fixed
// pipeline; texture coordinates run from 0 to `repeat` across.
void draw_textured_quad(float repeat = 1.0f)
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(repeat, 0);
    glVertex2f(1, -1);
    glTexCoord2f(repeat, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kBlack{0, 0, 0, 255};

void set_rgb(Texture* t, uint64_t x, uint64_t y, const Rgba& c)
{
    t->set_texel_2d(x, y, vec4(c.r, c.g, c.b, c.a));
}

// Read from the driver itself, not from the renderer's copy of the list.
bool driver_has_extension(const char* name)
{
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
    GLint value = -1;
    gl_proc_as<PFNGLGETINTEGERI_VPROC>("glGetIntegeri_v")(query, unit, &value);
    return value;
}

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

TEST_F(TextureGlTest, UploadedTextureIsDrawnOnScreen)
{
    // Rows bottom-up: red green / blue white.
    Texture* t = mgr()->create_texture_2d(2, 2, PIXEL_FORMAT_RGB_U8);
    set_rgb(t, 0, 0, kRed);
    set_rgb(t, 1, 0, kGreen);
    set_rgb(t, 0, 1, kBlue);
    set_rgb(t, 1, 1, kWhite);
    t->set_filtering_mode(nullptr, SAMPLER_FILTERING_NEAREST);
    ASSERT_TRUE(t->upload(renderer()));
    EXPECT_TRUE(t->get_data_ptr()->is_loaded_in_gpu_memory());
    EXPECT_NE(t->get_data_ptr()->texture_id, 0u);
    EXPECT_EQ(t->get_renderer_id(), renderer()->getid());
    ASSERT_TRUE(t->bind(renderer(), 0));

    renderer()->clear_color_buffer(0, 0, 0, 1);
    draw_textured_quad();
    EXPECT_TRUE(pixel_near(read_pixel(16, 16), kRed, 2));
    EXPECT_TRUE(pixel_near(read_pixel(48, 16), kGreen, 2));
    EXPECT_TRUE(pixel_near(read_pixel(16, 48), kBlue, 2));
    EXPECT_TRUE(pixel_near(read_pixel(48, 48), kWhite, 2));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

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
    ASSERT_EQ(renderer()->texture_2d_read_pixmap_rgb_u8(record), 1);
    const unsigned char* px = t->get_pixmap_u8_ptr();
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[(2 * 5 + 4) * 3 + 1], 255);
    EXPECT_EQ(px[(2 * 5 + 3) * 3 + 1], 0);
}

TEST_F(TextureGlTest, ReadPixmapRoundTripRemakesAnImageThatDoesNotFit)
{
    // Odd width: rows of 15 bytes need an unpack alignment of 1.
    Texture* t = mgr()->create_texture_2d(5, 3, PIXEL_FORMAT_RGB_U8);
    for (uint64_t y = 0; y < 3; ++y)
        for (uint64_t x = 0; x < 5; ++x)
            t->set_texel_2d(x, y, vec4(float(x * 50), float(y * 100), 7, 0));
    ASSERT_TRUE(t->upload(renderer()));
    TextureData* record = t->get_data_ptr();

    // Same size, 3 bytes a pixel: an RGBA read must remake it, not overrun it.
    ASSERT_EQ(renderer()->texture_2d_read_pixmap_rgba_u8(record), 1);
    ASSERT_EQ(t->get_pixel_format(), PIXEL_FORMAT_RGBA_U8);
    const unsigned char* rgba = t->get_pixmap_u8_ptr();
    EXPECT_EQ(rgba[(2 * 5 + 4) * 4 + 0], 200);
    EXPECT_EQ(rgba[(2 * 5 + 4) * 4 + 1], 200);
    EXPECT_EQ(rgba[(2 * 5 + 4) * 4 + 2], 7);
    EXPECT_EQ(rgba[(2 * 5 + 4) * 4 + 3], 255);

    // Pixels lent by someone else are not written: the image gets its own.
    unsigned char lent[5 * 3 * 3];
    std::memset(lent, 0xAB, sizeof(lent));
    Image* image = t->get_image_ptr();
    image->cleanup();
    ASSERT_TRUE(image->set_shared_u8_ptr(lent, 5, 3, PIXEL_FORMAT_RGB_U8));
    ASSERT_EQ(renderer()->texture_2d_read_pixmap_rgb_u8(record), 1);
    EXPECT_TRUE(image->has_owned_u8_pixels());
    EXPECT_EQ(t->get_pixmap_u8_ptr()[(1 * 5 + 1) * 3], 50);
    for (unsigned char byte : lent)
        ASSERT_EQ(byte, 0xAB);
    image->take_shared_u8_ptr();
}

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
        set_rgb(t, 1, 0, kWhite);
        t->gen_mipmaps(false);
        t->set_addressing_mode(nullptr, SAMPLER_ADDRESSING_CLAMP);
        ASSERT_TRUE(t->upload(renderer()));
        ASSERT_TRUE(t->bind(renderer(), 0));
        t->set_filtering_mode(renderer(), c.mode);
        renderer()->clear_color_buffer(1, 0, 0, 1);
        draw_textured_quad();
        const Rgba left_of_middle = read_pixel(26, 10);
        if (c.blended) {
            EXPECT_GT(left_of_middle.r, 40);
            EXPECT_LT(left_of_middle.r, 215);
        } else {
            EXPECT_TRUE(pixel_near(left_of_middle, kBlack, 0));
        }
        EXPECT_TRUE(pixel_near(read_pixel(2, 10), kBlack, 2));
        EXPECT_TRUE(pixel_near(read_pixel(61, 10), kWhite, 2));
    }
}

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
        EXPECT_TRUE(pixel_near(read_pixel(8, 10), kRed, 2));
        EXPECT_TRUE(pixel_near(read_pixel(44, 10), c.right_quarter_three, 2));
    }
}

TEST_F(TextureGlTest, CubeMapFacesLandOnTheirTargets)
{
    const Rgba colours[6] = {kRed, kGreen, kBlue, kWhite, {255, 255, 0, 255}, {0, 255, 255, 255}};
    Texture* cube = mgr()->create_texture_cube(4, PIXEL_FORMAT_RGB_U8);
    for (int face = 0; face < 6; ++face)
        cube->get_cubemap_image_ptr(CUBEMAP_FACE(face))
            ->fill_color_rgb_u8(colours[face].r, colours[face].g, colours[face].b);
    ASSERT_TRUE(cube->upload(renderer()));
    // A change of the CPU faces goes out with the next bind.
    cube->get_cubemap_image_ptr(CUBEMAP_FACE_NEGATIVE_Z)->fill_color_rgb_u8(10, 20, 30);
    cube->get_data_ptr()->pixels_changed = true;
    ASSERT_TRUE(cube->bind(renderer(), 1));

    glBindTexture(GL_TEXTURE_CUBE_MAP, cube->get_data_ptr()->texture_id);
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        unsigned char px[4 * 4 * 3] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GL_RGB, GL_UNSIGNED_BYTE, px);
        const Rgba want = face == 5 ? Rgba{10, 20, 30, 255} : colours[face];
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
    Texture* wide = mgr()->create_texture_2d(uint64_t(max) + 1, 1, PIXEL_FORMAT_RGBA_U8);
    EXPECT_FALSE(wide->upload(renderer()));
    EXPECT_EQ(wide->get_data_ptr()->texture_id, 0u);
    const std::string line = "texture loading failed (texture size must be <= " + std::to_string(max) + "x" +
                             std::to_string(max) + ")";
    EXPECT_TRUE(log.contains(line));

    // Wrong types are refused without a word.
    Texture* flat = mgr()->create_texture_1d(4, PIXEL_FORMAT_RGB_U8);
    EXPECT_EQ(renderer()->texture_2d_load(flat->get_data_ptr(), 0), 0);
    EXPECT_EQ(renderer()->texture_cube_load(flat->get_data_ptr(), 0), 0);
    EXPECT_EQ(renderer()->texture_1d_load(flat->get_data_ptr(), 40), 1);
    EXPECT_EQ(renderer()->texture_2d_update(flat->get_data_ptr(), 0, 0, 4, 1), 0);
}

TEST_F(TextureGlTest, UnloadingTheLastSharerDeletesTheGpuTexture)
{
    Texture* a = mgr()->create_texture_2d(4, 4, PIXEL_FORMAT_RGBA_U8);
    ASSERT_TRUE(a->upload(renderer()));
    const GLuint id = a->get_data_ptr()->texture_id;
    Texture* b = mgr()->create_texture();
    b->share_texture_data(renderer(), a);

    mgr()->release_texture(renderer(), a, nullptr);
    EXPECT_TRUE(glIsTexture(id));
    EXPECT_TRUE(b->bind(renderer(), 0));
    mgr()->release_texture(renderer(), b, nullptr);
    EXPECT_FALSE(glIsTexture(id));
}

TEST_F(TextureGlTest, UpdatesGoToTheRecordsTextureWhateverIsBound)
{
    Texture* other = mgr()->create_texture_2d(2, 2, PIXEL_FORMAT_RGB_U8);
    ASSERT_TRUE(other->upload(renderer()));
    ImageCodecStb* codec = new ImageCodecStb;
    mgr()->register_image_codec_plugin(codec);
    const char* path = "/usr/share/glmark2/textures/crate-base.png";
    Image file;
    ASSERT_TRUE(codec->load_image_from_file(&file, path, false));
    codec->free_image_resources(&file);
    // `other` stays bound on the active unit; the file's pixels belong to `big`.
    Texture* big = mgr()->create_texture_2d(file.get_width(), file.get_height(), PIXEL_FORMAT_RGB_U8);
    ASSERT_TRUE(big->upload(renderer()));
    ASSERT_TRUE(other->bind(renderer(), 0));
    EXPECT_TRUE(mgr()->update_gpu_memory_from_file(renderer(), big, path, false));
    EXPECT_FALSE(mgr()->update_gpu_memory_from_file(renderer(), big, "/nonexistent.png", false));

    ASSERT_EQ(renderer()->texture_2d_read_pixmap_rgb_u8(other->get_data_ptr()), 1);
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(other->get_pixmap_u8_ptr()[i], 0) << "the update landed in the bound texture";
    ASSERT_EQ(renderer()->texture_2d_read_pixmap_rgb_u8(big->get_data_ptr()), 1);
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
    glScissor(0, 0, 64, 32);
    renderer()->clear_color_buffer(1, 0, 0, 1);
    glScissor(0, 32, 64, 32);
    renderer()->clear_color_buffer(0, 0, 1, 1);
    glDisable(GL_SCISSOR_TEST);

    const std::string path = dir.file("shot.jpg");
    ASSERT_TRUE(mgr()->do_screenshot(renderer(), path.c_str()));
    ASSERT_TRUE(mgr()->do_screenshot(renderer(), path.c_str()));
    EXPECT_FALSE(mgr()->do_screenshot(nullptr, path.c_str()));
    EXPECT_FALSE(mgr()->do_screenshot(renderer(), nullptr));

    Image shot;
    ASSERT_TRUE(codec->load_image_from_file(&shot, path.c_str(), false));
    ASSERT_EQ(shot.get_width(), 64u);
    ASSERT_EQ(shot.get_height(), 64u);
    const unsigned char* px = shot.get_u8_ptr();
    const unsigned char* top = px + (8 * 64 + 32) * 3;
    const unsigned char* bottom = px + (56 * 64 + 32) * 3;
    EXPECT_LT(top[0], 20);
    EXPECT_GT(top[2], 235);
    EXPECT_GT(bottom[0], 235);
    EXPECT_LT(bottom[2], 20);
    codec->free_image_resources(&shot);
}

TEST_F(TextureGlTest, FramebufferReadRemakesAnImageOfTheWrongFormat)
{
    renderer()->clear_color_buffer(0, 1, 0, 1);
    // Window-sized, but 3 bytes a pixel: the 4-byte read must not overrun it.
    Texture* t = mgr()->create_texture_2d(64, 64, PIXEL_FORMAT_RGB_U8);
    ASSERT_TRUE(t->update_pixmap_rgba_u8_from_framebuffer(renderer()));
    ASSERT_EQ(t->get_pixel_format(), PIXEL_FORMAT_RGBA_U8);
    const unsigned char* px = t->get_pixmap_u8_ptr();
    EXPECT_EQ(px[(64 * 64 - 1) * 4 + 1], 255);
    EXPECT_EQ(px[(64 * 64 - 1) * 4 + 0], 0);
}

TEST_F(TextureGlTest, BindlessAndImageUnitsFollowTheDriver)
{
    Texture* t = mgr()->create_texture_2d(4, 4, PIXEL_FORMAT_RGBA_U8);
    ASSERT_TRUE(t->upload(renderer()));
    TextureData* record = t->get_data_ptr();
    const bool bindless = driver_has_extension("GL_ARB_bindless_texture");
    EXPECT_EQ(renderer()->bindless_texture_make_resident(record), bindless ? 1 : 0);
    if (bindless) {
        auto is_resident = gl_proc_as<PFNGLISTEXTUREHANDLERESIDENTARBPROC>("glIsTextureHandleResidentARB");
        EXPECT_NE(record->bindless_handle, 0u);
        EXPECT_TRUE(is_resident(record->bindless_handle));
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
    const bool image_units =
        major > 4 || (major == 4 && minor >= 2) || driver_has_extension("GL_ARB_shader_image_load_store");
    const GLuint unit = 1;
    EXPECT_EQ(t->image_bind(renderer(), unit, DATA_ACCESS_READ_WRITE), image_units);
    if (image_units) {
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
