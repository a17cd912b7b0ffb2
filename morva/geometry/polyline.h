// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/polyline_data.h>
#include <morva/math/vec.h>
#include <morva/scene/object.h>

#include <cstddef>

namespace morva {

class Renderer;

// An object drawing its vertices as a line list, strip or loop. The vertex
// record may be shared between polylines; the last holder frees it. Lines
// can also be added one by one and are turned into vertices at the next
// build. Index errors are silent (0 results or ignored calls).
class MORVA_API Polyline : public Object {
public:
    Polyline();
    ~Polyline() override;

    int _cleanup(Renderer* renderer) override;
    int _build() override;
    void _render(Renderer* renderer) override;
    void render_geometry(Renderer* renderer) override;
    void render_geometry_prepare(Renderer* renderer) override;
    void render_geometry_draw(Renderer* renderer) override;
    void render_geometry_finish(Renderer* renderer) override;
    void set_tessellation_state(bool state, Node* node) override;
    unsigned long get_num_vertices(Node* node) override;
    int get_renderer_id() override;

    int initialize(size_t n, LINE_RENDER_MODE mode);
    int alloc_vertex_data(size_t n);
    int free_polyline_data();
    void set_vertex_alloc_params(int alignment);

    int set_vertex_position(size_t index, const vec3& position);
    int set_vertex_position(size_t index, float x, float y, float z);
    int set_vertex_position(size_t index, const vec4& position);
    int set_vertex_position(size_t index, float x, float y, float z, float w);
    int set_vertex_color(size_t index, const vec4& color);
    int set_vertices_color(const vec4& color);
    int set_vertices_color(float r, float g, float b, float a);
    using Object::set_vertices_color;

    // Offsets are clamped to the vertex (or line) count; a line offset l
    // sets the vertex offset 2 l. An end offset of -1 means the end.
    void set_vertex_start_offset(int offset);
    void set_vertex_end_offset(int offset);
    int get_vertex_start_offset() const;
    int get_vertex_end_offset() const;
    void set_line_start_offset(int line);
    void set_line_end_offset(int line);
    int get_line_start_offset() const;
    int get_line_end_offset() const;
    void set_line_position(size_t line, vec4& p0, vec4& p1);
    void set_line_color(size_t line, vec4& c0, vec4& c1);

    // Staged for the next build: p0 red, p1 green. Returns the line index.
    size_t add_line(const vec4& p0, const vec4& p1);
    size_t add_line_v2(const vec4& p0, const vec4& c0, const vec4& p1, const vec4& c1);
    int build_line(const vec4& p0, const vec4& p1);

    void* map_vertex_buffer(Renderer* renderer);
    int unmap_vertex_buffer(Renderer* renderer);
    void* get_mapped_vertex_buffer() const;

    PolylineData* get_polyline_data() const;
    int share_polyline_data(Renderer* renderer, Polyline* other);
    int init_polyline_data(Renderer* renderer);
    int cleanup_polyline_data(Renderer* renderer);
    int _set_polyline_data(Renderer* renderer, PolylineData* data);

protected:
    // Turns the staged lines into the polyline's vertices.
    int _user_geometry_build();

private:
    struct PolylineBuildList;

    PolylineData* m_data = nullptr;
    PolylineBuildList* m_build_list = nullptr;
};

// A two-vertex polyline between a start and an end position. Factors
// shorten the drawn segment without moving the stored ends.
class MORVA_API Line : public Polyline {
public:
    Line();

    void set_start_position(const vec3& position);
    void set_start_position(float x, float y, float z);
    void set_end_position(const vec3& position);
    void set_end_position(float x, float y, float z);
    vec3 get_start_position() const;
    vec3 get_end_position() const;
    void set_start_color(const vec4& color);
    void set_start_color(float r, float g, float b, float a);
    void set_end_color(const vec4& color);
    void set_end_color(float r, float g, float b, float a);
    // Vertex 0 = start + (end - start) f.
    void set_start_factor(float f);
    // Vertex 1 = end - (end - start) f.
    void set_end_factor(float f);

private:
    vec3 m_start{-1.0f, 0.0f, 0.0f};
    vec3 m_end{1.0f, 0.0f, 0.0f};
};

} // namespace morva
