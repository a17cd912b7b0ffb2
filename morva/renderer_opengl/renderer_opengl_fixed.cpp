// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/renderer_opengl.h>

#include <morva/math/mat4.h>
#include <morva/math/vec.h>
#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/internal/renderer_opengl_data.h>
#include <morva/renderer_opengl/render_target.h>
#include <morva/shading/font_data.h>
#include <morva/shading/gpu_program_data.h>
#include <morva/shading/internal/automatic_names.h>

#include <GL/freeglut.h>

#include <atomic>

namespace morva {

// Fixed-function matrices, lights, materials, bitmap text and shadow-map
// passes. The Windows bitmap-font operations have no counterpart on this
// platform and give 0. None of these operations goes through the state
// cache.

namespace {

// A core context has no fixed-function matrices, lights or materials: the
// calls would do nothing but leave GL_INVALID_OPERATION for the host to find.
bool fixed_pipeline(RendererOpenGL::RendererOpenGLData* data)
{
    return !renderer_features(data).core_profile;
}

// freeglut ends the process when its bitmap font is used before glutInit:
// the text path asks first and draws nothing without it. The host calls
// glutInit once; the missing call is reported once per process.
bool glut_ready(RendererOpenGL& renderer)
{
    // GLUT_INIT_STATE is nonzero only once glutInit has run, so every text call can ask cheaply
    // before touching a freeglut font.
    if (glutGet(GLUT_INIT_STATE)) {
        return true;
    }
    // The flag is shared by every renderer in the process; exchange returns the old value, so only
    // the first caller to find it false logs, even when two threads arrive together.
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) {
        renderer.k_log_error("bitmap text needs glutInit, which the host has not called: no text drawn.");
    }
    return false;
}

// Draws at most `length` bytes of `text`, stopping early at a zero byte.
void draw_glut_text(const char* text, size_t length)
{
    // The cast keeps bytes above 127 from becoming negative codes where char is signed. Example:
    // length 5 with "ab", a zero byte, then "cd" draws two glyphs.
    for (size_t i = 0; i < length && text[i]; ++i) {
        glutBitmapCharacter(GLUT_BITMAP_HELVETICA_12, static_cast<unsigned char>(text[i]));
    }
}

} // namespace

int RendererOpenGL::font_bitmap_windows_create(FontData*) { return 0; }

int RendererOpenGL::font_bitmap_windows_kill(FontData*) { return 0; }

int RendererOpenGL::font_bitmap_windows_render(FontData*, int, int, float, float, float, float, const char*,
                                               size_t)
{
    return 0;
}

int RendererOpenGL::font_bitmap_windows_render_3d(FontData*, float, float, float, float, float, float, float,
                                                  const char*, size_t)
{
    return 0;
}

int RendererOpenGL::font_bitmap_windows_render_prepare(FontData*) { return 0; }

int RendererOpenGL::font_bitmap_windows_render_draw(FontData*, int, int, float, float, float, float,
                                                    const char*, size_t)
{
    return 0;
}

int RendererOpenGL::font_bitmap_windows_render_finish(FontData*) { return 0; }

int RendererOpenGL::font_bitmap_linux_render(FontData* data, int x, int y, float r, float g, float b, float a,
                                             const char* text, size_t length)
{
    // Every refusal returns 0 before any GL call, so a core context or a missing glutInit leaves
    // the driver state as it was.
    if (!data || !text || length == 0 || renderer_features(m_data).core_profile || !glut_ready(*this)) {
        return 0;
    }
    // Bitmap text draws through the fixed pipeline, so whatever a deferred program, matrix, vertex
    // array or texture would have left must be carried out first.
    flush_deferred_states();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glColor4f(r, g, b, a);
    // The saved bits hold the viewport and matrix mode, so the pop below undoes the zero-size
    // viewport; the identity matrices loaded next are not saved and stay.
    glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    gl2_matrix_load_identity(true, true, false);
    // A viewport of no size whose origin is the text position: the raster
    // position (0, 0) lands exactly on it.
    glViewport(x + data->viewport_x - 1, data->viewport_y + data->viewport_height - data->size - y - 1, 0, 0);
    // The raster position is computed now and does not move when the viewport is popped. Example:
    // x 10, y 20, viewport 0, 0 with height 600 and size 12 gives an origin of (9, 567), so y
    // counts down from the top.
    glRasterPos4f(0.0f, 0.0f, 0.0f, 1.0f);
    glPopAttrib();
    draw_glut_text(text, length);
    // Opaque white is put back so later fixed-function draws are not tinted by the text colour.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    return 1;
}

int RendererOpenGL::font_bitmap_linux_render_3d(FontData* data, float x, float y, float z, float r, float g,
                                                float b, float a, const char* text, size_t length)
{
    if (!data || !text || length == 0 || renderer_features(m_data).core_profile || !glut_ready(*this)) {
        return 0;
    }
    flush_deferred_states();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glColor4f(r, g, b, a);
    // The point passes through the current projection and model-view; if it is clipped, GL marks
    // the raster position invalid and draws no glyphs.
    glRasterPos4f(x, y, z, 1.0f);
    draw_glut_text(text, length);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    return 1;
}

void RendererOpenGL::gl2_matrix_load(float* projection, float* view, float* model, float* texture)
{
    // Held-back matrices come first, so that these win.
    flush_deferred_matrices();
    // On a core context the held-back matrices are still cleared above, but nothing is loaded.
    if (!fixed_pipeline(m_data))
        return;
    if (projection) {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
    }
    // The model-view ends as view times model; a model without a view multiplies onto whatever
    // model-view is current.
    if (view || model) {
        glMatrixMode(GL_MODELVIEW);
        if (view)
            glLoadMatrixf(view);
        if (model)
            glMultMatrixf(model);
    }
    if (texture) {
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(texture);
    }
}

void RendererOpenGL::gl2_matrix_load_identity(bool projection, bool modelview, bool texture)
{
    // Unlike gl2_matrix_load, this carries out every deferred piece, not only the matrices, before
    // resetting.
    flush_deferred_states();
    if (!fixed_pipeline(m_data))
        return;
    const struct {
        bool wanted;
        GLenum mode;
    } modes[] = {{projection, GL_PROJECTION}, {modelview, GL_MODELVIEW}, {texture, GL_TEXTURE}};
    for (const auto& m : modes) {
        if (!m.wanted)
            continue;
        glMatrixMode(m.mode);
        glLoadIdentity();
    }
}

void RendererOpenGL::light_set_colors(unsigned int light, const vec4& ambient, const vec4& diffuse,
                                      const vec4& specular)
{
    light_set_ambient(light, ambient);
    light_set_diffuse(light, diffuse);
    light_set_specular(light, specular);
}

void RendererOpenGL::light_set_ambient(unsigned int light, const vec4& color)
{
    if (!fixed_pipeline(m_data))
        return;
    // GL_LIGHT0 + light picks the light by offset, so light 2 gives GL_LIGHT2; GL reads four
    // floats from &color.x.
    glLightfv(GL_LIGHT0 + light, GL_AMBIENT, &color.x);
}

void RendererOpenGL::light_set_diffuse(unsigned int light, const vec4& color)
{
    if (!fixed_pipeline(m_data))
        return;
    glLightfv(GL_LIGHT0 + light, GL_DIFFUSE, &color.x);
}

void RendererOpenGL::light_set_specular(unsigned int light, const vec4& color)
{
    if (!fixed_pipeline(m_data))
        return;
    glLightfv(GL_LIGHT0 + light, GL_SPECULAR, &color.x);
}

void RendererOpenGL::material_set_colors(const vec4& ambient, const vec4& diffuse, const vec4& specular,
                                         float shininess)
{
    material_set_ambient(ambient);
    material_set_diffuse(diffuse);
    material_set_specular(specular);
    material_set_shininess(shininess);
}

void RendererOpenGL::material_set_ambient(const vec4& color)
{
    if (!fixed_pipeline(m_data))
        return;
    // Front and back faces always get the same material.
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &color.x);
}

void RendererOpenGL::material_set_diffuse(const vec4& color)
{
    if (!fixed_pipeline(m_data))
        return;
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &color.x);
}

void RendererOpenGL::material_set_specular(const vec4& color)
{
    if (!fixed_pipeline(m_data))
        return;
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &color.x);
}

void RendererOpenGL::material_set_shininess(float shininess)
{
    if (!fixed_pipeline(m_data))
        return;
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

void RendererOpenGL::shadow_mapping_prepare_light_pass(RenderTarget* rt, unsigned int unit, mat4& a, mat4& b,
                                                       GpuProgramData* program)
{
    // Without glActiveTexture the unit cannot be chosen, so nothing of the pass is set.
    if (!rt || !m_gl->glActiveTexture) {
        return;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // The lit pass redraws the surfaces already in the depth buffer.
    glDepthFunc(GL_EQUAL);
    // Maps camera-eye coordinates through the light's view and projection
    // into the [0, 1] range of the shadow map.
    const mat4 bias(0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f,
                    1.0f);
    mat4 inverse_view = get_view_matrix();
    inverse_view.inverse();
    // Applied right to left: the inverse view takes camera eye coordinates back to world space, b
    // then a carry them on, and bias maps -1 to 0 and 1 to 1.
    const mat4 texture_matrix = bias * a * b * inverse_view;
    if (program) {
        program->set_uniform_4x4f(kTextureMatrixUniform, texture_matrix.ptr());
    }
    m_gl->glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, rt->get_depth_tex_id_opengl());
    // With comparison on, each lookup returns whether the reference depth is less than or equal to
    // the stored depth, rather than the depth itself.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!renderer_features(m_data).core_profile) {
        // GL_DEPTH_TEXTURE_MODE is not part of a core context, so it is set only outside one;
        // luminance spreads the comparison result over the colour channels.
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
    }
}

void RendererOpenGL::shadow_mapping_finish_light_pass(RenderTarget* rt, unsigned int unit)
{
    if (!rt || !m_gl->glActiveTexture) {
        return;
    }
    m_gl->glActiveTexture(GL_TEXTURE0 + unit);
    // Comparison goes off so the depth texture samples as plain depth again; the texture stays
    // bound on that unit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Depth writes and GL_LEQUAL come back for the passes after the lit one.
    glDepthFunc(GL_LEQUAL);
}

void RendererOpenGL::shadow_mapping_enable_zpass_states()
{
    glDisable(GL_BLEND);
    // Colour writes stay off so this pass fills only the depth buffer.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    // Clearing to 1.0, the far value, lets GL_LEQUAL keep the nearest surface at each pixel.
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    // Back faces are culled so only surfaces facing the viewer write depth.
    glCullFace(GL_BACK);
}

void RendererOpenGL::shadow_mapping_disable_zpass_states()
{
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // This leaves GL_LESS where finish_light_pass leaves GL_LEQUAL; blending stays disabled and
    // depth writes stay on.
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
}

} // namespace morva
