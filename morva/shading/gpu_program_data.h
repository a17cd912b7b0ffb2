// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/thread.h>
#include <morva/math/mat4.h>
#include <morva/math/vec.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morva {

class Node;
class UniformBufferData;

// Shader stage of a GPU program. Arrays indexed by it have
// kGpuShaderTypeCount entries; value 6 names no stage.
enum GPU_SHADER_TYPE : int {
    GPU_SHADER_VERTEX = 0,
    GPU_SHADER_PIXEL = 1,
    GPU_SHADER_GEOMETRY = 2,
    GPU_SHADER_TESS_CONTROL = 3,
    GPU_SHADER_TESS_EVAL = 4,
    GPU_SHADER_COMPUTE = 5,
    GPU_SHADER_D3D_EFFECT = 7,
};

constexpr int kGpuShaderTypeCount = 8;

// "Vertex", "Pixel", ... as used in messages; empty for value 6 and for
// values outside the enumeration.
MORVA_API const char* gpu_shader_type_name(GPU_SHADER_TYPE type);

// Kind of a recorded uniform value.
enum GPU_SHADER_UNIFORM : int {
    GPU_SHADER_UNIFORM_1I = 0,
    GPU_SHADER_UNIFORM_2I = 1,
    GPU_SHADER_UNIFORM_3I = 2,
    GPU_SHADER_UNIFORM_4I = 3,
    GPU_SHADER_UNIFORM_1IV = 4,
    GPU_SHADER_UNIFORM_2IV = 5,
    GPU_SHADER_UNIFORM_3IV = 6,
    GPU_SHADER_UNIFORM_4IV = 7,
    GPU_SHADER_UNIFORM_1F = 8,
    GPU_SHADER_UNIFORM_2F = 9,
    GPU_SHADER_UNIFORM_3F = 10,
    GPU_SHADER_UNIFORM_4F = 11,
    GPU_SHADER_UNIFORM_1FV = 12,
    GPU_SHADER_UNIFORM_2FV = 13,
    GPU_SHADER_UNIFORM_3FV = 14,
    GPU_SHADER_UNIFORM_4FV = 15,
    GPU_SHADER_UNIFORM_1D = 16,
    GPU_SHADER_UNIFORM_2D = 17,
    GPU_SHADER_UNIFORM_3D = 18,
    GPU_SHADER_UNIFORM_4D = 19,
    GPU_SHADER_UNIFORM_1DV = 20,
    GPU_SHADER_UNIFORM_2DV = 21,
    GPU_SHADER_UNIFORM_3DV = 22,
    GPU_SHADER_UNIFORM_4DV = 23,
    GPU_SHADER_UNIFORM_3X3F = 24,
    GPU_SHADER_UNIFORM_4X4F = 25,
    GPU_SHADER_UNIFORM_3X3D = 26,
    GPU_SHADER_UNIFORM_4X4D = 27,
    GPU_SHADER_UNIFORM_1UI = 28,
    GPU_SHADER_UNIFORM_2UI = 29,
    GPU_SHADER_UNIFORM_3UI = 30,
    GPU_SHADER_UNIFORM_4UI = 31,
    GPU_SHADER_UNIFORM_1UI64 = 32,
    GPU_SHADER_UNIFORM_1UI64V = 33,
    GPU_SHADER_UNIFORM_2UI64V = 34,
    GPU_SHADER_UNIFORM_3UI64V = 35,
    GPU_SHADER_UNIFORM_4UI64V = 36,
};

// Automatic uniforms, in the order of their name setters.
enum AUTO_UNIFORM : int {
    AUTO_UNIFORM_MODEL = 0,
    AUTO_UNIFORM_VIEW = 1,
    AUTO_UNIFORM_PROJECTION = 2,
    AUTO_UNIFORM_MODEL_VIEW = 3,
    AUTO_UNIFORM_VIEW_PROJECTION = 4,
    AUTO_UNIFORM_MODEL_VIEW_PROJECTION = 5,
    AUTO_UNIFORM_VIEWPORT = 6,
};

constexpr int kAutoUniformCount = 7;

// One uniform value set while no renderer was at hand. The renderer
// resolves the location and sends the value when the program is bound.
struct MORVA_API GpuProgramUniform {
    static constexpr int kNameSize = 64;

    GpuProgramUniform() = default;
    ~GpuProgramUniform();
    GpuProgramUniform(const GpuProgramUniform&) = delete;
    GpuProgramUniform& operator=(const GpuProgramUniform&) = delete;

    // Keeps at most kNameSize - 1 characters.
    void set_name(const char* text);
    // Drops the owned arrays and the element count.
    void free_arrays();

    int32_t location = -1;
    // `location` was asked of the program since its last link: -1 then means
    // "not in this program", which only a new link can change.
    bool located = false;
    GPU_SHADER_UNIFORM type = GPU_SHADER_UNIFORM_1F;
    bool dirty = false;
    char name[kNameSize] = {};
    uint32_t value_ui[4] = {0, 0, 0, 0};
    vec4i value_i;
    vec4 value_f;
    vec4d value_d;
    unsigned long long value_ui64 = 0;
    mat4 value_mat4;
    mat4d value_mat4d;
    float value_mat3[9] = {};
    double value_mat3d[9] = {};
    int32_t count = 0;
    // Each holds count x components values of the uniform's kind.
    int32_t* array_i = nullptr;
    float* array_f = nullptr;
    double* array_d = nullptr;
    unsigned long long* array_ui64 = nullptr;
};

// Renderer-facing record of a GPU program: stage sources, the objects the
// renderer built from them, the automatic uniform and attribute names and
// the uniforms recorded for the next bind. The program owns it; the
// renderer reads it and fills the public fields.
class MORVA_API GpuProgramData {
public:
    static constexpr int kNumAutoAttribs = 16;
    static constexpr int kEntryPointNameSize = 128;

    GpuProgramData();
    ~GpuProgramData();
    GpuProgramData(const GpuProgramData&) = delete;
    GpuProgramData& operator=(const GpuProgramData&) = delete;

    // Owning thread.
    Thread* get_thread() { return &thread; }
    Thread* get_thread_ptr() { return &thread; }
    bool check_thread() const;
    void update_thread() { thread.update(); }

    void set_use_generic_vertex_attribs_state(bool state) { use_generic_vertex_attribs = state; }
    bool get_use_generic_vertex_attribs_state() const { return use_generic_vertex_attribs; }
    void set_valid_state(bool state) { valid = state; }
    bool is_valid() const { return valid; }

    // Stage texts. Null for a stage never loaded and for types past 7.
    const char* get_shader_source_code(GPU_SHADER_TYPE type) const;
    // Stores a NUL-terminated copy of at most `length` characters (less
    // when a zero byte comes first). False for a bad type or no memory.
    bool set_shader_source_code(GPU_SHADER_TYPE type, const char* text, size_t length);
    // Takes ownership of a text allocated with new[].
    bool adopt_shader_source_code(GPU_SHADER_TYPE type, char* text);
    bool is_shader_loaded(GPU_SHADER_TYPE type) const;

    // Info logs: copies of the first `length` characters; false for a null
    // text, a zero length or a bad type.
    bool set_shader_info_log(GPU_SHADER_TYPE type, const char* text, size_t length);
    const char* get_shader_info_log(GPU_SHADER_TYPE type) const;
    size_t get_shader_info_log_size(GPU_SHADER_TYPE type) const;
    void clear_shader_info_log(GPU_SHADER_TYPE type);
    bool set_info_log(const char* text, size_t length);
    const char* get_info_log() const { return m_info_log; }
    size_t get_info_log_size() const { return m_info_log_size; }

    // Direct3D entry points: kept for a back end this system does not have.
    bool d3d11_set_entry_point_name(GPU_SHADER_TYPE type, const char* name);
    const char* d3d11_get_entry_point_name(GPU_SHADER_TYPE type) const;
    void* d3d11_get_shader_ptr(GPU_SHADER_TYPE type) const;

    int get_renderer_id() const { return renderer_id; }

    // Uniform buffer: null until created.
    UniformBufferData* get_uniform_buffer() const { return m_uniform_buffer; }
    UniformBufferData* create_uniform_buffer();
    void kill_uniform_buffer();

    // Automatic uniform names; null switches a uniform off. False only
    // when the copy cannot be made.
    bool set_model_matrix_uniform_name(const char* name);
    bool set_view_matrix_uniform_name(const char* name);
    bool set_projection_matrix_uniform_name(const char* name);
    bool set_model_view_matrix_uniform_name(const char* name);
    bool set_view_projection_matrix_uniform_name(const char* name);
    bool set_model_view_projection_matrix_uniform_name(const char* name);
    bool set_viewport_uniform_name(const char* name);
    const char* get_model_matrix_uniform_name() const;
    const char* get_view_matrix_uniform_name() const;
    const char* get_projection_matrix_uniform_name() const;
    const char* get_model_view_matrix_uniform_name() const;
    const char* get_view_projection_matrix_uniform_name() const;
    const char* get_model_view_projection_matrix_uniform_name() const;
    const char* get_viewport_uniform_name() const;

    // Values of the automatic uniforms, set for every draw. The recorded
    // uniform of a slot's name is found once and kept until that name
    // changes or the recorded list is dropped, so no names are compared per
    // draw. wants_auto_uniform() is false when the name is off or when the
    // program was found, since its last link, not to have the uniform: its
    // value need not even be computed then. Inline, as a draw asks for
    // every slot.
    bool wants_auto_uniform(AUTO_UNIFORM slot)
    {
        const GpuProgramUniform* uniform = known_auto_uniform(slot);
        return uniform && !(uniform->located && uniform->location < 0);
    }
    void set_auto_uniform(AUTO_UNIFORM slot, const mat4& value)
    {
        if (GpuProgramUniform* uniform = known_auto_uniform(slot)) {
            uniform->value_mat4 = value;
            uniform->dirty = true;
        }
    }
    void set_auto_uniform(AUTO_UNIFORM slot, const vec4& value)
    {
        if (GpuProgramUniform* uniform = known_auto_uniform(slot)) {
            uniform->value_f = value;
            uniform->dirty = true;
        }
    }

    // Automatic attribute names, index 0 to 15 = generic attribute slot.
    // A change makes the next activation bind the slot and relink.
    bool set_vertex_attrib_name(int index, const char* name);
    const char* get_vertex_attrib_name(int index) const;

    // Recording setters: false for a null name (and for null values or a
    // count below 1 in the array forms), true once the value is recorded.
    bool set_uniform_1i(const char* name, int x);
    bool set_uniform_2i(const char* name, int x, int y);
    bool set_uniform_3i(const char* name, int x, int y, int z);
    bool set_uniform_4i(const char* name, int x, int y, int z, int w);
    bool set_uniform_1ui(const char* name, unsigned int x);
    bool set_uniform_2ui(const char* name, unsigned int x, unsigned int y);
    bool set_uniform_3ui(const char* name, unsigned int x, unsigned int y, unsigned int z);
    bool set_uniform_4ui(const char* name, unsigned int x, unsigned int y, unsigned int z, unsigned int w);
    bool set_uniform_1f(const char* name, float x);
    bool set_uniform_2f(const char* name, float x, float y);
    bool set_uniform_3f(const char* name, float x, float y, float z);
    bool set_uniform_4f(const char* name, float x, float y, float z, float w);
    bool set_uniform_1d(const char* name, double x);
    bool set_uniform_2d(const char* name, double x, double y);
    bool set_uniform_3d(const char* name, double x, double y, double z);
    bool set_uniform_4d(const char* name, double x, double y, double z, double w);
    bool set_uniform_1fv(const char* name, const float* values, int count);
    bool set_uniform_2fv(const char* name, const vec2* values, int count);
    bool set_uniform_3fv(const char* name, const vec3* values, int count);
    bool set_uniform_4fv(const char* name, const vec4* values, int count);
    bool set_uniform_1dv(const char* name, const double* values, int count);
    bool set_uniform_2dv(const char* name, const double* values, int count);
    bool set_uniform_3dv(const char* name, const double* values, int count);
    bool set_uniform_4dv(const char* name, const double* values, int count);
    bool set_uniform_1iv(const char* name, const int* values, int count);
    bool set_uniform_2iv(const char* name, const int* values, int count);
    bool set_uniform_3iv(const char* name, const int* values, int count);
    bool set_uniform_4iv(const char* name, const int* values, int count);
    // Nine and sixteen values, column-major.
    bool set_uniform_3x3f(const char* name, const float* values);
    bool set_uniform_4x4f(const char* name, const float* values);
    bool set_uniform_3x3d(const char* name, const double* values);
    bool set_uniform_4x4d(const char* name, const double* values);
    bool set_uniform_1ui64(const char* name, unsigned long long value);
    bool set_uniform_1ui64v(const char* name, const unsigned long long* values, int count);

    // First recorded uniform whose name matches over 63 characters.
    GpuProgramUniform* find_uniform(const char* name) const;
    // A fresh uniform in the first free slot; the list grows by 4 when full.
    GpuProgramUniform* get_new_uniform();
    // Dense array: the used slots come first, then nulls.
    GpuProgramUniform** get_uniforms_list() const { return m_uniforms; }
    // The capacity of the list.
    int get_num_uniforms() const { return m_num_uniforms; }
    // Marks every recorded uniform dirty and asks for a new location lookup.
    void need_bind_uniforms();
    bool init_uniforms();
    void kill_uniforms();

    // Default automatic names. free_data() drops every owned text.
    bool init_data();
    void free_data();

    // Written by the renderer.
    Thread thread;
    unsigned int program_id = 0;
    bool use_generic_vertex_attribs = false;
    bool generic_vertex_attribs_detection_pending = true;
    bool linked = false;
    bool core_vertex_attrib_locations_pending = true;
    bool instancing_vertex_attrib_locations_pending = true;
    bool valid = false;
    bool shader_loaded[kGpuShaderTypeCount] = {};
    unsigned int shader_ids[kGpuShaderTypeCount] = {};
    int renderer_id = 0;
    bool uniform_locations_resolved = false;
    // Locations of the meshes' own attributes ("morva_Attrib<i>") as this
    // link placed them, filled as draws ask (kUserAttribNotAsked: not yet);
    // emptied by every successful link.
    static constexpr int kUserAttribNotAsked = -2;
    std::vector<int> user_attrib_locations;
    // Stages (bit = GPU_SHADER_TYPE) whose text reads the fixed-function
    // matrices, as compatibility shaders may: their draws need them loaded.
    unsigned int fixed_matrix_stages = 0;
    bool reads_fixed_matrices() const { return fixed_matrix_stages != 0; }
    // The program holding this record, so the renderer can name it in its
    // error reports; null for a record that stands alone.
    const Node* owner = nullptr;

private:
    GpuProgramUniform* record(const char* name, GPU_SHADER_UNIFORM kind);
    template <class T>
    bool record_array(const char* name, GPU_SHADER_UNIFORM kind, const T* values, int count, int components,
                      T* GpuProgramUniform::*array);
    bool set_auto_uniform_name(int slot, const char* name);
    const char* get_auto_uniform_name(int slot) const;
    GpuProgramUniform* auto_uniform(AUTO_UNIFORM slot);
    GpuProgramUniform* known_auto_uniform(AUTO_UNIFORM slot)
    {
        const bool in_range = slot >= 0 && slot < kAutoUniformCount;
        return in_range && m_auto_uniforms[slot] ? m_auto_uniforms[slot] : auto_uniform(slot);
    }

    char* m_sources[kGpuShaderTypeCount] = {};
    char* m_shader_info_logs[kGpuShaderTypeCount] = {};
    size_t m_shader_info_log_sizes[kGpuShaderTypeCount] = {};
    char* m_info_log = nullptr;
    size_t m_info_log_size = 0;
    char* m_entry_point_names[kGpuShaderTypeCount] = {};
    void* m_d3d_shaders[kGpuShaderTypeCount] = {};
    UniformBufferData* m_uniform_buffer = nullptr;
    char* m_auto_uniform_names[kAutoUniformCount] = {};
    // The recorded uniform of each automatic name; null = not looked up.
    GpuProgramUniform* m_auto_uniforms[kAutoUniformCount] = {};
    char* m_attrib_names[kNumAutoAttribs] = {};
    GpuProgramUniform** m_uniforms = nullptr;
    int m_num_uniforms = 0;
};

} // namespace morva
