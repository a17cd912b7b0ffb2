// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/vertex.h>
#include <morva/math/mat4.h>
#include <morva/math/quat.h>
#include <morva/math/vec.h>
#include <morva/scene/node.h>
#include <morva/shading/image.h>

namespace morva {

class GpuProgram;
class GpuProgramData;
class Material;
class Renderer;
class Tripod;

// A node that occupies space and can be drawn: a transform, materials, an
// optional GPU program, a bounding sphere and the render hooks through
// which every drawable class feeds the renderer.
//
// Operations taking a trailing Node* propagate: null changes the receiver
// only; non-null repeats the call on every Object child of that node, each
// child passing itself. Children that are not objects are skipped.
class MORVA_API Object : public Node {
public:
    Object();
    ~Object() override;

    int _init(Renderer* renderer) override;
    int _cleanup(Renderer* renderer) override;
    int _build() override;
    void _render(Renderer* renderer) override;

    virtual void render_geometry(Renderer* renderer);
    virtual void render_geometry_prepare(Renderer* renderer);
    virtual void render_geometry_draw(Renderer* renderer);
    virtual void render_geometry_finish(Renderer* renderer);
    virtual void set_use_generic_vertex_attribs_state(bool state, Node* node);
    // True selects the legacy path: client arrays and fixed-function matrices.
    virtual void set_opengl_2_3_rendering_states(bool gl2, Node* node);
    virtual void set_use_gl2_vertex_array_state(bool state, Node* node);
    virtual void set_use_fixed_mvp_matrices_state(bool state, Node* node);
    virtual void set_tessellation_state(bool state, Node* node);
    // Loads the fixed-function matrices (when `fixed` or without a program)
    // and records the automatic matrix uniforms the program declares.
    virtual void render_apply_automatic_uniforms(Renderer* renderer, GpuProgramData* program, bool fixed);
    virtual void display_tripod(Renderer* renderer, Node* node);
    virtual void render_tripod(Renderer* renderer, const vec4& size);
    virtual void set_gpu_program(GpuProgram* program, Node* node);
    virtual unsigned long get_num_vertices(Node* node);
    virtual unsigned long get_num_faces(Node* node);
    virtual Vertex* get_vertex(unsigned long index);
    virtual Vertex get_vertex_v2(unsigned long index);
    virtual int compute_faces_normal(Node* node);
    virtual int compute_vertices_normal(Node* node);
    virtual int average_vertices_normal(float tolerance, Node* node);
    virtual int add_material(Material* material, Node* node);
    virtual int remove_material(Material* material, Node* node);
    virtual void scale_vertices_position(const vec4& scale, Node* node);
    virtual void flip_faces(Node* node);
    virtual void flip_vertex_normals(Node* node);
    virtual void set_vertices_color(const vec4& color, Node* node);
    virtual int update_bounding_sphere(Node* node);

    // Transform, kept by the tripod.
    void set_position(float x, float y, float z);
    void set_position(const vec4& position);
    vec4 get_position() const;
    // Degrees.
    void set_orientation_euler_xyz(float x, float y, float z);
    void set_orientation(const quat& orientation);
    quat get_orientation();
    void set_scale(float x, float y, float z);
    void set_scale(const vec4& scale);
    vec4 get_scale() const;
    void set_transform(const mat4& transform);
    void set_transform(float* transform);
    mat4 get_transform();
    // Own transform composed with those of the Object ancestors, up to the
    // first ancestor that is not an Object.
    mat4 get_absolute_transform();
    float* get_absolute_transform_float_ptr();
    // Where the object's origin lies in the world.
    vec4 get_absolute_position();
    Tripod* get_tripod();

    void set_projection_matrix(const mat4& m, Node* node);
    mat4 get_projection_matrix() const;
    void set_view_matrix(const mat4& m, Node* node);
    mat4 get_view_matrix() const;

    bool get_use_generic_vertex_attribs_state() const;
    bool get_use_gl2_vertex_array_state() const;
    bool get_use_fixed_mvp_matrices_state() const;
    GpuProgram* get_gpu_program() const;
    void set_display_tripod_state(bool state, Node* node);
    bool get_display_tripod_state() const;
    void set_tripod_size(float x, float y, float z, Node* node);
    vec4 get_tripod_size() const;
    void set_display_grid_state(bool state, Node* node);
    bool get_display_grid_state() const;
    int set_grid_params(float size_x, float size_z, int div_x, int div_z, bool lines, bool frame);
    void display_grid(Renderer* renderer, Node* node);
    void render_grid(Renderer* renderer, float size_x, float size_z, int div_x, int div_z, bool lines,
                     bool frame);
    void update_build_state(bool state);
    bool get_build_state() const;

    unsigned long get_num_materials() const;
    Material* get_material_by_index(unsigned long index) const;
    Material* get_material_by_name(const char* name) const;
    Material* get_material(int id) const;
    void remove_all_materials(Renderer* renderer, Node* node);
    void async_texture_loading_process_all_materials(Renderer* renderer, const char* directory,
                                                     PIXEL_FORMAT format, bool flag, Node* node);
    void set_all_materials_texture_unit_offset(unsigned long offset, Node* node);

    void set_bounding_sphere(const vec4& center, float radius);
    vec4 get_bounding_sphere_center() const;
    float get_bounding_sphere_radius() const;
    void bounding_sphere_use_inscribed_sphere(bool state);
    bool bounding_sphere_inscribed_sphere() const;

    struct ObjectData;

protected:
    // Binds `material` (may be null), supplies the automatic uniforms, draws
    // the geometry and unbinds. Without an active program a textured
    // material gets fixed-function 2D texturing for the draw.
    void render_geometry_with_material(Renderer* renderer, Material* material);

    bool instancing_active = false;
    bool user_attribs_present = false;
    bool use_generic_vertex_attribs = true;

    // Calls `op` on every Object child of `node`; nothing for a null node.
    template <class Op> static void for_each_object_child(Node* node, Op op)
    {
        if (!node) {
            return;
        }
        for (unsigned long i = 0; i < node->get_num_children(); ++i) {
            Node* child = node->get_child(i);
            if (child && child->is_type_of(NODE_TYPE_OBJECT)) {
                op(static_cast<Object*>(child));
            }
        }
    }

private:
    ObjectData* m_data;

protected:
    float grid_size_x = 10.0f;
    float grid_size_z = 10.0f;
    int grid_div_x = 10;
    int grid_div_z = 10;
    bool grid_lines = true;
    bool grid_frame = true;
    bool display_grid_state = false;
};

} // namespace morva
