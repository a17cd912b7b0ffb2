// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/record_memory.h>
#include <morva/core/thread.h>
#include <morva/geometry/mesh_data_layout.h>
#include <morva/geometry/vertex.h>
#include <morva/geometry/vertex_attrib_array.h>
#include <morva/math/vec.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace morva {

// CPU-side geometry of one mesh and the record through which the renderer
// keeps that mesh's buffer objects. This base class stores the 96-byte
// `Vertex` layout; a variant hands it the layout of its own record type and
// every layout-dependent operation goes through that.
//
// Vertices live either in one array per attribute (separate arrays) or in
// one array of vertex records (interleaved). Writers raise the dirty flag
// of what they changed; the renderer uploads what is dirty and clears it.
class MORVA_API MeshData : public RecordMemory {
public:
    MeshData();
    virtual ~MeshData();
    MeshData(const MeshData&) = delete;
    MeshData& operator=(const MeshData&) = delete;

    // Null in separate-array mode, in the variants and past the count.
    virtual Vertex* get_vertex(unsigned long index);
    // A base-layout copy of vertex `index` from whatever layout is stored.
    virtual Vertex get_vertex_v2(unsigned long index);
    virtual unsigned int get_vertex_elt_size() const;
    virtual void* get_vertex_ptr();

    virtual unsigned int get_position_elt_size() const;
    virtual unsigned int get_color_elt_size() const;
    virtual unsigned int get_normal_elt_size() const;
    virtual unsigned int get_uv0_elt_size() const;
    virtual unsigned int get_uv1_elt_size() const;
    virtual unsigned int get_tangent_elt_size() const;

    virtual unsigned int get_position_vector_dim() const;
    virtual unsigned int get_color_vector_dim() const;
    virtual unsigned int get_normal_vector_dim() const;
    virtual unsigned int get_uv0_vector_dim() const;
    virtual unsigned int get_uv1_vector_dim() const;
    virtual unsigned int get_tangent_vector_dim() const;

    virtual unsigned int get_position_size() const;
    virtual unsigned int get_color_size() const;
    virtual unsigned int get_normal_size() const;
    virtual unsigned int get_uv0_size() const;
    virtual unsigned int get_uv1_size() const;
    virtual unsigned int get_tangent_size() const;

    // Separate arrays only: null in interleaved mode and for missing attributes.
    virtual void* get_position_ptr();
    virtual void* get_color_ptr();
    virtual void* get_normal_ptr();
    virtual void* get_uv0_ptr();
    virtual void* get_uv1_ptr();
    virtual void* get_tangent_ptr();

    virtual vec3 get_position(unsigned long index) const;
    virtual vec4 get_position_4f(unsigned long index) const;
    virtual vec4 get_color(unsigned long index) const;
    virtual vec3 get_normal(unsigned long index) const;
    virtual vec4 get_uv0(unsigned long index) const;
    virtual vec4 get_uv1(unsigned long index) const;
    virtual vec4 get_tangent(unsigned long index) const;
    virtual vec4 get_user_attrib(unsigned long array, unsigned long index) const;

    virtual void set_position(unsigned long index, const vec3& position);
    virtual void set_position(unsigned long index, const vec4& position);
    virtual void set_normal(unsigned long index, const vec3& normal);
    virtual void set_color(unsigned long index, const vec4& color);
    virtual void set_uv0(unsigned long index, const vec4& uv);
    virtual void set_uv1(unsigned long index, const vec4& uv);
    virtual void set_tangent(unsigned long index, const vec4& tangent);
    virtual void set_user_attrib(unsigned long array, unsigned long index, const vec4& value);

    // Storage held from an earlier allocation is released first. On
    // failure the counts are back at 0 and the failure is logged.
    virtual int alloc_vertex_data(unsigned long count);
    virtual int alloc_vertex_data_v2(unsigned long count, unsigned long user_attrib_count);
    virtual int free_vertex_data();
    // Refused (0) when the two data differ in vertex format.
    virtual int copy_vertex_data(MeshData* src);
    virtual int alloc_quad_edge_data(unsigned long count);
    virtual void free_quad_edge_data();

    unsigned long get_num_vertices() const { return num_vertices; }
    bool has_separate_vertex_arrays() const { return separate_arrays; }

    int get_position_attrib_location() const { return m_position_location; }
    int get_color_attrib_location() const { return m_color_location; }
    int get_normal_attrib_location() const { return m_normal_location; }
    int get_uv0_attrib_location() const { return m_uv0_location; }
    int get_uv1_attrib_location() const { return m_uv1_location; }
    int get_tangent_attrib_location() const { return m_tangent_location; }
    void set_position_attrib_location(int location);
    void set_color_attrib_location(int location);
    void set_normal_attrib_location(int location);
    void set_uv0_attrib_location(int location);
    void set_uv1_attrib_location(int location);
    void set_tangent_attrib_location(int location);

    // User attributes: four floats per vertex in arrays of their own.
    int alloc_user_vertex_attribs(unsigned long count);
    void free_user_vertex_attribs();
    void set_user_attrib_location(unsigned long array, int location);
    int get_user_attrib_location(unsigned long array) const;

    // Faces are 16-bit when the vertex count fits and 32-bit otherwise or
    // when forced. On failure the face count is back at 0; the reason is
    // written to `error` when given.
    int alloc_face_data(unsigned long count, bool force_32bit, std::string* error = nullptr);
    void free_face_data();
    int set_face(unsigned long face, uint32_t a, uint32_t b, uint32_t c);
    int get_face(unsigned long face, uint32_t* a, uint32_t* b, uint32_t* c) const;

    int alloc_subsets(unsigned long count);
    void free_subsets();

    // Instance arrays, one vec4 per instance, aligned when alignment > 0.
    int alloc_instance_arrays(unsigned long count, bool positions, bool rotations, bool scales, bool colors,
                              bool miscs, int alignment);
    void free_instance_arrays();

    static int alloc_vertex_attrib_array(VertexAttribArray& array, unsigned long count, int alignment);
    static void free_vertex_attrib_array(VertexAttribArray& array);
    static void free_vertex_attrib_array_3f(VertexAttribArray_3f& array);
    static void free_vertex_attrib_array_2f(VertexAttribArray_2f& array);

    Thread* get_thread() { return &thread; }
    Thread* get_thread_ptr() { return &thread; }
    void update_thread() { thread.update(); }
    bool check_thread() const;

    void inc_ref() { ++m_ref_count; }
    void dec_ref();
    int get_ref() const { return m_ref_count; }

    VERTEX_FORMAT get_vertex_format() const { return m_vertex_format; }
    void set_vertex_format(VERTEX_FORMAT format) { m_vertex_format = format; }

    void set_use_generic_vertex_attribs_state(bool state) { use_generic_vertex_attribs = state; }
    bool get_use_generic_vertex_attribs_state() const { return use_generic_vertex_attribs; }

    // The record the mesh and the renderer share. Buffer names, usages and
    // the renderer id belong to the renderer.
    //
    // What every draw reads comes first and stays together: a frame of many
    // small meshes is bound by the cache lines each draw touches, not by the
    // instructions.
    unsigned int vertex_buffer_id = 0;
    unsigned int vertex_array_id = 0;
    // Bytes of storage behind vertex_buffer_id: a mesh rebuilt with another
    // vertex count gets new storage and a new attribute layout.
    size_t vertex_buffer_size = 0;
    // Element buffer the vertex array object records; the renderer rebinds
    // it when the drawn index set (faces or quad edges) changes.
    unsigned int vertex_array_element_buffer_id = 0;
    unsigned int index_buffer_id = 0;
    size_t num_vertices = 0;
    size_t num_faces = 0;
    // The counts the vertex block was placed for: a mesh whose counts change
    // gets storage that holds them and attribute pointers at the blocks' new
    // places.
    size_t vertex_buffer_vertices = 0;
    size_t vertex_buffer_user_attribs = 0;
    size_t num_user_attribs = 0;
    VertexAttribArray* user_attribs = nullptr;
    MaterialSubset* current_subset = nullptr;
    size_t num_instances = 0;
    unsigned int instance_buffer_id = 0;
    unsigned int index_width = 32;
    // Bytes of instance storage.
    size_t instance_buffer_size = 0;
    unsigned int quad_edge_buffer_id = 0;
    bool separate_arrays = true;
    bool vertex_buffer_separate = false;
    bool render_wireframe_quads = false;
    bool quad_edge_upload_needed = false;
    bool faces_dirty = false;
    bool positions_dirty = false;
    bool normals_dirty = false;
    bool tangents_dirty = false;
    bool colors_dirty = false;
    bool uv0_dirty = false;
    bool uv1_dirty = false;
    bool tessellation = false;
    bool use_generic_vertex_attribs = true;
    bool user_attribs_present = false;

    void* mapped_vertex_buffer = nullptr;
    size_t draw_start_vertex = 0;
    size_t draw_end_vertex = 0;
    int alignment = 0;
    vec4* vertex_particles = nullptr;

    FaceU16* faces_u16 = nullptr;
    FaceU32* faces_u32 = nullptr;
    vec4* face_normals = nullptr;
    int* face_material_ids = nullptr;

    uint32_t* quad_edge_indices = nullptr;
    size_t num_quad_edge_indices = 0;

    VertexAttribArray instance_positions;
    VertexAttribArray instance_rotations;
    VertexAttribArray instance_scales;
    VertexAttribArray instance_colors;
    VertexAttribArray instance_miscs;

    int vertex_buffer_usage = 0;
    int index_buffer_usage = 0;

    size_t instance_buffer_instances = 0;
    // Which of the five instance arrays had a block (bit i: array i).
    unsigned int instance_buffer_arrays = 0;

    bool instance_positions_dirty = false;
    bool instance_rotations_dirty = false;
    bool instance_scales_dirty = false;
    bool instance_colors_dirty = false;
    bool instance_miscs_dirty = false;

    MaterialSubset* subsets = nullptr;
    size_t num_subsets = 0;

    Thread thread;
    int renderer_id = 0;
    int owner_mesh_id = 0;

protected:
    // Stores the vertices in `layout` from now on; a variant passes a member
    // of its own from its constructor. Allocation failures are then logged
    // under `log_name`.
    void use_vertex_layout(VertexLayout& layout, const char* log_name);
    // Allocates the layout's arrays and the particles for `count` vertices;
    // catches, logs and undoes its own failures.
    virtual int _alloc_vertex_storage(unsigned long count);
    // Releases the user attributes and particles and zeroes the count.
    void _free_common_vertex_data();
    // Used by the allocators when something throws: release and zero.
    void _undo_vertex_allocation();
    void _alloc_particles();
    void log_alloc_failure(unsigned long count, const char* what) const;

private:
    VertexSpan span() const { return VertexSpan{num_vertices, separate_arrays}; }
    vec4 read(VertexAttrib attrib, unsigned long index) const
    {
        return m_layout->read(span(), attrib, index);
    }
    bool write(VertexAttrib attrib, unsigned long index, const vec4& value)
    {
        return m_layout->write(span(), attrib, index, value);
    }
    void log_storage_failure(unsigned long count, const char* what) const;
    void alloc_user_arrays(unsigned long count);

    int m_position_location = 0;
    int m_color_location = 1;
    int m_normal_location = 2;
    int m_uv0_location = 3;
    int m_uv1_location = 4;
    int m_tangent_location = 5;
    int m_ref_count = 0;
    VERTEX_FORMAT m_vertex_format = VERTEX_FORMAT_DEFAULT;

    VertexLayoutOf<Vertex> m_base_layout;
    VertexLayout* m_layout = &m_base_layout;
    const char* m_layout_log_name = nullptr;
};

} // namespace morva
