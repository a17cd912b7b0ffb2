#include <morva/renderer_opengl/renderer_opengl.h>

#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/internal/renderer_opengl_data.h>
#include <morva/renderer_opengl/internal/renderer_opengl_mesh.h>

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

} // namespace

int RendererOpenGL::vertex_buffer_prepare(MeshData* data)
{
    if (!data || !gl_context_current()) {
        return 0;
    }
    flush_deferred_states();
    const MeshGl m = mesh_gl(this, m_gl, m_data, m_forced_usage_vertex, m_forced_usage_index, getid());
    if (data->use_generic_vertex_attribs) {
        return vertex_buffer_prepare_gl3(m, data);
    }
    return vertex_buffer_prepare_gl2(m, data);
}

int RendererOpenGL::vertex_buffer_prepare_separate_arrays(MeshData* data)
{
    if (!data || !gl_context_current()) {
        return 0;
    }
    flush_deferred_states();
    const MeshGl m = mesh_gl(this, m_gl, m_data, m_forced_usage_vertex, m_forced_usage_index, getid());
    if (data->use_generic_vertex_attribs) {
        return vertex_buffer_prepare_gl3(m, data);
    }
    return vertex_buffer_prepare_separate_arrays_gl2(m, data);
}

void RendererOpenGL::vertex_buffer_draw(MeshData* data)
{
    flush_deferred_states();
    if (!data) {
        return;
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
    const MeshGl m = mesh_gl(this, m_gl, m_data, m_forced_usage_vertex, m_forced_usage_index, getid());
    if (data->use_generic_vertex_attribs) {
        return vertex_buffer_kill_gl3(m, data);
    }
    return vertex_buffer_kill_gl2(m, data);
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
