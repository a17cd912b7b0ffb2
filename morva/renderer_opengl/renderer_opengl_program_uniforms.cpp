// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/renderer_opengl.h>

#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/internal/renderer_opengl_data.h>
#include <morva/shading/gpu_program_data.h>

namespace morva {

namespace {

using GlFunc = MORVA_Renderer_OpenGL_Func;

// A stopped renderer has no entry points; a call through one of them is
// simply skipped.
template <class Fn, class... Args> void call(Fn fn, Args... args)
{
    // A null entry point makes the call a no-op, so callers never check each function themselves.
    if (fn)
        fn(args...);
}

template <class Fn, class Value> void call_array(Fn fn, int location, Value* values, int count)
{
    // Arrays are sent only with an entry point, a non-null values pointer and a positive count.
    // count is the number of elements (vectors or matrices), not of scalars.
    if (fn && values && count > 0)
        fn(location, count, values);
}

// Double uniforms go out only where the driver reports shader doubles; otherwise they are dropped
// without a message.
bool doubles_usable(const GlFeatures& features) { return features.shader_doubles(); }

// Location by name, looked up on every call; -1 when it cannot be asked.
GLint location_of(const GlFunc& gl, const GpuProgramData* data, const char* name)
{
    // Returns -1 for a null record or name, a program id of 0 or a missing lookup entry point. GL
    // also returns -1 for a name the program lacks, and every setter treats a negative location as
    // nothing to send.
    if (!data || !name || !data->program_id || !gl.glGetUniformLocation)
        return -1;
    return gl.glGetUniformLocation(data->program_id, name);
}

// Vector arrays are handed to GL as a pointer to the first x, so n vec3 values are read as 3n
// consecutive floats; the components must be contiguous floats.
const float* floats(const vec2* v) { return &v->x; }

const float* floats(const vec3* v) { return &v->x; }

const float* floats(const vec4* v) { return &v->x; }

// Sends one recorded uniform by its type. It is built only for a uniform that goes out, and it
// reads the double and bindless-handle support from the driver's features when it is built.
class UniformSender {
public:
    UniformSender(const GlFunc& gl, const GlFeatures& features)
        : m_gl(gl), m_doubles(doubles_usable(features)), m_handles(features.bindless_textures())
    {
    }

    void send(const GpuProgramUniform& u)
    {
        const GLint at = u.location;
        // The ranges rely on the enum order: scalar ints, int arrays, scalar floats, float arrays,
        // then doubles and double arrays, each running from 1 to 4 components. A type inserted
        // inside a range would be sent by that range's branch.
        if (u.type <= GPU_SHADER_UNIFORM_4I) {
            send_ints(u, at);
        } else if (u.type <= GPU_SHADER_UNIFORM_4IV) {
            send_int_array(u, at);
        } else if (u.type <= GPU_SHADER_UNIFORM_4F) {
            send_floats(u, at);
        } else if (u.type <= GPU_SHADER_UNIFORM_4FV) {
            send_float_array(u, at);
        } else if (u.type <= GPU_SHADER_UNIFORM_4DV) {
            send_doubles(u, at);
        } else if (u.type == GPU_SHADER_UNIFORM_3X3F) {
            // Recorded matrices are sent one at a time, untransposed.
            call(m_gl.glUniformMatrix3fv, at, 1, GLboolean(GL_FALSE), u.value_mat3);
        } else if (u.type == GPU_SHADER_UNIFORM_4X4F) {
            call(m_gl.glUniformMatrix4fv, at, 1, GLboolean(GL_FALSE), u.value_mat4.ptr());
        } else if (u.type >= GPU_SHADER_UNIFORM_1UI && u.type <= GPU_SHADER_UNIFORM_4UI) {
            send_unsigned(u, at);
        } else if (u.type == GPU_SHADER_UNIFORM_1UI64 || u.type == GPU_SHADER_UNIFORM_1UI64V) {
            send_handles(u, at);
        }
        // Double matrices and the reserved handle vectors have no call here.
    }

private:
    void send_ints(const GpuProgramUniform& u, GLint at)
    {
        // Only the components the type uses are read. The default case stands for the 4-component
        // type.
        const vec4i& v = u.value_i;
        switch (u.type) {
        case GPU_SHADER_UNIFORM_1I:
            return call(m_gl.glUniform1i, at, v.x);
        case GPU_SHADER_UNIFORM_2I:
            return call(m_gl.glUniform2i, at, v.x, v.y);
        case GPU_SHADER_UNIFORM_3I:
            return call(m_gl.glUniform3i, at, v.x, v.y, v.z);
        default:
            return call(m_gl.glUniform4i, at, v.x, v.y, v.z, v.w);
        }
    }

    void send_int_array(const GpuProgramUniform& u, GLint at)
    {
        // count comes from the uniform; a zero count or a null array sends nothing.
        const GLint* a = u.array_i;
        switch (u.type) {
        case GPU_SHADER_UNIFORM_1IV:
            return call_array(m_gl.glUniform1iv, at, a, u.count);
        case GPU_SHADER_UNIFORM_2IV:
            return call_array(m_gl.glUniform2iv, at, a, u.count);
        case GPU_SHADER_UNIFORM_3IV:
            return call_array(m_gl.glUniform3iv, at, a, u.count);
        default:
            return call_array(m_gl.glUniform4iv, at, a, u.count);
        }
    }

    void send_floats(const GpuProgramUniform& u, GLint at)
    {
        const vec4& v = u.value_f;
        switch (u.type) {
        case GPU_SHADER_UNIFORM_1F:
            return call(m_gl.glUniform1f, at, v.x);
        case GPU_SHADER_UNIFORM_2F:
            return call(m_gl.glUniform2f, at, v.x, v.y);
        case GPU_SHADER_UNIFORM_3F:
            return call(m_gl.glUniform3f, at, v.x, v.y, v.z);
        default:
            return call(m_gl.glUniform4f, at, v.x, v.y, v.z, v.w);
        }
    }

    void send_float_array(const GpuProgramUniform& u, GLint at)
    {
        const GLfloat* a = u.array_f;
        switch (u.type) {
        case GPU_SHADER_UNIFORM_1FV:
            return call_array(m_gl.glUniform1fv, at, a, u.count);
        case GPU_SHADER_UNIFORM_2FV:
            return call_array(m_gl.glUniform2fv, at, a, u.count);
        case GPU_SHADER_UNIFORM_3FV:
            return call_array(m_gl.glUniform3fv, at, a, u.count);
        default:
            return call_array(m_gl.glUniform4fv, at, a, u.count);
        }
    }

    void send_doubles(const GpuProgramUniform& u, GLint at)
    {
        // Without shader doubles, both the scalar and the array double types are dropped.
        if (!m_doubles)
            return;
        const vec4d& v = u.value_d;
        const GLdouble* a = u.array_d;
        switch (u.type) {
        case GPU_SHADER_UNIFORM_1D:
            return call(m_gl.glUniform1d, at, v.x);
        case GPU_SHADER_UNIFORM_2D:
            return call(m_gl.glUniform2d, at, v.x, v.y);
        case GPU_SHADER_UNIFORM_3D:
            return call(m_gl.glUniform3d, at, v.x, v.y, v.z);
        case GPU_SHADER_UNIFORM_4D:
            return call(m_gl.glUniform4d, at, v.x, v.y, v.z, v.w);
        case GPU_SHADER_UNIFORM_1DV:
            return call_array(m_gl.glUniform1dv, at, a, u.count);
        case GPU_SHADER_UNIFORM_2DV:
            return call_array(m_gl.glUniform2dv, at, a, u.count);
        case GPU_SHADER_UNIFORM_3DV:
            return call_array(m_gl.glUniform3dv, at, a, u.count);
        default:
            return call_array(m_gl.glUniform4dv, at, a, u.count);
        }
    }

    void send_unsigned(const GpuProgramUniform& u, GLint at)
    {
        const uint32_t* v = u.value_ui;
        switch (u.type) {
        case GPU_SHADER_UNIFORM_1UI:
            return call(m_gl.glUniform1ui, at, v[0]);
        case GPU_SHADER_UNIFORM_2UI:
            return call(m_gl.glUniform2ui, at, v[0], v[1]);
        case GPU_SHADER_UNIFORM_3UI:
            return call(m_gl.glUniform3ui, at, v[0], v[1], v[2]);
        default:
            return call(m_gl.glUniform4ui, at, v[0], v[1], v[2], v[3]);
        }
    }

    void send_handles(const GpuProgramUniform& u, GLint at)
    {
        // Handles are sent only with bindless texture support.
        if (!m_handles)
            return;
        if (u.type == GPU_SHADER_UNIFORM_1UI64)
            return call(m_gl.glUniformHandleui64ARB, at, GLuint64(u.value_ui64));
        // The handle array is reinterpreted as GLuint64, which the static_assert below ties to the
        // size of unsigned long long.
        const GLuint64* a = reinterpret_cast<const GLuint64*>(u.array_ui64);
        call_array(m_gl.glUniformHandleui64vARB, at, a, u.count);
    }

    const GlFunc& m_gl;
    bool m_doubles;
    bool m_handles;
};

static_assert(sizeof(GLuint64) == sizeof(unsigned long long), "bindless handles are 64-bit");

} // namespace

// --- recorded uniforms ------------------------------------------------------

int RendererOpenGL::gpu_program_optimize(GpuProgramData* data)
{
    if (!data)
        return 0;
    // Locations are looked up once per link; the resolved flag short-circuits every later call.
    if (data->uniform_locations_resolved)
        return 1;
    // A program not linked yet cannot answer: nothing is remembered then.
    if (!data->program_id || !data->linked || !m_gl->glGetUniformLocation)
        return 0;
    GpuProgramUniform** list = data->get_uniforms_list();
    // The walk stops at the uniform count or at the first null entry, whichever comes first.
    for (int i = 0; list && i < data->get_num_uniforms() && list[i]; ++i) {
        GpuProgramUniform* u = list[i];
        // A uniform already located keeps its location. A newly located one is marked dirty, so
        // the next bind sends its current value.
        if (u->located)
            continue;
        u->location = location_of(*m_gl, data, u->name);
        u->located = true;
        u->dirty = true;
    }
    // Set even when some names were not found, so missing names are not looked up again.
    data->uniform_locations_resolved = true;
    return 1;
}

int RendererOpenGL::gpu_program_bind_uniforms(GpuProgramData* data)
{
    if (!data)
        return 0;
    GpuProgramUniform** list = data->get_uniforms_list();
    // An empty list is a success with nothing to do.
    if (!list || data->get_num_uniforms() == 0 || !list[0])
        return 1;
    // Without a context nothing can be sent; the values stay pending.
    if (!m_gl->glGetUniformLocation || !data->program_id)
        return 0;
    // Locations stay known until the program is linked again or a caller
    // asks for a fresh start (need_bind_uniforms()).
    if (!data->uniform_locations_resolved)
        gpu_program_optimize(data);
    // Most binds find nothing or one value to send: the sender and the
    // driver's features are only fetched for a value that goes out.
    const int count = data->get_num_uniforms();
    for (int i = 0; i < count && list[i]; ++i) {
        GpuProgramUniform* u = list[i];
        if (!u->dirty)
            continue;
        // The flag is cleared before sending, and also for uniforms without a location, so a value
        // for a name the program lacks is dropped, not retried.
        u->dirty = false;
        if (u->location >= 0)
            UniformSender(*m_gl, renderer_features(m_data)).send(*u);
    }
    return 1;
}

int RendererOpenGL::gpu_program_get_uniform_location(GpuProgramData* data, const char* name)
{
    // The name is looked up on every call, and the result is stored in no record.
    return location_of(*m_gl, data, name);
}

// --- by name -----------------------------------------------------------------

void RendererOpenGL::gpu_program_set_uniform_1i(GpuProgramData* data, const char* name, int x)
{
    // By-name setters resolve the location on each call and forward it to the location setter,
    // which skips a negative result.
    gpu_program_set_uniform_1i_loc(location_of(*m_gl, data, name), x);
}

void RendererOpenGL::gpu_program_set_uniform_2i(GpuProgramData* data, const char* name, int x, int y)
{
    gpu_program_set_uniform_2i_loc(location_of(*m_gl, data, name), x, y);
}

void RendererOpenGL::gpu_program_set_uniform_3i(GpuProgramData* data, const char* name, int x, int y, int z)
{
    gpu_program_set_uniform_3i_loc(location_of(*m_gl, data, name), x, y, z);
}

void RendererOpenGL::gpu_program_set_uniform_4i(GpuProgramData* data, const char* name, int x, int y, int z,
                                                int w)
{
    gpu_program_set_uniform_4i_loc(location_of(*m_gl, data, name), x, y, z, w);
}

void RendererOpenGL::gpu_program_set_uniform_1ui(GpuProgramData* data, const char* name, unsigned int x)
{
    // The unsigned setters call the entry point directly after their own location check.
    const GLint at = location_of(*m_gl, data, name);
    if (at >= 0)
        call(m_gl->glUniform1ui, at, x);
}

void RendererOpenGL::gpu_program_set_uniform_2ui(GpuProgramData* data, const char* name, unsigned int x,
                                                 unsigned int y)
{
    const GLint at = location_of(*m_gl, data, name);
    if (at >= 0)
        call(m_gl->glUniform2ui, at, x, y);
}

void RendererOpenGL::gpu_program_set_uniform_3ui(GpuProgramData* data, const char* name, unsigned int x,
                                                 unsigned int y, unsigned int z)
{
    const GLint at = location_of(*m_gl, data, name);
    if (at >= 0)
        call(m_gl->glUniform3ui, at, x, y, z);
}

void RendererOpenGL::gpu_program_set_uniform_4ui(GpuProgramData* data, const char* name, unsigned int x,
                                                 unsigned int y, unsigned int z, unsigned int w)
{
    const GLint at = location_of(*m_gl, data, name);
    if (at >= 0)
        call(m_gl->glUniform4ui, at, x, y, z, w);
}

void RendererOpenGL::gpu_program_set_uniform_1f(GpuProgramData* data, const char* name, float x)
{
    gpu_program_set_uniform_1f_loc(location_of(*m_gl, data, name), x);
}

void RendererOpenGL::gpu_program_set_uniform_2f(GpuProgramData* data, const char* name, float x, float y)
{
    gpu_program_set_uniform_2f_loc(location_of(*m_gl, data, name), x, y);
}

void RendererOpenGL::gpu_program_set_uniform_3f(GpuProgramData* data, const char* name, float x, float y,
                                                float z)
{
    // Forwards to the overload that takes an int location, which skips a negative one.
    gpu_program_set_uniform_3f(location_of(*m_gl, data, name), x, y, z);
}

void RendererOpenGL::gpu_program_set_uniform_4f(GpuProgramData* data, const char* name, float x, float y,
                                                float z, float w)
{
    gpu_program_set_uniform_4f_loc(location_of(*m_gl, data, name), x, y, z, w);
}

void RendererOpenGL::gpu_program_set_uniform_1d(GpuProgramData* data, const char* name, double x)
{
    const GLint at = location_of(*m_gl, data, name);
    // Double setters need both a valid location and shader-double support before they call.
    if (at >= 0 && doubles_usable(renderer_features(m_data)))
        call(m_gl->glUniform1d, at, x);
}

void RendererOpenGL::gpu_program_set_uniform_2d(GpuProgramData* data, const char* name, double x, double y)
{
    const GLint at = location_of(*m_gl, data, name);
    if (at >= 0 && doubles_usable(renderer_features(m_data)))
        call(m_gl->glUniform2d, at, x, y);
}

void RendererOpenGL::gpu_program_set_uniform_3d(GpuProgramData* data, const char* name, double x, double y,
                                                double z)
{
    const GLint at = location_of(*m_gl, data, name);
    if (at >= 0 && doubles_usable(renderer_features(m_data)))
        call(m_gl->glUniform3d, at, x, y, z);
}

void RendererOpenGL::gpu_program_set_uniform_4d(GpuProgramData* data, const char* name, double x, double y,
                                                double z, double w)
{
    const GLint at = location_of(*m_gl, data, name);
    if (at >= 0 && doubles_usable(renderer_features(m_data)))
        call(m_gl->glUniform4d, at, x, y, z, w);
}

void RendererOpenGL::gpu_program_set_uniform_1iv(GpuProgramData* data, const char* name, int* values,
                                                 int count)
{
    // A null values pointer skips the location lookup entirely and sends nothing.
    const GLint at = values ? location_of(*m_gl, data, name) : -1;
    if (at >= 0)
        call_array(m_gl->glUniform1iv, at, values, count);
}

void RendererOpenGL::gpu_program_set_uniform_2iv(GpuProgramData* data, const char* name, int* values,
                                                 int count)
{
    const GLint at = values ? location_of(*m_gl, data, name) : -1;
    if (at >= 0)
        call_array(m_gl->glUniform2iv, at, values, count);
}

void RendererOpenGL::gpu_program_set_uniform_3iv(GpuProgramData* data, const char* name, int* values,
                                                 int count)
{
    const GLint at = values ? location_of(*m_gl, data, name) : -1;
    if (at >= 0)
        call_array(m_gl->glUniform3iv, at, values, count);
}

void RendererOpenGL::gpu_program_set_uniform_4iv(GpuProgramData* data, const char* name, int* values,
                                                 int count)
{
    const GLint at = values ? location_of(*m_gl, data, name) : -1;
    if (at >= 0)
        call_array(m_gl->glUniform4iv, at, values, count);
}

void RendererOpenGL::gpu_program_set_uniform_1fv(GpuProgramData* data, const char* name, float* values,
                                                 int count)
{
    const GLint at = values ? location_of(*m_gl, data, name) : -1;
    if (at >= 0)
        call_array(m_gl->glUniform1fv, at, values, count);
}

void RendererOpenGL::gpu_program_set_uniform_2fv(GpuProgramData* data, const char* name, vec2* values,
                                                 int count)
{
    const GLint at = values ? location_of(*m_gl, data, name) : -1;
    if (at >= 0)
        call_array(m_gl->glUniform2fv, at, floats(values), count);
}

void RendererOpenGL::gpu_program_set_uniform_3fv(GpuProgramData* data, const char* name, vec3* values,
                                                 int count)
{
    const GLint at = values ? location_of(*m_gl, data, name) : -1;
    if (at >= 0)
        call_array(m_gl->glUniform3fv, at, floats(values), count);
}

void RendererOpenGL::gpu_program_set_uniform_4fv(GpuProgramData* data, const char* name, vec4* values,
                                                 int count)
{
    const GLint at = values ? location_of(*m_gl, data, name) : -1;
    if (at >= 0)
        call_array(m_gl->glUniform4fv, at, floats(values), count);
}

void RendererOpenGL::gpu_program_set_uniform_1dv(GpuProgramData* data, const char* name, double* values,
                                                 int count)
{
    const GLint at = values ? location_of(*m_gl, data, name) : -1;
    if (at >= 0 && doubles_usable(renderer_features(m_data)))
        call_array(m_gl->glUniform1dv, at, values, count);
}

void RendererOpenGL::gpu_program_set_uniform_2dv(GpuProgramData* data, const char* name, double* values,
                                                 int count)
{
    const GLint at = values ? location_of(*m_gl, data, name) : -1;
    if (at >= 0 && doubles_usable(renderer_features(m_data)))
        call_array(m_gl->glUniform2dv, at, values, count);
}

void RendererOpenGL::gpu_program_set_uniform_3dv(GpuProgramData* data, const char* name, double* values,
                                                 int count)
{
    const GLint at = values ? location_of(*m_gl, data, name) : -1;
    if (at >= 0 && doubles_usable(renderer_features(m_data)))
        call_array(m_gl->glUniform3dv, at, values, count);
}

void RendererOpenGL::gpu_program_set_uniform_4dv(GpuProgramData* data, const char* name, double* values,
                                                 int count)
{
    const GLint at = values ? location_of(*m_gl, data, name) : -1;
    if (at >= 0 && doubles_usable(renderer_features(m_data)))
        call_array(m_gl->glUniform4dv, at, values, count);
}

void RendererOpenGL::gpu_program_set_uniform_3x3fv(GpuProgramData* data, const char* name, float* values,
                                                   int count)
{
    // count passes through as the number of matrices. A null values pointer yields location -1, so
    // the location setter returns.
    gpu_program_set_uniform_3x3fv_loc(values ? location_of(*m_gl, data, name) : -1, values, count);
}

void RendererOpenGL::gpu_program_set_uniform_4x4fv(GpuProgramData* data, const char* name, float* values,
                                                   int count)
{
    gpu_program_set_uniform_4x4fv_loc(values ? location_of(*m_gl, data, name) : -1, values, count);
}

void RendererOpenGL::gpu_program_set_uniform_1ui64(GpuProgramData* data, const char* name,
                                                   unsigned long long value)
{
    gpu_program_set_uniform_ui64_loc(location_of(*m_gl, data, name), value);
}

void RendererOpenGL::gpu_program_set_uniform_1ui64v(GpuProgramData* data, const char* name,
                                                    unsigned long long* values, int count)
{
    // A null array or a count below 1 returns before the name lookup.
    if (!values || count < 1)
        return;
    // count is at least 1 here, so widening it to unsigned long keeps its value.
    gpu_program_set_uniform_ui64v_loc(location_of(*m_gl, data, name), static_cast<unsigned long>(count),
                                      values);
}

// --- by location ---------------------------------------------------------------

void RendererOpenGL::gpu_program_set_uniform_1i_loc(int location, int x)
{
    // Location setters ignore negative locations, including the -1 from a failed lookup.
    if (location >= 0)
        call(m_gl->glUniform1i, location, x);
}

void RendererOpenGL::gpu_program_set_uniform_2i_loc(int location, int x, int y)
{
    if (location >= 0)
        call(m_gl->glUniform2i, location, x, y);
}

void RendererOpenGL::gpu_program_set_uniform_3i_loc(int location, int x, int y, int z)
{
    if (location >= 0)
        call(m_gl->glUniform3i, location, x, y, z);
}

void RendererOpenGL::gpu_program_set_uniform_4i_loc(int location, int x, int y, int z, int w)
{
    if (location >= 0)
        call(m_gl->glUniform4i, location, x, y, z, w);
}

void RendererOpenGL::gpu_program_set_uniform_1f_loc(int location, float x)
{
    if (location >= 0)
        call(m_gl->glUniform1f, location, x);
}

void RendererOpenGL::gpu_program_set_uniform_2f_loc(int location, float x, float y)
{
    if (location >= 0)
        call(m_gl->glUniform2f, location, x, y);
}

void RendererOpenGL::gpu_program_set_uniform_3f(int location, float x, float y, float z)
{
    if (location >= 0)
        call(m_gl->glUniform3f, location, x, y, z);
}

void RendererOpenGL::gpu_program_set_uniform_4f_loc(int location, float x, float y, float z, float w)
{
    if (location >= 0)
        call(m_gl->glUniform4f, location, x, y, z, w);
}

void RendererOpenGL::gpu_program_set_uniform_4fv_loc(int location, vec4* values, int count)
{
    // A null values pointer is rejected here. call_array still checks the entry point and requires
    // a positive count.
    if (location >= 0 && values)
        call_array(m_gl->glUniform4fv, location, floats(values), count);
}

void RendererOpenGL::gpu_program_set_uniform_3x3fv_loc(int location, float* values, int count)
{
    // Sends count matrices read from values, untransposed; a count of 0 or less sends nothing.
    if (location >= 0 && values && count > 0)
        call(m_gl->glUniformMatrix3fv, location, count, GLboolean(GL_FALSE), values);
}

void RendererOpenGL::gpu_program_set_uniform_4x4fv_loc(int location, float* values, int count)
{
    if (location >= 0 && values && count > 0)
        call(m_gl->glUniformMatrix4fv, location, count, GLboolean(GL_FALSE), values);
}

void RendererOpenGL::gpu_program_set_uniform_ui64_loc(int location, unsigned long long value)
{
    // A single handle needs bindless texture support; without it the call is skipped.
    if (location >= 0 && renderer_features(m_data).bindless_textures())
        call(m_gl->glUniformHandleui64ARB, location, GLuint64(value));
}

void RendererOpenGL::gpu_program_set_uniform_ui64v_loc(int location, unsigned long count,
                                                       unsigned long long* values)
{
    // The upper bound keeps count within the positive range of the int that call_array takes. A
    // count of 0x80000000 would become negative after the cast.
    if (location < 0 || !values || count == 0 || count > 0x7fffffffUL)
        return;
    if (!renderer_features(m_data).bindless_textures())
        return;
    // The unsigned long long array is reinterpreted as GLuint64, which the static_assert above
    // ties to the same size.
    call_array(m_gl->glUniformHandleui64vARB, location, reinterpret_cast<const GLuint64*>(values),
               static_cast<int>(count));
}

} // namespace morva
