// SPDX-License-Identifier: MIT
#include <morva/window/internal/egl_library.h>

#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace morva {

namespace {

// Outcome of the one attempt to open the library: the entry points, whether every core one was
// found, and otherwise the reason handed to later callers.
struct Opened {
    EglLibrary library;
    bool ok = false;
    std::string why;
};

template <typename T> bool load(void* handle, const char* name, T& slot)
{
    // The slot is written even when dlsym finds nothing, so a missing symbol leaves it null.
    slot = reinterpret_cast<T>(dlsym(handle, name));
    return slot != nullptr;
}

Opened open_library()
{
    Opened opened;
    // RTLD_NOW resolves the library's symbols at once; RTLD_LOCAL keeps them out of lookups made
    // for libraries opened later.
    void* handle = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        opened.why = std::string("libEGL.so.1 could not be opened (") + (error ? error : "not found") + ")";
        return opened;
    }
    EglLibrary& l = opened.library;
    const char* missing = nullptr;
    // Goes on through every name after a miss but keeps only the first missing one for the
    // message.
    auto need = [&](const char* name, auto& slot) {
        if (!load(handle, name, slot) && !missing)
            missing = name;
    };
    need("eglGetProcAddress", l.get_proc_address);
    need("eglGetError", l.get_error);
    need("eglQueryString", l.query_string);
    need("eglGetDisplay", l.get_display);
    need("eglInitialize", l.initialize);
    need("eglTerminate", l.terminate);
    need("eglChooseConfig", l.choose_config);
    need("eglGetConfigAttrib", l.get_config_attrib);
    need("eglBindAPI", l.bind_api);
    need("eglCreateContext", l.create_context);
    need("eglDestroyContext", l.destroy_context);
    need("eglCreatePbufferSurface", l.create_pbuffer_surface);
    need("eglDestroySurface", l.destroy_surface);
    need("eglMakeCurrent", l.make_current);
    need("eglSwapBuffers", l.swap_buffers);
    need("eglSwapInterval", l.swap_interval);
    need("eglGetCurrentContext", l.get_current_context);
    if (missing) {
        // Kept open: closing a half-used driver library gains nothing.
        opened.why = std::string("libEGL.so.1 lacks ") + missing;
        return opened;
    }
    // Client extensions: what can be asked before any display exists.
    const char* client = l.query_string(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // A null list reads as lacking every extension; the extension entry points stay null unless
    // listed.
    if (egl_has_extension(client, "EGL_EXT_platform_base"))
        l.get_platform_display =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(l.get_proc_address("eglGetPlatformDisplayEXT"));
    // Either extension name is enough to look up both device functions.
    if (egl_has_extension(client, "EGL_EXT_device_enumeration") ||
        egl_has_extension(client, "EGL_EXT_device_base")) {
        l.query_devices =
            reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(l.get_proc_address("eglQueryDevicesEXT"));
        l.query_device_string =
            reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(l.get_proc_address("eglQueryDeviceStringEXT"));
    }
    opened.ok = true;
    return opened;
}

std::once_flag g_once;
Opened* g_opened = nullptr;

} // namespace

const EglLibrary* egl_library(std::string* why)
{
    // Runs the open once for the process even with concurrent callers; a failure is kept too, so
    // later calls return null with the same reason and never retry.
    std::call_once(g_once, [] {
        // Lives until the process ends, as the library it describes.
        static Opened opened = open_library();
        // The release store pairs with the acquire load in egl_library_if_open, which reads
        // g_opened without call_once.
        __atomic_store_n(&g_opened, &opened, __ATOMIC_RELEASE);
    });
    if (!g_opened->ok) {
        if (why)
            *why = g_opened->why;
        return nullptr;
    }
    return &g_opened->library;
}

const EglLibrary* egl_library_if_open()
{
    // g_opened is written once, inside call_once, before any headless
    // window exists; a thread that has an EGL context current has seen it.
    Opened* opened = __atomic_load_n(&g_opened, __ATOMIC_ACQUIRE);
    return opened && opened->ok ? &opened->library : nullptr;
}

void* egl_current_context_proc(const char* name)
{
    // Without a current EGL context the lookup is left to GLX, even when EGL is open.
    const EglLibrary* l = egl_library_if_open();
    if (!l || !name || l->get_current_context() == EGL_NO_CONTEXT)
        return nullptr;
    return reinterpret_cast<void*>(l->get_proc_address(name));
}

bool egl_has_extension(const char* list, const char* name)
{
    if (!list || !name || !name[0])
        return false;
    const size_t length = strlen(name);
    // Example: name EGL_EXT_device_base in list EGL_EXT_device_base_x EGL_EXT_device_base is first
    // found inside the longer word, rejected because the next character is an underscore, then
    // matched at the second word.
    for (const char* p = list; (p = strstr(p, name)) != nullptr; p += length) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == '\0' || p[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

} // namespace morva
