// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/renderer_opengl.h>

#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/internal/renderer_opengl_data.h>

namespace morva {

namespace {

// Limits and vendor counters that only some contexts know. Asking for an
// unknown one leaves an error the host would later read as its own, so
// each is asked only when the version or an extension says it exists.
enum class Limit {
    always,
    shaders,
    atomic_counters,
    compute_atomic_counters,
    anisotropy,
    nvx_memory,
    ati_memory,
    framebuffer_objects,
};

// Maps each Limit to the GlFeatures test that must pass before the matching glGet call is made;
// read_integer and get_max_texture_anisotropy skip the call entirely when this returns false.
bool limit_known(const GlFeatures& f, Limit limit)
{
    switch (limit) {
    case Limit::always:
        // True as soon as a major version above zero was recorded, so even core limits are not
        // asked of a context whose version is unknown.
        return f.major > 0;
    case Limit::shaders:
        return f.shader_objects();
    case Limit::atomic_counters:
        return f.atomic_counters();
    case Limit::compute_atomic_counters:
        // Compute-stage counters need both features, so a context with atomic counters but no
        // compute stage answers false here.
        return f.compute_shaders() && f.atomic_counters();
    case Limit::anisotropy:
        return f.anisotropic_filtering();
    case Limit::nvx_memory:
        return f.nvx_memory_info();
    case Limit::ati_memory:
        return f.ati_memory_info();
    case Limit::framebuffer_objects:
        return f.framebuffer_objects();
    }
    // Reached only for a value outside the enumerators, which is then treated as unknown.
    return false;
}

// Shorthand that fetches the renderer's feature set from its private data before testing the
// limit.
bool known(RendererOpenGL::RendererOpenGLData* data, Limit limit)
{
    return limit_known(renderer_features(data), limit);
}

// glGetString returns unsigned bytes; the cast only retypes them as a C string, so the result may
// still be null when the driver reports an error.
const char* gl_string(GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); }

} // namespace

// Each call returns one pending error code and clears it, so a caller that wants every pending
// error must loop until GL_NO_ERROR.
int RendererOpenGL::get_opengl_error() { return static_cast<int>(glGetError()); }

const char* RendererOpenGL::get_renderer_model() { return gl_string(GL_RENDERER); }

const char* RendererOpenGL::get_renderer_vendor() { return gl_string(GL_VENDOR); }

const char* RendererOpenGL::get_shading_language_version()
{
    // Returns null rather than asking, since asking for this name without shader support would
    // leave an error for the host to find.
    if (!renderer_features(m_data).shader_objects())
        return nullptr;
    return gl_string(GL_SHADING_LANGUAGE_VERSION);
}

const char* RendererOpenGL::get_renderer_gl_extensions_raw_string()
{
    // Core profiles have no single string; asking would only raise an error.
    if (renderer_features(m_data).core_profile)
        return nullptr;
    return gl_string(GL_EXTENSIONS);
}

const char* RendererOpenGL::get_api_version() { return gl_string(GL_VERSION); }

// Returns 0 and leaves both outputs untouched when no version string is available; either pointer
// may be null to skip that output.
int RendererOpenGL::get_opengl_version(int* major, int* minor)
{
    const char* version = gl_string(GL_VERSION);
    if (!version || !version[0])
        return 0;
    // The first character is taken as a single-digit major; for a string starting "2.1" this gives
    // 2 and, in the branch below, a minor of 1.
    int mj = version[0] - '0';
    int mn = 0;
    if (version[0] < '3') {
        // Testing version[1] before version[2] keeps the read inside a string shorter than three
        // characters, whose minor then stays 0.
        mn = version[1] && version[2] ? version[2] - '0' : 0;
    } else {
        // From major 3 on, the integer queries replace the string digits, so a two-digit minor
        // such as the 10 in "4.10" is read whole instead of as its first digit.
        GLint value = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &value);
        mj = value;
        value = 0;
        glGetIntegerv(GL_MINOR_VERSION, &value);
        mn = value;
    }
    if (major)
        *major = mj;
    if (minor)
        *minor = mn;
    return 1;
}

int RendererOpenGL::get_api_version_major() { return m_api_version_major; }

int RendererOpenGL::get_api_version_minor() { return m_api_version_minor; }

namespace {

// Makes no GL call when known is false and then returns 0; the four-slot buffer leaves room for
// names such as GL_MAX_VIEWPORT_DIMS that write more than one value, of which only the first is
// returned.
int read_integer(GLenum name, bool known)
{
    GLint values[4] = {0, 0, 0, 0};
    if (known)
        glGetIntegerv(name, values);
    return values[0];
}

} // namespace

int RendererOpenGL::get_max_texture_units()
{
    return read_integer(GL_MAX_TEXTURE_IMAGE_UNITS, known(m_data, Limit::shaders));
}

int RendererOpenGL::get_max_texture_size()
{
    return read_integer(GL_MAX_TEXTURE_SIZE, known(m_data, Limit::always));
}

// True only when both instancing entry points were loaded and both instancing features are
// reported.
bool RendererOpenGL::is_geometry_instancing_supported()
{
    const GlFeatures& f = renderer_features(m_data);
    return m_gl->glDrawElementsInstancedARB && m_gl->glVertexAttribDivisorARB && f.instanced_draw() &&
           f.instanced_arrays();
}

float RendererOpenGL::get_max_texture_anisotropy()
{
    // Stays 0.0 when the anisotropy extension is absent, so a caller can read zero as no
    // anisotropic filtering.
    GLfloat value = 0.0f;
    if (known(m_data, Limit::anisotropy))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &value);
    return value;
}

int RendererOpenGL::get_gpu_memory_total_available_kb_nv()
{
    return read_integer(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX, known(m_data, Limit::nvx_memory));
}

int RendererOpenGL::get_gpu_memory_current_available_kb_nv()
{
    return read_integer(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, known(m_data, Limit::nvx_memory));
}

int RendererOpenGL::get_gpu_memory_usage_kb_nv()
{
    // Total minus currently available; when the counters are unknown both reads give 0 and so does
    // the difference.
    return get_gpu_memory_total_available_kb_nv() - get_gpu_memory_current_available_kb_nv();
}

int RendererOpenGL::get_num_gpus_amd() { return 0; }

int RendererOpenGL::get_gpu_memory_total_available_kb_amd(size_t) { return 0; }

int RendererOpenGL::get_gpu_total_physical_memory_amd()
{
    // 0x87FE: the total-memory counter of GL_ATI_meminfo's family.
    return read_integer(0x87FE, known(m_data, Limit::ati_memory));
}

int RendererOpenGL::get_gpu_memory_usage_kb_amd()
{
    return get_gpu_memory_total_available_kb_amd(0) - get_gpu_free_texture_memory_amd();
}

int RendererOpenGL::get_gpu_free_texture_memory_amd()
{
    return read_integer(GL_TEXTURE_FREE_MEMORY_ATI, known(m_data, Limit::ati_memory));
}

int RendererOpenGL::get_gpu_free_vbo_memory_amd()
{
    return read_integer(GL_VBO_FREE_MEMORY_ATI, known(m_data, Limit::ati_memory));
}

int RendererOpenGL::get_gpu_free_renderbuffer_memory_amd()
{
    return read_integer(GL_RENDERBUFFER_FREE_MEMORY_ATI, known(m_data, Limit::ati_memory));
}

int RendererOpenGL::get_max_vertex_attribs()
{
    return read_integer(GL_MAX_VERTEX_ATTRIBS, known(m_data, Limit::shaders));
}

int RendererOpenGL::get_max_atomic_counter_buffer_size()
{
    return read_integer(GL_MAX_ATOMIC_COUNTER_BUFFER_SIZE, known(m_data, Limit::atomic_counters));
}

int RendererOpenGL::get_max_combined_atomic_counter_buffers()
{
    return read_integer(GL_MAX_COMBINED_ATOMIC_COUNTER_BUFFERS, known(m_data, Limit::atomic_counters));
}

int RendererOpenGL::get_max_combined_atomic_counters()
{
    return read_integer(GL_MAX_COMBINED_ATOMIC_COUNTERS, known(m_data, Limit::atomic_counters));
}

int RendererOpenGL::get_max_vertex_atomic_counters()
{
    return read_integer(GL_MAX_VERTEX_ATOMIC_COUNTERS, known(m_data, Limit::atomic_counters));
}

int RendererOpenGL::get_max_geometry_atomic_counters()
{
    return read_integer(GL_MAX_GEOMETRY_ATOMIC_COUNTERS, known(m_data, Limit::atomic_counters));
}

int RendererOpenGL::get_max_fragment_atomic_counters()
{
    return read_integer(GL_MAX_FRAGMENT_ATOMIC_COUNTERS, known(m_data, Limit::atomic_counters));
}

int RendererOpenGL::get_max_tess_control_atomic_counters()
{
    return read_integer(GL_MAX_TESS_CONTROL_ATOMIC_COUNTERS, known(m_data, Limit::atomic_counters));
}

int RendererOpenGL::get_max_tess_eval_atomic_counters()
{
    return read_integer(GL_MAX_TESS_EVALUATION_ATOMIC_COUNTERS, known(m_data, Limit::atomic_counters));
}

int RendererOpenGL::get_max_compute_atomic_counters()
{
    return read_integer(GL_MAX_COMPUTE_ATOMIC_COUNTERS, known(m_data, Limit::compute_atomic_counters));
}

int RendererOpenGL::get_GL_MAX_TEXTURE_SIZE() { return get_max_texture_size(); }

int RendererOpenGL::get_GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS()
{
    return read_integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, known(m_data, Limit::shaders));
}

int RendererOpenGL::get_GL_MAX_VIEWPORT_DIMS()
{
    // Only the first of the two dimensions reaches the caller, because read_integer returns
    // values[0].
    return read_integer(GL_MAX_VIEWPORT_DIMS, known(m_data, Limit::always));
}

int RendererOpenGL::get_GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS()
{
    return read_integer(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, known(m_data, Limit::shaders));
}

int RendererOpenGL::get_GL_MAX_COLOR_ATTACHMENTS()
{
    return read_integer(GL_MAX_COLOR_ATTACHMENTS, known(m_data, Limit::framebuffer_objects));
}

int RendererOpenGL::get_GL_MAX_SAMPLES()
{
    return read_integer(GL_MAX_SAMPLES, known(m_data, Limit::framebuffer_objects));
}

namespace {

// Returns false without writing any output when the indexed query pointer, indexed queries or
// compute shaders are missing; otherwise writes the values at indexes 0, 1 and 2 to x, y and z.
bool read_compute_triple(const MORVA_Renderer_OpenGL_Func& gl, const GlFeatures& f, GLenum name, int* x,
                         int* y, int* z)
{
    if (!gl.glGetIntegeri_v || !f.indexed_integer_queries() || !f.compute_shaders())
        return false;
    int* out[3] = {x, y, z};
    for (GLuint i = 0; i < 3; ++i) {
        GLint value = 0;
        gl.glGetIntegeri_v(name, i, &value);
        // A null output still has its index queried, but the value is dropped.
        if (out[i])
            *out[i] = value;
    }
    return true;
}

} // namespace

bool RendererOpenGL::get_GL_MAX_COMPUTE_WORK_GROUP_COUNT(int* x, int* y, int* z)
{
    return read_compute_triple(*m_gl, renderer_features(m_data), GL_MAX_COMPUTE_WORK_GROUP_COUNT, x, y, z);
}

bool RendererOpenGL::get_GL_MAX_COMPUTE_WORK_GROUP_SIZE(int* x, int* y, int* z)
{
    return read_compute_triple(*m_gl, renderer_features(m_data), GL_MAX_COMPUTE_WORK_GROUP_SIZE, x, y, z);
}

} // namespace morva
