/*
 * Declares a mesh-data class whose vertex record holds only position, normal and first uv,
 * overriding each per-attribute size, pointer, getter and setter of MeshData. The record is 12 +
 * 12 + 8 = 32 bytes: two vec3s and one vec2. The storage fields are three separate attribute
 * arrays, vec3 for positions and normals and vec2 for uv0, next to a pointer to Vertex_32 records.
 * The constructor sets the color, second-uv and tangent attribute locations to -1.
 */
#pragma once

#include <morva/geometry/mesh_data.h>

namespace morva {

// 32-byte layout: position (vec3), normal (vec3), uv0 (vec2).
// Attributes the layout lacks read as (0, 0, 0, 1) and ignore writes.
class MeshData_32 : public MeshData {
public:
    MeshData_32();
    ~MeshData_32() override;

    Vertex* get_vertex(unsigned long index) override;
    Vertex get_vertex_v2(unsigned long index) override;
    unsigned int get_vertex_elt_size() const override;
    void* get_vertex_ptr() override;

    unsigned int get_position_elt_size() const override;
    unsigned int get_color_elt_size() const override;
    unsigned int get_normal_elt_size() const override;
    unsigned int get_uv0_elt_size() const override;
    unsigned int get_uv1_elt_size() const override;
    unsigned int get_tangent_elt_size() const override;

    unsigned int get_position_vector_dim() const override;
    unsigned int get_color_vector_dim() const override;
    unsigned int get_normal_vector_dim() const override;
    unsigned int get_uv0_vector_dim() const override;
    unsigned int get_uv1_vector_dim() const override;
    unsigned int get_tangent_vector_dim() const override;

    unsigned int get_position_size() const override;
    unsigned int get_color_size() const override;
    unsigned int get_normal_size() const override;
    unsigned int get_uv0_size() const override;
    unsigned int get_uv1_size() const override;
    unsigned int get_tangent_size() const override;

    void* get_position_ptr() override;
    void* get_color_ptr() override;
    void* get_normal_ptr() override;
    void* get_uv0_ptr() override;
    void* get_uv1_ptr() override;
    void* get_tangent_ptr() override;

    vec3 get_position(unsigned long index) const override;
    vec4 get_position_4f(unsigned long index) const override;
    vec4 get_color(unsigned long index) const override;
    vec3 get_normal(unsigned long index) const override;
    // Returns vec4 although uv0 is stored as two floats per vertex.
    vec4 get_uv0(unsigned long index) const override;
    vec4 get_uv1(unsigned long index) const override;
    vec4 get_tangent(unsigned long index) const override;

    void set_position(unsigned long index, const vec3& position) override;
    void set_position(unsigned long index, const vec4& position) override;
    void set_normal(unsigned long index, const vec3& normal) override;
    void set_color(unsigned long index, const vec4& color) override;
    // Takes a vec4, but the uv0 storage keeps only two floats per vertex, so the other two
    // components cannot be held.
    void set_uv0(unsigned long index, const vec4& uv) override;
    void set_uv1(unsigned long index, const vec4& uv) override;
    void set_tangent(unsigned long index, const vec4& tangent) override;

    int alloc_vertex_data(unsigned long count) override;
    int free_vertex_data() override;

protected:
    int _alloc_vertex_storage(unsigned long count) override;

private:
    void release_layout();
    // These helpers are const yet hand out writable pointers to one vertex's element, which lets
    // const getters and the setters share them.
    vec3* position_slot(unsigned long index) const;
    vec3* normal_slot(unsigned long index) const;
    vec2* uv0_slot(unsigned long index) const;

    // In separate-array mode each attribute lives in its own array; VertexAttribArray_3f holds
    // vec3 elements and VertexAttribArray_2f holds vec2.
    VertexAttribArray_3f m_positions;
    VertexAttribArray_3f m_normals;
    VertexAttribArray_2f m_uv0s;
    // Interleaved records; null until storage is allocated.
    Vertex_32* m_vertices = nullptr;
};

} // namespace morva
