// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/internal/gl_features.h>

#include <morva/renderer_opengl/internal/gl_entry_points.h>

#include <algorithm>

namespace morva {

// Walks the text once and treats each space, and the terminating NUL, as the end of a name. For
// example, "A B  C" appends "A", "B" and "C". Names are appended to out, which is never cleared
// first.
void split_extension_string(const char* text, size_t max_length, std::vector<std::string>& out)
{
    if (!text)
        return;
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p != ' ' && *p != '\0')
            continue;
        // An empty run, made by a leading, doubled or trailing space, adds nothing.
        if (p > start)
            out.emplace_back(start, std::min(static_cast<size_t>(p - start), max_length));
        if (*p == '\0')
            return;
        // The next name starts just past the space; the NUL case has already returned.
        start = p + 1;
    }
}

void GlFeatures::clear()
{
    major = 0;
    minor = 0;
    core_profile = false;
    extensions.clear();
    // Resetting the cached answers makes every feature read false until settle_answers runs again.
    m_answers = Answers();
}

namespace {

// The version of the current context. Past its leading "major.minor" the
// string is the driver's own text; from 3.0 on the integer queries give the
// numbers exactly. False without a context.
bool read_context_version(int& major, int& minor)
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // glGetString gives null without a current context, which is how read() learns there is none.
    if (!version || version[0] < '0' || version[0] > '9')
        return false;
    major = version[0] - '0';
    minor = 0;
    // The string gives one digit each for major and minor, e.g. "2.1 ..." yields 2 and 1.
    if (version[1] == '.' && version[2] >= '0' && version[2] <= '9')
        minor = version[2] - '0';
    if (major >= 3) {
        GLint mj = 0;
        GLint mn = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &mj);
        glGetIntegerv(GL_MINOR_VERSION, &mn);
        // The guard keeps the string's numbers when the integer query leaves 0.
        if (mj >= 3) {
            major = mj;
            minor = mn;
        }
    }
    return true;
}

bool context_is_core(int major, int minor)
{
    // Contexts below 3.2 have no profile mask, so the query is skipped and no error flag is raised
    // for the host to find.
    if (major < 3 || (major == 3 && minor < 2))
        return false;
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    return (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
}

} // namespace

bool current_context_is_core()
{
    int major = 0;
    int minor = 0;
    return read_context_version(major, minor) && context_is_core(major, minor);
}

bool GlFeatures::read()
{
    clear();
    // clear() comes first, so a failed read leaves no version, extensions or answers from an
    // earlier context.
    if (!read_context_version(major, minor))
        return false;
    core_profile = context_is_core(major, minor);
    const bool listed = read_extensions();
    // The answers depend on both the version and the extension set, so they are settled only after
    // both are read.
    settle_answers();
    return listed;
}

bool GlFeatures::read_extensions()
{
    // Core profiles have no single extension string; 3.0 and later list
    // the names one by one.
    auto get_stringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(gl_lookup_proc("glGetStringi"));
    // glGetStringi is looked up directly, not taken from MORVA_Renderer_OpenGL_Func, so features
    // can be read without a resolved table. Below 3.0, or without glGetStringi, the single string
    // is used instead.
    if (at_least(3, 0) && get_stringi) {
        GLint count = 0;
        // If the query leaves count at 0, the loop adds nothing.
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const GLubyte* name = get_stringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            if (name)
                extensions.insert(reinterpret_cast<const char*>(name));
        }
        return true;
    }
    std::vector<std::string> names;
    // npos as max_length means no name is cut. A null string, when no list can be read, leaves the
    // set empty.
    split_extension_string(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), std::string::npos,
                           names);
    // The set drops duplicate names.
    extensions.insert(names.begin(), names.end());
    return true;
}

bool GlFeatures::at_least(int want_major, int want_minor) const
{
    // Major decides unless the majors are equal. A 4.0 context meets (3, 3); a 3.0 context fails
    // (3, 1); a 2.1 context fails (3, 0).
    return major > want_major || (major == want_major && minor >= want_minor);
}

// A null name gives false before a std::string would be built from it.
bool GlFeatures::has_extension(const char* name) const { return name && extensions.count(name) > 0; }

void GlFeatures::settle_answers()
{
    // Each answer is either the core version that includes the feature or its extension. For
    // example, a 3.1 context listing GL_ARB_instanced_arrays gets instanced_arrays true although
    // it is below 3.3.
    m_answers.vertex_array_objects = at_least(3, 0) || has_extension("GL_ARB_vertex_array_object");
    m_answers.instanced_draw = at_least(3, 1) || has_extension("GL_ARB_draw_instanced");
    m_answers.instanced_arrays = at_least(3, 3) || has_extension("GL_ARB_instanced_arrays");
    m_answers.geometry_shaders = at_least(3, 2) || has_extension("GL_ARB_geometry_shader4");
    m_answers.tessellation_shaders = at_least(4, 0) || has_extension("GL_ARB_tessellation_shader");
    m_answers.compute_shaders = at_least(4, 3) || has_extension("GL_ARB_compute_shader");
    m_answers.framebuffer_objects = at_least(3, 0) || has_extension("GL_ARB_framebuffer_object");
    m_answers.framebuffer_blit = at_least(3, 0) || has_extension("GL_ARB_framebuffer_object") ||
                                 has_extension("GL_EXT_framebuffer_blit");
    m_answers.anisotropic_filtering = at_least(4, 6) || has_extension("GL_EXT_texture_filter_anisotropic") ||
                                      has_extension("GL_ARB_texture_filter_anisotropic");
    m_answers.image_load_store = at_least(4, 2) || has_extension("GL_ARB_shader_image_load_store");
    // Bindless textures and the two vendor memory counters are never granted by version, only by
    // their extensions.
    m_answers.bindless_textures = has_extension("GL_ARB_bindless_texture");
    m_answers.shader_doubles = at_least(4, 0) || has_extension("GL_ARB_gpu_shader_fp64");
    m_answers.uniform_buffers = at_least(3, 1) || has_extension("GL_ARB_uniform_buffer_object");
    m_answers.storage_buffers = at_least(4, 3) || has_extension("GL_ARB_shader_storage_buffer_object");
    m_answers.atomic_counters = at_least(4, 2) || has_extension("GL_ARB_shader_atomic_counters");
    m_answers.nvx_memory_info = has_extension("GL_NVX_gpu_memory_info");
    m_answers.ati_memory_info = has_extension("GL_ATI_meminfo");
}

} // namespace morva
