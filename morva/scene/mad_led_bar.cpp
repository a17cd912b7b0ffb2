// SPDX-License-Identifier: MIT
#include <morva/scene/mad_led_bar.h>

#include <morva/geometry/mesh_plane.h>
#include <morva/geometry/vertex_pool.h>

#include <climits>
#include <cmath>

namespace morva {

namespace {

constexpr vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

// Looks only at direct children. Cleanup uses it so that it touches the pool or plane only while
// that node is still attached to the bar.
bool is_child_of(Node* parent, Node* child)
{
    for (unsigned long i = 0; i < parent->get_num_children(); ++i) {
        if (parent->get_child(i) == child) {
            return true;
        }
    }
    return false;
}

// Plane vertices of LED i: the end of its cell in each of the two rows.
unsigned long plane_vertex(unsigned long count, unsigned long led, int row)
{
    // Traced: with count 4, LED 0 maps to 1 and 6, and LED 3 maps to 4 and 9. Index 0 and index
    // count + 1 are never returned for any LED.
    return row == 0 ? led + 1 : count + led + 2;
}

} // namespace

MadLedBar::MadLedBar() { set_type(NODE_TYPE_MAD_LED_BAR); }

MadLedBar::~MadLedBar() = default;

int MadLedBar::initialize(const vec3& start, const vec3& end, unsigned long count)
{
    m_start = start;
    m_end = end;
    m_count = count;
    m_positions_dirty = true;
    // The pool is created once and reused each time initialize is called again. Any plane made
    // earlier stays in place.
    if (!m_pool) {
        m_pool = new VertexPool;
        add_child(m_pool);
    }
    // On failure the count drops to 0, so set_led_color, get_vertex and _render then do nothing.
    if (!m_pool->init_pool(count, false)) {
        m_count = 0;
        return 0;
    }
    for (unsigned long i = 0; i < count; ++i) {
        // Because f is i / count, no LED sits on `end`. With start x = 0, end x = 8 and count 4,
        // the LEDs land at x = 0, 2, 4 and 6.
        const float f = float(i) / float(count);
        m_pool->set_vertex_position(i, vec4(start.x + (end.x - start.x) * f, start.y + (end.y - start.y) * f,
                                            start.z + (end.z - start.z) * f, 1.0f));
    }
    m_positions_dirty = false;
    for (unsigned long i = 0; i < count; ++i) {
        m_pool->set_vertex_color(i, kWhite);
        // The normal is written only when the pool hands back a vertex.
        Vertex* v = m_pool->get_vertex(i);
        if (v) {
            v->normal = kUp;
        }
    }
    return 1;
}

int MadLedBar::initialize(const vec3& start, const vec3& end, unsigned long count, float width)
{
    // The plane counts its segments in an int.
    if (count > static_cast<unsigned long>(INT_MAX) - 1) {
        // This rejects any count of INT_MAX or more before anything changes, so int(count) below
        // cannot overflow and the bar keeps its previous setup.
        return 0;
    }
    m_start = start;
    m_end = end;
    m_count = count;
    m_positions_dirty = true;
    const float dx = start.x - end.x;
    const float dy = start.y - end.y;
    const float dz = start.z - end.z;
    // Only the distance between start and end is used. Their direction has no effect on the plane.
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!m_plane) {
        m_plane = new MeshPlane;
        m_plane->set_vertex_alloc_params(false, 0);
        add_child(m_plane);
    }
    m_plane->set_build_params(length, width, int(count), 1);
    // The plane is rebuilt with the new size and segment count on every call to this overload.
    m_plane->build(nullptr);
    for (unsigned long i = 0; i < count; ++i) {
        for (int row = 0; row < 2; ++row) {
            m_plane->set_vertex_color(plane_vertex(count, i, row), kWhite);
            m_plane->set_vertex_normal(plane_vertex(count, i, row), kUp);
        }
    }
    return 1;
}

unsigned long MadLedBar::get_num_leds() const { return m_count; }

void MadLedBar::set_led_color(unsigned long index, const vec4& color)
{
    set_led_color(index, color.x, color.y, color.z, color.w);
}

void MadLedBar::set_led_color(unsigned long index, float r, float g, float b, float a)
{
    // One check against m_count covers both modes and the case of a failed initialize.
    if (index >= m_count) {
        return;
    }
    // When both a pool and a plane exist, both are coloured.
    if (m_pool) {
        m_pool->set_vertex_color(index, r, g, b, a);
    }
    if (m_plane) {
        for (int row = 0; row < 2; ++row) {
            m_plane->set_vertex_color(plane_vertex(m_count, index, row), vec4(r, g, b, a));
        }
    }
}

int MadLedBar::_cleanup(Renderer* renderer)
{
    // Removing a child releases it, which may destroy it: its GPU data goes
    // first, and the pointer is only forgotten afterwards.
    Node* children[2] = {m_pool, m_plane};
    m_pool = nullptr;
    m_plane = nullptr;
    for (Node* child : children) {
        // A child the host has already detached is neither cleaned nor removed here. The base
        // cleanup always runs last.
        if (child && is_child_of(this, child)) {
            child->cleanup(renderer, nullptr);
            remove_child(child);
        }
    }
    return Object::_cleanup(renderer);
}

void MadLedBar::_render(Renderer* renderer)
{
    // With no LEDs, for example after a failed initialize, nothing is drawn.
    if (!renderer || m_count == 0) {
        return;
    }
    if (m_pool) {
        // The pool is drawn through its _render hook, while the plane goes through its full
        // render.
        m_pool->_render(renderer);
    }
    if (m_plane) {
        m_plane->render(renderer, nullptr);
    }
}

void MadLedBar::set_opengl_2_3_rendering_states(bool gl2, Node* node)
{
    // The pool and plane get the setting, each with a null node, before the bar's own base call.
    if (m_pool) {
        m_pool->set_opengl_2_3_rendering_states(gl2, nullptr);
    }
    if (m_plane) {
        m_plane->set_opengl_2_3_rendering_states(gl2, nullptr);
    }
    Object::set_opengl_2_3_rendering_states(gl2, node);
}

// Reports the LED count in both modes; the node argument is not used.
unsigned long MadLedBar::get_num_vertices(Node*) { return m_count; }

Vertex* MadLedBar::get_vertex(unsigned long index)
{
    if (index >= m_count) {
        return nullptr;
    }
    // When both exist, the pool is preferred.
    if (m_pool) {
        return m_pool->get_vertex(index);
    }
    return m_plane ? m_plane->get_vertex(index) : nullptr;
}

Vertex MadLedBar::get_vertex_v2(unsigned long index)
{
    Vertex v;
    if (index >= m_count) {
        return v;
    }
    // When both exist, the plane's vertex is read last and wins. An index out of range gives a
    // default-constructed Vertex.
    if (m_pool) {
        v = m_pool->get_vertex_v2(index);
    }
    if (m_plane) {
        v = m_plane->get_vertex_v2(index);
    }
    return v;
}

} // namespace morva
