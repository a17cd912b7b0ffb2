// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/internal/renderer_opengl_mesh.h>

namespace morva {

namespace {

void delete_buffer(const MORVA_Renderer_OpenGL_Func& gl, unsigned int* name)
{
    if (*name == 0) {
        return;
    }
    gl.glDeleteBuffers(1, name);
    *name = 0;
}

void delete_buffers(const MeshGl& m, MeshData* data)
{
    const MORVA_Renderer_OpenGL_Func& gl = *m.gl;
    delete_buffer(gl, &data->vertex_buffer_id);
    data->vertex_buffer_size = 0;
    delete_buffer(gl, &data->instance_buffer_id);
    data->instance_buffer_size = 0;
    delete_buffer(gl, &data->index_buffer_id);
    delete_buffer(gl, &data->quad_edge_buffer_id);
}

} // namespace

void mesh_delete_vertex_array(const MeshGl& m, MeshData* data)
{
    if (data->vertex_array_id != 0 && mesh_vertex_arrays_usable(m)) {
        m.gl->glDeleteVertexArrays(1, &data->vertex_array_id);
    }
    data->vertex_array_id = 0;
    data->vertex_array_element_buffer_id = 0;
}

int vertex_buffer_kill_gl3(const MeshGl& m, MeshData* data)
{
    if (!data || !mesh_buffer_objects_usable(m)) {
        return 0;
    }
    mesh_delete_vertex_array(m, data);
    delete_buffers(m, data);
    return 1;
}

int vertex_buffer_kill_gl2(const MeshGl& m, MeshData* data)
{
    if (!data || !mesh_buffer_objects_usable(m)) {
        return 0;
    }
    delete_buffers(m, data);
    // A mesh moved from the generic path may still hold a vertex array
    // object; kept, it would point at the buffers just deleted the next
    // time the mesh takes that path again.
    mesh_delete_vertex_array(m, data);
    return 1;
}

} // namespace morva
