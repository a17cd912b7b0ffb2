// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/internal/renderer_opengl_mesh.h>

#include <algorithm>

namespace morva {

namespace {

// A byte offset passed as the pointer argument of glVertexAttribPointer, read against the bound
// array buffer.
const void* offset_ptr(size_t offset) { return reinterpret_cast<const void*>(offset); }

// Stricter than the fixed-function check. This path draws only through shader attributes, so it
// requires both buffer objects and shader objects.
bool generic_attribs_usable(const MeshGl& m)
{
    const MORVA_Renderer_OpenGL_Func& gl = *m.gl;
    return mesh_buffer_objects_usable(m) && m.features->shader_objects() && gl.glEnableVertexAttribArray &&
           gl.glDisableVertexAttribArray && gl.glVertexAttribPointer;
}

bool instanced_arrays_usable(const MeshGl& m)
{
    // Without this feature or entry point, instance arrays are still enabled but get no divisor.
    return m.features->instanced_arrays() && m.gl->glVertexAttribDivisorARB;
}

void enable_attrib(const MORVA_Renderer_OpenGL_Func& gl, int location, int dim, GLsizei stride, size_t offset)
{
    gl.glEnableVertexAttribArray(static_cast<GLuint>(location));
    // Every attribute is read as unnormalized floats.
    gl.glVertexAttribPointer(static_cast<GLuint>(location), dim, GL_FLOAT, GL_FALSE, stride,
                             offset_ptr(offset));
}

void bind_core_and_user_attribs(const MORVA_Renderer_OpenGL_Func& gl, MeshData* data,
                                const MeshBufferLayout& layout)
{
    gl.glBindBuffer(GL_ARRAY_BUFFER, data->vertex_buffer_id);
    for (const MeshAttribSlot& slot : layout.attribs) {
        // A slot is bound only if it is present, has a non-zero element size and has a shader
        // location.
        if (slot.present && slot.element_size >= 1 && slot.location >= 0) {
            enable_attrib(gl, slot.location, slot.dim, slot.stride, slot.offset);
        }
    }
    for (size_t i = 0; i < data->num_user_attribs; ++i) {
        const int location = data->user_attribs[i].location;
        if (location >= 0) {
            enable_attrib(gl, location, 4, 0, layout.user_block_offset(i));
        }
    }
}

// Instance arrays that have data sit, in mesh_instance_arrays order, as back-to-back blocks of
// num_instances vec4s. With 100 instances and positions and colors set, colors start at 100 *
// sizeof(vec4). The offset advances for every array with data, located or not, matching what
// mesh_upload_instances wrote.
void bind_instance_attribs(const MeshGl& m, MeshData* data)
{
    if (!data->instance_buffer_id || data->num_instances == 0) {
        return;
    }
    const MORVA_Renderer_OpenGL_Func& gl = *m.gl;
    const bool divisors = instanced_arrays_usable(m);
    MeshInstanceArray arrays[kMeshInstanceArrayCount];
    mesh_instance_arrays(data, arrays);
    const size_t block = data->num_instances * sizeof(vec4);
    size_t offset = 0;
    gl.glBindBuffer(GL_ARRAY_BUFFER, data->instance_buffer_id);
    for (const MeshInstanceArray& entry : arrays) {
        if (!entry.array->data) {
            continue;
        }
        const int location = entry.array->location;
        if (location >= 0) {
            enable_attrib(gl, location, 4, 0, offset);
            if (divisors) {
                // Divisor 1 makes the attribute advance once per instance instead of once per
                // vertex.
                gl.glVertexAttribDivisorARB(static_cast<GLuint>(location), 1);
            }
        }
        offset += block;
    }
}

// The whole generic-attribute layout onto the current vertex array state.
void bind_generic_layout(const MeshGl& m, MeshData* data, const MeshBufferLayout& layout)
{
    bind_core_and_user_attribs(*m.gl, data, layout);
    bind_instance_attribs(m, data);
    // The pointers already name their buffer, so unbinding GL_ARRAY_BUFFER does not detach them.
    m.gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The element binding belongs to the vertex array object, which keeps it
// from the frame it was recorded in: a mesh switched between faces and
// quad edges would otherwise draw from the other buffer, past its end.
void bind_drawn_index_buffer(const MORVA_Renderer_OpenGL_Func& gl, MeshData* data)
{
    // The cached id skips redundant binds. It must be reset to 0 whenever a new vertex array
    // object is generated, as prepare does.
    const GLuint wanted = mesh_drawn_index_buffer(data);
    if (wanted == data->vertex_array_element_buffer_id) {
        return;
    }
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, wanted);
    data->vertex_array_element_buffer_id = wanted;
}

void disable_generic_layout(const MeshGl& m, MeshData* data, const MeshBufferLayout& layout)
{
    const MORVA_Renderer_OpenGL_Func& gl = *m.gl;
    // Undoes bind_generic_layout for the path without vertex array objects.
    for (const MeshAttribSlot& slot : layout.attribs) {
        if (slot.present && slot.location >= 0) {
            gl.glDisableVertexAttribArray(static_cast<GLuint>(slot.location));
        }
    }
    for (size_t i = 0; i < data->num_user_attribs; ++i) {
        if (data->user_attribs[i].location >= 0) {
            gl.glDisableVertexAttribArray(static_cast<GLuint>(data->user_attribs[i].location));
        }
    }
    MeshInstanceArray arrays[kMeshInstanceArrayCount];
    mesh_instance_arrays(data, arrays);
    const bool divisors = instanced_arrays_usable(m);
    for (const MeshInstanceArray& entry : arrays) {
        const int location = entry.array->location;
        if (!entry.array->data || location < 0) {
            continue;
        }
        gl.glDisableVertexAttribArray(static_cast<GLuint>(location));
        if (divisors) {
            // Setting the divisor back to 0 makes the location read per vertex again for whatever
            // is drawn next.
            gl.glVertexAttribDivisorARB(static_cast<GLuint>(location), 0);
        }
    }
}

// Draws the current subset's faces, clamped to the mesh. For first_face 2, last_face 10 and 6
// faces, last becomes 5 and count is (5 - 2 + 1) * 3 = 12 indices; with 16-bit indices the offset
// is 2 * 3 * 2 = 12 bytes.
void draw_subset(const MORVA_Renderer_OpenGL_Func& gl, MeshData* data, GLenum mode)
{
    const MaterialSubset& subset = *data->current_subset;
    // A subset with last_face below zero, or one starting past the last face, draws nothing.
    if (subset.last_face < 0 || static_cast<size_t>(subset.first_face) >= data->num_faces) {
        return;
    }
    const size_t first = subset.first_face;
    const size_t last = std::min(static_cast<size_t>(subset.last_face), data->num_faces - 1);
    if (last < first) {
        return;
    }
    const GLsizei count = static_cast<GLsizei>((last - first + 1) * 3);
    const size_t offset = first * 3 * static_cast<size_t>(mesh_index_size(data));
    const GLenum type = mesh_index_type(data);
    if (!gl.glDrawRangeElements) {
        glDrawElements(mode, count, type, offset_ptr(offset));
        return;
    }
    // The range hint spans all of the mesh's vertices, and is 0 when the mesh has none.
    const GLuint end = static_cast<GLuint>(data->num_vertices > 0 ? data->num_vertices - 1 : 0);
    gl.glDrawRangeElements(mode, 0, end, count, type, offset_ptr(offset));
}

} // namespace

// Clamps the requested range: end to the vertex count, then start to end, so the count is never
// negative. With 12 vertices, start 8 and end 20 give first 8 and count 4; start 30 gives first 12
// and count 0.
void mesh_draw_range(const MeshData* data, GLint* first, GLsizei* count)
{
    const size_t end = std::min(data->draw_end_vertex, data->num_vertices);
    const size_t start = std::min(data->draw_start_vertex, end);
    *first = static_cast<GLint>(start);
    *count = static_cast<GLsizei>(end - start);
}

// Returns 0 for a null or empty mesh, missing interleaved data, no generic attributes, or failed
// buffer preparation. Otherwise there are three routes: without vertex array objects the layout is
// set directly on every prepare; an existing object is rebound as recorded; or a new object is
// generated and recorded.
int vertex_buffer_prepare_gl3(const MeshGl& m, MeshData* data)
{
    if (!data || data->num_vertices == 0) {
        return 0;
    }
    if (!data->separate_arrays && !data->get_vertex_ptr()) {
        return 0;
    }
    if (!generic_attribs_usable(m)) {
        return 0;
    }
    const MORVA_Renderer_OpenGL_Func& gl = *m.gl;
    const bool vertex_arrays = mesh_vertex_arrays_usable(m);
    // Index uploads go through the element binding, which is vertex array
    // state: they must not land in an object left bound by someone else.
    if (vertex_arrays && mesh_index_upload_pending(data)) {
        gl.glBindVertexArray(0);
    }
    MeshBufferLayout layout;
    mesh_buffer_layout(data, &layout);
    // Passing true uploads the instance blocks as well on this path.
    if (!mesh_prepare_buffers(m, data, layout, true)) {
        return 0;
    }
    if (!vertex_arrays) {
        bind_generic_layout(m, data, layout);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh_drawn_index_buffer(data));
        return 1;
    }
    // mesh_prepare_buffers deletes the object whenever a block moves, so an object that survives
    // still points at the right places.
    if (data->vertex_array_id) {
        gl.glBindVertexArray(data->vertex_array_id);
        bind_drawn_index_buffer(gl, data);
        return 1;
    }
    gl.glGenVertexArrays(1, &data->vertex_array_id);
    gl.glBindVertexArray(data->vertex_array_id);
    // A freshly generated object has no element binding, so the cache is reset to match.
    data->vertex_array_element_buffer_id = 0;
    bind_generic_layout(m, data, layout);
    bind_drawn_index_buffer(gl, data);
    return 1;
}

// Binds a recorded vertex array object without any upload. Returns false, with nothing bound, when
// there is no object, no entry point, no vertices or no interleaved data, or when anything still
// waits to be uploaded.
bool vertex_buffer_rebind_gl3(const MORVA_Renderer_OpenGL_Func& gl, MeshData* data)
{
    if (!data->vertex_array_id || !gl.glBindVertexArray || data->num_vertices == 0) {
        return false;
    }
    if (!mesh_buffers_up_to_date(data) || (!data->separate_arrays && !data->get_vertex_ptr())) {
        return false;
    }
    gl.glBindVertexArray(data->vertex_array_id);
    bind_drawn_index_buffer(gl, data);
    return true;
}

void vertex_buffer_draw_gl3(const MeshGl& m, MeshData* data)
{
    // Nothing prepared (or no storage the last prepare could make),
    // nothing to draw from.
    if (!data || !data->vertex_buffer_id || data->vertex_buffer_size == 0 ||
        (data->instance_buffer_id && data->instance_buffer_size == 0)) {
        return;
    }
    const MORVA_Renderer_OpenGL_Func& gl = *m.gl;
    if (mesh_draws_quad_edges(data)) {
        glDrawElements(GL_LINES, static_cast<GLsizei>(data->num_quad_edge_indices), GL_UNSIGNED_INT, nullptr);
        return;
    }
    const GLenum mode = data->tessellation ? GL_PATCHES : GL_TRIANGLES;
    // Instanced draws are used only for more than one instance; counts of 0 and 1 take the plain
    // calls.
    const bool instanced = data->num_instances > 1 && m.features->instanced_draw();
    const GLsizei instances = static_cast<GLsizei>(data->num_instances);
    if (data->num_faces > 0 && data->index_buffer_id) {
        // A current subset replaces the whole-mesh draw.
        if (data->current_subset) {
            draw_subset(gl, data, mode);
            return;
        }
        const GLsizei count = static_cast<GLsizei>(data->num_faces * 3);
        if (instanced && gl.glDrawElementsInstancedARB) {
            gl.glDrawElementsInstancedARB(mode, count, mesh_index_type(data), nullptr, instances);
            return;
        }
        glDrawElements(mode, count, mesh_index_type(data), nullptr);
        return;
    }
    if (data->num_faces > 0) {
        // Faces without an index buffer would be read from client memory
        // at address 0.
        return;
    }
    GLint first = 0;
    GLsizei count = 0;
    mesh_draw_range(data, &first, &count);
    if (instanced && gl.glDrawArraysInstancedARB) {
        gl.glDrawArraysInstancedARB(mode, first, count, instances);
        return;
    }
    glDrawArrays(mode, first, count);
}

// With vertex array objects the enables live in the object, so unbinding it is enough. Otherwise
// each location is disabled and the element binding cleared.
int vertex_buffer_finish_gl3(const MeshGl& m, MeshData* data)
{
    if (!data) {
        return 0;
    }
    if (mesh_vertex_arrays_usable(m)) {
        m.gl->glBindVertexArray(0);
        return 1;
    }
    if (!generic_attribs_usable(m)) {
        return 1;
    }
    MeshBufferLayout layout;
    mesh_buffer_layout(data, &layout);
    disable_generic_layout(m, data, layout);
    m.gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return 1;
}

} // namespace morva
