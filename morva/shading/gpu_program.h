// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/resource.h>
#include <morva/shading/gpu_program_data.h>

#include <cstddef>

namespace morva {

class Renderer;
struct vec2;
struct vec3;
struct vec4;

// Where one stage's text lies inside a program text.
struct MORVA_API GpuProgramSection {
    bool present = false;
    size_t offset = 0;
    size_t length = 0;
};

// A named, shared GPU program: the GLSL text of its stages, the program
// the renderer builds from them, and the uniforms set before a renderer
// was at hand. Every GPU operation goes through the renderer passed in; a
// null renderer makes those operations fail without effect, except the
// uniform setters, which then record the value for the next bind.
class MORVA_API GpuProgram : public Resource {
public:
    // Longest program or stage text accepted, in bytes. Real programs are a
    // few kilobytes; anything near this is a wrong file.
    static constexpr size_t kMaxSourceLength = 1024 * 1024;

    GpuProgram();
    ~GpuProgram() override;

    int _cleanup(Renderer* renderer) override;
    int get_renderer_id() override;

    // Cuts text[0, length) at the first occurrence of each stage marker
    // ("[Vertex_Shader]", "[Pixel_Shader]", "[Geometry_Shader]",
    // "[TessControl_Shader]", "[TessEval_Shader]", "[Compute_Shader]"). A
    // section runs from just after its marker to the next counted marker
    // or the end. Reads nothing past `length`; zero bytes are plain bytes.
    // Returns the number of markers found, -1 for a null text or sections.
    static int cut_sections(const char* text, size_t length, GpuProgramSection sections[kGpuShaderTypeCount]);

    // Program files: stage sections as above. A program needs a compute
    // section or both a vertex and a pixel section; bad input is logged.
    bool load_from_file(Renderer* renderer, const char* path);
    bool load_from_memory(Renderer* renderer, const char* text, size_t length);
    bool shader_load_from_file(Renderer* renderer, GPU_SHADER_TYPE type, const char* path);
    // Reads at most `length` characters of `text` (a zero byte ends it).
    bool shader_load_from_memory(Renderer* renderer, GPU_SHADER_TYPE type, const char* text, size_t length);

    // The stored stage logs, each after "\n" and "<stage> shader error: ".
    const char* get_shader_error_messages();
    const char* get_shader_source_code(GPU_SHADER_TYPE type) const;

    bool bind(Renderer* renderer);
    bool activate(Renderer* renderer);
    bool unbind(Renderer* renderer);
    bool deactivate(Renderer* renderer);
    bool run_compute(Renderer* renderer, unsigned int groups_x, unsigned int groups_y, unsigned int groups_z);
    int get_uniform_location(Renderer* renderer, const char* name);
    int get_vertex_attrib_location(Renderer* renderer, const char* name);

    // With a renderer the value goes to the bound program at once; without
    // one it is recorded and sent at the next bind. False for a null name.
    bool set_uniform_1i(Renderer* renderer, const char* name, int x);
    bool set_uniform_2i(Renderer* renderer, const char* name, int x, int y);
    bool set_uniform_3i(Renderer* renderer, const char* name, int x, int y, int z);
    bool set_uniform_4i(Renderer* renderer, const char* name, int x, int y, int z, int w);
    bool set_uniform_1ui(Renderer* renderer, const char* name, unsigned int x);
    bool set_uniform_2ui(Renderer* renderer, const char* name, unsigned int x, unsigned int y);
    bool set_uniform_3ui(Renderer* renderer, const char* name, unsigned int x, unsigned int y,
                         unsigned int z);
    bool set_uniform_4ui(Renderer* renderer, const char* name, unsigned int x, unsigned int y, unsigned int z,
                         unsigned int w);
    bool set_uniform_1f(Renderer* renderer, const char* name, float x);
    bool set_uniform_2f(Renderer* renderer, const char* name, float x, float y);
    bool set_uniform_3f(Renderer* renderer, const char* name, float x, float y, float z);
    bool set_uniform_4f(Renderer* renderer, const char* name, float x, float y, float z, float w);
    bool set_uniform_1d(Renderer* renderer, const char* name, double x);
    bool set_uniform_2d(Renderer* renderer, const char* name, double x, double y);
    bool set_uniform_3d(Renderer* renderer, const char* name, double x, double y, double z);
    bool set_uniform_4d(Renderer* renderer, const char* name, double x, double y, double z, double w);
    bool set_uniform_1iv(Renderer* renderer, const char* name, int* values, int count);
    bool set_uniform_2iv(Renderer* renderer, const char* name, int* values, int count);
    bool set_uniform_3iv(Renderer* renderer, const char* name, int* values, int count);
    bool set_uniform_4iv(Renderer* renderer, const char* name, int* values, int count);
    bool set_uniform_1fv(Renderer* renderer, const char* name, float* values, int count);
    bool set_uniform_2fv(Renderer* renderer, const char* name, vec2* values, int count);
    bool set_uniform_3fv(Renderer* renderer, const char* name, vec3* values, int count);
    bool set_uniform_4fv(Renderer* renderer, const char* name, vec4* values, int count);
    bool set_uniform_1dv(Renderer* renderer, const char* name, double* values, int count);
    bool set_uniform_2dv(Renderer* renderer, const char* name, double* values, int count);
    bool set_uniform_3dv(Renderer* renderer, const char* name, double* values, int count);
    bool set_uniform_4dv(Renderer* renderer, const char* name, double* values, int count);
    // Recorded as one matrix: the count only reaches the renderer.
    bool set_uniform_3x3fv(Renderer* renderer, const char* name, float* values, int count);
    bool set_uniform_4x4fv(Renderer* renderer, const char* name, float* values, int count);
    bool set_uniform_1ui64(Renderer* renderer, const char* name, unsigned long long value);
    bool set_uniform_1ui64v(Renderer* renderer, const char* name, unsigned long long* values, int count);

    bool bind_uniforms(Renderer* renderer);
    void need_bind_uniforms();

    // Automatic uniform names; null switches a uniform off.
    bool set_model_matrix_uniform_name(const char* name);
    bool set_view_matrix_uniform_name(const char* name);
    bool set_projection_matrix_uniform_name(const char* name);
    bool set_model_view_matrix_uniform_name(const char* name);
    bool set_view_projection_matrix_uniform_name(const char* name);
    const char* get_model_matrix_uniform_name() const;
    const char* get_view_matrix_uniform_name() const;
    const char* get_projection_matrix_uniform_name() const;
    const char* get_model_view_matrix_uniform_name() const;
    const char* get_view_projection_matrix_uniform_name() const;
    bool set_vertex_attrib_name(int index, const char* name);
    const char* get_vertex_attrib_name(int index) const;

    void set_use_generic_vertex_attribs_state(bool state);
    bool get_use_generic_vertex_attribs_state() const;
    void set_valid_state(bool state);
    bool is_valid() const;
    // The thread recorded by the program's data, not the node's.
    Thread* get_thread();
    Thread* get_thread_ptr();
    GpuProgramData* get_data_ptr() const { return m_data; }

    // Uniform buffer of the program's block.
    bool ub_init(Renderer* renderer, const char* block_name);
    bool ub_cleanup(Renderer* renderer);
    bool ub_bind(Renderer* renderer);
    bool ub_unbind(Renderer* renderer);
    void* ub_map(Renderer* renderer);
    bool ub_unmap(Renderer* renderer);
    bool ub_bind_base(Renderer* renderer, unsigned int binding_point);
    // Writes the index-th 64-bit word of the mapped block; false when the
    // block is not mapped or the word lies past its end.
    bool ub_set_value_ui64(Renderer* renderer, size_t index, unsigned long long value);

private:
    bool check_program_text(const char* text, size_t length, const GpuProgramSection* sections, int markers);
    void log_error(const char* message);

    GpuProgramData* m_data;
    char* m_messages;
};

} // namespace morva
