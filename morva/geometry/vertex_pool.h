// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/vertex_pool_data.h>
#include <morva/math/vec.h>
#include <morva/renderer_opengl/renderer_types.h>
#include <morva/scene/object.h>

#include <cstddef>

namespace morva {

class Renderer;

// An object drawing an array of vertices as point sprites whose size the
// GPU program sets. The pool's buffer can also be handed to compute
// programs as a shader storage buffer: what they write there is drawn
// without passing through the CPU. Index errors are silent.
class MORVA_API VertexPool : public Object {
public:
    VertexPool();
    ~VertexPool() override;

    int _cleanup(Renderer* renderer) override;
    void _render(Renderer* renderer) override;
    void render_geometry(Renderer* renderer) override;
    void render_geometry_prepare(Renderer* renderer) override;
    void render_geometry_draw(Renderer* renderer) override;
    void render_geometry_finish(Renderer* renderer) override;
    unsigned long get_num_vertices(Node* node) override;
    int get_renderer_id() override;

    // Separate: positions, normals and colours in arrays of their own.
    int init_pool(size_t n, bool separate);
    VertexPoolData* get_vertex_pool_data() const;
    Vertex* get_pool_ptr() const;
    size_t get_pool_size() const;
    void set_render_start_offset(int offset);
    // 0 or less draws from the start offset to the end.
    void set_render_num_vertices(int count);

    // Null for the separate layout or past the end.
    Vertex* get_vertex(unsigned long index) override;
    Vertex get_vertex_v2(unsigned long index) override;
    void set_vertex_position(size_t index, const vec4& position);
    void set_vertex_position(size_t index, const vec3& position);
    void set_vertex_position(size_t index, float x, float y, float z);
    void set_vertex_color(size_t index, const vec4& color);
    void set_vertex_color(size_t index, float r, float g, float b, float a);
    vec4 get_vertex_position(size_t index) const;
    vec4 get_vertex_color(size_t index) const;

    void* map_vertex_buffer(Renderer* renderer);
    int unmap_vertex_buffer(Renderer* renderer);
    void* get_mapped_vertex_buffer() const;

    // Interleaved pools only. The storage buffer is the pool's vertex buffer.
    bool shader_storage_init(Renderer* renderer, BUFFER_OBJECT_USAGE usage);
    int shader_storage_cleanup(Renderer* renderer);
    void* shader_storage_buffer_map(Renderer* renderer);
    void shader_storage_buffer_unmap(Renderer* renderer);
    void shader_storage_buffer_bind(Renderer* renderer);
    void shader_storage_buffer_bind_base(Renderer* renderer, unsigned int index);
    void shader_storage_buffer_unbind(Renderer* renderer);
    // Orders compute writes to the storage buffer before vertex fetching.
    void apply_memory_barriers(Renderer* renderer);

private:
    VertexPoolData* m_pool;
};

// A pool of one vertex.
class MORVA_API Point : public VertexPool {
public:
    Point();
    explicit Point(const vec3& position);

    void set_position(const vec3& position);
    void set_position(float x, float y, float z);
    void set_color(const vec4& color);
    void set_color(float r, float g, float b, float a);
};

} // namespace morva
