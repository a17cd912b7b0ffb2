#include <morva/geometry/mesh_data_32.h>

#include <morva/core/log.h>

#include <exception>

namespace morva {

MeshData_32::MeshData_32()
{
    set_vertex_format(VERTEX_FORMAT_32);
    set_color_attrib_location(-1);
    set_uv1_attrib_location(-1);
    set_tangent_attrib_location(-1);
}

MeshData_32::~MeshData_32()
{
    release_layout();
}

void MeshData_32::release_layout()
{
    free_vertex_attrib_array_3f(m_positions);
    free_vertex_attrib_array_3f(m_normals);
    free_vertex_attrib_array_2f(m_uv0s);
    free_vertices(m_vertices);
}

vec3* MeshData_32::position_slot(unsigned long index) const
{
    if (separate_arrays) {
        return at(m_positions.data, index);
    }
    return at(m_vertices, index) ? &m_vertices[index].position : nullptr;
}

vec3* MeshData_32::normal_slot(unsigned long index) const
{
    if (separate_arrays) {
        return at(m_normals.data, index);
    }
    return at(m_vertices, index) ? &m_vertices[index].normal : nullptr;
}

vec2* MeshData_32::uv0_slot(unsigned long index) const
{
    if (separate_arrays) {
        return at(m_uv0s.data, index);
    }
    return at(m_vertices, index) ? &m_vertices[index].uv0 : nullptr;
}

Vertex* MeshData_32::get_vertex(unsigned long)
{
    return nullptr;
}

Vertex MeshData_32::get_vertex_v2(unsigned long index)
{
    Vertex v;
    if (index >= num_vertices) {
        return v;
    }
    v.position = read(position_slot(index));
    v.normal = read(normal_slot(index));
    v.uv0 = read(uv0_slot(index));
    return v;
}

unsigned int MeshData_32::get_vertex_elt_size() const
{
    return sizeof(Vertex_32);
}

void* MeshData_32::get_vertex_ptr()
{
    return separate_arrays ? nullptr : m_vertices;
}

unsigned int MeshData_32::get_position_elt_size() const
{
    return 12;
}

unsigned int MeshData_32::get_color_elt_size() const
{
    return 0;
}

unsigned int MeshData_32::get_normal_elt_size() const
{
    return 12;
}

unsigned int MeshData_32::get_uv0_elt_size() const
{
    return 8;
}

unsigned int MeshData_32::get_uv1_elt_size() const
{
    return 0;
}

unsigned int MeshData_32::get_tangent_elt_size() const
{
    return 0;
}

unsigned int MeshData_32::get_position_vector_dim() const
{
    return 3;
}

unsigned int MeshData_32::get_color_vector_dim() const
{
    return 0;
}

unsigned int MeshData_32::get_normal_vector_dim() const
{
    return 3;
}

unsigned int MeshData_32::get_uv0_vector_dim() const
{
    return 2;
}

unsigned int MeshData_32::get_uv1_vector_dim() const
{
    return 0;
}

unsigned int MeshData_32::get_tangent_vector_dim() const
{
    return 0;
}

unsigned int MeshData_32::get_position_size() const
{
    return static_cast<unsigned int>(get_position_elt_size() * num_vertices);
}

unsigned int MeshData_32::get_color_size() const
{
    return static_cast<unsigned int>(get_color_elt_size() * num_vertices);
}

unsigned int MeshData_32::get_normal_size() const
{
    return static_cast<unsigned int>(get_normal_elt_size() * num_vertices);
}

unsigned int MeshData_32::get_uv0_size() const
{
    return static_cast<unsigned int>(get_uv0_elt_size() * num_vertices);
}

unsigned int MeshData_32::get_uv1_size() const
{
    return static_cast<unsigned int>(get_uv1_elt_size() * num_vertices);
}

unsigned int MeshData_32::get_tangent_size() const
{
    return static_cast<unsigned int>(get_tangent_elt_size() * num_vertices);
}

void* MeshData_32::get_position_ptr()
{
    return separate_arrays ? m_positions.data : nullptr;
}

void* MeshData_32::get_color_ptr()
{
    return nullptr;
}

void* MeshData_32::get_normal_ptr()
{
    return separate_arrays ? m_normals.data : nullptr;
}

void* MeshData_32::get_uv0_ptr()
{
    return separate_arrays ? m_uv0s.data : nullptr;
}

void* MeshData_32::get_uv1_ptr()
{
    return nullptr;
}

void* MeshData_32::get_tangent_ptr()
{
    return nullptr;
}

vec3 MeshData_32::get_position(unsigned long index) const
{
    return read(position_slot(index)).get_vec3();
}

vec4 MeshData_32::get_position_4f(unsigned long index) const
{
    return read(position_slot(index));
}

vec4 MeshData_32::get_color(unsigned long) const
{
    return vec4();
}

vec3 MeshData_32::get_normal(unsigned long index) const
{
    return read(normal_slot(index)).get_vec3();
}

vec4 MeshData_32::get_uv0(unsigned long index) const
{
    return read(uv0_slot(index));
}

vec4 MeshData_32::get_uv1(unsigned long) const
{
    return vec4();
}

vec4 MeshData_32::get_tangent(unsigned long) const
{
    return vec4();
}

void MeshData_32::set_position(unsigned long index, const vec3& position)
{
    set_position(index, vec4(position.x, position.y, position.z, 1.0f));
}

void MeshData_32::set_position(unsigned long index, const vec4& position)
{
    if (write(position_slot(index), position)) {
        positions_dirty = true;
    }
}

void MeshData_32::set_normal(unsigned long index, const vec3& normal)
{
    if (write(normal_slot(index), vec4(normal.x, normal.y, normal.z, 1.0f))) {
        normals_dirty = true;
    }
}

void MeshData_32::set_color(unsigned long, const vec4&) {}

void MeshData_32::set_uv0(unsigned long index, const vec4& uv)
{
    if (write(uv0_slot(index), uv)) {
        uv0_dirty = true;
    }
}

void MeshData_32::set_uv1(unsigned long, const vec4&) {}

void MeshData_32::set_tangent(unsigned long, const vec4&) {}

int MeshData_32::alloc_vertex_data(unsigned long count)
{
    return _alloc_vertex_storage(count);
}

int MeshData_32::_alloc_vertex_storage(unsigned long count)
{
    free_vertex_data();
    num_vertices = count;
    draw_start_vertex = 0;
    draw_end_vertex = count;
    if (count == 0) {
        return 1;
    }
    try {
        if (separate_arrays) {
            alloc_array(m_positions, count, alignment);
            alloc_array(m_normals, count, alignment);
            alloc_array(m_uv0s, count, alignment);
        } else {
            m_vertices = alloc_vertices(count, AlignedNew_Vertex_32);
        }
        _alloc_particles();
        return 1;
    } catch (const std::exception& e) {
        _undo_vertex_allocation();
        LogMgr::get()->tracef_debug("MeshData_32::alloc_vertex_data() - exception: %s", e.what());
    } catch (...) {
        _undo_vertex_allocation();
        LogMgr::get()->tracef_debug("MeshData_32::alloc_vertex_data() - exception: %s", "unknown");
    }
    return 0;
}

int MeshData_32::free_vertex_data()
{
    if (num_vertices == 0) {
        return 0;
    }
    release_layout();
    _free_common_vertex_data();
    return 1;
}

} // namespace morva
