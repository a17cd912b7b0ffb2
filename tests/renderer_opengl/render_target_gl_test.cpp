// SPDX-License-Identifier: MIT
#include "support/gl_fixture.h"

#include <morva/core/kernel.h>
#include <morva/renderer_opengl/render_target.h>
#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

// Fixture for tests that draw into render targets through the GL context of GlTest; the targets
// and textures the tests make are left alive and cleaned up here.
class RenderTargetGlTest : public GlTest {
protected:
    // Runs after every test so that nothing a test made carries over: the texture manager is
    // stopped first, then every target is killed, and only then does the base fixture tear down.
    void TearDown() override
    {
        TextureMgr::get()->stop(renderer());
        renderer()->kill_all_render_targets();
        GlTest::TearDown();
    }

    // Makes a target and creates its storage. A failed creation is recorded with the target's
    // error text but does not stop the test, so the caller still gets the pointer and its own
    // checks report what follows. A null target is returned as it is.
    RenderTarget* make_target(int width, int height, int samples = 0)
    {
        RenderTarget* rt = renderer()->create_render_target();
        if (rt && !rt->create_target(width, height, PIXEL_FORMAT_RGBA_U8, false, false, true, samples))
            ADD_FAILURE() << "incomplete target: " << rt->get_error_str();
        return rt;
    }

    // First pixel of the target's first colour texture.
    Rgba target_pixel(RenderTarget* rt, int x, int y)
    {
        // One RGBA byte quad per pixel: a 32 by 16 target needs 32 * 16 * 4 = 2048 bytes.
        std::vector<unsigned char> px(size_t(rt->get_width() * rt->get_height() * 4));
        // A failed read gives an all-zero colour, which none of the checks here expects, so the
        // comparison fails.
        if (!rt->read_color_pixmap_rgba_u8(px.data()))
            return Rgba{};
        // Row-major offset: pixel (4, 4) of a 32-wide target starts at byte (4 * 32 + 4) * 4 =
        // 528.
        const unsigned char* p = &px[size_t((y * rt->get_width() + x) * 4)];
        return Rgba{p[0], p[1], p[2], p[3]};
    }
};

// The left half of the bound framebuffer's viewport drawn with the fixed
// pipeline, depth test off.
void fill_left_half(float r, float g, float b, float a)
{
    // With depth testing off, the rectangle is drawn whatever depth the target holds.
    glDisable(GL_DEPTH_TEST);
    // Identity matrices put the rectangle's corners in normalised device coordinates, so x from -1
    // to 0 is the left half of the viewport, for example columns 0 to 7 of a viewport 16 pixels
    // wide.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(r, g, b, a);
    glRectf(-1, -1, 0, 1);
}

} // namespace

TEST_F(RenderTargetGlTest, TargetIsDrawnIntoAndReadBack)
{
    RenderTarget* rt = make_target(32, 16);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->get_width(), 32);
    EXPECT_EQ(rt->get_api3d(), 1);
    // The renderer finds the target again by its id.
    EXPECT_EQ(renderer()->get_render_target(rt->get_id()), rt);
    ASSERT_NE(rt->get_fbo(), 0u);

    // While the target is active, its framebuffer is the renderer's bound one; deactivating
    // returns to framebuffer 0, the window.
    ASSERT_EQ(rt->activate(), 1);
    EXPECT_EQ(renderer()->fbo_get_current_bound(), rt->get_fbo());
    // The viewport is set to the 32 by 16 size of the target, because the window is 64 by 64.
    glViewport(0, 0, 32, 16);
    // Attachment 0 is cleared to opaque blue: the colour index comes first, then r, g, b and a.
    rt->clear_color_buffer(0, 0, 0, 1, 1);
    // A drawn triangle-free rectangle: the right half turns yellow.
    glEnable(GL_SCISSOR_TEST);
    // The scissor box covers columns 16 to 31, the right half of the 32-wide target, so the
    // renderer's clear reaches only that half.
    glScissor(16, 0, 16, 16);
    renderer()->clear_color_buffer(1, 1, 0, 1);
    glDisable(GL_SCISSOR_TEST);
    rt->deactivate();
    EXPECT_EQ(renderer()->fbo_get_current_bound(), 0u);

    // (4, 4) lies in the left half and keeps the blue; (28, 12) lies in the scissored right half
    // and is yellow. A tolerance of 0 demands exact bytes.
    EXPECT_TRUE(pixel_near(target_pixel(rt, 4, 4), Rgba{0, 0, 255, 255}, 0));
    EXPECT_TRUE(pixel_near(target_pixel(rt, 28, 12), Rgba{255, 255, 0, 255}, 0));
    // Without a buffer, the read reports failure with 0.
    EXPECT_EQ(rt->read_color_pixmap_rgba_u8(nullptr), 0);

    // The window is untouched.
    glViewport(0, 0, 64, 64);
    // read_pixel reads the window, which must show only its own black clear.
    renderer()->clear_color_buffer(0, 0, 0, 1);
    EXPECT_TRUE(pixel_near(read_pixel(10, 10), Rgba{0, 0, 0, 255}, 0));

    // Resized, the target keeps working at the new size.
    ASSERT_EQ(rt->resize(8, 8), 1);
    // After the resize, the red clear must reach (7, 7), the last pixel of the 8 by 8 storage.
    rt->activate();
    rt->clear_color_buffer(0, 1, 0, 0, 1);
    rt->deactivate();
    EXPECT_TRUE(pixel_near(target_pixel(rt, 7, 7), Rgba{255, 0, 0, 255}, 0));
    const int id = rt->get_id();
    // Killing by id succeeds once. Afterwards the id finds nothing, and a null target is refused
    // with 0.
    EXPECT_EQ(renderer()->kill_render_target(id), 1);
    EXPECT_EQ(renderer()->get_render_target(id), nullptr);
    EXPECT_EQ(renderer()->kill_render_target(nullptr), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTargetGlTest, SeveralColourAttachmentsKeepTheirOwnPixels)
{
    RenderTarget* rt = renderer()->create_render_target();
    // Three 8 by 8 colour attachments are made at once; on failure the error text is printed.
    ASSERT_EQ(rt->create_target_v2(8, 8, PIXEL_FORMAT_RGBA_U8, 3, false, false, true, 0), 1)
        << rt->get_error_str();
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    rt->activate();
    // Each attachment index is cleared to its own colour: red, green and blue.
    for (int i = 0; i < 3; ++i)
        rt->clear_color_buffer(i, colours[i][0], colours[i][1], colours[i][2], 1);
    rt->deactivate();

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The kernel's texture names the attachment's own GL texture, as the id comparison below
        // checks.
        Texture* t =
            Kernel::get()->create_color_texture_from_render_target(rt, static_cast<unsigned long>(i));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->get_data_ptr()->texture_id, rt->get_color_tex_id_opengl(size_t(i)));
        // The attachment is read back into the texture's pixmap. Its first pixel must be the
        // colour given to that index, with each float channel times 255 (1 becomes 255 and 0 stays
        // 0).
        ASSERT_EQ(renderer()->texture_2d_read_pixmap_rgba_u8(t->get_data_ptr()), 1);
        const unsigned char* px = t->get_pixmap_u8_ptr();
        EXPECT_EQ(px[0], colours[i][0] * 255);
        EXPECT_EQ(px[1], colours[i][1] * 255);
        EXPECT_EQ(px[2], colours[i][2] * 255);
    }
    // An index past the attachments names the first one.
    EXPECT_EQ(rt->get_color_tex_id_opengl(7), rt->get_color_tex_id_opengl(0));
    // Index 9 is also past the three attachments and is bound to unit 2. glGetIntegerv reads the
    // binding of the active unit, so the check relies on the call leaving unit 2 active.
    renderer()->render_target_bind_color_tex(rt, 9, 2);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), rt->get_color_tex_id_opengl(0));
}

TEST_F(RenderTargetGlTest, TextureFromATargetNeverDeletesTheTargetsTexture)
{
    RenderTarget* rt = make_target(8, 8);
    // The GL names of the attachments are kept so they can be checked after the textures made from
    // them are released.
    const GLuint colour = rt->get_color_tex_id_opengl(0);
    const GLuint depth = rt->get_depth_tex_id_opengl();
    // One texture comes from the texture manager and one from the kernel, so both paths are
    // covered.
    Texture* c = TextureMgr::get()->create_color_texture_from_render_target(rt, 0);
    Texture* d = Kernel::get()->create_depth_texture_from_render_target(rt);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->get_data_ptr()->texture_id, depth);
    EXPECT_TRUE(c->get_data_ptr()->is_loaded_in_gpu_memory());
    EXPECT_TRUE(c->bind(renderer(), 0));

    // Releasing textures made from a target must leave the target's GL textures alive, as
    // glIsTexture shows below.
    TextureMgr::get()->release_texture(renderer(), c, nullptr);
    TextureMgr::get()->release_texture(renderer(), d, nullptr);
    EXPECT_TRUE(glIsTexture(colour));
    EXPECT_TRUE(glIsTexture(depth));

    // A new texture may now take the freed names only if they were freed:
    // the target's own textures must still read back.
    rt->activate();
    rt->clear_color_buffer(0, 0, 1, 0, 1);
    rt->deactivate();
    // A freshly uploaded texture must get a new GL name. Had the release deleted the target's
    // names, GL could hand one of them out again.
    Texture* fresh = TextureMgr::get()->create_texture_2d(8, 8, PIXEL_FORMAT_RGBA_U8);
    ASSERT_TRUE(fresh->upload(renderer()));
    EXPECT_NE(fresh->get_data_ptr()->texture_id, colour);
    EXPECT_NE(fresh->get_data_ptr()->texture_id, depth);
    // The target still renders and reads back its green clear.
    EXPECT_TRUE(pixel_near(target_pixel(rt, 3, 3), Rgba{0, 255, 0, 255}, 0));

    // Killing the target deletes its colour texture; the fresh texture's name is unaffected.
    EXPECT_EQ(renderer()->kill_render_target(rt), 1);
    EXPECT_FALSE(glIsTexture(colour));
    EXPECT_TRUE(glIsTexture(fresh->get_data_ptr()->texture_id));
}

// A texture cannot stand for an attachment that is no texture: the call
// fails, the texture keeps what it had and the managers hand out nothing.
TEST_F(RenderTargetGlTest, AttachmentWithoutATextureGivesNoTexture)
{
    // Colour lives in renderbuffers here, so there is no colour texture to stand for.
    RenderTarget* renderbuffers = renderer()->create_render_target();
    ASSERT_EQ(renderbuffers->create_render_buffer_target(8, 8, PIXEL_FORMAT_RGBA_U8, false, 1, false, 0), 1)
        << renderbuffers->get_error_str();
    RenderTarget* depth_only = renderer()->create_render_target();
    ASSERT_EQ(depth_only->create_target_depth(8, 8, false, false), 1) << depth_only->get_error_str();
    // This target is never created, so it has no attachment of any kind.
    RenderTarget* not_made = renderer()->create_render_target();

    struct Case {
        const char* name;
        RenderTarget* target;
        bool depth;
    };
    // Each case names a target and whether its depth or its colour attachment is asked for; the
    // test expects every one of them to fail.
    const Case cases[] = {{"renderbuffer colour", renderbuffers, false},
                          {"renderbuffer depth", renderbuffers, true},
                          {"depth-only colour", depth_only, false},
                          {"target not made, colour", not_made, false},
                          {"target not made, depth", not_made, true}};
    Texture* own = TextureMgr::get()->create_texture_2d(4, 4, PIXEL_FORMAT_RGBA_U8);
    ASSERT_TRUE(own->upload(renderer()));
    // The texture's GL name and the manager's resource count are taken once, before the loop, and
    // each case must leave both as they were.
    const unsigned int own_id = own->get_data_ptr()->texture_id;
    const unsigned long textures = TextureMgr::get()->get_num_resources();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Re-initialising an already loaded texture fails and leaves its name and its GPU state
        // untouched.
        EXPECT_FALSE(c.depth ? own->init_depth_texture_from_render_target(c.target)
                             : own->init_color_texture_from_render_target(c.target, 0));
        EXPECT_EQ(own->get_data_ptr()->texture_id, own_id);
        EXPECT_TRUE(own->get_data_ptr()->is_loaded_in_gpu_memory());

        // A texture that never held anything stays at name 0 and unloaded after the failed call.
        // It is released at once, so the resource count can return to its value from before the
        // loop.
        Texture* fresh = TextureMgr::get()->create_texture();
        EXPECT_FALSE(c.depth ? fresh->init_depth_texture_from_render_target(c.target)
                             : fresh->init_color_texture_from_render_target(c.target, 0));
        EXPECT_EQ(fresh->get_data_ptr()->texture_id, 0u);
        EXPECT_FALSE(fresh->get_data_ptr()->is_loaded_in_gpu_memory());
        TextureMgr::get()->release_texture(renderer(), fresh, nullptr);

        // Neither the texture manager nor the kernel hands out a texture for the missing
        // attachment.
        EXPECT_EQ(c.depth ? TextureMgr::get()->create_depth_texture_from_render_target(c.target)
                          : TextureMgr::get()->create_color_texture_from_render_target(c.target, 0),
                  nullptr);
        EXPECT_EQ(c.depth ? Kernel::get()->create_depth_texture_from_render_target(c.target)
                          : Kernel::get()->create_color_texture_from_render_target(c.target, 0),
                  nullptr);
        // A matching count shows that no failed creation left a texture registered.
        EXPECT_EQ(TextureMgr::get()->get_num_resources(), textures);
    }
    // The depth-only target's depth attachment is a texture.
    Texture* depth = TextureMgr::get()->create_depth_texture_from_render_target(depth_only);
    ASSERT_NE(depth, nullptr);
    // The texture made from the depth-only target names the target's own depth texture.
    EXPECT_EQ(depth->get_data_ptr()->texture_id, depth_only->get_depth_tex_id_opengl());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Each kind of texture target binds its attachments where they can be
// sampled, whether the renderer binds the attachment or a Texture made from
// it is bound; the other targets of the unit are left empty. Whatever empties
// a unit (an unbind, one left until the next draw, a reset) empties the
// attachment's target too.
TEST_F(RenderTargetGlTest, AttachmentsBindToTheTargetOfTheirKind)
{
    // One kind of target per entry: the GL binding point its attachments should occupy, the type a
    // Texture made from it reports, and how to create it (1 on success).
    struct Case {
        const char* name;
        GLenum binding;
        int32_t texture_type;
        int (*make)(RenderTarget*);
    };
    const Case cases[] = {
        {"plain", GL_TEXTURE_BINDING_2D, kTextureType2D,
         [](RenderTarget* rt) {
             return rt->create_target(8, 8, PIXEL_FORMAT_RGBA_U8, false, false, true, 0);
         }},
        {"multisampled", GL_TEXTURE_BINDING_2D_MULTISAMPLE, kTextureType2DMultisample,
         [](RenderTarget* rt) {
             // Four samples make the attachments multisampled textures.
             return rt->create_target(8, 8, PIXEL_FORMAT_RGBA_U8, false, false, true, 4);
         }},
        {"rectangle", GL_TEXTURE_BINDING_RECTANGLE, kTextureTypeRectangle,
         [](RenderTarget* rt) {
             return rt->create_target_rect(8, 8, PIXEL_FORMAT_RGBA_U8, false, false, true, 0);
         }},
        {"depth-only rectangle", GL_TEXTURE_BINDING_RECTANGLE, kTextureTypeRectangle,
         [](RenderTarget* rt) { return rt->create_target_depth_rect(8, 8, false, false); }},
    };
    // Unit 3 is not unit 0, which expect_unit_holds leaves active afterwards, so a bind that went
    // to the wrong unit shows up.
    const size_t unit = 3;
    // Every binding of the unit: `id` on `binding`, nothing anywhere else.
    auto expect_unit_holds = [unit](GLenum binding, GLuint id) {
        const GLenum bindings[] = {GL_TEXTURE_BINDING_2D, GL_TEXTURE_BINDING_2D_MULTISAMPLE,
                                   GL_TEXTURE_BINDING_RECTANGLE};
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        for (GLenum b : bindings) {
            // Starting at -1 makes an unanswered query fail the comparison.
            GLint bound = -1;
            glGetIntegerv(b, &bound);
            // A failing binding point is printed in hex.
            EXPECT_EQ(GLuint(bound), b == binding ? id : 0u) << std::hex << b;
        }
        glActiveTexture(GL_TEXTURE0);
    };
    // How an attachment gets bound; the Texture made on the way, if any.
    struct Bind {
        const char* name;
        bool depth;
        // Binds an attachment of the target to the given unit. It returns the Texture made on the
        // way, or null when the renderer bound the attachment directly.
        Texture* (*bind)(Renderer*, RenderTarget*, size_t);
    };
    const Bind binds[] = {
        {"renderer, colour", false,
         [](Renderer* r, RenderTarget* t, size_t u) -> Texture* {
             r->render_target_bind_color_tex(t, 0, u);
             return nullptr;
         }},
        {"renderer, depth", true,
         [](Renderer* r, RenderTarget* t, size_t u) -> Texture* {
             r->render_target_bind_depth_tex(t, u);
             return nullptr;
         }},
        {"texture manager's colour texture", false,
         [](Renderer* r, RenderTarget* t, size_t u) {
             Texture* texture = TextureMgr::get()->create_color_texture_from_render_target(t, 0);
             EXPECT_TRUE(texture && texture->bind(r, u));
             return texture;
         }},
        {"kernel's depth texture", true,
         [](Renderer* r, RenderTarget* t, size_t u) {
             Texture* texture = Kernel::get()->create_depth_texture_from_render_target(t);
             EXPECT_TRUE(texture && texture->bind(r, u));
             return texture;
         }},
        {"own texture, colour", false,
         [](Renderer* r, RenderTarget* t, size_t u) {
             // A texture that was something else before takes the kind of
             // the attachment it now stands for.
             Texture* texture = TextureMgr::get()->create_texture_1d(4, PIXEL_FORMAT_RGBA_U8);
             EXPECT_TRUE(texture->init_color_texture_from_render_target(t, 0));
             EXPECT_TRUE(texture->bind(r, u));
             return texture;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each kind gets a new target, and TearDown kills them all.
        RenderTarget* rt = renderer()->create_render_target();
        ASSERT_EQ(c.make(rt), 1) << rt->get_error_str();
        // Empties every target of the unit, multisampled included.
        renderer()->texture_bind(nullptr, unit);
        const bool has_colour = rt->get_color_tex_id_opengl(0) != 0;
        for (const Bind& b : binds) {
            SCOPED_TRACE(b.name);
            // The GL name the bind should leave on the unit: the depth texture for depth binds,
            // attachment 0 otherwise.
            const GLuint id = b.depth ? rt->get_depth_tex_id_opengl() : rt->get_color_tex_id_opengl(0);
            // A missing attachment is allowed only on a target without colour, that is the
            // depth-only rectangle, whose colour binds are skipped.
            if (id == 0) {
                EXPECT_FALSE(has_colour);
                continue;
            }
            Texture* texture = b.bind(renderer(), rt, unit);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            // Only the case's binding point holds the attachment; the other binding points of unit
            // 3 stay 0.
            expect_unit_holds(c.binding, id);
            if (texture) {
                // The Texture's type follows the kind of the target, even for the texture first
                // made as 1D.
                EXPECT_EQ(texture->get_type(), c.texture_type);
                // Sampler state goes to the bound texture's target, as far
                // as its kind has any.
                texture->set_filtering_mode(renderer(), SAMPLER_FILTERING_TRILINEAR);
                texture->set_addressing_mode(renderer(), SAMPLER_ADDRESSING_MIRROR);
                texture->set_anisotropy(renderer(), 4.0f);
                EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
                // Unbinding through the Texture empties the unit.
                EXPECT_TRUE(texture->unbind(renderer(), unit));
                expect_unit_holds(c.binding, 0);
                // Left bound after a draw, then carried out.
                ASSERT_TRUE(texture->bind(renderer(), unit));
                // This unbind is deferred: the unit keeps the attachment until the renderer
                // flushes its deferred states.
                renderer()->texture_unbind_between_draws(unit);
                expect_unit_holds(c.binding, id);
                renderer()->flush_deferred_states();
                expect_unit_holds(c.binding, 0);
                // Bound again so that the reset below has something to clear.
                ASSERT_TRUE(texture->bind(renderer(), unit));
            }
            // Resetting the unit returns 1 and empties the attachment's binding point, whether the
            // renderer or a Texture bound it.
            EXPECT_EQ(renderer()->reset_texture_unit(unit), 1);
            expect_unit_holds(c.binding, 0);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    }
    // Unit 3 is left empty for what runs after.
    renderer()->texture_bind(nullptr, unit);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A Texture made from a rectangle target is sampled with pixel coordinates
// where the target's pixels are: the fixed pipeline enables the target the
// texture names.
TEST_F(RenderTargetGlTest, TextureFromARectangleTargetIsSampled)
{
    RenderTarget* rt = renderer()->create_render_target();
    // The rectangle target is 16 by 8 pixels.
    ASSERT_EQ(rt->create_target_rect(16, 8, PIXEL_FORMAT_RGBA_U8, false, false, true, 0), 1)
        << rt->get_error_str();
    rt->activate();
    glViewport(0, 0, 16, 8);
    // The whole target is cleared blue, and the left half then turns red.
    rt->clear_color_buffer(0, 0, 0, 1, 1);
    // Left half red, right half blue.
    fill_left_half(1, 0, 0, 1);
    rt->deactivate();
    Texture* texture = TextureMgr::get()->create_color_texture_from_render_target(rt, 0);
    ASSERT_NE(texture, nullptr);

    // Back to the 64 by 64 window, cleared to black.
    glViewport(0, 0, 64, 64);
    renderer()->clear_color_buffer(0, 0, 0, 1);
    ASSERT_TRUE(texture->bind(renderer(), 0));
    // What a rectangle texture cannot do (mip-maps, repeating) is left out:
    // filtered linearly, clamped.
    texture->set_filtering_mode(renderer(), SAMPLER_FILTERING_TRILINEAR);
    texture->set_addressing_mode(renderer(), SAMPLER_ADDRESSING_WRAP);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Both queries read the rectangle binding of unit 0, where the texture is bound.
    GLint min_filter = 0;
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, &min_filter);
    glGetTexParameteriv(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, &wrap);
    // Trilinear filtering needs mip-maps, so the min filter falls back to GL_LINEAR; wrapping
    // falls back to GL_CLAMP_TO_EDGE.
    EXPECT_EQ(min_filter, GL_LINEAR);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    // Enables the fixed-function target of the texture's kind. GL_REPLACE makes the fragment
    // colour the texel alone, ignoring the white vertex colour.
    renderer()->set_texture_state(texture->get_data_ptr(), true);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    // Texture coordinates of a rectangle texture count pixels.
    glBegin(GL_QUADS);
    // The quad fills the viewport, with coordinates from 0 to 16 across and 0 to 8 up: the
    // target's size in pixels.
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(16, 0);
    glVertex2f(1, -1);
    glTexCoord2f(16, 8);
    glVertex2f(1, 1);
    glTexCoord2f(0, 8);
    glVertex2f(-1, 1);
    glEnd();
    // Texturing, the environment mode and the binding are put back so that later draws are not
    // affected.
    renderer()->set_texture_state(texture->get_data_ptr(), false);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    texture->unbind(renderer(), 0);

    // Window x 8 maps to texel 8 / 64 * 16 = 2, in the red left half; x 56 maps to 14, in the blue
    // right half.
    EXPECT_TRUE(pixel_near(read_pixel(8, 32), Rgba{255, 0, 0, 255}, 0));
    EXPECT_TRUE(pixel_near(read_pixel(56, 32), Rgba{0, 0, 255, 255}, 0));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTargetGlTest, DepthAttachmentHoldsTheClearedDepth)
{
    // make_target gives this 4 by 4 target a depth texture.
    RenderTarget* rt = make_target(4, 4);
    rt->activate();
    rt->clear_depth_buffer(0.25f);
    rt->deactivate();
    // glGetTexImage reads the texture bound to GL_TEXTURE_2D on the active unit. A 4 by 4 texture
    // gives 16 floats, and the first and last are checked.
    glBindTexture(GL_TEXTURE_2D, rt->get_depth_tex_id_opengl());
    float depth[16] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
    EXPECT_NEAR(depth[0], 0.25f, 1e-4f);
    EXPECT_NEAR(depth[15], 0.25f, 1e-4f);

    RenderTarget* only_depth = renderer()->create_render_target();
    ASSERT_EQ(only_depth->create_target_depth(16, 16, false, false), 1) << only_depth->get_error_str();
    // With depth only, attachment 0 names no texture.
    EXPECT_EQ(only_depth->get_color_tex_id_opengl(0), 0u);
    only_depth->activate();
    only_depth->clear_depth_buffer(0.75f);
    only_depth->deactivate();
    glBindTexture(GL_TEXTURE_2D, only_depth->get_depth_tex_id_opengl());
    float value = 0.0f;
    std::vector<float> all(256);
    // A 16 by 16 texture gives 256 floats; index 255 is the last pixel.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, all.data());
    value = all[255];
    EXPECT_NEAR(value, 0.75f, 1e-4f);
    // Unbound so that the read leaves no binding behind.
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTargetGlTest, MultisampledTargetIsResolvedIntoAPlainOne)
{
    // The multisampled target has four samples, and a plain target of the same size receives the
    // resolve.
    RenderTarget* ms = make_target(16, 16, 4);
    RenderTarget* plain = make_target(16, 16);
    EXPECT_EQ(ms->get_samples(), 4);
    // Multisampled textures cannot be read directly.
    std::vector<unsigned char> px(16 * 16 * 4);
    EXPECT_EQ(ms->read_color_pixmap_rgba_u8(px.data()), 0);

    ms->activate();
    // Cyan background and a depth of 0.25; the left half is drawn red below.
    ms->clear_color_buffer(0, 0, 1, 1, 1);
    ms->clear_depth_buffer(0.25f);
    glViewport(0, 0, 16, 16);
    // Its edge is where the samples differ.
    fill_left_half(1, 0, 0, 1);
    ms->deactivate();

    ASSERT_EQ(renderer()->fbo_resolve_multisampling(ms->get_fbo(), 16, 16, plain->get_fbo(), 16, 16), 1);
    // After the resolve, (3, 8) is red in the left half and (12, 8) keeps the cyan.
    EXPECT_TRUE(pixel_near(target_pixel(plain, 3, 8), Rgba{255, 0, 0, 255}, 0));
    EXPECT_TRUE(pixel_near(target_pixel(plain, 12, 8), Rgba{0, 255, 255, 255}, 0));
    // Both depth attachments have one format: depth is resolved as well.
    std::vector<float> depth(16 * 16, -1.0f);
    glBindTexture(GL_TEXTURE_2D, plain->get_depth_tex_id_opengl());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_NEAR(depth[0], 0.25f, 1e-4f);
    EXPECT_NEAR(depth[255], 0.25f, 1e-4f);

    RenderTarget* rb = renderer()->create_render_target();
    // Multisampled renderbuffer storage, also with four samples.
    ASSERT_EQ(rb->create_render_buffer_target(16, 16, PIXEL_FORMAT_RGBA_U8, false, 1, false, 4), 1)
        << rb->get_error_str();
    EXPECT_EQ(rb->get_samples(), 4);
    rb->activate();
    // The whole target is cleared yellow. The resolve overwrites what the plain target held, so
    // (8, 8) must be yellow.
    rb->clear_color_buffer(0, 1, 1, 0, 1);
    rb->deactivate();
    ASSERT_EQ(renderer()->fbo_resolve_multisampling(rb->get_fbo(), 16, 16, plain->get_fbo(), 16, 16), 1);
    EXPECT_TRUE(pixel_near(target_pixel(plain, 8, 8), Rgba{255, 255, 0, 255}, 0));
    // The window's viewport is restored for the tests after this one.
    glViewport(0, 0, 64, 64);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTargetGlTest, MultisampledTargetIsResolvedIntoTheWindow)
{
    // The window's depth buffer is not the target's 24-bit one: a resolve
    // that took depth along would be refused as a whole.
    RenderTarget* ms = make_target(64, 64, 4);
    ms->activate();
    glViewport(0, 0, 64, 64);
    // Orange: a green of 0.5 gives 127.5, hence the tolerance of 1 around 128.
    ms->clear_color_buffer(0, 1, 0.5f, 0, 1);
    ms->clear_depth_buffer(1.0f);
    ms->deactivate();
    renderer()->clear_color_buffer(0, 0, 0, 1);

    // Source and window are both 64 by 64, so the resolve into the window succeeds and colours
    // both corners.
    EXPECT_EQ(renderer()->fbo_resolve_multisampling(ms->get_fbo(), 64, 64, 0, 64, 64), 1);
    EXPECT_TRUE(pixel_near(read_pixel(3, 3), Rgba{255, 128, 0, 255}, 1));
    EXPECT_TRUE(pixel_near(read_pixel(60, 60), Rgba{255, 128, 0, 255}, 1));

    // Samples cannot be scaled while they are resolved: nothing is copied,
    // and the call says so.
    renderer()->clear_color_buffer(0, 0, 0, 1);
    // Resolving 64 by 64 into 32 by 32 is refused with 0, and the window keeps its black.
    EXPECT_EQ(renderer()->fbo_resolve_multisampling(ms->get_fbo(), 64, 64, 0, 32, 32), 0);
    EXPECT_TRUE(pixel_near(read_pixel(3, 3), Rgba{0, 0, 0, 255}, 0));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTargetGlTest, ByteOrderFormatsMakeRenderbufferTargets)
{
    struct Case {
        PIXEL_FORMAT format;
        unsigned char alpha; // what a format without alpha reads back
    };
    // BGRA keeps an alpha of 0.25, which reads back as 64 (0.25 * 255 = 63.75); BGR has no alpha
    // and reads 255.
    for (const Case& c : {Case{PIXEL_FORMAT_BGRA_U8, 64}, Case{PIXEL_FORMAT_BGR_U8, 255}}) {
        SCOPED_TRACE(int(c.format));
        RenderTarget* rt = renderer()->create_render_target();
        ASSERT_EQ(rt->create_render_buffer_target(8, 4, c.format, false, 1, false, 0), 1)
            << rt->get_error_str();
        EXPECT_EQ(rt->get_samples(), 0);
        rt->activate();
        glViewport(0, 0, 8, 4);
        // Blue with alpha 0.25, then the left four columns orange with the same alpha.
        rt->clear_color_buffer(0, 0, 0, 1, 0.25f);
        fill_left_half(1, 0.5f, 0, 0.25f);
        rt->deactivate();

        std::vector<unsigned char> rgba(8 * 4 * 4);
        ASSERT_EQ(rt->read_color_pixmap_rgba_u8(rgba.data()), 1);
        // Both pixels are in row 2: column 1 lies in the left half and column 6 in the right.
        const unsigned char* left = &rgba[(2 * 8 + 1) * 4];
        const unsigned char* right = &rgba[(2 * 8 + 6) * 4];
        EXPECT_TRUE(pixel_near(Rgba{left[0], left[1], left[2], left[3]}, Rgba{255, 128, 0, c.alpha}, 1));
        EXPECT_TRUE(pixel_near(Rgba{right[0], right[1], right[2], right[3]}, Rgba{0, 0, 255, c.alpha}, 1));
        std::vector<unsigned char> rgb(8 * 4 * 3);
        ASSERT_EQ(rt->read_color_pixmap_rgb_u8(rgb.data()), 1);
        // The RGB read packs three bytes per pixel. Bytes 0 to 2 are pixel 0 (row 0, column 0,
        // left) and bytes 93 to 95 are pixel 31 (row 3, column 7, right).
        EXPECT_TRUE(pixel_near(Rgba{rgb[0], rgb[1], rgb[2], 0}, Rgba{255, 128, 0, 0}, 1));
        EXPECT_TRUE(pixel_near(Rgba{rgb[93], rgb[94], rgb[95], 0}, Rgba{0, 0, 255, 0}, 1));
        // The read leaves the window's framebuffer bound for reading.
        GLint read_binding = -1;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_binding);
        EXPECT_EQ(read_binding, 0);
    }
    glViewport(0, 0, 64, 64);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTargetGlTest, RectangleTargetMadeAfterAMultisampledOneIsPlain)
{
    RenderTarget* rt = make_target(16, 16, 4);
    ASSERT_EQ(rt->get_samples(), 4);
    // Creating again on the same object replaces the multisampled storage, and the new rectangle
    // target reports no samples.
    ASSERT_EQ(rt->create_target_rect(16, 8, PIXEL_FORMAT_RGBA_U8, false, false, true, 0), 1)
        << rt->get_error_str();
    EXPECT_EQ(rt->get_samples(), 0);
    rt->activate();
    rt->clear_color_buffer(0, 0, 1, 0, 1);
    rt->deactivate();
    // (15, 7) is the last pixel of the 16 by 8 target.
    EXPECT_TRUE(pixel_near(target_pixel(rt, 15, 7), Rgba{0, 255, 0, 255}, 0));

    ASSERT_EQ(rt->resize(8, 4), 1);
    EXPECT_EQ(rt->get_width(), 8);
    rt->activate();
    rt->clear_color_buffer(0, 1, 0, 1, 1);
    rt->deactivate();
    // (7, 3) is the last pixel after the resize to 8 by 4.
    EXPECT_TRUE(pixel_near(target_pixel(rt, 7, 3), Rgba{255, 0, 255, 255}, 0));

    // A size the driver refuses fails and leaves the target as it was.
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE, &max_size);
    ASSERT_GT(max_size, 0);
    // One past the driver's maximum is refused. The width stays 8, and the old storage still
    // renders, as the blue clear below shows.
    EXPECT_EQ(rt->resize(max_size + 1, 4), 0);
    EXPECT_EQ(rt->get_width(), 8);
    rt->activate();
    rt->clear_color_buffer(0, 0, 0, 1, 1);
    rt->deactivate();
    EXPECT_TRUE(pixel_near(target_pixel(rt, 7, 3), Rgba{0, 0, 255, 255}, 0));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTargetGlTest, BlitScalesAndCopiesToTheWindow)
{
    RenderTarget* src = make_target(32, 32);
    RenderTarget* dst = make_target(64, 64);
    src->activate();
    src->clear_color_buffer(0, 0, 1, 0, 1);
    // Activating dst after src binds dst, so only dst is cleared black; src keeps its green.
    dst->activate();
    dst->clear_color_buffer(0, 0, 0, 0, 1);
    dst->deactivate();

    // A blit from a framebuffer into itself is refused with 0.
    EXPECT_EQ(renderer()->fbo_blit(src->get_fbo(), 0, 0, 32, 32, src->get_fbo(), 0, 0, 32, 32, true, false),
              0);
    // The 32 by 32 source shrinks into the 16 by 16 corner of dst, and framebuffer 0 is bound
    // afterwards. (8, 8) is inside that corner and green; (20, 20) is outside it and stays black.
    ASSERT_EQ(renderer()->fbo_blit(src->get_fbo(), 0, 0, 32, 32, dst->get_fbo(), 0, 0, 16, 16, true, false),
              1);
    EXPECT_EQ(renderer()->fbo_get_current_bound(), 0u);
    EXPECT_TRUE(pixel_near(target_pixel(dst, 8, 8), Rgba{0, 255, 0, 255}, 0));
    EXPECT_TRUE(pixel_near(target_pixel(dst, 20, 20), Rgba{0, 0, 0, 255}, 0));

    // To the window, which is framebuffer 0.
    renderer()->clear_color_buffer(0, 0, 0, 1);
    // The source's colour goes to the window: (5, 5) turns green, and (40, 40), outside the 32 by
    // 32 copied, stays black.
    ASSERT_EQ(renderer()->fbo_copy_color_buffer(src->get_fbo(), 0, 32, 32, 0), 1);
    EXPECT_TRUE(pixel_near(read_pixel(5, 5), Rgba{0, 255, 0, 255}, 0));
    EXPECT_TRUE(pixel_near(read_pixel(40, 40), Rgba{0, 0, 0, 255}, 0));
    // Copying into the bound framebuffer, which here is the window itself, is refused with 0.
    EXPECT_EQ(renderer()->fbo_copy_color_buffer_to_bound_fbo(0, 32, 32, 0), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTargetGlTest, IncompleteTargetReportsItsStatus)
{
    RenderTarget* rt = renderer()->create_render_target();
    // Storage beyond the driver's limit is never made: the attachments stay
    // empty and the framebuffer incomplete.
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_size);
    ASSERT_GT(max_size, 0);
    // The width is one past the renderbuffer limit, so creation fails with 0.
    EXPECT_EQ(rt->create_render_buffer_target(max_size + 1, 8, PIXEL_FORMAT_RGBA_U8, false, 1, false, 0), 0);
    const std::string error = rt->get_error_str();
    // rfind from position 0 returns 0 only when the text starts with the prefix; the text must
    // also end in CR LF.
    EXPECT_EQ(error.rfind("RenderTargetOpenGL - FBO creation error: ", 0), 0u) << error;
    EXPECT_EQ(error.substr(error.size() - 2), "\r\n");
    // The reported size equals the length of the string, and clearing brings it to 0.
    EXPECT_EQ(rt->get_error_str_size(), error.size());
    rt->clear_error_str();
    EXPECT_EQ(rt->get_error_str_size(), 0u);
    // Killing the failed target still succeeds.
    EXPECT_EQ(rt->kill(), 1);
    // A width of zero is refused as well.
    EXPECT_EQ(rt->create_target(0, 8, PIXEL_FORMAT_RGBA_U8, false, false, false, 0), 0);
    // Drains any GL error the refused sizes raised, so later checks do not see it.
    glGetError();
}

// Core profiles have neither GL_CLAMP nor the depth-texture mode: a clamped
// target clamps to the edge there, and neither kind of target leaves an
// error behind. Compatibility contexts keep GL_CLAMP and the luminance mode.
class RenderTargetProfileGlTest : public GlProfileTest {
protected:
    void TearDown() override
    {
        renderer()->kill_all_render_targets();
        GlProfileTest::TearDown();
    }

    // Reads one parameter of a 2D texture by binding it on the active unit, then unbinds it.
    static GLint texture_parameter(GLuint texture, GLenum name)
    {
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    }
};

TEST_P(RenderTargetProfileGlTest, ClampedAndDepthTargetsUseWhatTheProfileHas)
{
    const bool core = profile() == GlProfile::core;
    // Clears any earlier error, so the final check covers only the calls below.
    glGetError();
    RenderTarget* clamped = renderer()->create_render_target();
    ASSERT_EQ(clamped->create_target(8, 8, PIXEL_FORMAT_RGBA_U8, false, false, true, 0), 1)
        << clamped->get_error_str();
    // The colour texture's S wrap and the depth texture's T wrap both use the clamp the profile
    // has.
    EXPECT_EQ(texture_parameter(clamped->get_color_tex_id_opengl(0), GL_TEXTURE_WRAP_S),
              core ? GL_CLAMP_TO_EDGE : GL_CLAMP);
    EXPECT_EQ(texture_parameter(clamped->get_depth_tex_id_opengl(), GL_TEXTURE_WRAP_T),
              core ? GL_CLAMP_TO_EDGE : GL_CLAMP);

    RenderTarget* depth = renderer()->create_render_target();
    ASSERT_EQ(depth->create_target_depth(8, 8, false, false), 1) << depth->get_error_str();
    // GL_DEPTH_TEXTURE_MODE exists only in compatibility contexts, so it is queried only there.
    if (!core) {
        EXPECT_EQ(texture_parameter(depth->get_depth_tex_id_opengl(), GL_DEPTH_TEXTURE_MODE), GL_LUMINANCE);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Instantiates the profile test through the fixture's macro; profile() tells the core case from
// the other.
MORVA_INSTANTIATE_GL_PROFILES(RenderTargetProfileGlTest);
