// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/renderer_opengl.h>

#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/internal/renderer_opengl_data.h>
#include <morva/renderer_opengl/internal/renderer_opengl_mesh.h>
#include <morva/shading/gpu_program_data.h>

namespace morva {

// Mesh vertex buffers and drawing. The path (generic attributes or client
// arrays) is the mesh's choice, not the renderer's.

namespace {

GLenum forced_usage(BUFFER_OBJECT_USAGE usage)
{
    return usage == BUFFER_OBJECT_USAGE_DEFAULT ? 0 : gl_buffer_usage(usage);
}

MeshGl mesh_gl(RendererOpenGL* renderer, const MORVA_Renderer_OpenGL_Func* gl,
               RendererOpenGL::RendererOpenGLData* data, BUFFER_OBJECT_USAGE vertex_usage,
               BUFFER_OBJECT_USAGE index_usage, int renderer_id)
{
    return MeshGl{
        gl,      &renderer_features(data), forced_usage(vertex_usage), forced_usage(index_usage), renderer_id,
        renderer};
}

// The vertex array object is made with the buffers rather than at the first
// draw: the driver then keeps a mesh's objects together, and a frame of many
// meshes draws measurably faster. Meshes whose layout waits for the
// program (attributes a program names) or for instances keep making it at
// their first draw.
bool vertex_array_made_at_upload(const MeshData* data)
{
    return data->use_generic_vertex_attribs && !data->vertex_array_id && data->num_user_attribs == 0 &&
           data->num_instances == 0;
}

} // namespace

int RendererOpenGL::vertex_buffer_prepare(MeshData* data) { return mesh_prepare(data, false); }

int RendererOpenGL::vertex_buffer_prepare_separate_arrays(MeshData* data) { return mesh_prepare(data, true); }

int RendererOpenGL::mesh_prepare(MeshData* data, bool separate_variant)
{
    if (!data) {
        return 0;
    }
    m_ctx.mesh_vertex_array = 0;
    if (!gl_context_current()) {
        return 0;
    }
    // The common case of every frame after the first: nothing to upload,
    // the vertex array object recorded.
    if (data->use_generic_vertex_attribs && vertex_buffer_rebind_gl3(*m_gl, data)) {
        m_ctx.deferred_vertex_array = 0;
        m_ctx.mesh_vertex_array = data->vertex_array_id;
        flush_deferred_for_draw();
        return 1;
    }
    flush_deferred_for_draw();
    // Uploads and attribute pointers must not land in another mesh's
    // vertex array object.
    flush_deferred_vertex_array();
    const MeshGl m = mesh_gl(this, m_gl, m_data, m_forced_usage_vertex, m_forced_usage_index, getid());
    if (data->use_generic_vertex_attribs) {
        const int prepared = vertex_buffer_prepare_gl3(m, data);
        if (prepared && mesh_vertex_arrays_usable(m)) {
            m_ctx.mesh_vertex_array = data->vertex_array_id;
        }
        return prepared;
    }
    return separate_variant ? vertex_buffer_prepare_separate_arrays_gl2(m, data)
                            : vertex_buffer_prepare_gl2(m, data);
}

int RendererOpenGL::vertex_buffer_render_with_program(MeshData* data, GpuProgramData* program)
{
    // What activation would have to link, attribute locations the mesh's
    // own arrays would have to look up, and buffers or a vertex array
    // object still to make all take the separate calls.
    if (!data || !program || !program->program_id || !program->get_use_generic_vertex_attribs_state()) {
        return 0;
    }
    const bool built = program->linked && !program->core_vertex_attrib_locations_pending &&
                       !program->instancing_vertex_attrib_locations_pending;
    if (!built || data->num_user_attribs != 0 || !m_gl->glUseProgram) {
        return 0;
    }
    data->use_generic_vertex_attribs = true;
    if (!gl_context_current() || !vertex_buffer_rebind_gl3(*m_gl, data)) {
        return 0;
    }
    // From here the separate steps, in their order, each found ready: the
    // prepare (its vertex array object bound above), the program's
    // activation, the draw, the finish and the material's unbind between
    // draws. Called as this renderer's own, not through the interface.
    m_ctx.deferred_vertex_array = 0;
    m_ctx.mesh_vertex_array = data->vertex_array_id;
    RendererOpenGL::gpu_program_activate(program);
    RendererOpenGL::vertex_buffer_draw(data);
    RendererOpenGL::vertex_buffer_finish(data);
    RendererOpenGL::gpu_program_deactivate_between_draws(program);
    return 1;
}

int RendererOpenGL::vertex_buffer_upload(MeshData* data)
{
    if (!data || data->num_vertices == 0 || (!data->separate_arrays && !data->get_vertex_ptr())) {
        return 0;
    }
    if (!gl_context_current()) {
        return 0;
    }
    const MeshGl m = mesh_gl(this, m_gl, m_data, m_forced_usage_vertex, m_forced_usage_index, getid());
    if (!mesh_buffer_objects_usable(m)) {
        return 0;
    }
    // Index uploads go through the element binding, which belongs to the
    // bound vertex array object: they are made with none bound, and every
    // binding they touch is put back, so that a deferred vertex array stays
    // what the driver holds.
    const bool vertex_arrays = mesh_vertex_arrays_usable(m);
    GLint vertex_array = 0;
    if (vertex_arrays) {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertex_array);
        if (vertex_array) {
            m_gl->glBindVertexArray(0);
        }
    }
    GLint array_buffer = 0;
    GLint element_buffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element_buffer);
    MeshBufferLayout layout;
    mesh_buffer_layout(data, &layout);
    const bool uploaded = mesh_prepare_buffers(m, data, layout, false);
    if (uploaded && vertex_arrays && vertex_array_made_at_upload(data)) {
        vertex_buffer_prepare_gl3(m, data);
        m_gl->glBindVertexArray(0);
    }
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(array_buffer));
    m_gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(element_buffer));
    if (vertex_array) {
        m_gl->glBindVertexArray(static_cast<GLuint>(vertex_array));
    }
    return uploaded ? 1 : 0;
}

void RendererOpenGL::vertex_buffer_draw(MeshData* data)
{
    flush_deferred_for_draw();
    if (!data) {
        return;
    }
    // A mesh drawn without its own prepare must not read another's vertex
    // array object.
    if (!data->use_generic_vertex_attribs || m_ctx.mesh_vertex_array != data->vertex_array_id) {
        flush_deferred_vertex_array();
    }
    const MeshGl m = mesh_gl(this, m_gl, m_data, m_forced_usage_vertex, m_forced_usage_index, getid());
    if (data->use_generic_vertex_attribs) {
        vertex_buffer_draw_gl3(m, data);
        return;
    }
    vertex_buffer_draw_gl2(m, data);
}

int RendererOpenGL::vertex_buffer_draw_with_shader_effect(MeshData*, GpuProgramData*) { return 0; }

int RendererOpenGL::vertex_buffer_finish(MeshData* data)
{
    if (!data) {
        return 0;
    }
    // The vertex array object its prepare bound stays bound: the next mesh
    // binds its own, anything else unbinds it first.
    if (data->use_generic_vertex_attribs && data->vertex_array_id &&
        m_ctx.mesh_vertex_array == data->vertex_array_id) {
        m_ctx.deferred_vertex_array = data->vertex_array_id;
        m_ctx.mesh_vertex_array = 0;
        return 1;
    }
    const MeshGl m = mesh_gl(this, m_gl, m_data, m_forced_usage_vertex, m_forced_usage_index, getid());
    if (data->use_generic_vertex_attribs) {
        return vertex_buffer_finish_gl3(m, data);
    }
    return vertex_buffer_finish_gl2(m, data);
}

int RendererOpenGL::vertex_buffer_kill(MeshData* data)
{
    if (!data) {
        return 0;
    }
    // Meshes may be released from any thread, but their objects live in
    // the context current on the renderer's thread: elsewhere the names
    // would be dropped while the objects stay alive.
    if (!data->check_thread() || !check_thread()) {
        return 0;
    }
    flush_deferred_vertex_array_of(data);
    const MeshGl m = mesh_gl(this, m_gl, m_data, m_forced_usage_vertex, m_forced_usage_index, getid());
    if (data->use_generic_vertex_attribs) {
        return vertex_buffer_kill_gl3(m, data);
    }
    return vertex_buffer_kill_gl2(m, data);
}

void RendererOpenGL::flush_deferred_vertex_array_of(const MeshData* data)
{
    if (data->vertex_array_id && (data->vertex_array_id == m_ctx.deferred_vertex_array ||
                                  data->vertex_array_id == m_ctx.mesh_vertex_array)) {
        flush_deferred_vertex_array();
    }
}

void RendererOpenGL::mesh_drop_vertex_array(MeshData* data)
{
    flush_deferred_vertex_array_of(data);
    mesh_delete_vertex_array(
        mesh_gl(this, m_gl, m_data, m_forced_usage_vertex, m_forced_usage_index, getid()), data);
}

int RendererOpenGL::vertex_buffer_resize(MeshData* data)
{
    if (!data || data->separate_arrays || !data->vertex_buffer_id) {
        return 0;
    }
    const MeshGl m = mesh_gl(this, m_gl, m_data, m_forced_usage_vertex, m_forced_usage_index, getid());
    if (!mesh_buffer_objects_usable(m)) {
        return 0;
    }
    MeshBufferLayout layout;
    mesh_buffer_layout(data, &layout);
    const GLenum usage = mesh_usage(m.forced_vertex_usage, &data->vertex_buffer_usage);
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, data->vertex_buffer_id);
    m_gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(layout.size), nullptr, usage);
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    data->vertex_buffer_size = layout.size;
    return 1;
}

void RendererOpenGL::force_buffer_object_usage(BUFFER_OBJECT_USAGE vertex_usage,
                                               BUFFER_OBJECT_USAGE index_usage)
{
    m_forced_usage_vertex = vertex_usage;
    m_forced_usage_index = index_usage;
}

} // namespace morva
