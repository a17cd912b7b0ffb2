// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/thread.h>
#include <morva/geometry/vertex.h>
#include <morva/geometry/vertex_attrib_array.h>

#include <cstddef>

namespace morva {

// Primitive a polyline is drawn with; other values draw nothing.
enum LINE_RENDER_MODE : int {
    LINE_RENDER_MODE_LINES = 0,
    LINE_RENDER_MODE_LINE_STRIP = 1,
    LINE_RENDER_MODE_LINE_LOOP = 2,
};

// The vertices of one or more polylines (shared by reference count) and
// the record through which the renderer keeps their buffer. Setters raise
// the changed flags; either flag makes the renderer upload every vertex.
class MORVA_API PolylineData {
public:
    PolylineData();
    virtual ~PolylineData();
    PolylineData(const PolylineData&) = delete;
    PolylineData& operator=(const PolylineData&) = delete;

    // n vertices, aligned when `alignment` is 1 or more; the line count
    // follows. 0 when memory runs out (the record is then empty).
    int alloc_vertices(size_t n);
    // 0 when there was nothing to free.
    int free_vertices();

    // Extra per-vertex vec4 attributes, (0, 0, 0, 1) at first, located by
    // the GPU program ("morva_Attrib%d").
    int alloc_user_vertex_attribs(size_t n);
    void free_user_vertex_attribs();
    void set_user_attrib(size_t array, size_t vertex, const vec4& value);
    vec4 get_user_attrib(size_t array, size_t vertex) const;

    Thread* get_thread() { return &thread; }
    Thread* get_thread_ptr() { return &thread; }
    void update_thread() { thread.update(); }
    bool check_thread() const;

    void inc_ref() { ++m_ref_count; }
    void dec_ref();
    int get_ref() const { return m_ref_count; }

    size_t line_count = 0;
    LINE_RENDER_MODE render_mode = LINE_RENDER_MODE_LINE_STRIP;
    unsigned int vertex_buffer_id = 0;
    unsigned int vertex_array_id = 0;
    void* mapped_pointer = nullptr;
    size_t vertex_count = 0;
    // Only the locations are used: the generic attribute slots.
    VertexAttribArray positions;
    VertexAttribArray normals;
    VertexAttribArray tangents;
    VertexAttribArray colors;
    VertexAttribArray uv0s;
    VertexAttribArray uv1s;
    unsigned char* raw_aligned = nullptr;
    Vertex* vertices = nullptr;
    int alignment = 0;
    bool normal_on = true;
    bool tangent_on = true;
    bool color_on = true;
    bool uv0_on = true;
    bool uv1_on = true;
    // An OpenGL usage; 0 lets the renderer pick static draw.
    unsigned int vertex_buffer_usage = 0;
    bool positions_changed = false;
    bool colors_changed = false;
    bool tessellation = false;
    bool use_generic_vertex_attribs = true;
    Thread thread;
    int renderer_id = 0;
    int vertex_start_offset = 0;
    int vertex_end_offset = -1;
    int line_start_offset = 0;
    int line_end_offset = -1;
    VertexAttribArray* user_attribs = nullptr;
    size_t num_user_attribs = 0;
    bool user_attribs_present = false;
    // Bytes the renderer gave the vertex buffer; a record reallocated to
    // another vertex count gets new storage instead of drawing past the old.
    size_t buffer_size = 0;

private:
    int m_ref_count = 0;
};

} // namespace morva
