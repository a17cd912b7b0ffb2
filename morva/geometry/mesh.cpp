// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/geometry/mesh_box.h>
#include <morva/geometry/mesh_cylinder.h>
#include <morva/geometry/mesh_data_32.h>
#include <morva/geometry/mesh_data_64.h>
#include <morva/geometry/mesh_data_physx_cloth.h>
#include <morva/geometry/mesh_ellipse.h>
#include <morva/geometry/mesh_plane.h>
#include <morva/geometry/mesh_quad.h>
#include <morva/geometry/mesh_sphere.h>
#include <morva/geometry/mesh_terrain.h>
#include <morva/geometry/mesh_torus.h>
#include <morva/geometry/mesh_triangle.h>
#include <morva/renderer_opengl/renderer.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_data.h>
#include <morva/shading/material.h>

#include <cmath>
#include <new>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace morva {

namespace {

// The inscribed sphere of a box is its bounding sphere shrunk by sqrt(3).
constexpr float kInscribedSphereDivisor = 1.732f;

// Builds a fresh, unattached record for one of the four vertex layouts. A failed allocation is
// logged and gives null. A format value that matches no case falls out of the switch and also
// gives null, without a log line.
MeshData* new_mesh_data(VERTEX_FORMAT format)
{
    try {
        switch (format) {
        case VERTEX_FORMAT_DEFAULT:
            return new MeshData;
        case VERTEX_FORMAT_64:
            return new MeshData_64;
        case VERTEX_FORMAT_32:
            return new MeshData_32;
        case VERTEX_FORMAT_PHYSX_CLOTH:
            return new MeshData_PhysXCloth;
        }
    } catch (const std::bad_alloc&) {
        log_text(LOG_LEVEL_ERROR, "morva::Mesh", "no memory for the mesh data.");
    }
    return nullptr;
}

// Everything the data holds on the CPU side; the record itself stays.
void free_data_storage(MeshData* data)
{
    // Vertex arrays, instance arrays and quad edges are freed unconditionally. Faces and subsets
    // are freed only when their counts are above zero, so a record with those counts at 0 never
    // calls their free routines.
    data->free_vertex_data();
    data->free_instance_arrays();
    if (data->num_faces > 0) {
        data->free_face_data();
    }
    if (data->num_subsets > 0) {
        data->free_subsets();
    }
    data->free_quad_edge_data();
}

// w = 1, so a 4x4 transform applies its translation. as_direction's w = 0 drops the translation,
// which suits normals.
vec4 as_point(const vec3& v) { return vec4(v.x, v.y, v.z, 1.0f); }

vec4 as_direction(const vec3& v) { return vec4(v.x, v.y, v.z, 0.0f); }

// A per-axis box test, not a distance test: with tolerance 0.01, (0,0,0) and (0.01,0.01,0.01)
// match although they are about 0.0173 apart.
bool near_on_each_axis(const vec3& a, const vec3& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

} // namespace

// Delegates, so a default-constructed mesh gets the default vertex layout.
Mesh::Mesh() : Mesh(VERTEX_FORMAT_DEFAULT) {}

Mesh::Mesh(VERTEX_FORMAT format)
{
    set_type(NODE_TYPE_MESH);
    // No renderer yet, so only the CPU-side record is created. A format with no record leaves
    // m_mesh_data null, and later operations then return early.
    init_mesh_data(nullptr, format);
}

Mesh::~Mesh()
{
    // With a null renderer, dropping the last reference frees the record's CPU storage but makes
    // no renderer call for its buffers. _cleanup, which passes a renderer, is the path that also
    // kills them.
    _set_mesh_data(nullptr, nullptr);
    user_geometry_cleanup();
}

// Meshes initialised together at load time get their driver buffers one
// after the other, before any draw: created between the first frame's draws
// instead, they end up scattered through the driver's memory and every
// later draw pays for it in cache misses.
int Mesh::_init(Renderer* renderer)
{
    if (renderer && m_mesh_data) {
        // The upload happens before Object::_init, so the mesh's buffers exist before the base
        // hook runs.
        renderer->vertex_buffer_upload(m_mesh_data);
    }
    return Object::_init(renderer);
}

int Mesh::_cleanup(Renderer* renderer)
{
    // Drops this mesh's reference with the renderer at hand, so if it was the last one the GPU
    // buffers are killed along with the data.
    cleanup_mesh_data(renderer);
    return Object::_cleanup(renderer);
}

int Mesh::_build()
{
    if (get_build_state()) {
        // The flag is cleared before building, so a failed build returns 0 now and is not retried
        // by the next _build unless the build state is raised again.
        update_build_state(false);
        // Meshes filled through the accessors or by a loader stage nothing:
        // there is nothing to build and that is not a failure.
        if (m_user_geometry && !_user_geometry_build()) {
            // A failed user-geometry build also skips Object::_build.
            return 0;
        }
    }
    return Object::_build();
}

void Mesh::_render(Renderer* renderer)
{
    if (!renderer || !m_mesh_data) {
        return;
    }
    // While a subset is being drawn, its material id picks the material; otherwise the object's
    // first material is used.
    Material* material = m_mesh_data->current_subset
                             ? get_material(static_cast<int>(m_mesh_data->current_subset->material_id))
                             : get_material_by_index(0);
    // Falls back to the general path whenever the one-call draw declines, including after a
    // partial attempt whose textures are still bound.
    if (!render_direct(renderer, material)) {
        render_geometry_with_material(renderer, material);
    }
    // Debug grid and tripod, when asked for, over the mesh.
    Object::_render(renderer);
}

// Most draws of a frame are a mesh with a program and its textures: the
// general path's bind, uniforms, prepare, draw, finish and unbind then come
// down to one renderer call, with the same left on the driver. Textures are
// bound around that call as the material binds and unbinds them (a texture
// binding does not depend on the current program). Fixed-function colours
// keep the general path.
bool Mesh::render_direct(Renderer* renderer, Material* material)
{
    // Fixed-function colours need the general path's state setup, so only materials with a program
    // take the one-call draw.
    if (!material || material->get_use_fixed_material_colors_state()) {
        return false;
    }
    GpuProgram* program = material->get_gpu_program();
    // A host class that overrides the geometry steps needs them called, so it is sent down the
    // general path.
    if (!program || !draws_with_mesh_steps()) {
        return false;
    }
    GpuProgramData* data = program->get_data_ptr();
    // Textures are bound first, then uniforms are applied, then the combined bind-and-draw call
    // runs with this program's data.
    material->bind_textures(renderer);
    render_apply_automatic_uniforms(renderer, data, get_use_fixed_mvp_matrices_state());
    if (!renderer->vertex_buffer_render_with_program(m_mesh_data, data)) {
        // The general path binds them again, and unbinds them.
        return false;
    }
    // Only reached after a successful draw; on failure, unbinding is left to the general path.
    material->unbind_textures_between_draws(renderer);
    return true;
}

// The engine's own mesh classes draw with the steps above; a host's class
// may override any of them (its geometry steps, its automatic uniforms) and
// keeps the general path, which calls them.
bool Mesh::draws_with_mesh_steps()
{
    // typeid is evaluated once per object and cached as 1 or 0. The dynamic type does not change
    // after construction, so the cached answer stays valid.
    if (m_mesh_steps < 0) {
        const std::type_info& type = typeid(*this);
        // Exact type match: a class derived from MeshSphere compares unequal to typeid(MeshSphere)
        // and gets 0, even if it overrides nothing.
        const bool own = type == typeid(Mesh) || type == typeid(MeshBox) || type == typeid(MeshCylinder) ||
                         type == typeid(MeshEllipse) || type == typeid(MeshPlane) ||
                         type == typeid(MeshQuad) || type == typeid(MeshQuadHud) ||
                         type == typeid(MeshSphere) || type == typeid(MeshTerrain) ||
                         type == typeid(MeshTorus) || type == typeid(MeshTriangle);
        m_mesh_steps = own ? 1 : 0;
    }
    return m_mesh_steps == 1;
}

// The data's renderer id takes precedence, so meshes sharing a record report the same id. Without
// data, the Object's id is returned.
int Mesh::get_renderer_id() { return m_mesh_data ? m_mesh_data->renderer_id : Object::get_renderer_id(); }

void Mesh::render_geometry(Renderer* renderer)
{
    render_geometry_prepare(renderer);
    render_geometry_draw(renderer);
    render_geometry_finish(renderer);
}

void Mesh::render_geometry_prepare(Renderer* renderer)
{
    if (!renderer || !m_mesh_data) {
        return;
    }
    // The active program decides whether the buffers feed generic vertex attributes. Its user
    // attribute locations are matched to the mesh and its uniforms bound before the buffers are
    // prepared.
    GpuProgramData* program = renderer->gpu_program_get_active_program();
    if (program) {
        m_mesh_data->set_use_generic_vertex_attribs_state(program->get_use_generic_vertex_attribs_state());
        renderer->gpu_program_update_user_vertex_attrib_locations_mesh(program, m_mesh_data);
        renderer->gpu_program_bind_uniforms(program);
    } else {
        // Without a program, the buffers are prepared for the non-generic attribute path.
        m_mesh_data->set_use_generic_vertex_attribs_state(false);
    }
    renderer->vertex_buffer_prepare(m_mesh_data);
}

void Mesh::render_geometry_draw(Renderer* renderer)
{
    if (renderer && m_mesh_data) {
        renderer->vertex_buffer_draw(m_mesh_data);
    }
}

void Mesh::render_geometry_finish(Renderer* renderer)
{
    if (renderer && m_mesh_data) {
        renderer->vertex_buffer_finish(m_mesh_data);
    }
}

void Mesh::set_tessellation_state(bool state, Node* node)
{
    if (m_mesh_data) {
        // The flag lives on the record, so every mesh sharing it sees the change.
        m_mesh_data->tessellation = state;
    }
    Object::set_tessellation_state(state, node);
}

unsigned long Mesh::get_num_vertices(Node* node)
{
    const unsigned long own = m_mesh_data ? m_mesh_data->num_vertices : 0;
    // Counts the attached record plus whatever Object reports for `node`; a mesh without data
    // contributes 0.
    return own + Object::get_num_vertices(node);
}

unsigned long Mesh::get_num_faces(Node* node)
{
    const unsigned long own = m_mesh_data ? m_mesh_data->num_faces : 0;
    return own + Object::get_num_faces(node);
}

Vertex* Mesh::get_vertex(unsigned long index)
{
    // Only an empty or missing record is caught here; index range is left to MeshData.
    if (!m_mesh_data || m_mesh_data->num_vertices == 0) {
        return nullptr;
    }
    return m_mesh_data->get_vertex(index);
}

Vertex Mesh::get_vertex_v2(unsigned long index)
{
    if (!m_mesh_data || m_mesh_data->num_vertices == 0) {
        return Vertex();
    }
    return m_mesh_data->get_vertex_v2(index);
}

int Mesh::compute_faces_normal(Node*)
{
    MeshData* d = m_mesh_data;
    // Needs the face normal array allocated with the faces; otherwise it returns 0 and writes
    // nothing.
    if (!d || d->num_faces == 0 || !d->face_normals) {
        return 0;
    }
    for (unsigned long f = 0; f < d->num_faces; ++f) {
        uint32_t a = 0, b = 0, c = 0;
        d->get_face(f, &a, &b, &c);
        const vec3 pa = d->get_position(a);
        const vec3 pb = d->get_position(b);
        const vec3 pc = d->get_position(c);
        // Cross product of (c-b) and (a-b). Example: a=(0,0,0), b=(1,0,0), c=(0,1,0) gives
        // (-1,1,0)×(-1,0,0) = (0,0,1), pointing at a viewer on +z who sees the face
        // counter-clockwise. The normal is stored with w = 0.
        vec3 n = (pc - pb).cross(pa - pb);
        n.normalize();
        d->face_normals[f] = as_direction(n);
    }
    Object::compute_faces_normal(this);
    return 1;
}

int Mesh::compute_vertices_normal(Node*)
{
    MeshData* d = m_mesh_data;
    // Reads the stored face normals, so compute_faces_normal must have filled them first.
    if (!d || d->num_vertices == 0 || d->num_faces == 0 || !d->face_normals) {
        return 0;
    }
    std::vector<vec3> sums;
    try {
        // One accumulator per vertex. If allocation fails, the error is logged and the existing
        // normals stay untouched.
        sums.assign(d->num_vertices, vec3());
    } catch (const std::bad_alloc&) {
        log_line(LOG_LEVEL_ERROR, nullptr, "Mesh %s - vertex normals not computed: out of memory.",
                 get_name());
        return 0;
    }
    for (unsigned long f = 0; f < d->num_faces; ++f) {
        uint32_t idx[3] = {0, 0, 0};
        d->get_face(f, &idx[0], &idx[1], &idx[2]);
        const vec3 n = d->face_normals[f].get_vec3();
        for (uint32_t i : idx) {
            // Face indexes at or past the vertex count are skipped rather than written out of
            // range.
            if (i < sums.size()) {
                sums[i] += n;
            }
        }
    }
    // Each sum is normalized before it is stored. Every adjacent face weighs the same, whatever
    // its area or angle.
    for (unsigned long i = 0; i < d->num_vertices; ++i) {
        d->set_normal(i, sums[i].normalize());
    }
    // Marks the normals as changed so the next draw re-uploads them.
    d->normals_dirty = true;
    Object::compute_vertices_normal(this);
    return 1;
}

int Mesh::average_vertices_normal(float tolerance, Node*)
{
    MeshData* d = m_mesh_data;
    if (!d || d->num_vertices == 0 || d->num_faces == 0) {
        return 0;
    }
    const unsigned long count = d->num_vertices;
    std::vector<unsigned long> twins;
    // Compares every pair once (j > i), which is O(n²) in vertex count. Each vertex starts its sum
    // from its own normal.
    for (unsigned long i = 0; i < count; ++i) {
        const vec3 pi = d->get_position(i);
        vec3 sum = d->get_normal(i);
        twins.clear();
        for (unsigned long j = i + 1; j < count; ++j) {
            if (near_on_each_axis(pi, d->get_position(j), tolerance)) {
                sum += d->get_normal(j);
                twins.push_back(j);
            }
        }
        if (twins.empty()) {
            continue;
        }
        // Divides by the group size (the twins plus i) to get the mean, then normalizes. Example:
        // normals (0,0,1) and (1,0,0) average to (0.5,0,0.5) and normalize to about
        // (0.707,0,0.707).
        sum *= 1.0f / static_cast<float>(twins.size() + 1);
        sum.normalize();
        // Vertex i and each of its twins get the same normal.
        d->set_normal(i, sum);
        for (unsigned long j : twins) {
            d->set_normal(j, sum);
        }
    }
    d->normals_dirty = true;
    Object::average_vertices_normal(tolerance, this);
    return 1;
}

void Mesh::scale_vertices_position(const vec4& scale, Node*)
{
    MeshData* d = m_mesh_data;
    if (d && d->num_vertices > 0) {
        for (unsigned long i = 0; i < d->num_vertices; ++i) {
            const vec3 p = d->get_position(i);
            d->set_position(i, vec3(p.x * scale.x, p.y * scale.y, p.z * scale.z));
        }
        d->positions_dirty = true;
        // The sphere follows the vertices, or ray tests would skip the part
        // that grew. Scaling it (rather than measuring again) keeps a sphere
        // the host set itself, and the scaled sphere still holds every vertex.
        const vec4 c = get_bounding_sphere_center();
        // The largest absolute factor bounds how far any vertex can move: scale (2, 1, 0.5) grows
        // the radius by 2.
        const float grow = std::fmax(std::fabs(scale.x), std::fmax(std::fabs(scale.y), std::fabs(scale.z)));
        // The centre is scaled per axis about the origin, like the vertices; its w is kept.
        set_bounding_sphere(vec4(c.x * scale.x, c.y * scale.y, c.z * scale.z, c.w),
                            get_bounding_sphere_radius() * grow);
    }
    Object::scale_vertices_position(scale, this);
}

void Mesh::flip_faces(Node* node)
{
    MeshData* d = m_mesh_data;
    if (d && d->num_faces > 0) {
        // Swapping the first and last index reverses the winding, so face normals computed
        // afterwards point the other way.
        for (unsigned long f = 0; f < d->num_faces; ++f) {
            uint32_t a = 0, b = 0, c = 0;
            d->get_face(f, &a, &b, &c);
            d->set_face(f, c, b, a);
        }
        d->faces_dirty = true;
    }
    Object::flip_faces(node);
}

void Mesh::flip_vertex_normals(Node*)
{
    MeshData* d = m_mesh_data;
    if (!d || d->num_vertices == 0) {
        return;
    }
    for (unsigned long i = 0; i < d->num_vertices; ++i) {
        // Negates only the stored vertex normals; face normals are not touched.
        const vec3 n = d->get_normal(i);
        d->set_normal(i, vec3(-n.x, -n.y, -n.z));
    }
    d->normals_dirty = true;
    Object::flip_vertex_normals(this);
}

void Mesh::set_vertices_color(const vec4& color, Node*)
{
    MeshData* d = m_mesh_data;
    if (!d || d->num_vertices == 0) {
        return;
    }
    for (unsigned long i = 0; i < d->num_vertices; ++i) {
        d->set_color(i, color);
    }
    d->colors_dirty = true;
}

void Mesh::set_vertices_color(float r, float g, float b, float a, Node* node)
{
    set_vertices_color(vec4(r, g, b, a), node);
}

int Mesh::update_bounding_sphere(Node*)
{
    MeshData* d = m_mesh_data;
    if (!d || d->num_vertices == 0) {
        return 0;
    }
    // Starts the box at vertex 0, which exists because an empty record returned 0 above.
    vec3 lo = d->get_position(0);
    vec3 hi = lo;
    for (unsigned long i = 1; i < d->num_vertices; ++i) {
        const vec3 p = d->get_position(i);
        lo = vec3(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi = vec3(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    // Centre and half-diagonal of the axis-aligned box. Example: lo (0,0,0) and hi (2,2,2) give
    // centre (1,1,1) and radius √12/2 ≈ 1.732; with the inscribed option the radius becomes about
    // 1.0.
    const vec4 center((lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f, (lo.z + hi.z) / 2.0f, 1.0f);
    float radius = (hi - lo).length() / 2.0f;
    if (bounding_sphere_inscribed_sphere()) {
        radius /= kInscribedSphereDivisor;
    }
    set_bounding_sphere(center, radius);
    Object::update_bounding_sphere(this);
    return 1;
}

int Mesh::init_mesh_data(Renderer* renderer, VERTEX_FORMAT format)
{
    // A failed creation returns 0 and leaves the current data attached.
    MeshData* data = new_mesh_data(format);
    if (!data) {
        return 0;
    }
    return _set_mesh_data(renderer, data);
}

int Mesh::_set_mesh_data(Renderer* renderer, MeshData* data)
{
    // Reattaching the same record must not drop its reference first, which could delete it while
    // still in use.
    if (data == m_mesh_data) {
        return 1;
    }
    MeshData* old = m_mesh_data;
    // Cleared before releasing, so the mesh never points at a record that is being deleted.
    m_mesh_data = nullptr;
    if (old) {
        old->dec_ref();
        // Only the last reference destroys the record: its GPU buffers when a renderer is given,
        // then its CPU storage, then the record itself.
        if (old->get_ref() == 0) {
            if (renderer) {
                renderer->vertex_buffer_kill(old);
            }
            free_data_storage(old);
            delete old;
        }
    }
    m_mesh_data = data;
    if (data) {
        data->inc_ref();
        // The last mesh to attach becomes the record's owner id.
        data->owner_mesh_id = get_id();
    }
    return 1;
}

int Mesh::share_mesh_data(Renderer* renderer, Mesh* other)
{
    if (!other) {
        return 0;
    }
    // When `other` has no record, this mesh's data is released and it is left with none.
    return _set_mesh_data(renderer, other->m_mesh_data);
}

int Mesh::cleanup_mesh_data(Renderer* renderer) { return _set_mesh_data(renderer, nullptr); }

MeshData* Mesh::get_mesh_data() const { return m_mesh_data; }

void Mesh::free_mesh_data()
{
    if (m_mesh_data) {
        // Frees the CPU arrays of the attached record while it stays attached with its references
        // unchanged. Other meshes sharing it lose the same arrays.
        free_data_storage(m_mesh_data);
    }
}

int Mesh::set_vertex_alloc_params(bool separate_arrays, int alignment)
{
    if (!m_mesh_data) {
        return 0;
    }
    m_mesh_data->separate_arrays = separate_arrays;
    m_mesh_data->alignment = alignment;
    return 1;
}

int Mesh::alloc_vertex_data(unsigned long count)
{
    if (!m_mesh_data) {
        return 0;
    }
    // MeshData chooses the layout from the values set earlier through set_vertex_alloc_params.
    if (m_mesh_data->alloc_vertex_data(count)) {
        return 1;
    }
    log_line(LOG_LEVEL_ERROR, nullptr,
             "Mesh %s - vertices memory allocation failed (bad alloc - %zu vertices required).", get_name(),
             static_cast<size_t>(count));
    return 0;
}

int Mesh::alloc_user_vertex_attribs(unsigned long count)
{
    if (!m_mesh_data || m_mesh_data->num_vertices == 0) {
        log_line(LOG_LEVEL_ERROR, nullptr,
                 "Mesh %s::%d - the mesh has no vertex. Call alloc_vertex_data() before.", get_name(),
                 get_id());
        return 0;
    }
    // Asking for no arrays is not an allocation that can fail.
    if (count == 0) {
        return 1;
    }
    if (!m_mesh_data->alloc_user_vertex_attribs(count)) {
        log_line(LOG_LEVEL_ERROR, nullptr, "Mesh %s::%d - user vertex attribs memory allocation failed.",
                 get_name(), get_id());
        return 0;
    }
    // The flag is raised only after a real allocation; a count of 0 returns 1 without raising it.
    user_attribs_present = true;
    return 1;
}

int Mesh::alloc_face_data(unsigned long count, bool force_32bit)
{
    if (!m_mesh_data) {
        return 0;
    }
    std::string error;
    if (!m_mesh_data->alloc_face_data(count, force_32bit, &error)) {
        log_line(LOG_LEVEL_ERROR, nullptr, "Mesh %s - faces memory allocation failed: %s", get_name(),
                 error.c_str());
        return 0;
    }
    // Subsets are computed from these ids: a face nobody assigned must read
    // as "no material", never as garbage.
    for (unsigned long f = 0; f < count; ++f) {
        // Relies on alloc_face_data having allocated face_material_ids for `count` faces.
        m_mesh_data->face_material_ids[f] = -1;
    }
    return 1;
}

void Mesh::free_vertex_attrib_array(VertexAttribArray& array) { MeshData::free_vertex_attrib_array(array); }

void Mesh::set_vertex_position(unsigned long index, const vec4& position)
{
    if (m_mesh_data) {
        m_mesh_data->set_position(index, position);
    }
}

void Mesh::set_vertex_position_w(unsigned long index, float w)
{
    if (!m_mesh_data) {
        return;
    }
    // Reads all four components so that only w changes.
    vec4 p = m_mesh_data->get_position_4f(index);
    p.w = w;
    m_mesh_data->set_position(index, p);
}

vec4 Mesh::get_vertex_position(unsigned long index) const
{
    // Always returns w = 1 built from the three stored components, so a w written by
    // set_vertex_position_w does not come back here.
    return m_mesh_data ? as_point(m_mesh_data->get_position(index)) : vec4();
}

int Mesh::get_vertex_absolute_position(unsigned long index, vec4* out)
{
    // Unlike the plain accessors, this one checks the index. The point is built with w = 1, so the
    // absolute transform's translation applies.
    if (!out || !m_mesh_data || index >= m_mesh_data->num_vertices) {
        return 0;
    }
    *out = get_absolute_transform() * as_point(m_mesh_data->get_position(index));
    return 1;
}

void Mesh::set_vertex_normal(unsigned long index, const vec4& normal)
{
    if (m_mesh_data) {
        m_mesh_data->set_normal(index, normal.get_vec3());
    }
}

vec4 Mesh::get_vertex_normal(unsigned long index) const
{
    // w = 0, so transforming the result leaves out translation.
    return m_mesh_data ? as_direction(m_mesh_data->get_normal(index)) : vec4(0.0f, 0.0f, 0.0f, 0.0f);
}

void Mesh::set_vertex_tangent(unsigned long index, const vec4& tangent)
{
    if (m_mesh_data) {
        m_mesh_data->set_tangent(index, tangent);
    }
}

vec4 Mesh::get_vertex_tangent(unsigned long index) const
{
    return m_mesh_data ? m_mesh_data->get_tangent(index) : vec4();
}

void Mesh::set_vertex_color(unsigned long index, const vec4& color)
{
    if (m_mesh_data) {
        m_mesh_data->set_color(index, color);
    }
}

vec4 Mesh::get_vertex_color(unsigned long index) const
{
    return m_mesh_data ? m_mesh_data->get_color(index) : vec4();
}

void Mesh::set_vertex_uv(unsigned long index, const vec4& uv, int unit)
{
    if (!m_mesh_data) {
        return;
    }
    // Units other than 0 and 1 are dropped here, and the getter reads unit 0 for them.
    if (unit == 0) {
        m_mesh_data->set_uv0(index, uv);
    } else if (unit == 1) {
        m_mesh_data->set_uv1(index, uv);
    }
}

vec4 Mesh::get_vertex_uv(unsigned long index, int unit) const
{
    if (!m_mesh_data) {
        return vec4();
    }
    return unit == 1 ? m_mesh_data->get_uv1(index) : m_mesh_data->get_uv0(index);
}

void Mesh::set_user_vertex_attrib(unsigned long array, unsigned long index, const vec4& value)
{
    if (m_mesh_data) {
        m_mesh_data->set_user_attrib(array, index, value);
    }
}

vec4 Mesh::get_user_vertex_attrib(unsigned long array, unsigned long index) const
{
    return m_mesh_data ? m_mesh_data->get_user_attrib(array, index) : vec4();
}

void Mesh::set_face_indexes(unsigned long face, unsigned int a, unsigned int b, unsigned int c)
{
    if (m_mesh_data) {
        m_mesh_data->set_face(face, a, b, c);
    }
}

void Mesh::get_face_indexes(unsigned long face, unsigned int* a, unsigned int* b, unsigned int* c) const
{
    if (!m_mesh_data) {
        return;
    }
    uint32_t fa = 0, fb = 0, fc = 0;
    // On a failed read, the outputs keep their previous values.
    if (!m_mesh_data->get_face(face, &fa, &fb, &fc)) {
        return;
    }
    if (a) {
        *a = fa;
    }
    if (b) {
        *b = fb;
    }
    if (c) {
        *c = fc;
    }
}

int Mesh::set_face_material(int material, unsigned long face)
{
    // Faces past the count, and a record without material ids, are refused with 0.
    if (!m_mesh_data || face >= m_mesh_data->num_faces || !m_mesh_data->face_material_ids) {
        return 0;
    }
    m_mesh_data->face_material_ids[face] = material;
    return 1;
}

void Mesh::set_material_to_all_faces(int material)
{
    if (!m_mesh_data || !m_mesh_data->face_material_ids) {
        return;
    }
    for (unsigned long f = 0; f < m_mesh_data->num_faces; ++f) {
        m_mesh_data->face_material_ids[f] = material;
    }
}

void Mesh::set_draw_start_end_vertex(unsigned long start, unsigned long end)
{
    if (m_mesh_data) {
        // Stored as given, with no ordering or range check against the vertex count.
        m_mesh_data->draw_start_vertex = start;
        m_mesh_data->draw_end_vertex = end;
    }
}

void Mesh::set_render_wireframe_quad_state(bool state)
{
    if (m_mesh_data) {
        m_mesh_data->render_wireframe_quads = state;
    }
}

bool Mesh::get_render_wireframe_quad_state() const
{
    return m_mesh_data && m_mesh_data->render_wireframe_quads;
}

void* Mesh::map_vertex_buffer(Renderer* renderer)
{
    if (!renderer || !m_mesh_data) {
        return nullptr;
    }
    // The pointer is kept on the record, so every mesh sharing it can read it through
    // get_map_vertex_buffer until it is unmapped.
    m_mesh_data->mapped_vertex_buffer = renderer->vertex_buffer_map(m_mesh_data->vertex_buffer_id);
    return m_mesh_data->mapped_vertex_buffer;
}

vec4* Mesh::map_vertex_buffer_vec4(Renderer* renderer)
{
    // The vec4 view is handed out only for separate per-attribute arrays.
    if (!m_mesh_data || !m_mesh_data->separate_arrays) {
        return nullptr;
    }
    return static_cast<vec4*>(map_vertex_buffer(renderer));
}

int Mesh::unmap_vertex_buffer(Renderer* renderer)
{
    if (!renderer || !m_mesh_data) {
        return 0;
    }
    // Unmaps by the record's buffer id.
    renderer->vertex_buffer_unmap(m_mesh_data->vertex_buffer_id);
    // The pointer is dead once the buffer is unmapped.
    m_mesh_data->mapped_vertex_buffer = nullptr;
    return 1;
}

void* Mesh::get_map_vertex_buffer() const
{
    return m_mesh_data ? m_mesh_data->mapped_vertex_buffer : nullptr;
}

// Casts whatever is mapped, without checking the layout.
vec4* Mesh::get_mapped_vertex_buffer_vec4() const { return static_cast<vec4*>(get_map_vertex_buffer()); }

} // namespace morva
