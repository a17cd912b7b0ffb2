// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh_data.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>

#include <cstring>
#include <exception>

namespace morva {

// Instance attributes live at fixed locations after the six vertex ones.
MeshData::MeshData()
{
    // The six vertex attributes default to locations 0 to 5, so the instance arrays continue from
    // 6.
    instance_positions.location = 6;
    instance_rotations.location = 7;
    instance_scales.location = 8;
    instance_colors.location = 9;
    instance_miscs.location = 10;
}

MeshData::~MeshData()
{
    // The vertex layouts release themselves; the rest this class owns is
    // released here, whatever the counts say.
    free_user_vertex_attribs();
    delete[] vertex_particles;
    free_face_data();
    free_quad_edge_data();
    free_subsets();
    free_instance_arrays();
}

void MeshData::use_vertex_layout(VertexLayout& layout, const char* log_name)
{
    // Only the pointer is kept, so the layout must live as long as this object. Every accessor
    // goes through m_layout from now on.
    m_layout = &layout;
    m_layout_log_name = log_name;
}

// Delegates to the layout, which sees the current count and storage mode through span().
Vertex* MeshData::get_vertex(unsigned long index) { return m_layout->base_vertex(span(), index); }

Vertex MeshData::get_vertex_v2(unsigned long index)
{
    // Past the count, a default-constructed Vertex comes back. Each field is read one attribute at
    // a time through the layout, so this works in both storage modes and for any layout.
    Vertex v;
    if (index >= num_vertices) {
        return v;
    }
    v.position = read(VertexAttrib::position, index);
    v.color = read(VertexAttrib::color, index);
    v.normal = read(VertexAttrib::normal, index);
    v.uv0 = read(VertexAttrib::uv0, index);
    v.uv1 = read(VertexAttrib::uv1, index);
    v.tangent = read(VertexAttrib::tangent, index);
    return v;
}

unsigned int MeshData::get_vertex_elt_size() const { return m_layout->record_size(); }

void* MeshData::get_vertex_ptr() { return m_layout->records(separate_arrays); }

unsigned int MeshData::get_position_elt_size() const
{
    return m_layout->element_size(VertexAttrib::position);
}

unsigned int MeshData::get_color_elt_size() const { return m_layout->element_size(VertexAttrib::color); }

unsigned int MeshData::get_normal_elt_size() const { return m_layout->element_size(VertexAttrib::normal); }

unsigned int MeshData::get_uv0_elt_size() const { return m_layout->element_size(VertexAttrib::uv0); }

unsigned int MeshData::get_uv1_elt_size() const { return m_layout->element_size(VertexAttrib::uv1); }

unsigned int MeshData::get_tangent_elt_size() const { return m_layout->element_size(VertexAttrib::tangent); }

unsigned int MeshData::get_position_vector_dim() const
{
    return m_layout->vector_dim(VertexAttrib::position);
}

unsigned int MeshData::get_color_vector_dim() const { return m_layout->vector_dim(VertexAttrib::color); }

unsigned int MeshData::get_normal_vector_dim() const { return m_layout->vector_dim(VertexAttrib::normal); }

unsigned int MeshData::get_uv0_vector_dim() const { return m_layout->vector_dim(VertexAttrib::uv0); }

unsigned int MeshData::get_uv1_vector_dim() const { return m_layout->vector_dim(VertexAttrib::uv1); }

unsigned int MeshData::get_tangent_vector_dim() const { return m_layout->vector_dim(VertexAttrib::tangent); }

unsigned int MeshData::get_position_size() const
{
    // Bytes of the whole attribute array: element size times count, narrowed to unsigned int.
    return static_cast<unsigned int>(get_position_elt_size() * num_vertices);
}

unsigned int MeshData::get_color_size() const
{
    return static_cast<unsigned int>(get_color_elt_size() * num_vertices);
}

unsigned int MeshData::get_normal_size() const
{
    return static_cast<unsigned int>(get_normal_elt_size() * num_vertices);
}

unsigned int MeshData::get_uv0_size() const
{
    return static_cast<unsigned int>(get_uv0_elt_size() * num_vertices);
}

unsigned int MeshData::get_uv1_size() const
{
    return static_cast<unsigned int>(get_uv1_elt_size() * num_vertices);
}

unsigned int MeshData::get_tangent_size() const
{
    return static_cast<unsigned int>(get_tangent_elt_size() * num_vertices);
}

void* MeshData::get_position_ptr() { return m_layout->array(VertexAttrib::position, separate_arrays); }

void* MeshData::get_color_ptr() { return m_layout->array(VertexAttrib::color, separate_arrays); }

void* MeshData::get_normal_ptr() { return m_layout->array(VertexAttrib::normal, separate_arrays); }

void* MeshData::get_uv0_ptr() { return m_layout->array(VertexAttrib::uv0, separate_arrays); }

void* MeshData::get_uv1_ptr() { return m_layout->array(VertexAttrib::uv1, separate_arrays); }

void* MeshData::get_tangent_ptr() { return m_layout->array(VertexAttrib::tangent, separate_arrays); }

vec3 MeshData::get_position(unsigned long index) const
{
    return read(VertexAttrib::position, index).get_vec3();
}

// Returns all four components, including the w that set_position stores.
vec4 MeshData::get_position_4f(unsigned long index) const { return read(VertexAttrib::position, index); }

vec4 MeshData::get_color(unsigned long index) const { return read(VertexAttrib::color, index); }

vec3 MeshData::get_normal(unsigned long index) const { return read(VertexAttrib::normal, index).get_vec3(); }

vec4 MeshData::get_uv0(unsigned long index) const { return read(VertexAttrib::uv0, index); }

vec4 MeshData::get_uv1(unsigned long index) const { return read(VertexAttrib::uv1, index); }

vec4 MeshData::get_tangent(unsigned long index) const { return read(VertexAttrib::tangent, index); }

vec4 MeshData::get_user_attrib(unsigned long array, unsigned long index) const
{
    // Checks the array index, the mesh's vertex count and the array's own count, so an array sized
    // for an older count is never read past its end. Any miss returns a default vec4.
    if (array >= num_user_attribs || index >= num_vertices) {
        return vec4();
    }
    const VertexAttribArray& a = user_attribs[array];
    return a.data && index < a.count ? a.data[index] : vec4();
}

void MeshData::set_position(unsigned long index, const vec3& position)
{
    // A three-component position is stored with w = 1, as a point.
    set_position(index, vec4(position.x, position.y, position.z, 1.0f));
}

void MeshData::set_position(unsigned long index, const vec4& position)
{
    // The flag is raised only when the layout accepted the write. A write to a missing attribute
    // or past the count leaves the renderer's upload state alone.
    if (write(VertexAttrib::position, index, position)) {
        positions_dirty = true;
    }
}

void MeshData::set_normal(unsigned long index, const vec3& normal)
{
    // w = 0 marks the normal as a direction.
    if (write(VertexAttrib::normal, index, vec4(normal.x, normal.y, normal.z, 0.0f))) {
        normals_dirty = true;
    }
}

void MeshData::set_color(unsigned long index, const vec4& color)
{
    if (write(VertexAttrib::color, index, color)) {
        colors_dirty = true;
    }
}

void MeshData::set_uv0(unsigned long index, const vec4& uv)
{
    if (write(VertexAttrib::uv0, index, uv)) {
        uv0_dirty = true;
    }
}

void MeshData::set_uv1(unsigned long index, const vec4& uv)
{
    if (write(VertexAttrib::uv1, index, uv)) {
        uv1_dirty = true;
    }
}

void MeshData::set_tangent(unsigned long index, const vec4& tangent)
{
    if (write(VertexAttrib::tangent, index, tangent)) {
        tangents_dirty = true;
    }
}

void MeshData::set_user_attrib(unsigned long array, unsigned long index, const vec4& value)
{
    // An out-of-range array, an out-of-range index or an unallocated array is ignored silently.
    // Otherwise only that one array is marked dirty.
    if (array >= num_user_attribs || index >= num_vertices) {
        return;
    }
    VertexAttribArray& a = user_attribs[array];
    if (!a.data || index >= a.count) {
        return;
    }
    a.data[index] = value;
    a.dirty = true;
}

int MeshData::alloc_vertex_data(unsigned long count) { return alloc_vertex_data_v2(count, 0); }

int MeshData::alloc_vertex_data_v2(unsigned long count, unsigned long user_attrib_count)
{
    // Vertex storage comes first because the user arrays are sized by num_vertices.
    if (!_alloc_vertex_storage(count)) {
        return 0;
    }
    if (user_attrib_count == 0) {
        return 1;
    }
    try {
        alloc_user_arrays(user_attrib_count);
        return 1;
    } catch (const std::exception& e) {
        // The vertex storage just made is dropped too. A failure therefore leaves no vertices at
        // all, rather than vertices without their requested user arrays.
        _undo_vertex_allocation();
        log_alloc_failure(count, e.what());
    } catch (...) {
        _undo_vertex_allocation();
        log_alloc_failure(count, nullptr);
    }
    return 0;
}

int MeshData::_alloc_vertex_storage(unsigned long count)
{
    // Releases any earlier storage. The count is set before allocating so that
    // _undo_vertex_allocation can find and release what was made if a step fails part-way.
    free_vertex_data();
    num_vertices = count;
    draw_start_vertex = 0;
    // The draw range covers every vertex; a count of 0 succeeds without making any arrays.
    draw_end_vertex = count;
    if (count == 0) {
        return 1;
    }
    try {
        m_layout->alloc(count, separate_arrays, alignment);
        _alloc_particles();
        return 1;
    } catch (const std::exception& e) {
        _undo_vertex_allocation();
        log_storage_failure(count, e.what());
    } catch (...) {
        _undo_vertex_allocation();
        log_storage_failure(count, nullptr);
    }
    return 0;
}

// The variants have always reported a failed allocation of their own
// storage at debug level under their class name.
void MeshData::log_storage_failure(unsigned long count, const char* what) const
{
    // Without a variant's name, the failure goes to the common error-level message instead.
    if (!m_layout_log_name) {
        log_alloc_failure(count, what);
        return;
    }
    log_line(LOG_LEVEL_DEBUG, nullptr, "%s::alloc_vertex_data() - exception: %s", m_layout_log_name,
             what ? what : "unknown");
}

void MeshData::log_alloc_failure(unsigned long count, const char* what) const
{
    // Converted to size_t to match the %zu format.
    const size_t n = count;
    if (what) {
        log_line(LOG_LEVEL_ERROR, nullptr, "Mesh data allocation failed - %zu vertices required - error: %s",
                 n, what);
        return;
    }
    log_line(LOG_LEVEL_ERROR, nullptr, "Mesh data allocation failed - %zu vertices required - unknown error.",
             n);
}

// One vec4 per vertex. It throws on failure, and _alloc_vertex_storage catches that.
void MeshData::_alloc_particles() { vertex_particles = new vec4[num_vertices]; }

void MeshData::_undo_vertex_allocation()
{
    // The count is still the one being allocated, so the release below
    // visits every array that was made before the failure.
    free_vertex_data();
    free_user_vertex_attribs();
    delete[] vertex_particles;
    vertex_particles = nullptr;
    num_vertices = 0;
    draw_start_vertex = 0;
    draw_end_vertex = 0;
}

int MeshData::free_vertex_data()
{
    // Returns 0 and releases nothing when the count is 0; the draw range is left as it is either
    // way.
    if (num_vertices == 0) {
        return 0;
    }
    m_layout->release();
    _free_common_vertex_data();
    return 1;
}

void MeshData::_free_common_vertex_data()
{
    free_user_vertex_attribs();
    delete[] vertex_particles;
    vertex_particles = nullptr;
    num_vertices = 0;
}

int MeshData::copy_vertex_data(MeshData* src)
{
    // Refused for null, for a self-copy or for an empty source; the destination is left untouched
    // then.
    if (!src || src == this || src->num_vertices == 0) {
        return 0;
    }
    // Element sizes differ between layouts: copying across them would
    // overrun the smaller arrays.
    if (src->get_vertex_format() != get_vertex_format()) {
        return 0;
    }
    free_vertex_data();
    // The source's mode is taken before allocating, so this side gets the same set of arrays as
    // the source.
    separate_arrays = src->separate_arrays;
    const size_t count = src->num_vertices;
    if (!alloc_vertex_data(count)) {
        return 0;
    }
    struct Block {
        void* to;
        const void* from;
        size_t bytes;
    };
    // Byte counts use the source's element sizes, which equal this side's because the formats
    // match. Example: 100 vertices with a 16-byte position element copy 1600 bytes.
    const Block blocks[] = {
        {get_position_ptr(), src->get_position_ptr(), count * src->get_position_elt_size()},
        {get_color_ptr(), src->get_color_ptr(), count * src->get_color_elt_size()},
        {get_normal_ptr(), src->get_normal_ptr(), count * src->get_normal_elt_size()},
        {get_uv0_ptr(), src->get_uv0_ptr(), count * src->get_uv0_elt_size()},
        {get_uv1_ptr(), src->get_uv1_ptr(), count * src->get_uv1_elt_size()},
        {get_tangent_ptr(), src->get_tangent_ptr(), count * src->get_tangent_elt_size()},
        {get_vertex_ptr(), src->get_vertex_ptr(), count * src->get_vertex_elt_size()},
    };
    for (const Block& block : blocks) {
        // A pointer is null for any array the mode or layout lacks, so only arrays present on both
        // sides are copied. User attributes, faces and the rest of the record are not copied.
        if (block.to && block.from) {
            std::memcpy(block.to, block.from, block.bytes);
        }
    }
    return 1;
}

int MeshData::alloc_quad_edge_data(unsigned long count)
{
    // The old array and count go first, so a failed allocation leaves zero indices rather than a
    // stale count.
    delete[] quad_edge_indices;
    quad_edge_indices = nullptr;
    num_quad_edge_indices = 0;
    try {
        quad_edge_indices = new uint32_t[count];
    } catch (const std::exception& e) {
        log_line(LOG_LEVEL_ERROR, nullptr,
                 "Mesh data allocation failed - %zu quad-edge indices required - error: %s",
                 static_cast<size_t>(count), e.what());
        return 0;
    }
    num_quad_edge_indices = count;
    return 1;
}

void MeshData::free_quad_edge_data()
{
    delete[] quad_edge_indices;
    quad_edge_indices = nullptr;
    // With no index array, the wireframe-quad mode and its pending upload are switched off too.
    render_wireframe_quads = false;
    num_quad_edge_indices = 0;
    quad_edge_upload_needed = false;
}

void MeshData::set_position_attrib_location(int location) { m_position_location = location; }

void MeshData::set_color_attrib_location(int location) { m_color_location = location; }

void MeshData::set_normal_attrib_location(int location) { m_normal_location = location; }

void MeshData::set_uv0_attrib_location(int location) { m_uv0_location = location; }

void MeshData::set_uv1_attrib_location(int location) { m_uv1_location = location; }

void MeshData::set_tangent_attrib_location(int location) { m_tangent_location = location; }

void MeshData::alloc_user_arrays(unsigned long count)
{
    // Throws on failure. num_user_attribs is set before the per-array loop so that
    // free_user_vertex_attribs can release the arrays already made once the caller catches.
    free_user_vertex_attribs();
    user_attribs = new VertexAttribArray[count];
    num_user_attribs = count;
    for (unsigned long i = 0; i < count; ++i) {
        alloc_attrib_array(user_attribs[i], num_vertices, alignment);
    }
    // Raised only after every array exists.
    user_attribs_present = true;
}

int MeshData::alloc_user_vertex_attribs(unsigned long count)
{
    // Unlike alloc_vertex_data_v2, a count of 0 here is a failure, and the existing arrays are
    // kept.
    if (count == 0) {
        return 0;
    }
    try {
        alloc_user_arrays(count);
        return 1;
    } catch (const std::exception& e) {
        free_user_vertex_attribs();
        log_alloc_failure(num_vertices, e.what());
    }
    return 0;
}

void MeshData::free_user_vertex_attribs()
{
    // Walks num_user_attribs entries, so that count must match the user_attribs array.
    for (size_t i = 0; i < num_user_attribs; ++i) {
        free_vertex_attrib_array(user_attribs[i]);
    }
    delete[] user_attribs;
    user_attribs = nullptr;
    num_user_attribs = 0;
    user_attribs_present = false;
}

void MeshData::set_user_attrib_location(unsigned long array, int location)
{
    if (array < num_user_attribs) {
        user_attribs[array].location = location;
    }
}

int MeshData::get_user_attrib_location(unsigned long array) const
{
    // -1 marks an array that does not exist.
    return array < num_user_attribs ? user_attribs[array].location : -1;
}

int MeshData::alloc_face_data(unsigned long count, bool force_32bit, std::string* error)
{
    free_face_data();
    // Set before allocating; free_face_data in the catch zeroes it again, so no stale count
    // remains after a failure.
    num_faces = count;
    try {
        // The width comes from the vertex count at this call, so vertices should be allocated
        // first. 65535 vertices stay 16-bit; 65536 switch to 32-bit.
        if (force_32bit || num_vertices > 0xFFFF) {
            faces_u32 = new FaceU32[count];
            index_width = 32;
        } else {
            faces_u16 = new FaceU16[count];
            index_width = 16;
        }
        // One normal and one material id per face, in both widths.
        face_normals = new vec4[count];
        face_material_ids = new int[count];
        return 1;
    } catch (const std::exception& e) {
        free_face_data();
        if (error) {
            *error = e.what();
        }
    }
    return 0;
}

void MeshData::free_face_data()
{
    delete[] faces_u16;
    delete[] faces_u32;
    delete[] face_normals;
    delete[] face_material_ids;
    faces_u16 = nullptr;
    faces_u32 = nullptr;
    face_normals = nullptr;
    face_material_ids = nullptr;
    num_faces = 0;
}

int MeshData::set_face(unsigned long face, uint32_t a, uint32_t b, uint32_t c)
{
    if (face >= num_faces) {
        return 0;
    }
    // The width picks the array that is written. A face past the count, or a missing array,
    // returns 0 and leaves faces_dirty unchanged.
    if (index_width == 32 && faces_u32) {
        faces_u32[face] = FaceU32{a, b, c};
    } else if (faces_u16) {
        // The cast keeps only the low 16 bits, so indices must stay under 65536. That holds when
        // the vertices were allocated before the faces.
        faces_u16[face] =
            FaceU16{static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)};
    } else {
        return 0;
    }
    faces_dirty = true;
    return 1;
}

int MeshData::get_face(unsigned long face, uint32_t* a, uint32_t* b, uint32_t* c) const
{
    if (face >= num_faces) {
        return 0;
    }
    FaceU32 f;
    if (index_width == 32 && faces_u32) {
        f = faces_u32[face];
    } else if (faces_u16) {
        // 16-bit entries are widened so that callers always get one form.
        f = FaceU32{faces_u16[face].a, faces_u16[face].b, faces_u16[face].c};
    } else {
        return 0;
    }
    // Null output pointers are skipped, so a caller can ask for only some corners.
    if (a) {
        *a = f.a;
    }
    if (b) {
        *b = f.b;
    }
    if (c) {
        *c = f.c;
    }
    return 1;
}

int MeshData::alloc_subsets(unsigned long count)
{
    // free_subsets zeroes the count, so a failed allocation leaves no subsets.
    free_subsets();
    try {
        subsets = new MaterialSubset[count];
    } catch (const std::exception& e) {
        log_line(LOG_LEVEL_ERROR, nullptr, "Mesh data allocation failed - %zu subsets required - error: %s",
                 static_cast<size_t>(count), e.what());
        return 0;
    }
    num_subsets = count;
    return 1;
}

void MeshData::free_subsets()
{
    delete[] subsets;
    subsets = nullptr;
    num_subsets = 0;
    // current_subset points into the freed array, so it is cleared along with it.
    current_subset = nullptr;
}

int MeshData::alloc_instance_arrays(unsigned long count, bool positions, bool rotations, bool scales,
                                    bool colors, bool miscs, int instance_alignment)
{
    // A count of 0 fails before anything is freed, so the existing instance arrays are kept.
    if (count == 0) {
        return 0;
    }
    free_instance_arrays();
    const struct {
        bool wanted;
        VertexAttribArray* array;
    } arrays[] = {{positions, &instance_positions},
                  {rotations, &instance_rotations},
                  {scales, &instance_scales},
                  {colors, &instance_colors},
                  {miscs, &instance_miscs}};
    for (const auto& entry : arrays) {
        // Any failed array frees every instance array, including those made earlier in this loop,
        // and the count stays 0.
        if (entry.wanted && !alloc_vertex_attrib_array(*entry.array, count, instance_alignment)) {
            free_instance_arrays();
            log_line(LOG_LEVEL_ERROR, nullptr, "Mesh data allocation failed - %zu instances required.",
                     static_cast<size_t>(count));
            return 0;
        }
    }
    // Set only after every wanted array exists; arrays not asked for stay freed.
    num_instances = count;
    return 1;
}

void MeshData::free_instance_arrays()
{
    free_vertex_attrib_array(instance_positions);
    free_vertex_attrib_array(instance_rotations);
    free_vertex_attrib_array(instance_scales);
    free_vertex_attrib_array(instance_colors);
    free_vertex_attrib_array(instance_miscs);
    num_instances = 0;
}

int MeshData::alloc_vertex_attrib_array(VertexAttribArray& array, unsigned long count, int align)
{
    // Static, so it works on any array, not only this mesh's.
    free_vertex_attrib_array(array);
    try {
        alloc_attrib_array(array, count, align);
        return 1;
    } catch (const std::exception&) {
        free_vertex_attrib_array(array);
    }
    return 0;
}

void MeshData::free_vertex_attrib_array(VertexAttribArray& array) { free_attrib_array(array); }

void MeshData::free_vertex_attrib_array_3f(VertexAttribArray_3f& array) { free_attrib_array(array); }

void MeshData::free_vertex_attrib_array_2f(VertexAttribArray_2f& array) { free_attrib_array(array); }

bool MeshData::check_thread() const
{
    // True when a Thread constructed here compares equal to the stored one, which update_thread()
    // refreshes.
    Thread current;
    return current == thread;
}

void MeshData::dec_ref()
{
    // The count never drops below 0; extra releases are ignored.
    if (m_ref_count > 0) {
        --m_ref_count;
    }
}

} // namespace morva
