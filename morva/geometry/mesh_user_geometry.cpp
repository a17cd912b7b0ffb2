// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace morva {

// Geometry a host stages vertex by vertex; the 16-bit face list is kept for
// hosts that look at it, nothing fills it.
struct Mesh::MeshBuildUserGeometryData {
    std::vector<Vertex> vertices;
    std::vector<FaceU32> faces32;
    std::vector<FaceU16> faces16;
};

namespace {

// Returns false at the first face with any corner at or past vertex_count: with 3 staged vertices,
// face (0, 1, 3) fails. An empty face list passes, so callers test for emptiness separately.
bool faces_reference_staged_vertices(const std::vector<FaceU32>& faces, size_t vertex_count)
{
    for (const FaceU32& f : faces) {
        if (f.a >= vertex_count || f.b >= vertex_count || f.c >= vertex_count) {
            return false;
        }
    }
    return true;
}

// Starts inverted, lo above hi, so the first point replaces both bounds; with no points it stays
// inverted.
struct Extent {
    vec3 lo{1e8f, 1e8f, 1e8f};
    vec3 hi{-1e8f, -1e8f, -1e8f};
};

// Per-axis minimum and maximum of x, y and z only; w plays no part, so changing w never moves the
// extent.
Extent particle_extent(const vec4* particles, size_t count)
{
    Extent e;
    for (size_t i = 0; i < count; ++i) {
        const vec4& p = particles[i];
        e.lo = vec3(std::min(e.lo.x, p.x), std::min(e.lo.y, p.y), std::min(e.lo.z, p.z));
        e.hi = vec3(std::max(e.hi.x, p.x), std::max(e.hi.y, p.y), std::max(e.hi.z, p.z));
    }
    return e;
}

// Sets w to 0 on every particle the predicate accepts and leaves the others' w as it was.
template <class Pred> void attach_where(vec4* particles, size_t count, Pred pred)
{
    for (size_t i = 0; i < count; ++i) {
        if (pred(particles[i])) {
            particles[i].w = 0.0f;
        }
    }
}

} // namespace

// Creates the staging store on first use. The new vertex is white, and its index is returned: the
// first call returns 0, the n-th returns n - 1.
unsigned long Mesh::user_geometry_add_vertex(const vec4& position)
{
    if (!m_user_geometry) {
        m_user_geometry = new MeshBuildUserGeometryData;
    }
    Vertex v;
    v.position = position;
    v.color = vec4(1.0f, 1.0f, 1.0f, 1.0f);
    m_user_geometry->vertices.push_back(v);
    update_build_state(true);
    return static_cast<unsigned long>(m_user_geometry->vertices.size() - 1);
}

// The member pointer picks which field of the staged vertex is written. Returns 0 with nothing
// changed when nothing is staged or the index is past the end: with 2 staged vertices, index 2
// fails.
int Mesh::_user_geometry_set(unsigned long index, const vec4& value, vec4 Vertex::*field)
{
    if (!m_user_geometry || index >= m_user_geometry->vertices.size()) {
        return 0;
    }
    m_user_geometry->vertices[index].*field = value;
    update_build_state(true);
    return 1;
}

// The build keeps only x, y and z of positions and normals, so the w given here is dropped.
int Mesh::user_geometry_set_vertex_position(unsigned long index, const vec4& position)
{
    return _user_geometry_set(index, position, &Vertex::position);
}

int Mesh::user_geometry_set_vertex_color(unsigned long index, const vec4& color)
{
    return _user_geometry_set(index, color, &Vertex::color);
}

int Mesh::user_geometry_set_vertex_normal(unsigned long index, const vec4& normal)
{
    return _user_geometry_set(index, normal, &Vertex::normal);
}

int Mesh::user_geometry_set_vertex_uv0(unsigned long index, const vec4& uv)
{
    return _user_geometry_set(index, uv, &Vertex::uv0);
}

// Indices are cast to 32 bits and not checked here, so faces may be staged before their vertices;
// the build refuses the whole set if any index still has no vertex by then. Always returns 1.
int Mesh::user_geometry_add_face32(unsigned long a, unsigned long b, unsigned long c)
{
    if (!m_user_geometry) {
        m_user_geometry = new MeshBuildUserGeometryData;
    }
    FaceU32 face;
    face.a = static_cast<uint32_t>(a);
    face.b = static_cast<uint32_t>(b);
    face.c = static_cast<uint32_t>(c);
    m_user_geometry->faces32.push_back(face);
    update_build_state(true);
    return 1;
}

// Copies the staged vertices and faces into this mesh's data, replacing what it held. It needs
// mesh data to exist and something staged; otherwise it returns 0 and changes nothing.
int Mesh::_user_geometry_build()
{
    MeshBuildUserGeometryData* staged = m_user_geometry;
    if (!staged || !m_mesh_data) {
        return 0;
    }
    // Checked before anything is freed: a build with nothing usable staged
    // must leave the mesh as it was. A face naming a vertex that was never
    // staged would send the GPU reading past the vertex buffer.
    if (staged->vertices.empty() || staged->faces32.empty() ||
        !faces_reference_staged_vertices(staged->faces32, staged->vertices.size())) {
        return 0;
    }
    // From here on, a failing allocation returns 0 with the old data already freed and the staging
    // kept, so the build can be run again.
    free_mesh_data();
    if (!alloc_vertex_data(staged->vertices.size()) || !alloc_face_data(staged->faces32.size(), false)) {
        return 0;
    }
    MeshData* d = m_mesh_data;
    for (size_t i = 0; i < staged->vertices.size(); ++i) {
        const Vertex& v = staged->vertices[i];
        d->set_position(i, v.position.get_vec3());
        d->set_normal(i, v.normal.get_vec3());
        d->set_color(i, v.color);
        d->set_uv0(i, v.uv0);
    }
    for (size_t f = 0; f < staged->faces32.size(); ++f) {
        const FaceU32& face = staged->faces32[f];
        d->set_face(f, face.a, face.b, face.c);
    }
    // Staging is dropped only after a full copy; a second build without new staging returns 0.
    user_geometry_cleanup();
    return 1;
}

// Returns 0 when nothing is staged, so a second call does nothing.
int Mesh::user_geometry_cleanup()
{
    if (!m_user_geometry) {
        return 0;
    }
    delete m_user_geometry;
    m_user_geometry = nullptr;
    return 1;
}

// Out-of-range indices and meshes without a particle array are ignored without any report.
void Mesh::set_vertex_particle(unsigned long index, const vec4& particle)
{
    if (m_mesh_data && m_mesh_data->vertex_particles && index < m_mesh_data->num_vertices) {
        m_mesh_data->vertex_particles[index] = particle;
    }
}

void Mesh::set_vertex_particle_w(unsigned long index, float w)
{
    if (m_mesh_data && m_mesh_data->vertex_particles && index < m_mesh_data->num_vertices) {
        m_mesh_data->vertex_particles[index].w = w;
    }
}

void Mesh::set_vertices_particle_w(float w)
{
    if (!m_mesh_data || !m_mesh_data->vertex_particles) {
        return;
    }
    for (size_t i = 0; i < m_mesh_data->num_vertices; ++i) {
        m_mesh_data->vertex_particles[i].w = w;
    }
}

vec4* Mesh::get_vertex_particles() const { return m_mesh_data ? m_mesh_data->vertex_particles : nullptr; }

// Resets each particle to its vertex's position as four floats. Returns 0 only when there is no
// particle array to write into.
int Mesh::update_vertex_particle_from_position()
{
    MeshData* d = m_mesh_data;
    if (!d || !d->vertex_particles) {
        return 0;
    }
    // Positions kept in their own array with vec4-sized elements already match the particles'
    // layout, so one block copy of num_vertices vec4s replaces the per-vertex loop.
    if (d->separate_arrays && d->get_position_elt_size() == sizeof(vec4) && d->get_position_ptr()) {
        std::memcpy(d->vertex_particles, d->get_position_ptr(), d->num_vertices * sizeof(vec4));
        return 1;
    }
    for (size_t i = 0; i < d->num_vertices; ++i) {
        d->vertex_particles[i] = d->get_position_4f(i);
    }
    return 1;
}

// The extent is taken once, before any w changes, and every set bit is applied, so bits add up:
// X_MIN | Z_MAX zeroes w on the lowest-x side and on the highest-z side. The <= and >= tests match
// only particles lying exactly at an extreme coordinate.
int Mesh::vertex_particle_attach_border(MESH_PLANE_BORDER_TYPE border)
{
    MeshData* d = m_mesh_data;
    if (!d || !d->vertex_particles) {
        return 0;
    }
    vec4* p = d->vertex_particles;
    const size_t n = d->num_vertices;
    const Extent e = particle_extent(p, n);
    const int bits = border;
    if (bits & MESH_PLANE_BORDER_X_MIN)
        attach_where(p, n, [&](const vec4& v) { return v.x <= e.lo.x; });
    if (bits & MESH_PLANE_BORDER_X_MAX)
        attach_where(p, n, [&](const vec4& v) { return v.x >= e.hi.x; });
    if (bits & MESH_PLANE_BORDER_Z_MIN)
        attach_where(p, n, [&](const vec4& v) { return v.z <= e.lo.z; });
    if (bits & MESH_PLANE_BORDER_Z_MAX)
        attach_where(p, n, [&](const vec4& v) { return v.z >= e.hi.z; });
    if (bits & MESH_PLANE_BORDER_Y_MIN)
        attach_where(p, n, [&](const vec4& v) { return v.y <= e.lo.y; });
    if (bits & MESH_PLANE_BORDER_Y_MAX)
        attach_where(p, n, [&](const vec4& v) { return v.y >= e.hi.y; });
    return 1;
}

// Only the four X and Z bits are read; Y bits have no effect. For X_MIN the matches sit at the
// lowest x and also at the lowest or highest z: on a grid with x and z in {0, 1, 2}, (0, 0) and
// (0, 2).
int Mesh::vertex_particle_attach_border_two_points(MESH_PLANE_BORDER_TYPE border)
{
    MeshData* d = m_mesh_data;
    if (!d || !d->vertex_particles) {
        return 0;
    }
    vec4* p = d->vertex_particles;
    const size_t n = d->num_vertices;
    const Extent e = particle_extent(p, n);
    const int bits = border;
    // Each side is held by its two corners only.
    auto corners = [&](auto on_side, auto first_end, auto second_end) {
        attach_where(p, n, [&](const vec4& v) { return on_side(v) && (first_end(v) || second_end(v)); });
    };
    auto x_lo = [&](const vec4& v) { return v.x <= e.lo.x; };
    auto x_hi = [&](const vec4& v) { return v.x >= e.hi.x; };
    auto z_lo = [&](const vec4& v) { return v.z <= e.lo.z; };
    auto z_hi = [&](const vec4& v) { return v.z >= e.hi.z; };
    if (bits & MESH_PLANE_BORDER_X_MIN)
        corners(x_lo, z_lo, z_hi);
    if (bits & MESH_PLANE_BORDER_X_MAX)
        corners(x_hi, z_lo, z_hi);
    if (bits & MESH_PLANE_BORDER_Z_MIN)
        corners(z_lo, x_lo, x_hi);
    if (bits & MESH_PLANE_BORDER_Z_MAX)
        corners(z_hi, x_lo, x_hi);
    return 1;
}

// Replaces this mesh's vertices and faces with src's. Both meshes need data of the same vertex
// format, not the same data, and src needs at least one face and one vertex.
int Mesh::copy_geometry(Mesh* src)
{
    if (!src || !m_mesh_data || !src->m_mesh_data) {
        return 0;
    }
    MeshData* from = src->m_mesh_data;
    // Freeing shared data before reading it would copy from nothing; a
    // layout mismatch would be refused only after this mesh was erased.
    if (from == m_mesh_data || from->get_vertex_format() != m_mesh_data->get_vertex_format()) {
        return 0;
    }
    if (from->num_faces == 0 || from->num_vertices == 0) {
        return 0;
    }
    // All refusals come before this point; a failure below returns 0 with this mesh already
    // emptied.
    free_mesh_data();
    if (!m_mesh_data->copy_vertex_data(from)) {
        return 0;
    }
    // The copy keeps the source's index width: 32-bit faces on a small mesh
    // stay 32-bit instead of being read as 16-bit ones.
    const bool wide = from->index_width == 32;
    if (!alloc_face_data(from->num_faces, wide)) {
        return 0;
    }
    const FaceU32* from32 = from->faces_u32;
    const FaceU16* from16 = from->faces_u16;
    // Only the face array of the chosen width is copied; if either side lacks it, the faces stay
    // as allocated.
    if (wide && from32 && m_mesh_data->faces_u32) {
        std::memcpy(m_mesh_data->faces_u32, from32, from->num_faces * sizeof(FaceU32));
    } else if (!wide && from16 && m_mesh_data->faces_u16) {
        std::memcpy(m_mesh_data->faces_u16, from16, from->num_faces * sizeof(FaceU16));
    }
    if (from->face_normals && m_mesh_data->face_normals) {
        std::memcpy(m_mesh_data->face_normals, from->face_normals, from->num_faces * sizeof(vec4));
    }
    m_mesh_data->faces_dirty = true;
    return 1;
}

// Blends a and b into this mesh vertex by vertex, positions linearly and normals linearly and then
// renormalised. a and b must have equal vertex counts; faces are not blended.
int Mesh::do_linear_tweening(Mesh* a, Mesh* b, float t)
{
    if (!a || !b || !m_mesh_data || !a->m_mesh_data || !b->m_mesh_data) {
        return 0;
    }
    MeshData* da = a->m_mesh_data;
    MeshData* db = b->m_mesh_data;
    if (da->num_vertices != db->num_vertices) {
        return 0;
    }
    // When this mesh's vertex count differs, it first takes a's whole geometry, which fails under
    // the same conditions as copy_geometry.
    if (m_mesh_data->num_vertices != da->num_vertices && !copy_geometry(a)) {
        return 0;
    }
    // Clamping means 0 gives a, 1 gives b, 0.25 gives 0.75 a + 0.25 b, and a t of 3 acts as 1.
    t = std::clamp(t, 0.0f, 1.0f);
    const float s = 1.0f - t;
    MeshData* d = m_mesh_data;
    for (size_t i = 0; i < d->num_vertices; ++i) {
        d->set_position(i, da->get_position(i) * s + db->get_position(i) * t);
        vec3 n = da->get_normal(i) * s + db->get_normal(i) * t;
        // Blending shortens unit normals: (1, 0, 0) and (0, 1, 0) at t = 0.5 give (0.5, 0.5, 0),
        // length about 0.71, hence the normalisation.
        d->set_normal(i, n.normalize());
    }
    d->positions_dirty = true;
    d->normals_dirty = true;
    return 1;
}

} // namespace morva
