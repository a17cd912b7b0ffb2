// SPDX-License-Identifier: MIT
#include <morva/geometry/vertex_pool.h>

#include <morva/renderer_opengl/renderer.h>
#include <morva/shading/gpu_program_data.h>

namespace morva {

namespace {

// Wraps a VertexPoolData that the pool creates and deletes itself. The data holds interleaved
// Vertex records or separate position, normal and color arrays, chosen at init_pool, and every
// getter and setter branches on that layout, raising the matching changed flag. Rendering applies
// uniforms, then runs prepare, draw and finish through the renderer. The shader storage methods
// give compute programs access to the interleaved buffer, and Point is a pool of one white vertex.
// Each interleaved vertex is sizeof(Vertex) bytes, which is 96, so a 1000-vertex pool needs a
// 96000-byte buffer.
constexpr size_t kVertexBytes = sizeof(Vertex);

// With an out-of-range index, the setters do nothing and the getters return defaults.
bool in_range(const VertexPoolData* d, size_t index) { return d && index < d->vertex_count; }

} // namespace

VertexPool::VertexPool() : m_pool(new VertexPoolData) { set_type(NODE_TYPE_VERTEX_POOL); }

VertexPool::~VertexPool() { delete m_pool; }

int VertexPool::_cleanup(Renderer* renderer)
{
    if (renderer) {
        // GPU objects are released only when a renderer is given; the pool's own cleanup runs
        // either way.
        renderer->vertex_pool_kill(m_pool);
    }
    m_pool->cleanup();
    return Object::_cleanup(renderer);
}

void VertexPool::_render(Renderer* renderer)
{
    if (!renderer) {
        return;
    }
    // Uniforms reach the active program before the draw, and the base render runs after the pool's
    // own geometry.
    render_apply_automatic_uniforms(renderer, renderer->gpu_program_get_active_program(),
                                    get_use_fixed_mvp_matrices_state());
    render_geometry(renderer);
    Object::_render(renderer);
}

void VertexPool::render_geometry(Renderer* renderer)
{
    render_geometry_prepare(renderer);
    render_geometry_draw(renderer);
    render_geometry_finish(renderer);
}

void VertexPool::render_geometry_prepare(Renderer* renderer)
{
    if (!renderer) {
        return;
    }
    GpuProgramData* program = renderer->gpu_program_get_active_program();
    if (program) {
        // The generic attribute state follows the active program, or is false when none is active.
        m_pool->set_use_generic_vertex_attribs_state(program->get_use_generic_vertex_attribs_state());
        renderer->gpu_program_bind_uniforms(program);
    } else {
        m_pool->set_use_generic_vertex_attribs_state(false);
    }
    renderer->vertex_pool_render_prepare(m_pool);
}

void VertexPool::render_geometry_draw(Renderer* renderer)
{
    if (renderer) {
        renderer->vertex_pool_render_draw(m_pool);
    }
}

void VertexPool::render_geometry_finish(Renderer* renderer)
{
    if (renderer) {
        renderer->vertex_pool_render_finish(m_pool);
    }
}

unsigned long VertexPool::get_num_vertices(Node*) { return m_pool->vertex_count; }

int VertexPool::get_renderer_id() { return m_pool->renderer_id; }

int VertexPool::init_pool(size_t n, bool separate)
{
    // The separate layout goes through init_v2 with true; otherwise the interleaved init is used.
    return separate ? m_pool->init_v2(n, true) : m_pool->init(n);
}

VertexPoolData* VertexPool::get_vertex_pool_data() const { return m_pool; }

Vertex* VertexPool::get_pool_ptr() const { return m_pool->vertices; }

size_t VertexPool::get_pool_size() const { return m_pool->vertex_count; }

// Both draw-range values are stored as given, with no clamping against the pool size.
void VertexPool::set_render_start_offset(int offset) { m_pool->render_start_offset = offset; }

void VertexPool::set_render_num_vertices(int count) { m_pool->render_vertex_count = count; }

Vertex* VertexPool::get_vertex(unsigned long index)
{
    // The separate layout has no Vertex records to point at, so null is returned; get_vertex_v2
    // builds a copy instead.
    if (m_pool->separate_arrays || !m_pool->vertices || !in_range(m_pool, index)) {
        return nullptr;
    }
    return &m_pool->vertices[index];
}

Vertex VertexPool::get_vertex_v2(unsigned long index)
{
    // Out of range, a default-constructed Vertex is returned.
    Vertex v;
    if (!in_range(m_pool, index)) {
        return v;
    }
    if (!m_pool->separate_arrays) {
        return m_pool->vertices[index];
    }
    const vec3& p = m_pool->positions.data[index];
    const vec3& n = m_pool->normals.data[index];
    // Separate arrays keep xyz only, so position gets w 1 and normal w 0; uv and tangent stay at
    // their defaults.
    v.position = vec4(p.x, p.y, p.z, 1.0f);
    v.normal = vec4(n.x, n.y, n.z, 0.0f);
    v.color = m_pool->colors.data[index];
    return v;
}

void VertexPool::set_vertex_position(size_t index, const vec4& position)
{
    if (!in_range(m_pool, index)) {
        return;
    }
    if (m_pool->separate_arrays) {
        // The w component is dropped: (1, 2, 3, 0.5) is stored as (1, 2, 3) and read back with w
        // 1.
        m_pool->positions.data[index] = position.get_vec3();
        m_pool->positions_changed = true;
        return;
    }
    m_pool->vertices[index].position = position;
    // The interleaved layout has one flag for all fields, so any edit raises vertices_changed.
    m_pool->vertices_changed = true;
}

void VertexPool::set_vertex_position(size_t index, const vec3& p)
{
    set_vertex_position(index, vec4(p.x, p.y, p.z, 1.0f));
}

void VertexPool::set_vertex_position(size_t index, float x, float y, float z)
{
    set_vertex_position(index, vec4(x, y, z, 1.0f));
}

void VertexPool::set_vertex_color(size_t index, const vec4& color)
{
    if (!in_range(m_pool, index)) {
        return;
    }
    if (m_pool->separate_arrays) {
        m_pool->colors.data[index] = color;
        m_pool->colors_changed = true;
        return;
    }
    m_pool->vertices[index].color = color;
    m_pool->vertices_changed = true;
}

void VertexPool::set_vertex_color(size_t index, float r, float g, float b, float a)
{
    set_vertex_color(index, vec4(r, g, b, a));
}

vec4 VertexPool::get_vertex_position(size_t index) const
{
    if (!in_range(m_pool, index)) {
        return vec4();
    }
    if (m_pool->separate_arrays) {
        const vec3& p = m_pool->positions.data[index];
        return vec4(p.x, p.y, p.z, 1.0f);
    }
    return m_pool->vertices[index].position;
}

vec4 VertexPool::get_vertex_color(size_t index) const
{
    if (!in_range(m_pool, index)) {
        return vec4();
    }
    // Colors keep all four components in both layouts.
    return m_pool->separate_arrays ? m_pool->colors.data[index] : m_pool->vertices[index].color;
}

void* VertexPool::map_vertex_buffer(Renderer* renderer)
{
    if (!renderer) {
        return nullptr;
    }
    m_pool->mapped_pointer = renderer->vertex_buffer_map(m_pool->buffer_id);
    return m_pool->mapped_pointer;
}

int VertexPool::unmap_vertex_buffer(Renderer* renderer)
{
    // The pointer is cleared even without a renderer, and 1 is always returned.
    m_pool->mapped_pointer = nullptr;
    if (renderer) {
        renderer->vertex_buffer_unmap(m_pool->buffer_id);
    }
    return 1;
}

void* VertexPool::get_mapped_vertex_buffer() const { return m_pool->mapped_pointer; }

bool VertexPool::shader_storage_init(Renderer* renderer, BUFFER_OBJECT_USAGE usage)
{
    // Only a non-empty interleaved pool can back a storage buffer.
    if (!renderer || m_pool->separate_arrays || m_pool->vertex_count == 0) {
        return false;
    }
    // A pool drawn before has a vertex buffer and a vertex array recorded
    // on it; both give way, or the draws would go on reading the old buffer
    // and the old one would be lost.
    if (m_pool->buffer_id != 0 || m_pool->vertex_array_id != 0) {
        renderer->vertex_pool_kill(m_pool);
    }
    m_pool->buffer_usage = usage;
    m_pool->buffer_id =
        renderer->shader_storage_buffer_create(m_pool->vertex_count * kVertexBytes, usage, m_pool->vertices);
    // On failure the id stays 0, and renderer_id, buffer_size and vertices_changed keep their
    // previous values.
    if (m_pool->buffer_id != 0) {
        m_pool->renderer_id = renderer->get_id();
        m_pool->buffer_size = m_pool->vertex_count * kVertexBytes;
        // The new buffer starts with the vertices: uploading them again at
        // the first draw would overwrite what compute programs wrote.
        m_pool->vertices_changed = false;
    }
    return m_pool->buffer_id != 0;
}

int VertexPool::shader_storage_cleanup(Renderer* renderer)
{
    if (!renderer || m_pool->separate_arrays) {
        return 0;
    }
    renderer->shader_storage_buffer_kill(m_pool->buffer_id);
    // The id is zeroed, so the bind and map calls below skip this pool until a new buffer is
    // created.
    m_pool->buffer_id = 0;
    return 1;
}

void* VertexPool::shader_storage_buffer_map(Renderer* renderer)
{
    if (m_pool->separate_arrays) {
        return nullptr;
    }
    // Without a buffer or CPU vertices, no mapping happens and the pointer already stored is
    // returned.
    if (renderer && m_pool->buffer_id && m_pool->vertices) {
        m_pool->mapped_pointer = renderer->shader_storage_buffer_map_range(
            m_pool->buffer_id, 0, m_pool->vertex_count * kVertexBytes);
    }
    return m_pool->mapped_pointer;
}

void VertexPool::shader_storage_buffer_unmap(Renderer* renderer)
{
    if (m_pool->separate_arrays) {
        return;
    }
    m_pool->mapped_pointer = nullptr;
    if (renderer) {
        renderer->shader_storage_buffer_unmap(m_pool->buffer_id);
    }
}

void VertexPool::shader_storage_buffer_bind(Renderer* renderer)
{
    if (renderer && !m_pool->separate_arrays && m_pool->buffer_id) {
        renderer->shader_storage_buffer_bind(m_pool->buffer_id);
    }
}

void VertexPool::shader_storage_buffer_bind_base(Renderer* renderer, unsigned int index)
{
    if (renderer && !m_pool->separate_arrays && m_pool->buffer_id) {
        renderer->shader_storage_buffer_bind_base(m_pool->buffer_id, index);
    }
}

void VertexPool::shader_storage_buffer_unbind(Renderer* renderer)
{
    // Binding 0 clears the storage binding whatever the pool's layout.
    if (renderer) {
        renderer->shader_storage_buffer_bind(0);
    }
}

void VertexPool::apply_memory_barriers(Renderer* renderer)
{
    if (renderer) {
        renderer->vertex_pool_memory_barriers();
    }
}

Point::Point() : Point(vec3(0.0f, 0.0f, 0.0f)) {}

Point::Point(const vec3& position)
{
    set_type(NODE_TYPE_POINT);
    // A single interleaved vertex, white, at the given position; the default constructor uses the
    // origin.
    init_pool(1, false);
    set_vertex_position(0, position);
    set_vertex_color(0, vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

void Point::set_position(const vec3& position) { set_vertex_position(0, position); }

void Point::set_position(float x, float y, float z) { set_vertex_position(0, x, y, z); }

void Point::set_color(const vec4& color) { set_vertex_color(0, color); }

void Point::set_color(float r, float g, float b, float a) { set_vertex_color(0, r, g, b, a); }

} // namespace morva
