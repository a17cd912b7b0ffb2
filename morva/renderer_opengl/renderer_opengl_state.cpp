// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/renderer_opengl_state.h>

namespace morva {

// Every call writes the same fixed values, so the cached state afterwards records no active or
// deferred program and no vertex arrays, whatever the context held before.
void RendererOpenGLCtx::init()
{
    depth_test = true;
    depth_write = true;
    stencil_test = false;
    scissor_test = false;
    blend = false;
    dither = true;
    blend_src = RENDERER_BLEND_FACTOR_ONE;
    blend_dst = RENDERER_BLEND_FACTOR_ONE;
    depth_func = RENDERER_CMP_FUNC_LESS;
    active_program_name = 0;
    active_program = nullptr;
    deferred_program_name = 0;
    deferred_fixed_matrices = false;
    deferred_vertex_array = 0;
    mesh_vertex_array = 0;
    line_stipple_factor = 1;
    line_stipple_pattern = 0xF0F0;
    line_width = 1.0f;
}

// Replaces every unit with a default TextureUnit, so earlier per-unit bindings are forgotten; a
// unit_count of 0 leaves an empty list, and unit 0 becomes the active one.
void RendererOpenGLCtx::init_texture_units(size_t max_size, size_t unit_count)
{
    max_texture_size = max_size;
    texture_unit_count = unit_count;
    texture_units.assign(unit_count, TextureUnit());
    left_textures = 0;
    active_texture_unit = 0;
}

// Culling starts disabled but with the back face preselected, so enabling it alone culls back
// faces, with counter-clockwise winding as the front.
void Renderer_Rasterizer_State::init()
{
    polygon_mode = RENDERER_POLYGON_MODE_FILL;
    polygon_mode_face = RENDERER_POLYGON_FACE_FRONT_AND_BACK;
    cull_face = RENDERER_POLYGON_FACE_BACK;
    cull_enabled = false;
    front_face_ccw = true;
    depth_bias_units = 0.0f;
    depth_bias_factor = 0.0f;
    msaa_enabled = false;
}

} // namespace morva
