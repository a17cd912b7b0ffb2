// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/shading/gpu_program_data.h>

namespace morva {

// What the renderer leaves on the driver between the draws of a frame, and
// the points where it is carried out. Each piece is only undone when the
// driver still holds what the renderer left: what a host set since stays.

void RendererOpenGL::flush_deferred_states()
{
    flush_deferred_program();
    flush_deferred_matrices();
    flush_deferred_vertex_array();
    flush_left_textures();
}

void RendererOpenGL::flush_deferred_program()
{
    const unsigned int left = m_ctx.deferred_program_name;
    if (!left)
        return;
    m_ctx.deferred_program_name = 0;
    if (m_gl->glUseProgram && still_bound(GL_CURRENT_PROGRAM, left))
        m_gl->glUseProgram(0);
}

void RendererOpenGL::flush_deferred_matrices()
{
    if (!m_ctx.deferred_fixed_matrices)
        return;
    m_ctx.deferred_fixed_matrices = false;
    gl2_matrix_load(m_ctx.deferred_projection.m, m_ctx.deferred_model_view.m, nullptr, nullptr);
}

void RendererOpenGL::flush_deferred_vertex_array()
{
    const unsigned int left = m_ctx.deferred_vertex_array;
    m_ctx.mesh_vertex_array = 0;
    if (!left)
        return;
    m_ctx.deferred_vertex_array = 0;
    if (m_gl->glBindVertexArray && still_bound(GL_VERTEX_ARRAY_BINDING, left))
        m_gl->glBindVertexArray(0);
}

void RendererOpenGL::flush_deferred_for_draw()
{
    flush_deferred_program();
    // Units the draw's material did not bind again must be empty, as the
    // unbind would have left them.
    flush_left_textures();
    // A program that does not read the fixed-function matrices draws the
    // same with or without them: they wait for a draw or a host that does.
    const GpuProgramData* program = m_ctx.active_program;
    if (!program || program->reads_fixed_matrices())
        flush_deferred_matrices();
}

void RendererOpenGL::gl2_matrix_load_for_draw(float* projection, float* model_view)
{
    if (!projection || !model_view) {
        flush_deferred_matrices();
        gl2_matrix_load(projection, model_view, nullptr, nullptr);
        return;
    }
    m_ctx.deferred_projection = projection;
    m_ctx.deferred_model_view = model_view;
    m_ctx.deferred_fixed_matrices = true;
}

} // namespace morva
