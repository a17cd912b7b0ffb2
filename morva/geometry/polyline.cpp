// SPDX-License-Identifier: MIT
#include <morva/geometry/polyline.h>

#include <morva/renderer_opengl/renderer.h>
#include <morva/shading/gpu_program_data.h>

#include <algorithm>
#include <vector>

namespace morva {

// Implements polylines whose vertices live in a reference-counted PolylineData record that several
// polylines may hold at once. Lines passed to add_line or add_line_v2 go into this staged list and
// set the build state; the next _build copies them into freshly allocated vertices of the record.
// The vertex and line setters instead write straight into the record and raise its changed flags.
// Rendering goes through prepare, draw and finish, each handing the record to the renderer's
// polyline buffer calls. Line is a two-vertex strip that also keeps its ends, so factors can
// shorten the drawn segment.
struct Polyline::PolylineBuildList {
    std::vector<Vertex> vertices;
};

namespace {

// Only the upper bound is enforced, so a negative value passes through unchanged; that keeps the
// -1 end sentinel. For example, clamp_to(9, 6) gives 6 and clamp_to(-1, 6) gives -1.
int clamp_to(int value, size_t limit) { return std::min(value, static_cast<int>(limit)); }

} // namespace

Polyline::Polyline()
{
    set_type(NODE_TYPE_POLYLINE);
    // The new record starts with reference count 1. If that allocation fails, m_data stays null
    // and every method below falls into its no-op branch.
    init_polyline_data(nullptr);
}

Polyline::~Polyline()
{
    // No renderer is passed here, so the renderer's buffer kill runs only when _cleanup is given a
    // renderer; the record itself is deleted once this was its last holder.
    _set_polyline_data(nullptr, nullptr);
    delete m_build_list;
}

int Polyline::_cleanup(Renderer* renderer)
{
    cleanup_polyline_data(renderer);
    return Object::_cleanup(renderer);
}

int Polyline::_build()
{
    // The build state is cleared before copying, so a copy that fails is not retried by the next
    // _build unless add_line sets the state again.
    if (get_build_state()) {
        update_build_state(false);
        // Polylines filled through the setters stage nothing to build, and
        // that is not a failure.
        if (m_build_list && !_user_geometry_build()) {
            return 0;
        }
    }
    return Object::_build();
}

int Polyline::_user_geometry_build()
{
    if (!m_build_list || !m_data) {
        return 0;
    }
    const std::vector<Vertex>& staged = m_build_list->vertices;
    // alloc_vertices frees the record's previous vertices first, so the staged lines replace the
    // whole vertex set rather than adding to it. When allocation fails, the staged list is kept.
    if (!m_data->alloc_vertices(staged.size())) {
        return 0;
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        // Only position, color, normal and uv0 are copied; uv1 and tangent keep the values they
        // were constructed with.
        Vertex& v = m_data->vertices[i];
        v.position = staged[i].position;
        v.color = staged[i].color;
        v.normal = staged[i].normal;
        v.uv0 = staged[i].uv0;
    }
    // A buffer made for the previous vertices must not keep drawing them.
    m_data->positions_changed = true;
    // The staging list is freed after a successful copy, so lines added later start a new list.
    delete m_build_list;
    m_build_list = nullptr;
    return 1;
}

void Polyline::_render(Renderer* renderer)
{
    if (!renderer || !m_data) {
        return;
    }
    // Only the first material is used for drawing.
    render_geometry_with_material(renderer, get_material_by_index(0));
}

void Polyline::render_geometry(Renderer* renderer)
{
    render_geometry_prepare(renderer);
    render_geometry_draw(renderer);
    render_geometry_finish(renderer);
}

void Polyline::render_geometry_prepare(Renderer* renderer)
{
    if (!renderer || !m_data) {
        return;
    }
    GpuProgramData* program = renderer->gpu_program_get_active_program();
    if (program) {
        // Generic attribute use follows the active program; with no program active, the record
        // falls back to false.
        m_data->use_generic_vertex_attribs = program->get_use_generic_vertex_attribs_state();
        renderer->gpu_program_update_user_vertex_attrib_locations_polyline(program, m_data);
        renderer->gpu_program_bind_uniforms(program);
    } else {
        m_data->use_generic_vertex_attribs = false;
    }
    renderer->polyline_vb_prepare(m_data);
}

void Polyline::render_geometry_draw(Renderer* renderer)
{
    if (!renderer || !m_data) {
        return;
    }
    const int start = m_data->vertex_start_offset;
    const int end = m_data->vertex_end_offset;
    // The draw count is end minus start. With start 2 and end 6, 4 vertices are drawn from vertex
    // 2. A negative end offset, such as the default -1, is passed as count 0.
    renderer->polyline_vb_draw(m_data, start, end >= 0 ? end - start : 0);
}

void Polyline::render_geometry_finish(Renderer* renderer)
{
    if (renderer && m_data) {
        renderer->polyline_vb_finish(m_data);
    }
}

void Polyline::set_tessellation_state(bool state, Node* node)
{
    if (m_data) {
        // The state is stored on the record, so every polyline sharing it sees the change.
        m_data->tessellation = state;
    }
    Object::set_tessellation_state(state, node);
}

unsigned long Polyline::get_num_vertices(Node* node)
{
    // The record's vertices are added to whatever the base class counts for the node.
    const unsigned long own = m_data ? m_data->vertex_count : 0;
    return own + Object::get_num_vertices(node);
}

// The record's renderer id wins; the base id is used only when there is no record.
int Polyline::get_renderer_id() { return m_data ? m_data->renderer_id : Object::get_renderer_id(); }

int Polyline::initialize(size_t n, LINE_RENDER_MODE mode)
{
    if (!m_data) {
        return 0;
    }
    const int ok = alloc_vertex_data(n);
    // The render mode is stored even when allocation failed; the allocation result is what is
    // returned.
    m_data->render_mode = mode;
    return ok;
}

int Polyline::alloc_vertex_data(size_t n) { return m_data ? m_data->alloc_vertices(n) : 0; }

int Polyline::free_polyline_data()
{
    // Returns 0 when nothing is allocated, matching free_vertices.
    if (!m_data || m_data->vertex_count == 0) {
        return 0;
    }
    return m_data->free_vertices();
}

void Polyline::set_vertex_alloc_params(int alignment)
{
    if (m_data) {
        m_data->alignment = alignment;
    }
}

int Polyline::set_vertex_position(size_t index, const vec3& p)
{
    return set_vertex_position(index, vec4(p.x, p.y, p.z, 1.0f));
}

int Polyline::set_vertex_position(size_t index, float x, float y, float z)
{
    return set_vertex_position(index, vec4(x, y, z, 1.0f));
}

int Polyline::set_vertex_position(size_t index, const vec4& position)
{
    if (!m_data || index >= m_data->vertex_count) {
        return 0;
    }
    m_data->vertices[index].position = position;
    // Any position change flags the record, and the renderer then re-uploads every vertex, not
    // just this one.
    m_data->positions_changed = true;
    return 1;
}

int Polyline::set_vertex_position(size_t index, float x, float y, float z, float w)
{
    return set_vertex_position(index, vec4(x, y, z, w));
}

int Polyline::set_vertex_color(size_t index, const vec4& color)
{
    if (!m_data || index >= m_data->vertex_count) {
        return 0;
    }
    m_data->vertices[index].color = color;
    m_data->colors_changed = true;
    return 1;
}

int Polyline::set_vertices_color(const vec4& color)
{
    if (!m_data || m_data->vertex_count == 0) {
        return 0;
    }
    for (size_t i = 0; i < m_data->vertex_count; ++i) {
        m_data->vertices[i].color = color;
    }
    m_data->colors_changed = true;
    return 1;
}

int Polyline::set_vertices_color(float r, float g, float b, float a)
{
    return set_vertices_color(vec4(r, g, b, a));
}

void Polyline::set_vertex_start_offset(int offset)
{
    if (m_data) {
        // Clamped against the count at the moment of the call; allocating fewer vertices
        // afterwards does not clamp it again.
        m_data->vertex_start_offset = clamp_to(offset, m_data->vertex_count);
    }
}

void Polyline::set_vertex_end_offset(int offset)
{
    if (m_data) {
        m_data->vertex_end_offset = clamp_to(offset, m_data->vertex_count);
    }
}

int Polyline::get_vertex_start_offset() const { return m_data ? m_data->vertex_start_offset : 0; }

int Polyline::get_vertex_end_offset() const { return m_data ? m_data->vertex_end_offset : -1; }

void Polyline::set_line_start_offset(int line)
{
    if (!m_data) {
        return;
    }
    m_data->line_start_offset = clamp_to(line, m_data->line_count);
    set_vertex_start_offset(2 * m_data->line_start_offset);
}

void Polyline::set_line_end_offset(int line)
{
    if (!m_data) {
        return;
    }
    m_data->line_end_offset = clamp_to(line, m_data->line_count);
    set_vertex_end_offset(2 * m_data->line_end_offset);
}

int Polyline::get_line_start_offset() const { return m_data ? m_data->line_start_offset : 0; }

int Polyline::get_line_end_offset() const { return m_data ? m_data->line_end_offset : -1; }

void Polyline::set_line_position(size_t line, vec4& p0, vec4& p1)
{
    if (!m_data || line >= m_data->line_count) {
        return;
    }
    // Line l owns vertices 2 l and 2 l + 1, matching the pairs add_line_v2 stages.
    m_data->vertices[2 * line].position = p0;
    m_data->vertices[2 * line + 1].position = p1;
    m_data->positions_changed = true;
}

void Polyline::set_line_color(size_t line, vec4& c0, vec4& c1)
{
    if (!m_data || line >= m_data->line_count) {
        return;
    }
    m_data->vertices[2 * line].color = c0;
    m_data->vertices[2 * line + 1].color = c1;
    m_data->colors_changed = true;
}

size_t Polyline::add_line(const vec4& p0, const vec4& p1)
{
    return add_line_v2(p0, vec4(1.0f, 0.0f, 0.0f, 1.0f), p1, vec4(0.0f, 1.0f, 0.0f, 1.0f));
}

size_t Polyline::add_line_v2(const vec4& p0, const vec4& c0, const vec4& p1, const vec4& c1)
{
    if (!m_build_list) {
        // The list is created lazily; its presence is what tells _build there is staged geometry.
        m_build_list = new PolylineBuildList;
    }
    Vertex v;
    // Every staged vertex gets the up normal (0, 1, 0, 0); uv0 is left at its constructed value.
    v.normal = vec4(0.0f, 1.0f, 0.0f, 0.0f);
    v.position = p0;
    v.color = c0;
    m_build_list->vertices.push_back(v);
    v.position = p1;
    v.color = c1;
    m_build_list->vertices.push_back(v);
    update_build_state(true);
    // Two vertices are pushed per line, so the index is (size - 1) / 2. A first line gives (2 - 1)
    // / 2 = 0, a second gives (4 - 1) / 2 = 1.
    return (m_build_list->vertices.size() - 1) / 2;
}

int Polyline::build_line(const vec4& p0, const vec4& p1)
{
    add_line(p0, p1);
    return 1;
}

void* Polyline::map_vertex_buffer(Renderer* renderer)
{
    if (!renderer || !m_data) {
        return nullptr;
    }
    // The mapped pointer is kept on the shared record, so get_mapped_vertex_buffer on any sharer
    // returns it.
    m_data->mapped_pointer = renderer->vertex_buffer_map(m_data->vertex_buffer_id);
    return m_data->mapped_pointer;
}

int Polyline::unmap_vertex_buffer(Renderer* renderer)
{
    if (!m_data) {
        return 0;
    }
    // The pointer is cleared even without a renderer, and the call still reports success.
    m_data->mapped_pointer = nullptr;
    if (renderer) {
        renderer->vertex_buffer_unmap(m_data->vertex_buffer_id);
    }
    return 1;
}

void* Polyline::get_mapped_vertex_buffer() const { return m_data ? m_data->mapped_pointer : nullptr; }

PolylineData* Polyline::get_polyline_data() const { return m_data; }

int Polyline::share_polyline_data(Renderer* renderer, Polyline* other)
{
    if (!other) {
        return 0;
    }
    // Passing a polyline without a record detaches this one. After sharing, setters on either
    // polyline edit the same vertices.
    return _set_polyline_data(renderer, other->m_data);
}

int Polyline::init_polyline_data(Renderer* renderer)
{
    PolylineData* data = new (std::nothrow) PolylineData;
    if (!data) {
        return 0;
    }
    return _set_polyline_data(renderer, data);
}

int Polyline::cleanup_polyline_data(Renderer* renderer) { return _set_polyline_data(renderer, nullptr); }

int Polyline::_set_polyline_data(Renderer* renderer, PolylineData* data)
{
    // Re-attaching the record already held would free it at reference
    // count 1 and then keep a dangling pointer.
    if (data == m_data) {
        return 1;
    }
    PolylineData* old = m_data;
    // m_data is cleared before the old record may be deleted, so no path leaves it pointing at
    // freed memory.
    m_data = nullptr;
    if (old) {
        old->dec_ref();
        // Only the last holder frees the record and, when a renderer is given, its vertex buffer.
        if (old->get_ref() == 0) {
            if (renderer) {
                renderer->polyline_vb_kill(old);
            }
            delete old;
        }
    }
    m_data = data;
    if (data) {
        // The count is raised only after the old record was released, so the new holder's
        // reference is always counted.
        data->inc_ref();
    }
    return 1;
}

Line::Line()
{
    set_type(NODE_TYPE_LINE);
    // Member initializers have already run, so vertices 0 and 1 start at (-1, 0, 0) and (1, 0, 0)
    // with w 1, and both are white.
    initialize(2, LINE_RENDER_MODE_LINE_STRIP);
    set_vertex_position(0, m_start);
    set_vertex_position(1, m_end);
    set_vertices_color(vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

void Line::set_start_position(const vec3& position)
{
    m_start = position;
    // The stored end and the drawn vertex are both reset, which undoes any earlier factor.
    set_vertex_position(0, position);
}

void Line::set_start_position(float x, float y, float z) { set_start_position(vec3(x, y, z)); }

void Line::set_end_position(const vec3& position)
{
    m_end = position;
    set_vertex_position(1, position);
}

void Line::set_end_position(float x, float y, float z) { set_end_position(vec3(x, y, z)); }

vec3 Line::get_start_position() const { return m_start; }

vec3 Line::get_end_position() const { return m_end; }

void Line::set_start_color(const vec4& color) { set_vertex_color(0, color); }

void Line::set_start_color(float r, float g, float b, float a) { set_vertex_color(0, vec4(r, g, b, a)); }

void Line::set_end_color(const vec4& color) { set_vertex_color(1, color); }

void Line::set_end_color(float r, float g, float b, float a) { set_vertex_color(1, vec4(r, g, b, a)); }

// With the default ends and f 0.25, vertex 0 moves to (-0.5, 0, 0) while m_start stays (-1, 0, 0).
void Line::set_start_factor(float f) { set_vertex_position(0, m_start + (m_end - m_start) * f); }

// With the default ends and f 0.25, vertex 1 moves to (0.5, 0, 0); f 0 restores the full end.
void Line::set_end_factor(float f) { set_vertex_position(1, m_end - (m_end - m_start) * f); }

} // namespace morva
