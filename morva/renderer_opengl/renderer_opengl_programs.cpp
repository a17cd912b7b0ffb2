#include <morva/renderer_opengl/renderer_opengl.h>

#include <morva/renderer_opengl/gl_entry_points.h>

namespace morva {

// GPU program back end.
// Operations without a back end yet give their failure result: 0, -1 for
// locations, false, null, or nothing.

int RendererOpenGL::gpu_program_kill(GpuProgramData*)
{
    return 0;
}

int RendererOpenGL::gpu_program_load_shader_from_memory(GpuProgramData*, GPU_SHADER_TYPE, const char*, size_t)
{
    return 0;
}

int RendererOpenGL::gpu_program_activate(GpuProgramData*)
{
    return 0;
}

int RendererOpenGL::gpu_program_deactivate(GpuProgramData*)
{
    m_ctx.active_program_name = 0;
    m_ctx.active_program = nullptr;
    if (m_gl->glUseProgram)
        m_gl->glUseProgram(0);
    return 1;
}

GpuProgramData* RendererOpenGL::gpu_program_get_active_program()
{
    return m_ctx.active_program;
}

int RendererOpenGL::gpu_program_update_core_vertex_attrib_locations(GpuProgramData*)
{
    return 0;
}

int RendererOpenGL::gpu_program_update_user_vertex_attrib_locations_mesh(GpuProgramData*, MeshData*)
{
    return 0;
}

int RendererOpenGL::gpu_program_update_user_vertex_attrib_locations_polyline(GpuProgramData*, PolylineData*)
{
    return 0;
}

bool RendererOpenGL::gpu_program_update_instancing_vertex_attrib_locations_mesh(GpuProgramData*, MeshData*)
{
    return false;
}

int RendererOpenGL::gpu_program_update_instancing_vertex_attrib_locations(GpuProgramData*)
{
    return 0;
}

int RendererOpenGL::gpu_program_link(GpuProgramData*)
{
    return 0;
}

int RendererOpenGL::gpu_program_get_validate_status(GpuProgramData*)
{
    return 0;
}

int RendererOpenGL::gpu_program_run_compute(GpuProgramData*, unsigned int, unsigned int, unsigned int)
{
    return 0;
}

int RendererOpenGL::gpu_program_get_shader_compile_status(GPU_SHADER_TYPE, const char*, char*, size_t)
{
    return 0;
}

int RendererOpenGL::gpu_program_recreate_program(GpuProgramData*)
{
    return 0;
}

int RendererOpenGL::gpu_program_update_shader(GpuProgramData*, GPU_SHADER_TYPE, const char*, size_t)
{
    return 0;
}

int RendererOpenGL::gpu_program_get_vertex_attrib_location(GpuProgramData*, const char*)
{
    return -1;
}

int RendererOpenGL::gpu_program_bind_vertex_attrib_location(GpuProgramData*, const char*, int)
{
    return 0;
}

int RendererOpenGL::gpu_program_get_uniform_location(GpuProgramData*, const char*)
{
    return -1;
}

void RendererOpenGL::gpu_program_set_uniform_1i(GpuProgramData*, const char*, int) {}

void RendererOpenGL::gpu_program_set_uniform_1f(GpuProgramData*, const char*, float) {}

void RendererOpenGL::gpu_program_set_uniform_2i(GpuProgramData*, const char*, int, int) {}

void RendererOpenGL::gpu_program_set_uniform_2f(GpuProgramData*, const char*, float, float) {}

void RendererOpenGL::gpu_program_set_uniform_3i(GpuProgramData*, const char*, int, int, int) {}

void RendererOpenGL::gpu_program_set_uniform_3f(GpuProgramData*, const char*, float, float, float) {}

void RendererOpenGL::gpu_program_set_uniform_4i(GpuProgramData*, const char*, int, int, int, int) {}

void RendererOpenGL::gpu_program_set_uniform_1iv(GpuProgramData*, const char*, int*, int) {}

void RendererOpenGL::gpu_program_set_uniform_2iv(GpuProgramData*, const char*, int*, int) {}

void RendererOpenGL::gpu_program_set_uniform_3iv(GpuProgramData*, const char*, int*, int) {}

void RendererOpenGL::gpu_program_set_uniform_4iv(GpuProgramData*, const char*, int*, int) {}

void RendererOpenGL::gpu_program_set_uniform_4f(GpuProgramData*, const char*, float, float, float, float) {}

void RendererOpenGL::gpu_program_set_uniform_1fv(GpuProgramData*, const char*, float*, int) {}

void RendererOpenGL::gpu_program_set_uniform_2fv(GpuProgramData*, const char*, vec2*, int) {}

void RendererOpenGL::gpu_program_set_uniform_3fv(GpuProgramData*, const char*, vec3*, int) {}

void RendererOpenGL::gpu_program_set_uniform_4fv(GpuProgramData*, const char*, vec4*, int) {}

void RendererOpenGL::gpu_program_set_uniform_1dv(GpuProgramData*, const char*, double*, int) {}

void RendererOpenGL::gpu_program_set_uniform_2dv(GpuProgramData*, const char*, double*, int) {}

void RendererOpenGL::gpu_program_set_uniform_3dv(GpuProgramData*, const char*, double*, int) {}

void RendererOpenGL::gpu_program_set_uniform_4dv(GpuProgramData*, const char*, double*, int) {}

void RendererOpenGL::gpu_program_set_uniform_3x3fv(GpuProgramData*, const char*, float*, int) {}

void RendererOpenGL::gpu_program_set_uniform_4x4fv(GpuProgramData*, const char*, float*, int) {}

void RendererOpenGL::gpu_program_set_uniform_1i_loc(int, int) {}

void RendererOpenGL::gpu_program_set_uniform_1f_loc(int, float) {}

void RendererOpenGL::gpu_program_set_uniform_2i_loc(int, int, int) {}

void RendererOpenGL::gpu_program_set_uniform_2f_loc(int, float, float) {}

void RendererOpenGL::gpu_program_set_uniform_3i_loc(int, int, int, int) {}

void RendererOpenGL::gpu_program_set_uniform_3f(int, float, float, float) {}

void RendererOpenGL::gpu_program_set_uniform_4i_loc(int, int, int, int, int) {}

void RendererOpenGL::gpu_program_set_uniform_4f_loc(int, float, float, float, float) {}

void RendererOpenGL::gpu_program_set_uniform_4fv_loc(int, vec4*, int) {}

void RendererOpenGL::gpu_program_set_uniform_3x3fv_loc(int, float*, int) {}

void RendererOpenGL::gpu_program_set_uniform_4x4fv_loc(int, float*, int) {}

void RendererOpenGL::gpu_program_set_uniform_1ui64(GpuProgramData*, const char*, unsigned long long) {}

void RendererOpenGL::gpu_program_set_uniform_1ui64v(GpuProgramData*, const char*, unsigned long long*, int) {}

void RendererOpenGL::gpu_program_set_uniform_ui64_loc(int, unsigned long long) {}

void RendererOpenGL::gpu_program_set_uniform_ui64v_loc(int, unsigned long, unsigned long long*) {}

void RendererOpenGL::gpu_program_set_uniform_1ui(GpuProgramData*, const char*, unsigned int) {}

void RendererOpenGL::gpu_program_set_uniform_2ui(GpuProgramData*, const char*, unsigned int, unsigned int) {}

void RendererOpenGL::gpu_program_set_uniform_3ui(GpuProgramData*, const char*, unsigned int, unsigned int,
                                                 unsigned int)
{
}

void RendererOpenGL::gpu_program_set_uniform_4ui(GpuProgramData*, const char*, unsigned int, unsigned int,
                                                 unsigned int, unsigned int)
{
}

void RendererOpenGL::gpu_program_set_uniform_1d(GpuProgramData*, const char*, double) {}

void RendererOpenGL::gpu_program_set_uniform_2d(GpuProgramData*, const char*, double, double) {}

void RendererOpenGL::gpu_program_set_uniform_3d(GpuProgramData*, const char*, double, double, double) {}

void RendererOpenGL::gpu_program_set_uniform_4d(GpuProgramData*, const char*, double, double, double, double)
{
}

int RendererOpenGL::gpu_program_bind_uniforms(GpuProgramData*)
{
    return 0;
}

int RendererOpenGL::gpu_program_optimize(GpuProgramData*)
{
    return 0;
}

} // namespace morva
