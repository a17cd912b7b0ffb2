#include <morva/renderer_opengl/renderer_opengl.h>

namespace morva {

// Fixed-function matrices, lights, materials, bitmap text and shadow-map passes.
// The Windows bitmap-font operations have no counterpart on this platform.
// Operations without a back end yet give their failure result: 0, -1 for
// locations, false, null, or nothing.

int RendererOpenGL::font_bitmap_windows_create(FontData*)
{
    return 0;
}

int RendererOpenGL::font_bitmap_windows_kill(FontData*)
{
    return 0;
}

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

int RendererOpenGL::font_bitmap_windows_render_prepare(FontData*)
{
    return 0;
}

int RendererOpenGL::font_bitmap_windows_render_draw(FontData*, int, int, float, float, float, float,
                                                    const char*, size_t)
{
    return 0;
}

int RendererOpenGL::font_bitmap_windows_render_finish(FontData*)
{
    return 0;
}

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

void RendererOpenGL::gl2_matrix_load(float*, float*, float*, float*) {}

void RendererOpenGL::gl2_matrix_load_identity(bool, bool, bool) {}

void RendererOpenGL::light_set_colors(unsigned int, const vec4&, const vec4&, const vec4&) {}

void RendererOpenGL::light_set_ambient(unsigned int, const vec4&) {}

void RendererOpenGL::light_set_diffuse(unsigned int, const vec4&) {}

void RendererOpenGL::light_set_specular(unsigned int, const vec4&) {}

void RendererOpenGL::material_set_colors(const vec4&, const vec4&, const vec4&, float) {}

void RendererOpenGL::material_set_ambient(const vec4&) {}

void RendererOpenGL::material_set_diffuse(const vec4&) {}

void RendererOpenGL::material_set_specular(const vec4&) {}

void RendererOpenGL::material_set_shininess(float) {}

void RendererOpenGL::shadow_mapping_prepare_light_pass(RenderTarget*, unsigned int, mat4&, mat4&,
                                                       GpuProgramData*)
{
}

void RendererOpenGL::shadow_mapping_finish_light_pass(RenderTarget*, unsigned int) {}

void RendererOpenGL::shadow_mapping_enable_zpass_states() {}

void RendererOpenGL::shadow_mapping_disable_zpass_states() {}

} // namespace morva
