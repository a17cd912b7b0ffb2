// SPDX-License-Identifier: MIT
// Stands in for libEGL.so.1 in test_window_egl_faults: everything is the
// system's EGL (a dependency of this module) except context creation, which
// it refuses as a driver would - every context when MORVA_TEST_EGL_REFUSE is
// "all", only contexts asked for by version and profile when it is
// "versioned".
#include <EGL/egl.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

thread_local bool g_refused = false;

template <class F> F next(const char* name)
{
    // The system's EGL, the next object of this module's scope; EGL 1.5 also
    // hands out its core functions by name.
    if (void* f = dlsym(RTLD_NEXT, name))
        return reinterpret_cast<F>(f);
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

bool refuse(const EGLint* attributes)
{
    const char* mode = getenv("MORVA_TEST_EGL_REFUSE");
    if (!mode)
        return false;
    if (strcmp(mode, "all") == 0)
        return true;
    return strcmp(mode, "versioned") == 0 && attributes && attributes[0] != EGL_NONE;
}

} // namespace

extern "C" __attribute__((visibility("default"))) EGLContext
eglCreateContext(EGLDisplay display, EGLConfig config, EGLContext share, const EGLint* attributes)
{
    if (refuse(attributes)) {
        g_refused = true;
        return EGL_NO_CONTEXT;
    }
    static const auto real = next<PFNEGLCREATECONTEXTPROC>("eglCreateContext");
    return real ? real(display, config, share, attributes) : EGL_NO_CONTEXT;
}

extern "C" __attribute__((visibility("default"))) EGLint eglGetError()
{
    static const auto real = next<PFNEGLGETERRORPROC>("eglGetError");
    if (g_refused) {
        g_refused = false;
        return EGL_BAD_MATCH;
    }
    return real ? real() : EGL_SUCCESS;
}
