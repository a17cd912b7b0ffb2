// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/internal/renderer_opengl_mesh.h>

namespace morva {

namespace {

// Turns a byte offset into the pointer argument of the gl*Pointer calls. With a buffer bound to
// GL_ARRAY_BUFFER, GL reads it as an offset into that buffer, so 48 means byte 48 of the mesh's
// vertex buffer.
const void* offset_ptr(size_t offset) { return reinterpret_cast<const void*>(offset); }

// Client arrays exist only outside core profiles.
bool client_arrays_usable(const MeshGl& m)
{
    // Buffer objects are needed too, because every array pointer set on this path is an offset
    // into the mesh's vertex buffer, not a client address.
    return mesh_buffer_objects_usable(m) && !m.features->core_profile;
}

// Only the three entry points are checked. When any is missing, tangents and user attributes are
// skipped while the fixed-function arrays still work.
bool generic_attribs_usable(const MeshGl& m)
{
    return m.gl->glEnableVertexAttribArray && m.gl->glDisableVertexAttribArray && m.gl->glVertexAttribPointer;
}

// Without glClientActiveTexture the unit is not switched, so the texture coordinate state that
// follows goes to whichever client unit is already active.
void active_texture_unit(const MORVA_Renderer_OpenGL_Func& gl, GLenum unit)
{
    if (gl.glClientActiveTexture) {
        gl.glClientActiveTexture(unit);
    }
}

// Texture coordinate pointers and their enable are per client texture unit, so the unit is
// selected first. An absent slot leaves every unit untouched.
void set_tex_coord_array(const MORVA_Renderer_OpenGL_Func& gl, GLenum unit, const MeshAttribSlot& slot)
{
    if (!slot.present) {
        return;
    }
    active_texture_unit(gl, unit);
    glTexCoordPointer(slot.dim, GL_FLOAT, slot.stride, offset_ptr(slot.offset));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void unset_tex_coord_array(const MORVA_Renderer_OpenGL_Func& gl, GLenum unit, const MeshAttribSlot& slot)
{
    if (!slot.present) {
        return;
    }
    active_texture_unit(gl, unit);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// A separate block of four-float normals is read as its first three
// floats by stepping over whole elements.
GLsizei normal_stride(const MeshData* data, const MeshAttribSlot& slot)
{
    if (!data->separate_arrays) {
        return slot.stride;
    }
    // glNormalPointer always reads three floats. In a separate block, three-float normals are
    // packed (stride 0), while with dim 4 and a 16-byte element the stride of 16 skips each fourth
    // float.
    return slot.dim == 3 ? 0 : static_cast<GLsizei>(slot.element_size);
}

// Tangents and user blocks have no fixed-function array, so they go through generic attribute
// locations, and only when the shader gave them one.
void set_generic_attribs(const MeshGl& m, MeshData* data, const MeshBufferLayout& layout)
{
    if (!generic_attribs_usable(m)) {
        return;
    }
    const MORVA_Renderer_OpenGL_Func& gl = *m.gl;
    const MeshAttribSlot& tangent = layout.attribs[attrib_index(VertexAttrib::tangent)];
    if (tangent.present && tangent.location >= 0) {
        gl.glEnableVertexAttribArray(static_cast<GLuint>(tangent.location));
        gl.glVertexAttribPointer(static_cast<GLuint>(tangent.location), tangent.dim, GL_FLOAT, GL_FALSE,
                                 tangent.stride, offset_ptr(tangent.offset));
    }
    for (size_t i = 0; i < data->num_user_attribs; ++i) {
        const int location = data->user_attribs[i].location;
        if (location < 0) {
            continue;
        }
        gl.glEnableVertexAttribArray(static_cast<GLuint>(location));
        // Each user attribute is its own block of four tightly packed floats per vertex, at the
        // layout's offset for block i.
        gl.glVertexAttribPointer(static_cast<GLuint>(location), 4, GL_FLOAT, GL_FALSE, 0,
                                 offset_ptr(layout.user_block_offset(i)));
    }
}

void set_client_arrays(const MeshGl& m, MeshData* data, const MeshBufferLayout& layout)
{
    const MORVA_Renderer_OpenGL_Func& gl = *m.gl;
    const MeshAttribSlot* a = layout.attribs;
    // Bound first, so each pointer call below records its offset against this buffer. It stays
    // bound until finish unbinds it.
    gl.glBindBuffer(GL_ARRAY_BUFFER, data->vertex_buffer_id);
    if (a[attrib_index(VertexAttrib::position)].present) {
        const MeshAttribSlot& p = a[attrib_index(VertexAttrib::position)];
        glVertexPointer(p.dim, GL_FLOAT, p.stride, offset_ptr(p.offset));
        glEnableClientState(GL_VERTEX_ARRAY);
    }
    if (a[attrib_index(VertexAttrib::color)].present) {
        const MeshAttribSlot& c = a[attrib_index(VertexAttrib::color)];
        glColorPointer(c.dim, GL_FLOAT, c.stride, offset_ptr(c.offset));
        glEnableClientState(GL_COLOR_ARRAY);
    }
    if (a[attrib_index(VertexAttrib::normal)].present) {
        const MeshAttribSlot& n = a[attrib_index(VertexAttrib::normal)];
        glNormalPointer(GL_FLOAT, normal_stride(data, n), offset_ptr(n.offset));
        glEnableClientState(GL_NORMAL_ARRAY);
    }
    // uv0 feeds texture unit 0 and uv1 feeds unit 1.
    set_tex_coord_array(gl, GL_TEXTURE0, a[attrib_index(VertexAttrib::uv0)]);
    set_tex_coord_array(gl, GL_TEXTURE1, a[attrib_index(VertexAttrib::uv1)]);
    set_generic_attribs(m, data, layout);
}

// Returns 1 once the buffers are current and every array points into them. On 0 no client array
// has been enabled. The false argument keeps instance data out of this path.
int prepare_client_arrays(const MeshGl& m, MeshData* data)
{
    if (!data || data->num_vertices == 0) {
        return 0;
    }
    // An interleaved mesh uploads from its vertex pointer; without one there is nothing to fill
    // the buffer with.
    if (!data->separate_arrays && !data->get_vertex_ptr()) {
        return 0;
    }
    if (!client_arrays_usable(m)) {
        return 0;
    }
    MeshBufferLayout layout;
    mesh_buffer_layout(data, &layout);
    if (!mesh_prepare_buffers(m, data, layout, false)) {
        return 0;
    }
    set_client_arrays(m, data, layout);
    // Bound only after mesh_prepare_buffers, whose index uploads leave GL_ELEMENT_ARRAY_BUFFER
    // bound to 0.
    m.gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh_drawn_index_buffer(data));
    return 1;
}

} // namespace

int vertex_buffer_prepare_gl2(const MeshGl& m, MeshData* data)
{
    if (data && data->separate_arrays) {
        return vertex_buffer_prepare_separate_arrays_gl2(m, data);
    }
    return prepare_client_arrays(m, data);
}

int vertex_buffer_prepare_separate_arrays_gl2(const MeshGl& m, MeshData* data)
{
    return prepare_client_arrays(m, data);
}

// Draws from the state prepare left bound, in this order: quad edges, then indexed faces, else a
// plain vertex range.
void vertex_buffer_draw_gl2(const MeshGl&, MeshData* data)
{
    // Nothing prepared (or no storage the last prepare could make),
    // nothing to draw from.
    if (!data || !data->vertex_buffer_id || data->vertex_buffer_size == 0) {
        return;
    }
    if (mesh_draws_quad_edges(data)) {
        // Quad-edge indices are always 32-bit. The null pointer means offset 0 in the bound
        // element buffer.
        glDrawElements(GL_LINES, static_cast<GLsizei>(data->num_quad_edge_indices), GL_UNSIGNED_INT, nullptr);
        return;
    }
    if (data->num_faces > 0) {
        // Faces without an index buffer would be read from client memory
        // at address 0.
        if (data->index_buffer_id) {
            // Three indices per triangle, so 10 faces draw 30 indices, as 16- or 32-bit values
            // depending on index_width.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(data->num_faces * 3), mesh_index_type(data),
                           nullptr);
        }
        return;
    }
    GLint first = 0;
    GLsizei count = 0;
    mesh_draw_range(data, &first, &count);
    // With tessellation the same clamped range is sent as patches.
    glDrawArrays(data->tessellation ? GL_PATCHES : GL_TRIANGLES, first, count);
}

int vertex_buffer_finish_gl2(const MeshGl& m, MeshData* data)
{
    // Returns 0 only for a missing mesh. When client arrays cannot be used, prepare enabled
    // nothing and there is nothing to undo.
    if (!data) {
        return 0;
    }
    if (!client_arrays_usable(m)) {
        return 1;
    }
    const MORVA_Renderer_OpenGL_Func& gl = *m.gl;
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Every array prepare enabled is disabled again, interleaved ones
    // included: one left enabled would be read, at this mesh's offsets,
    // by whatever is drawn next.
    MeshBufferLayout layout;
    mesh_buffer_layout(data, &layout);
    // Disabled without a presence check; disabling an array that was never enabled has no effect.
    glDisableClientState(GL_VERTEX_ARRAY);
    if (layout.attribs[attrib_index(VertexAttrib::color)].present) {
        glDisableClientState(GL_COLOR_ARRAY);
    }
    if (layout.attribs[attrib_index(VertexAttrib::normal)].present) {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    if (generic_attribs_usable(m)) {
        const MeshAttribSlot& tangent = layout.attribs[attrib_index(VertexAttrib::tangent)];
        if (tangent.present && tangent.location >= 0) {
            gl.glDisableVertexAttribArray(static_cast<GLuint>(tangent.location));
        }
        for (size_t i = 0; i < data->num_user_attribs; ++i) {
            if (data->user_attribs[i].location >= 0) {
                gl.glDisableVertexAttribArray(static_cast<GLuint>(data->user_attribs[i].location));
            }
        }
    }
    // uv1 is unset before uv0, so when uv0 is present the client active texture unit is left at
    // unit 0.
    unset_tex_coord_array(gl, GL_TEXTURE1, layout.attribs[attrib_index(VertexAttrib::uv1)]);
    unset_tex_coord_array(gl, GL_TEXTURE0, layout.attribs[attrib_index(VertexAttrib::uv0)]);
    return 1;
}

} // namespace morva
