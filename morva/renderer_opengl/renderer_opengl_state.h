// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/mat4.h>
#include <morva/renderer_opengl/renderer_types.h>

#include <cstddef>
#include <vector>

namespace morva {

// Texture bound on one unit; 0 = none. A texture unbound between draws
// may still be on the driver (left_texture on left_target) until the next
// draw that does not bind it again, or a flush.
struct MORVA_API TextureUnit {
    unsigned int texture = 0;
    unsigned int target = 0;
    unsigned int left_texture = 0;
    unsigned int left_target = 0;
};

// Last render states set through the renderer, so the rest of the engine
// can ask for them without querying the driver.
struct MORVA_API RendererOpenGLCtx {
    bool depth_test = true;
    bool depth_write = true;
    bool stencil_test = false;
    bool scissor_test = false;
    bool blend = false;
    bool dither = true;
    RENDERER_BLEND_FACTOR blend_src = RENDERER_BLEND_FACTOR_ONE;
    RENDERER_BLEND_FACTOR blend_dst = RENDERER_BLEND_FACTOR_ONE;
    RENDERER_CMP_FUNC depth_func = RENDERER_CMP_FUNC_LESS;
    unsigned int active_program_name = 0;
    GpuProgramData* active_program = nullptr;
    // Program left current on the driver by a deactivation between draws,
    // still to be removed; 0 = none.
    unsigned int deferred_program_name = 0;
    // Fixed-function projection and model-view of the last draw, held back
    // until a draw that reads them or a point where a host may look; valid
    // while the flag is set.
    bool deferred_fixed_matrices = false;
    mat4 deferred_projection;
    mat4 deferred_model_view;
    // Vertex array object a mesh draw left bound, still to be unbound; 0 =
    // none. mesh_vertex_array is the one the last mesh prepare bound.
    unsigned int deferred_vertex_array = 0;
    unsigned int mesh_vertex_array = 0;
    // The texture fields below keep their values across init().
    size_t max_texture_size = 0;
    size_t texture_unit_count = 0;
    size_t active_texture_unit = 0;
    std::vector<TextureUnit> texture_units;
    // Units with a left_texture.
    size_t left_textures = 0;
    int line_stipple_factor = 1;
    unsigned short line_stipple_pattern = 0xF0F0;
    float line_width = 1.0f;
    mat4 projection_matrix;
    mat4 view_matrix;

    void init();
    // Replaces the unit table by unit_count empty entries; unit 0 becomes active.
    void init_texture_units(size_t max_texture_size, size_t unit_count);
};

// Rasterizer settings. The renderer keeps two: what the setters record and
// what was last sent, so a group of changes reaches the driver at once.
struct MORVA_API Renderer_Rasterizer_State {
    RENDERER_POLYGON_MODE polygon_mode = RENDERER_POLYGON_MODE_FILL;
    RENDERER_POLYGON_FACE polygon_mode_face = RENDERER_POLYGON_FACE_FRONT_AND_BACK;
    RENDERER_POLYGON_FACE cull_face = RENDERER_POLYGON_FACE_BACK;
    bool cull_enabled = false;
    bool front_face_ccw = true;
    float depth_bias_units = 0.0f;
    float depth_bias_factor = 0.0f;
    bool msaa_enabled = false;

    Renderer_Rasterizer_State() { init(); }
    void init();
};

} // namespace morva
