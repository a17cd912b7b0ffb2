// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/internal/renderer_opengl_mesh.h>

#include <morva/renderer_opengl/internal/gl_enum_map.h>
#include <morva/renderer_opengl/internal/gl_errors.h>
#include <morva/renderer_opengl/renderer_opengl.h>

#include <algorithm>
#include <iterator>

namespace morva {

namespace {

// Checks only the six core attribute flags; user blocks and instances are checked elsewhere.
bool any_vertex_attrib_dirty(const MeshData* data)
{
    return data->positions_dirty || data->colors_dirty || data->normals_dirty || data->uv0_dirty ||
           data->uv1_dirty || data->tangents_dirty;
}

void clear_vertex_attrib_flags(MeshData* data)
{
    data->positions_dirty = false;
    data->colors_dirty = false;
    data->normals_dirty = false;
    data->uv0_dirty = false;
    data->uv1_dirty = false;
    data->tangents_dirty = false;
}

// Used after storage is laid out, so every vertex and user block is written again. Instance and
// index flags are left alone.
void mark_all_vertex_data_dirty(MeshData* data)
{
    data->positions_dirty = true;
    data->colors_dirty = true;
    data->normals_dirty = true;
    data->uv0_dirty = true;
    data->uv1_dirty = true;
    data->tangents_dirty = true;
    for (size_t i = 0; i < data->num_user_attribs; ++i) {
        data->user_attribs[i].dirty = true;
    }
}

// Bytes of an attribute array that belong to the mesh's vertices: an array
// shorter than the vertex count is not read past its end.
size_t array_bytes(const VertexAttribArray& array, size_t count)
{
    // For 50 entries and 80 vertices this is 50 * sizeof(vec4) bytes; the rest of the block keeps
    // what it held.
    return std::min(array.count, count) * sizeof(vec4);
}

// Writes `size` bytes at the start of the buffer bound to `target`. Storage
// that has become too small (the face or quad-edge count grew) is
// re-allocated under the same name, so that the draw never reads indices
// past the end of what was written.
void write_index_data(const MORVA_Renderer_OpenGL_Func& gl, GLenum target, size_t size, const void* data,
                      GLenum usage)
{
    GLint current = 0;
    // A negative reported size is treated as too small. Larger storage is kept, and only its first
    // size bytes are rewritten.
    gl.glGetBufferParameteriv(target, GL_BUFFER_SIZE, &current);
    if (current < 0 || static_cast<size_t>(current) < size) {
        gl.glBufferData(target, static_cast<GLsizeiptr>(size), data, usage);
        return;
    }
    gl.glBufferSubData(target, 0, static_cast<GLsizeiptr>(size), data);
}

void upload_separate_blocks(const MORVA_Renderer_OpenGL_Func& gl, MeshData* data,
                            const MeshBufferLayout& layout)
{
    // Both tables follow the order of layout.attribs: position, color, normal, uv0, uv1, tangent.
    bool* const flags[kVertexAttribCount] = {&data->positions_dirty, &data->colors_dirty,
                                             &data->normals_dirty,   &data->uv0_dirty,
                                             &data->uv1_dirty,       &data->tangents_dirty};
    void* const arrays[kVertexAttribCount] = {data->get_position_ptr(), data->get_color_ptr(),
                                              data->get_normal_ptr(),   data->get_uv0_ptr(),
                                              data->get_uv1_ptr(),      data->get_tangent_ptr()};
    // Every flag is cleared, present or not, so an absent attribute never keeps the buffers out of
    // date.
    for (int i = 0; i < kVertexAttribCount; ++i) {
        const MeshAttribSlot& slot = layout.attribs[i];
        if (*flags[i] && slot.present) {
            // element_size is in bytes, so a 12-byte position over 100 vertices writes 1200 bytes
            // at the slot's offset.
            const size_t bytes = static_cast<size_t>(slot.element_size) * data->num_vertices;
            gl.glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(slot.offset),
                               static_cast<GLsizeiptr>(bytes), arrays[i]);
        }
        *flags[i] = false;
    }
}

void upload_user_blocks(const MORVA_Renderer_OpenGL_Func& gl, MeshData* data, const MeshBufferLayout& layout)
{
    for (size_t i = 0; i < data->num_user_attribs; ++i) {
        VertexAttribArray& array = data->user_attribs[i];
        // A dirty block without data is not written, but its flag is still cleared.
        if (array.dirty && array.data) {
            gl.glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(layout.user_block_offset(i)),
                               static_cast<GLsizeiptr>(array_bytes(array, data->num_vertices)), array.data);
        }
        array.dirty = false;
    }
}

bool any_user_block_dirty(const MeshData* data)
{
    for (size_t i = 0; i < data->num_user_attribs; ++i) {
        if (data->user_attribs[i].dirty) {
            return true;
        }
    }
    return false;
}

bool any_instance_dirty(const MeshInstanceArray arrays[kMeshInstanceArrayCount])
{
    for (int i = 0; i < kMeshInstanceArrayCount; ++i) {
        // Arrays without data are ignored, whatever their flag.
        if (arrays[i].array->data && *arrays[i].dirty) {
            return true;
        }
    }
    return false;
}

unsigned int instance_arrays_with_data(const MeshInstanceArray arrays[kMeshInstanceArrayCount])
{
    unsigned int mask = 0;
    for (int i = 0; i < kMeshInstanceArrayCount; ++i) {
        if (arrays[i].array->data) {
            // Bit i stands for out[i] of mesh_instance_arrays, so positions and colors with data
            // give 1 + 8 = 9.
            mask |= 1u << i;
        }
    }
    return mask;
}

size_t bit_count(unsigned int mask)
{
    size_t count = 0;
    // Each step clears the lowest set bit: 9 becomes 8, then 0, counting 2.
    for (; mask; mask &= mask - 1) {
        ++count;
    }
    return count;
}

// Storage of at least `size` bytes for the buffer bound to GL_ARRAY_BUFFER.
// The driver says no only through its error flags, read here so that a
// buffer too small for its blocks is never written or drawn from.
bool allocate_array_storage(const MeshGl& m, size_t size, GLenum usage, const char* what)
{
    // Clears earlier errors, so an error left by another call is not taken for this allocation's.
    gl_discard_errors();
    m.gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), nullptr, usage);
    const unsigned int error = gl_take_error();
    if (error == GL_NO_ERROR) {
        return true;
    }
    // Failure is logged only when a renderer is attached; the caller gets false either way.
    if (m.renderer) {
        m.renderer->k_log_error("vertex_buffer_prepare() - no storage of %zu bytes for the %s buffer "
                                "(OpenGL error 0x%.4X).",
                                size, what, error);
    }
    return false;
}

// Places the instance blocks for the current count and arrays: new storage
// when they no longer fit, and every block written again at its new place.
bool lay_out_instance_buffer(const MeshGl& m, MeshData* data,
                             MeshInstanceArray arrays[kMeshInstanceArrayCount], unsigned int with_data)
{
    const MORVA_Renderer_OpenGL_Func& gl = *m.gl;
    // Allocates one block of num_instances vec4s per array with data.
    const size_t size = data->num_instances * sizeof(vec4) * bit_count(with_data);
    if (!data->instance_buffer_id) {
        gl.glGenBuffers(1, &data->instance_buffer_id);
        data->instance_buffer_size = 0;
    }
    // Storage only grows; a smaller need keeps the larger allocation.
    if (size > data->instance_buffer_size) {
        gl.glBindBuffer(GL_ARRAY_BUFFER, data->instance_buffer_id);
        const bool stored = allocate_array_storage(m, size, GL_DYNAMIC_DRAW, "instance");
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (!stored) {
            // A size of 0 makes vertex_buffer_draw_gl3 skip the mesh.
            data->instance_buffer_size = 0;
            return false;
        }
        data->instance_buffer_size = size;
    }
    // Recorded so that mesh_upload_instances and mesh_buffers_up_to_date can tell when the count
    // or the set of arrays changes.
    data->instance_buffer_instances = data->num_instances;
    data->instance_buffer_arrays = with_data;
    // Block offsets may have shifted, so every array with data is marked to be written again and
    // the others are cleared.
    for (int i = 0; i < kMeshInstanceArrayCount; ++i) {
        *arrays[i].dirty = arrays[i].array->data != nullptr;
    }
    return true;
}

} // namespace

namespace {

// Indexed by BUFFER_OBJECT_USAGE; DEFAULT means static draw.
constexpr GLenum kBufferUsages[] = {GL_STATIC_DRAW,  GL_STATIC_DRAW, GL_STATIC_READ, GL_DYNAMIC_DRAW,
                                    GL_DYNAMIC_READ, GL_STREAM_DRAW, GL_STREAM_READ};
// Ties the table length to the enum, so a new usage cannot go unmapped.
static_assert(std::size(kBufferUsages) == BUFFER_OBJECT_USAGE_STREAM_READ + 1,
              "one value per BUFFER_OBJECT_USAGE");
UnknownEnumReport g_unknown_buffer_usage("BUFFER_OBJECT_USAGE");

} // namespace

GLenum gl_buffer_usage(BUFFER_OBJECT_USAGE usage)
{
    // Out-of-range values are handed to map_enum with GL_STATIC_DRAW as the fallback and the
    // report above.
    return map_enum(kBufferUsages, usage, static_cast<GLenum>(GL_STATIC_DRAW), g_unknown_buffer_usage);
}

// A stored mesh usage of 0 is replaced by GL_STATIC_DRAW and kept. A non-zero forced usage wins
// without changing what the mesh stores.
GLenum mesh_usage(GLenum forced, int* mesh_usage)
{
    if (*mesh_usage == 0) {
        *mesh_usage = GL_STATIC_DRAW;
    }
    return forced != 0 ? forced : static_cast<GLenum>(*mesh_usage);
}

// Interleaved: slot offsets add up element sizes inside one vertex, the stride is the whole
// vertex, and user blocks start after vertex_size * count bytes. Separate: each present slot is a
// packed block of size * count bytes with stride 0. For example, 100 separate vertices with
// 12-byte positions, no colors and 16-byte normals put positions at 0, normals at 1200 and user
// blocks from 2800.
void mesh_buffer_layout(MeshData* data, MeshBufferLayout* layout)
{
    *layout = MeshBufferLayout();
    const size_t count = data->num_vertices;
    const bool separate = data->separate_arrays;
    const unsigned int sizes[kVertexAttribCount] = {
        data->get_position_elt_size(), data->get_color_elt_size(), data->get_normal_elt_size(),
        data->get_uv0_elt_size(),      data->get_uv1_elt_size(),   data->get_tangent_elt_size()};
    const unsigned int dims[kVertexAttribCount] = {
        data->get_position_vector_dim(), data->get_color_vector_dim(), data->get_normal_vector_dim(),
        data->get_uv0_vector_dim(),      data->get_uv1_vector_dim(),   data->get_tangent_vector_dim()};
    const int locations[kVertexAttribCount] = {
        data->get_position_attrib_location(), data->get_color_attrib_location(),
        data->get_normal_attrib_location(),   data->get_uv0_attrib_location(),
        data->get_uv1_attrib_location(),      data->get_tangent_attrib_location()};
    const void* const arrays[kVertexAttribCount] = {data->get_position_ptr(), data->get_color_ptr(),
                                                    data->get_normal_ptr(),   data->get_uv0_ptr(),
                                                    data->get_uv1_ptr(),      data->get_tangent_ptr()};
    const unsigned int vertex_size = data->get_vertex_elt_size();
    size_t offset = 0;
    for (int i = 0; i < kVertexAttribCount; ++i) {
        MeshAttribSlot& slot = layout->attribs[i];
        slot.element_size = sizes[i];
        slot.dim = static_cast<int>(dims[i]);
        slot.location = locations[i];
        // A separate attribute exists when its array does; an interleaved one exists when it has a
        // size in the vertex.
        slot.present = separate ? arrays[i] != nullptr : sizes[i] >= 1;
        if (!slot.present) {
            continue;
        }
        slot.offset = offset;
        slot.stride = separate ? 0 : static_cast<GLsizei>(vertex_size);
        offset += separate ? sizes[i] * count : sizes[i];
    }
    layout->user_offset = separate ? offset : static_cast<size_t>(vertex_size) * count;
    layout->user_block_size = count * sizeof(vec4);
    layout->size = layout->user_offset + data->num_user_attribs * layout->user_block_size;
}

// This order sets both the block order in the instance buffer and each array's bit in the mask.
void mesh_instance_arrays(MeshData* data, MeshInstanceArray out[kMeshInstanceArrayCount])
{
    out[0] = {&data->instance_positions, &data->instance_positions_dirty};
    out[1] = {&data->instance_rotations, &data->instance_rotations_dirty};
    out[2] = {&data->instance_scales, &data->instance_scales_dirty};
    out[3] = {&data->instance_colors, &data->instance_colors_dirty};
    out[4] = {&data->instance_miscs, &data->instance_miscs_dirty};
}

// Compares the counts and mode recorded by mesh_lay_out_vertex_buffer with the mesh's current
// ones.
bool mesh_vertex_layout_moved(const MeshData* data)
{
    return data->vertex_buffer_vertices != data->num_vertices ||
           data->vertex_buffer_user_attribs != data->num_user_attribs ||
           data->vertex_buffer_separate != data->separate_arrays;
}

// True only when nothing waits to be uploaded. Instances are ignored when there are none or no
// array has data.
bool mesh_buffers_up_to_date(MeshData* data)
{
    if (!data->vertex_buffer_id || data->vertex_buffer_size == 0 || mesh_vertex_layout_moved(data)) {
        return false;
    }
    if (any_vertex_attrib_dirty(data) || any_user_block_dirty(data) || mesh_index_upload_pending(data)) {
        return false;
    }
    if (data->num_instances == 0) {
        return true;
    }
    MeshInstanceArray arrays[kMeshInstanceArrayCount];
    mesh_instance_arrays(data, arrays);
    const unsigned int with_data = instance_arrays_with_data(arrays);
    if (with_data == 0) {
        return true;
    }
    return data->instance_buffer_id && data->instance_buffer_size != 0 &&
           data->instance_buffer_instances == data->num_instances &&
           data->instance_buffer_arrays == with_data && !any_instance_dirty(arrays);
}

// Faces wait when they have no buffer yet or are dirty. Quad edges wait only while wireframe quads
// are on and indices exist.
bool mesh_index_upload_pending(const MeshData* data)
{
    const bool faces = data->num_faces > 0 && (!data->index_buffer_id || data->faces_dirty);
    const bool quads = data->render_wireframe_quads && data->quad_edge_indices &&
                       (!data->quad_edge_buffer_id || data->quad_edge_upload_needed);
    return faces || quads;
}

bool mesh_lay_out_vertex_buffer(const MeshGl& m, MeshData* data, const MeshBufferLayout& layout, GLenum usage)
{
    const MORVA_Renderer_OpenGL_Func& gl = *m.gl;
    if (!data->vertex_buffer_id) {
        gl.glGenBuffers(1, &data->vertex_buffer_id);
        data->vertex_buffer_size = 0;
    }
    // Compared for inequality, so a smaller layout also reallocates, unlike the instance buffer,
    // which only grows.
    if (layout.size != data->vertex_buffer_size) {
        gl.glBindBuffer(GL_ARRAY_BUFFER, data->vertex_buffer_id);
        const bool stored = allocate_array_storage(m, layout.size, usage, "vertex");
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (!stored) {
            data->vertex_buffer_size = 0;
            return false;
        }
        data->vertex_buffer_size = layout.size;
    }
    data->vertex_buffer_vertices = data->num_vertices;
    data->vertex_buffer_user_attribs = data->num_user_attribs;
    data->vertex_buffer_separate = data->separate_arrays;
    // Marks everything for the next mesh_upload_vertices, even when the size did not change.
    mark_all_vertex_data_dirty(data);
    return true;
}

void mesh_upload_vertices(const MORVA_Renderer_OpenGL_Func& gl, MeshData* data,
                          const MeshBufferLayout& layout)
{
    const bool core_dirty = any_vertex_attrib_dirty(data);
    if (!core_dirty && !any_user_block_dirty(data)) {
        return;
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, data->vertex_buffer_id);
    // Interleaved core data goes up as one range, from 0 to user_offset, out of the vertex
    // pointer. User blocks follow in either mode.
    if (data->separate_arrays) {
        upload_separate_blocks(gl, data, layout);
    } else if (core_dirty) {
        gl.glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(layout.user_offset),
                           data->get_vertex_ptr());
        clear_vertex_attrib_flags(data);
    }
    upload_user_blocks(gl, data, layout);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Sets *moved when the instance blocks are laid out anew, so the vertex array object gets recorded
// again. Returns false only when storage could not be allocated.
bool mesh_upload_instances(const MeshGl& m, MeshData* data, bool* moved)
{
    if (data->num_instances == 0) {
        return true;
    }
    const MORVA_Renderer_OpenGL_Func& gl = *m.gl;
    MeshInstanceArray arrays[kMeshInstanceArrayCount];
    mesh_instance_arrays(data, arrays);
    const unsigned int with_data = instance_arrays_with_data(arrays);
    if (with_data == 0) {
        return true;
    }
    if (!data->instance_buffer_id || data->instance_buffer_instances != data->num_instances ||
        data->instance_buffer_arrays != with_data) {
        if (!lay_out_instance_buffer(m, data, arrays, with_data)) {
            return false;
        }
        *moved = true;
    }
    if (!any_instance_dirty(arrays)) {
        return true;
    }
    const size_t block = data->num_instances * sizeof(vec4);
    size_t offset = 0;
    gl.glBindBuffer(GL_ARRAY_BUFFER, data->instance_buffer_id);
    for (int i = 0; i < kMeshInstanceArrayCount; ++i) {
        VertexAttribArray& array = *arrays[i].array;
        if (!array.data) {
            continue;
        }
        if (*arrays[i].dirty) {
            gl.glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset),
                               static_cast<GLsizeiptr>(array_bytes(array, data->num_instances)), array.data);
            *arrays[i].dirty = false;
        }
        // Clean arrays keep their bytes but still take their block, so offsets match
        // bind_instance_attribs.
        offset += block;
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// The first upload creates the buffer with its data. Later uploads write only when faces_dirty is
// set, growing storage through write_index_data. For example, 10 faces of 16-bit indices are 60
// bytes.
void mesh_upload_faces(const MORVA_Renderer_OpenGL_Func& gl, MeshData* data, GLenum usage)
{
    const void* faces = mesh_face_array(data);
    // With no faces or no face array, nothing happens and faces_dirty is left as it was.
    if (data->num_faces == 0 || !faces) {
        return;
    }
    const size_t size = data->num_faces * 3 * static_cast<size_t>(mesh_index_size(data));
    if (!data->index_buffer_id) {
        gl.glGenBuffers(1, &data->index_buffer_id);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, data->index_buffer_id);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), faces, usage);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        data->faces_dirty = false;
        return;
    }
    if (!data->faces_dirty) {
        return;
    }
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, data->index_buffer_id);
    write_index_data(gl, GL_ELEMENT_ARRAY_BUFFER, size, faces, usage);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    data->faces_dirty = false;
}

// Follows the same pattern as mesh_upload_faces, but with 32-bit indices always.
void mesh_upload_quad_edges(const MORVA_Renderer_OpenGL_Func& gl, MeshData* data, GLenum usage)
{
    if (!data->render_wireframe_quads || !data->quad_edge_indices || data->num_quad_edge_indices == 0) {
        return;
    }
    const size_t size = data->num_quad_edge_indices * sizeof(uint32_t);
    if (!data->quad_edge_buffer_id) {
        gl.glGenBuffers(1, &data->quad_edge_buffer_id);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, data->quad_edge_buffer_id);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), data->quad_edge_indices,
                        usage);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        data->quad_edge_upload_needed = false;
        return;
    }
    if (!data->quad_edge_upload_needed) {
        return;
    }
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, data->quad_edge_buffer_id);
    write_index_data(gl, GL_ELEMENT_ARRAY_BUFFER, size, data->quad_edge_indices, usage);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    data->quad_edge_upload_needed = false;
}

// Steps run in this order: vertex storage is laid out if needed, vertices are uploaded, instances
// are uploaded only when asked, the vertex array object is dropped if any block moved, and then
// indices are uploaded. Returns false only when storage allocation fails.
bool mesh_prepare_buffers(const MeshGl& m, MeshData* data, const MeshBufferLayout& layout, bool instances)
{
    const MORVA_Renderer_OpenGL_Func& gl = *m.gl;
    bool moved = false;
    const bool created = data->vertex_buffer_id == 0;
    if (created || mesh_vertex_layout_moved(data) || data->vertex_buffer_size != layout.size) {
        // The usage is settled only when storage is laid out.
        const GLenum usage = mesh_usage(m.forced_vertex_usage, &data->vertex_buffer_usage);
        if (!mesh_lay_out_vertex_buffer(m, data, layout, usage)) {
            return false;
        }
        // A first creation is not counted as a move; only a relayout of existing storage deletes
        // the vertex array object below.
        moved = !created;
        if (created) {
            // The mesh records the renderer that created its buffers.
            data->renderer_id = m.renderer_id;
        }
    }
    mesh_upload_vertices(gl, data, layout);
    if (instances && !mesh_upload_instances(m, data, &moved)) {
        return false;
    }
    if (moved) {
        // Its pointers name the blocks' old places: it is recorded anew.
        mesh_delete_vertex_array(m, data);
    }
    const GLenum index_usage = mesh_usage(m.forced_index_usage, &data->index_buffer_usage);
    mesh_upload_faces(gl, data, index_usage);
    mesh_upload_quad_edges(gl, data, index_usage);
    return true;
}

const void* mesh_face_array(const MeshData* data)
{
    // A width of 16 selects the 16-bit faces; any other width uses the 32-bit array.
    if (data->index_width == 16) {
        return data->faces_u16;
    }
    return data->faces_u32;
}

GLsizei mesh_index_size(const MeshData* data) { return data->index_width == 16 ? 2 : 4; }

GLenum mesh_index_type(const MeshData* data)
{
    return data->index_width == 16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
}

// Quad edges are drawn only once their buffer exists, even while wireframe quads are on.
bool mesh_draws_quad_edges(const MeshData* data)
{
    return data->render_wireframe_quads && data->quad_edge_buffer_id != 0;
}

GLuint mesh_drawn_index_buffer(const MeshData* data)
{
    return mesh_draws_quad_edges(data) ? data->quad_edge_buffer_id : data->index_buffer_id;
}

bool mesh_buffer_objects_usable(const MeshGl& m)
{
    const MORVA_Renderer_OpenGL_Func& gl = *m.gl;
    // Every buffer entry point the mesh code calls must be loaded.
    return gl.loaded && gl.glGenBuffers && gl.glDeleteBuffers && gl.glBindBuffer && gl.glBufferData &&
           gl.glBufferSubData && gl.glGetBufferParameteriv;
}

bool mesh_vertex_arrays_usable(const MeshGl& m)
{
    const MORVA_Renderer_OpenGL_Func& gl = *m.gl;
    return m.features->vertex_array_objects() && gl.glGenVertexArrays && gl.glBindVertexArray &&
           gl.glDeleteVertexArrays;
}

} // namespace morva
