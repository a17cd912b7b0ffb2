// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/mesh_data.h>
#include <morva/geometry/vertex.h>
#include <morva/math/vec.h>
#include <morva/scene/object.h>

namespace morva {

class Renderer;

/// Which of the five per-instance arrays instancing_init creates.
struct MORVA_API InstancingInitParams {
    /// Which per-instance arrays to allocate (see Mesh::alloc_instance_arrays).
    ///@{
    bool positions = false;
    bool rotations = false;
    bool scales = false;
    bool colors = false;
    bool misc = false;
    ///@}
};

/// Sides of a flat (cloth-like) mesh whose vertex particles get attached.
enum MESH_PLANE_BORDER_TYPE {
    MESH_PLANE_BORDER_X_MIN = 1,
    MESH_PLANE_BORDER_X_MAX = 2,
    MESH_PLANE_BORDER_Z_MIN = 4,
    MESH_PLANE_BORDER_Z_MAX = 8,
    MESH_PLANE_BORDER_Y_MIN = 16,
    MESH_PLANE_BORDER_Y_MAX = 32,
};

/// An object that draws triangles. It holds one reference on a MeshData in
/// the vertex layout chosen at construction (meshes may share one), offers
/// the mesh-level operations on it, and draws it through the renderer's
/// mesh vertex buffers with its first material bound.
///
/// Allocate vertices before faces: the index width follows the vertex count.
/// Without data (an unknown vertex format) every operation fails quietly.
class MORVA_API Mesh : public Object {
public:
    Mesh();
    /// A mesh of one of the four vertex layouts; any other value leaves it
    /// without data.
    explicit Mesh(VERTEX_FORMAT format);
    ~Mesh() override;

    /// The Object hooks and queries with the mesh's own geometry behind them:
    /// buffers uploaded ahead of the first draw, the data released on clean-up,
    /// the material bound around the draw, and counts and vertices read from the
    /// attached data.
    ///@{
    int _init(Renderer* renderer) override;
    int _cleanup(Renderer* renderer) override;
    int _build() override;
    void _render(Renderer* renderer) override;
    int get_renderer_id() override;
    void render_geometry(Renderer* renderer) override;
    void render_geometry_prepare(Renderer* renderer) override;
    void render_geometry_draw(Renderer* renderer) override;
    void render_geometry_finish(Renderer* renderer) override;
    void set_tessellation_state(bool state, Node* node) override;
    unsigned long get_num_vertices(Node* node) override;
    unsigned long get_num_faces(Node* node) override;
    Vertex* get_vertex(unsigned long index) override;
    Vertex get_vertex_v2(unsigned long index) override;
    ///@}
    /// Counter-clockwise faces get normals pointing towards the viewer.
    ///@{
    int compute_faces_normal(Node* node) override;
    /// Unweighted average of the stored face normals around each vertex:
    /// run compute_faces_normal first.
    int compute_vertices_normal(Node* node) override;
    /// Vertices at the same place (within `tolerance` on each axis) share
    /// the average of their normals.
    int average_vertices_normal(float tolerance, Node* node) override;
    void scale_vertices_position(const vec4& scale, Node* node) override;
    void flip_faces(Node* node) override;
    void flip_vertex_normals(Node* node) override;
    void set_vertices_color(const vec4& color, Node* node) override;
    using Object::set_vertices_color;
    void set_vertices_color(float r, float g, float b, float a, Node* node);
    int update_bounding_sphere(Node* node) override;
    ///@}

    /// Data attachment. Letting go of the last reference destroys the data
    /// and, with a renderer, its GPU buffers.
    ///@{
    int init_mesh_data(Renderer* renderer, VERTEX_FORMAT format);
    int _set_mesh_data(Renderer* renderer, MeshData* data);
    int share_mesh_data(Renderer* renderer, Mesh* other);
    int cleanup_mesh_data(Renderer* renderer);
    MeshData* get_mesh_data() const;
    void free_mesh_data();
    ///@}

    /// Layout of the next vertex allocation: separate arrays per attribute or
    /// interleaved records, and their alignment in bytes (0: none).
    int set_vertex_alloc_params(bool separate_arrays, int alignment);
    /// Failures are logged; the counts are back at 0 afterwards.
    ///@{
    int alloc_vertex_data(unsigned long count);
    int alloc_user_vertex_attribs(unsigned long count);
    /// Every face starts as (0, 0, 0) with normal (0, 0, 0, 1) and no
    /// material (-1).
    int alloc_face_data(unsigned long count, bool force_32bit);
    void free_vertex_attrib_array(VertexAttribArray& array);
    ///@}

    /// Per-vertex access by index; setters raise the matching changed flag so
    /// the next draw uploads it. Out-of-range indexes are ignored (getters give
    /// default values).
    ///@{
    void set_vertex_position(unsigned long index, const vec4& position);
    void set_vertex_position_w(unsigned long index, float w);
    vec4 get_vertex_position(unsigned long index) const;
    int get_vertex_absolute_position(unsigned long index, vec4* out);
    void set_vertex_normal(unsigned long index, const vec4& normal);
    vec4 get_vertex_normal(unsigned long index) const;
    void set_vertex_tangent(unsigned long index, const vec4& tangent);
    vec4 get_vertex_tangent(unsigned long index) const;
    void set_vertex_color(unsigned long index, const vec4& color);
    vec4 get_vertex_color(unsigned long index) const;
    ///@}
    /// Units 0 and 1; other units are ignored when setting and read unit 0.
    ///@{
    void set_vertex_uv(unsigned long index, const vec4& uv, int unit);
    vec4 get_vertex_uv(unsigned long index, int unit) const;
    void set_user_vertex_attrib(unsigned long array, unsigned long index, const vec4& value);
    vec4 get_user_vertex_attrib(unsigned long array, unsigned long index) const;
    ///@}

    /// The three vertex indexes of a face, in the current index width.
    void set_face_indexes(unsigned long face, unsigned int a, unsigned int b, unsigned int c);
    /// Null outputs are skipped.
    ///@{
    void get_face_indexes(unsigned long face, unsigned int* a, unsigned int* b, unsigned int* c) const;
    int set_face_material(int material, unsigned long face);
    void set_material_to_all_faces(int material);
    void set_draw_start_end_vertex(unsigned long start, unsigned long end);
    ///@}

    /// Quads drawn as their outline (two triangles sharing a hidden edge).
    ///@{
    void set_render_wireframe_quad_state(bool state);
    bool get_render_wireframe_quad_state() const;
    ///@}

    /// The vertex buffer mapped into memory for direct writes, and unmapped;
    /// null or 0 without a renderer or buffer.
    ///@{
    void* map_vertex_buffer(Renderer* renderer);
    ///@}
    /// Separate-array meshes only.
    ///@{
    vec4* map_vertex_buffer_vec4(Renderer* renderer);
    int unmap_vertex_buffer(Renderer* renderer);
    void* get_map_vertex_buffer() const;
    vec4* get_mapped_vertex_buffer_vec4() const;
    ///@}

    /// Instancing: one vec4 per instance in each selected array, drawn at the
    /// fixed instance attribute locations. Out-of-range indices and missing
    /// arrays are ignored by the setters and read as (0, 0, 0, 1).
    ///@{
    int instancing_init(unsigned long count, InstancingInitParams& params, int alignment);
    void instancing_cleanup();
    unsigned long get_num_instances() const;
    void set_instance_position(unsigned long index, const vec4& value);
    vec4 get_instance_position(unsigned long index) const;
    void instance_position_need_update();
    vec4* get_instances_positions_vec4_ptr() const;
    void set_instance_rotation(unsigned long index, const vec4& value);
    vec4 get_instance_rotation(unsigned long index) const;
    void instance_rotation_need_update();
    vec4* get_instances_rotations_vec4_ptr() const;
    void set_instance_scale(unsigned long index, const vec4& value);
    vec4 get_instance_scale(unsigned long index) const;
    void instance_scale_need_update();
    vec4* get_instances_scales_vec4_ptr() const;
    void set_instance_color(unsigned long index, const vec4& value);
    vec4 get_instance_color(unsigned long index) const;
    void instance_color_need_update();
    vec4* get_instances_colors() const;
    void set_instance_misc(unsigned long index, const vec4& value);
    vec4 get_instance_misc(unsigned long index) const;
    void instance_misc_need_update();
    vec4* get_instances_miscs() const;
    ///@}

    /// Material subsets: one face range per material of the object, built
    /// from the per-face material ids (faces of one material contiguous).
    ///@{
    int init_subsets();
    int _init_material_subset(unsigned long index, MaterialSubset* subset);
    unsigned long get_num_subsets() const;
    void render_subset(Renderer* renderer, unsigned long index);
    void render_subset_geometry(Renderer* renderer, unsigned long index);
    void render_subset_geometry_draw(Renderer* renderer, unsigned long index);
    ///@}

    /// Geometry built vertex by vertex and face by face; the next build turns
    /// what is staged into the mesh's data.
    ///@{
    unsigned long user_geometry_add_vertex(const vec4& position);
    int user_geometry_set_vertex_position(unsigned long index, const vec4& position);
    int user_geometry_set_vertex_color(unsigned long index, const vec4& color);
    int user_geometry_set_vertex_normal(unsigned long index, const vec4& normal);
    int user_geometry_set_vertex_uv0(unsigned long index, const vec4& uv);
    int user_geometry_add_face32(unsigned long a, unsigned long b, unsigned long c);
    /// Turns the staged vertices and faces into the mesh's geometry; 0 (and
    /// the mesh untouched) when nothing usable is staged.
    int _user_geometry_build();
    int user_geometry_cleanup();
    ///@}

    /// Vertex particles (cloth simulation): one vec4 per vertex, w = 0 marks
    /// a particle held in place.
    ///@{
    void set_vertex_particle(unsigned long index, const vec4& particle);
    void set_vertex_particle_w(unsigned long index, float w);
    void set_vertices_particle_w(float w);
    vec4* get_vertex_particles() const;
    int update_vertex_particle_from_position();
    int vertex_particle_attach_border(MESH_PLANE_BORDER_TYPE border);
    int vertex_particle_attach_border_two_points(MESH_PLANE_BORDER_TYPE border);
    ///@}

    /// Vertices and faces of `src` replace this mesh's; refused (0, nothing
    /// changed) for a source of another vertex format or sharing this data.
    ///@{
    int copy_geometry(Mesh* src);
    /// Positions and normals blended between two meshes of equal vertex count.
    int do_linear_tweening(Mesh* a, Mesh* b, float t);
    ///@}

    struct MeshBuildUserGeometryData;

private:
    /// Writes one attribute of staged vertex `index`; 0 when there is none.
    ///@{
    int _user_geometry_set(unsigned long index, const vec4& value, vec4 Vertex::*field);
    /// A draw with `material` in one renderer call; false, with the
    /// material's program and the mesh's buffers untouched, when the general
    /// path must draw it.
    bool render_direct(Renderer* renderer, Material* material);
    bool draws_with_mesh_steps();
    ///@}

    MeshData* m_mesh_data = nullptr;
    MeshBuildUserGeometryData* m_user_geometry = nullptr;
    /// Whether this object's class draws with Mesh's own steps: -1 until
    /// first asked.
    signed char m_mesh_steps = -1;
};

} // namespace morva
