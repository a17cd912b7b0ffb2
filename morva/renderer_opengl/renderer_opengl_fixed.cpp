#include <morva/renderer_opengl/renderer_opengl.h>

#include <morva/math/vec.h>
#include <morva/renderer_opengl/internal/gl_entry_points.h>

namespace morva {

// Fixed-function matrices, lights, materials, bitmap text and shadow-map passes.
// The Windows bitmap-font operations have no counterpart on this platform.
// Operations without a back end yet give their failure result: 0, -1 for
// locations, false, null, or nothing.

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

int RendererOpenGL::font_bitmap_linux_render(FontData*, int, int, float, float, float, float, const char*,
                                             size_t)
{
    return 0;
}

int RendererOpenGL::font_bitmap_linux_render_3d(FontData*, float, float, float, float, float, float, float,
                                                const char*, size_t)
{
    return 0;
}

void RendererOpenGL::gl2_matrix_load(float* projection, float* view, float* model, float* texture)
{
    if (projection) {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
    }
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
    glLightfv(GL_LIGHT0 + light, GL_AMBIENT, &color.x);
}

void RendererOpenGL::light_set_diffuse(unsigned int light, const vec4& color)
{
    glLightfv(GL_LIGHT0 + light, GL_DIFFUSE, &color.x);
}

void RendererOpenGL::light_set_specular(unsigned int light, const vec4& color)
{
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
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &color.x);
}

void RendererOpenGL::material_set_diffuse(const vec4& color)
{
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &color.x);
}

void RendererOpenGL::material_set_specular(const vec4& color)
{
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &color.x);
}

void RendererOpenGL::material_set_shininess(float shininess)
{
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

void RendererOpenGL::shadow_mapping_prepare_light_pass(RenderTarget*, unsigned int, mat4&, mat4&,
                                                       GpuProgramData*)
{
}

void RendererOpenGL::shadow_mapping_finish_light_pass(RenderTarget*, unsigned int) {}

void RendererOpenGL::shadow_mapping_enable_zpass_states() {}

void RendererOpenGL::shadow_mapping_disable_zpass_states() {}

} // namespace morva
