// SPDX-License-Identifier: MIT
#pragma once

// The system's EGL, opened at run time on the first headless window: a
// host that never asks for one needs no EGL driver, and the library does
// not link libEGL. Only the headless window and the entry-point lookup
// include this header.

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <string>

namespace morva {

struct EglLibrary {
    PFNEGLGETPROCADDRESSPROC get_proc_address = nullptr;
    PFNEGLGETERRORPROC get_error = nullptr;
    PFNEGLQUERYSTRINGPROC query_string = nullptr;
    PFNEGLGETDISPLAYPROC get_display = nullptr;
    PFNEGLINITIALIZEPROC initialize = nullptr;
    PFNEGLTERMINATEPROC terminate = nullptr;
    PFNEGLCHOOSECONFIGPROC choose_config = nullptr;
    PFNEGLGETCONFIGATTRIBPROC get_config_attrib = nullptr;
    PFNEGLBINDAPIPROC bind_api = nullptr;
    PFNEGLCREATECONTEXTPROC create_context = nullptr;
    PFNEGLDESTROYCONTEXTPROC destroy_context = nullptr;
    PFNEGLCREATEPBUFFERSURFACEPROC create_pbuffer_surface = nullptr;
    PFNEGLDESTROYSURFACEPROC destroy_surface = nullptr;
    PFNEGLMAKECURRENTPROC make_current = nullptr;
    PFNEGLSWAPBUFFERSPROC swap_buffers = nullptr;
    PFNEGLSWAPINTERVALPROC swap_interval = nullptr;
    PFNEGLGETCURRENTCONTEXTPROC get_current_context = nullptr;
    // Extensions, null where the implementation lacks them.
    PFNEGLGETPLATFORMDISPLAYEXTPROC get_platform_display = nullptr;
    PFNEGLQUERYDEVICESEXTPROC query_devices = nullptr;
    PFNEGLQUERYDEVICESTRINGEXTPROC query_device_string = nullptr;
};

// The process's EGL, opened once and kept open (a driver is not unloaded
// under live contexts). Null when libEGL.so.1 cannot be opened or lacks a
// core function; `why` then says what was missing.
const EglLibrary* egl_library(std::string* why);

// The EGL library when it has been opened already, without opening it.
const EglLibrary* egl_library_if_open();

// Address of an OpenGL entry point through eglGetProcAddress when an EGL
// context is current on this thread; null otherwise (also when EGL was
// never opened), so that the caller asks GLX.
void* egl_current_context_proc(const char* name);

// True when `name` is a word of the space-separated extension list `list`.
bool egl_has_extension(const char* list, const char* name);

} // namespace morva
