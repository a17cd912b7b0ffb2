// SPDX-License-Identifier: MIT
#include <morva/window/internal/gl_context_queries.h>

#include <morva/renderer_opengl/internal/gl_features.h>
#include <morva/window/render_window_opengl.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace morva {

namespace {

// Handed to split_extension_string with every space-separated list that append_extension_names
// parses.
constexpr size_t kMaxExtensionNameLength = 127;

} // namespace

bool read_context_version(int* major, int* minor)
{
    // The integer queries exist from 3.0 on; the string comes first so that
    // an older context is not asked for them.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || !version[0])
        return false;
    GLint mj = 0;
    GLint mn = 0;
    // A context older than 3.0 has no integer version queries, so the string's first character
    // decides whether they are asked at all.
    if (version[0] >= '3') {
        glGetIntegerv(GL_MAJOR_VERSION, &mj);
        glGetIntegerv(GL_MINOR_VERSION, &mn);
    }
    // Reached on a pre-3 string, and also when the integer queries left 0; the digits then come
    // from the string itself, so "2.1 Mesa" gives 2 and 1. version[2] is read only when version[1]
    // is not the terminator, so a one-character string gives minor 0.
    if (mj <= 2) {
        mj = version[0] - '0';
        mn = version[1] && version[2] ? version[2] - '0' : 0;
    }
    *major = mj;
    *minor = mn;
    return true;
}

bool version_at_least(int major, int minor, int want_major, int want_minor)
{
    // Compares the major first and the minor only on a tie: 4.0 against 3.2 is true, 3.1 against
    // 3.2 is false.
    return major > want_major || (major == want_major && minor >= want_minor);
}

bool version_string_at_least(int want_major, int want_minor)
{
    int major = 0;
    int minor = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // No string (no current context) or fewer than two parsed numbers counts as not supported.
    if (!version || sscanf(version, "%d.%d", &major, &minor) < 2)
        return false;
    return version_at_least(major, minor, want_major, want_minor);
}

bool append_gl_extensions(int major, void* get_stringi_address, std::vector<OpenGLExtension*>& list,
                          uint64_t* count_out)
{
    const size_t before = list.size();
    auto get_stringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(get_stringi_address);
    uint64_t gl_count = 0;
    // glGetStringi is used only on a 3.0 or later context whose function address was found.
    if (major >= 3 && get_stringi) {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const GLubyte* name = get_stringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            if (name)
                list.push_back(new OpenGLExtension(reinterpret_cast<const char*>(name)));
        }
        gl_count = count > 0 ? static_cast<uint64_t>(count) : 0;
    }
    // Falls back to the single string when the indexed path gave a count of 0 or appended nothing,
    // as when every name came back null; the count then becomes the number of names appended from
    // the string.
    if (gl_count == 0 || list.size() == before) {
        const char* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (!text)
            return false;
        append_extension_names(text, list);
        gl_count = list.size() - before;
    }
    *count_out = gl_count;
    return true;
}

void append_extension_names(const char* text, std::vector<OpenGLExtension*>& list)
{
    std::vector<std::string> names;
    split_extension_string(text, kMaxExtensionNameLength, names);
    for (const std::string& name : names)
        list.push_back(new OpenGLExtension(name));
}

// The cache is filled only by a successful read, so after a failure cached_major stays 0 and the
// next call tries again. Either output pointer may be null.
int cached_context_version(int& cached_major, int& cached_minor, int* major, int* minor)
{
    if (cached_major == 0 && !read_context_version(&cached_major, &cached_minor))
        return 0;
    if (major)
        *major = cached_major;
    if (minor)
        *minor = cached_minor;
    return 1;
}

int context_version_supported(int& cached_major, int& cached_minor, int want_major, int want_minor)
{
    int major = 0;
    int minor = 0;
    // When the cached version is too low or cannot be read, the parsed GL_VERSION string gets a
    // second say.
    if (cached_context_version(cached_major, cached_minor, &major, &minor) &&
        version_at_least(major, minor, want_major, want_minor))
        return 1;
    return version_string_at_least(want_major, want_minor) ? 1 : 0;
}

int msaa_sample_count(const char* msaa)
{
    // Matches are exact and case-sensitive, so "4x msaa" gives -1.
    if (!msaa || strcmp(msaa, "Off") == 0)
        return 0;
    if (strcmp(msaa, "2X MSAA") == 0)
        return 2;
    if (strcmp(msaa, "4X MSAA") == 0)
        return 4;
    if (strcmp(msaa, "8X MSAA") == 0)
        return 8;
    return -1;
}

bool has_extension_named(const std::vector<OpenGLExtension*>& list, const char* name)
{
    if (!name)
        return false;
    // A linear, exact, case-sensitive scan of the names; a null name matches nothing.
    for (const OpenGLExtension* e : list) {
        if (strcmp(e->get_name(), name) == 0)
            return true;
    }
    return false;
}

void delete_extensions(std::vector<OpenGLExtension*>& list)
{
    for (OpenGLExtension* e : list)
        delete e;
    // The vector is emptied after the deletes, so no dangling pointers remain and a second call
    // does nothing.
    list.clear();
}

} // namespace morva
