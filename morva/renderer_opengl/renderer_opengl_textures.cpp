#include <morva/renderer_opengl/renderer_opengl.h>

namespace morva {

// Textures, render targets and framebuffer copies.
// Operations without a back end yet give their failure result: 0, -1 for
// locations, false, null, or nothing.

RenderTarget* RendererOpenGL::create_render_target()
{
    return nullptr;
}

int RendererOpenGL::kill_render_target(RenderTarget*)
{
    return 0;
}

int RendererOpenGL::kill_render_target(int)
{
    return 0;
}

int RendererOpenGL::kill_all_render_targets()
{
    return 0;
}

RenderTarget* RendererOpenGL::get_render_target(int)
{
    return nullptr;
}

void RendererOpenGL::render_target_bind_color_tex(RenderTarget*, int, size_t) {}

void RendererOpenGL::render_target_bind_depth_tex(RenderTarget*, size_t) {}

void RendererOpenGL::fbo_bind(unsigned int) {}

unsigned int RendererOpenGL::fbo_get_current_bound()
{
    return 0;
}

int RendererOpenGL::fbo_copy_color_buffer(unsigned int, unsigned int, int, int, size_t)
{
    return 0;
}

int RendererOpenGL::fbo_copy_color_buffer_to_bound_fbo(unsigned int, int, int, size_t)
{
    return 0;
}

int RendererOpenGL::fbo_blit(unsigned int, int, int, int, int, unsigned int, int, int, int, int, bool, bool)
{
    return 0;
}

int RendererOpenGL::fbo_resolve_multisampling(unsigned int, int, int, unsigned int, int, int)
{
    return 0;
}

int RendererOpenGL::reset_all_texture_units()
{
    return 0;
}

int RendererOpenGL::reset_texture_unit(size_t)
{
    return 0;
}

int RendererOpenGL::texture_bind(TextureData*, size_t)
{
    return 0;
}

int RendererOpenGL::texture_activate(TextureData*, size_t)
{
    return 0;
}

int RendererOpenGL::texture_activate_rt(unsigned int, size_t)
{
    return 0;
}

int RendererOpenGL::texture_activate_rt_ms(unsigned int, size_t)
{
    return 0;
}

int RendererOpenGL::texture_activate_rect_rt(unsigned int, size_t)
{
    return 0;
}

int RendererOpenGL::texture_unload(TextureData*)
{
    return 0;
}

int RendererOpenGL::texture_1d_load(TextureData*, size_t)
{
    return 0;
}

int RendererOpenGL::texture_1d_update(TextureData*, int, int)
{
    return 0;
}

int RendererOpenGL::texture_2d_load(TextureData*, size_t)
{
    return 0;
}

int RendererOpenGL::texture_2d_update(TextureData*, int, int, int, int)
{
    return 0;
}

int RendererOpenGL::texture_2d_update_pixmap(TextureData*, int, int, int, int, PIXEL_FORMAT, void*)
{
    return 0;
}

int RendererOpenGL::texture_cube_load(TextureData*, size_t)
{
    return 0;
}

int RendererOpenGL::texture_cube_update(TextureData*)
{
    return 0;
}

void RendererOpenGL::set_texture_anisotropy(TextureData*, float) {}

void RendererOpenGL::set_texture_addressing_mode(TextureData*, SAMPLER_ADDRESSING_MODE) {}

void RendererOpenGL::set_texture_filtering_mode(TextureData*, SAMPLER_FILTERING_MODE) {}

int RendererOpenGL::texture_2d_read_pixmap_rgb_u8(TextureData*)
{
    return 0;
}

int RendererOpenGL::texture_2d_read_pixmap_rgba_u8(TextureData*)
{
    return 0;
}

void RendererOpenGL::set_texture1d_state(bool) {}

void RendererOpenGL::set_texture2d_state(bool) {}

void RendererOpenGL::set_texture3d_state(bool) {}

void RendererOpenGL::set_texture_cube_state(bool) {}

void RendererOpenGL::set_texture_state(TextureData*, bool) {}

int RendererOpenGL::image_texture_bind(TextureData*, size_t, DATA_ACCESS_TYPE)
{
    return 0;
}

int RendererOpenGL::image_texture_activate(TextureData*, size_t, DATA_ACCESS_TYPE)
{
    return 0;
}

int RendererOpenGL::bindless_texture_make_resident(TextureData*)
{
    return 0;
}

int RendererOpenGL::bindless_texture_make_non_resident(TextureData*)
{
    return 0;
}

} // namespace morva
