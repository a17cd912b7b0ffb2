// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/vec.h>
#include <morva/scene/object.h>

namespace morva {

class MeshPlane;
class Renderer;
class VertexPool;

// A row of coloured LEDs: the points of a vertex pool (point mode) or the
// cells of a one-row plane (plane mode). All LEDs start white. The pool and
// the plane are child nodes of the bar, built by initialize().
class MORVA_API MadLedBar : public Object {
public:
    MadLedBar();
    ~MadLedBar() override;

    // Point mode: LED i at start + (end - start) * i / count.
    int initialize(const vec3& start, const vec3& end, unsigned long count);
    // Plane mode: one cell per LED, |end - start| long and `width` wide,
    // centred on the bar's origin.
    int initialize(const vec3& start, const vec3& end, unsigned long count, float width);

    unsigned long get_num_leds() const;
    // An index at or beyond the count changes nothing.
    void set_led_color(unsigned long index, const vec4& color);
    void set_led_color(unsigned long index, float r, float g, float b, float a);

    int _cleanup(Renderer* renderer) override;
    void _render(Renderer* renderer) override;
    void set_opengl_2_3_rendering_states(bool gl2, Node* node) override;
    unsigned long get_num_vertices(Node* node) override;
    Vertex* get_vertex(unsigned long index) override;
    Vertex get_vertex_v2(unsigned long index) override;

    VertexPool* get_vertex_pool() const { return m_pool; }
    MeshPlane* get_plane() const { return m_plane; }

private:
    VertexPool* m_pool = nullptr;
    MeshPlane* m_plane = nullptr;
    unsigned long m_count = 0;
    vec3 m_start{-4.0f, 0.0f, 0.0f};
    vec3 m_end{4.0f, 0.0f, 0.0f};
    bool m_positions_dirty = true;
};

} // namespace morva
