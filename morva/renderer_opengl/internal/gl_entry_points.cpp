// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/internal/gl_entry_points.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/window/internal/egl_library.h>

#include <GL/glx.h>

#include <cstdio>

namespace morva {

// When true, each lookup through _morva_get_proc_address reports its name and whether it was
// found, both to the log and to stdout; init() sets it from its argument.
bool g_morva_display_gl_func_ptr = false;

namespace {

// Names in the order MORVA_GL_ENTRY_POINTS lists them, so index i here names the same slot that
// entry_point(i) returns.
const char* const kEntryPointNames[] = {
#define MORVA_GL_ENTRY_NAME(type, name) #name,
    MORVA_GL_ENTRY_POINTS(MORVA_GL_ENTRY_NAME)
#undef MORVA_GL_ENTRY_NAME
};

// Fails the build if the name table and kEntryPointCount fall out of step when the list changes.
static_assert(sizeof(kEntryPointNames) / sizeof(kEntryPointNames[0]) ==
                  MORVA_Renderer_OpenGL_Func::kEntryPointCount,
              "the entry-point table has 126 entries");

void report_entry_point(const char* name, bool found)
{
    const char* status = found ? "FETCHED OK." : "NOT AVAILABLE!";
    log_line(LOG_LEVEL_INFO, "OpenGL function pointer", "%s %s", name, status);
    printf("\nOpenGL function pointer - %s %s", name, status);
}

// Casts the untyped address to the slot's own function-pointer type; a name that resolves to
// nothing leaves the slot null.
template <typename T> void resolve(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(_morva_get_proc_address(name));
}

} // namespace

// EGL is asked first, and GLX answers only when EGL gives null.
void* gl_lookup_proc(const char* name)
{
    if (!name)
        return nullptr;
    // A headless window's context is EGL's: its entry points come from EGL.
    if (void* address = egl_current_context_proc(name))
        return address;
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

void* _morva_get_proc_address(const char* name)
{
    if (!name)
        return nullptr;
    void* address = gl_lookup_proc(name);
    if (g_morva_display_gl_func_ptr)
        report_entry_point(name, address != nullptr);
    return address;
}

// Resolves every listed entry point in list order. Missing ones stay null while init still returns
// true, so each pointer must be checked before use.
bool MORVA_Renderer_OpenGL_Func::init(bool log_entry_points)
{
    g_morva_display_gl_func_ptr = log_entry_points;
#define MORVA_GL_RESOLVE_ENTRY(type, name) resolve(name, #name);
    MORVA_GL_ENTRY_POINTS(MORVA_GL_RESOLVE_ENTRY)
#undef MORVA_GL_RESOLVE_ENTRY
    if (log_entry_points)
        fflush(stdout);
    loaded = 1;
    return true;
}

void MORVA_Renderer_OpenGL_Func::clear()
{
    loaded = 0;
#define MORVA_GL_CLEAR_ENTRY(type, name) name = nullptr;
    MORVA_GL_ENTRY_POINTS(MORVA_GL_CLEAR_ENTRY)
#undef MORVA_GL_CLEAR_ENTRY
}

const char* MORVA_Renderer_OpenGL_Func::entry_point_name(int i)
{
    if (i < 0 || i >= kEntryPointCount)
        return nullptr;
    return kEntryPointNames[i];
}

void* MORVA_Renderer_OpenGL_Func::entry_point(int i) const
{
    if (i < 0 || i >= kEntryPointCount)
        return nullptr;
    int index = 0;
    void* found = nullptr;
// Walks the list in the order kEntryPointNames uses, counting until the i-th entry; for example, i
// = 2 picks the third slot.
#define MORVA_GL_PICK_ENTRY(type, name)                                                                      \
    if (index++ == i)                                                                                        \
        found = reinterpret_cast<void*>(name);
    MORVA_GL_ENTRY_POINTS(MORVA_GL_PICK_ENTRY)
#undef MORVA_GL_PICK_ENTRY
    return found;
}

// Asked on every mesh prepare: glXGetCurrentContext costs about as much as
// a small draw, while without a context the dispatch answers every call,
// this one included, with nothing.
bool gl_context_current() { return glGetString(GL_VERSION) != nullptr; }

// The GLint from the query is read as a GLuint for the comparison, so name 0 matches when nothing
// is bound.
bool still_bound(GLenum binding, GLuint name)
{
    GLint current = 0;
    glGetIntegerv(binding, &current);
    return GLuint(current) == name;
}

} // namespace morva
