// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>
#include <morva/window/render_window.h>

namespace morva {

// A render window without any window system: an OpenGL context through EGL
// drawing into an off-screen surface (a pbuffer) of the window's size, for
// hosts on servers, in containers and in CI where there is no X server.
// Everything a RenderWindowOpenGL offers works on it; the framebuffer the
// renderer draws into when no render target is bound (0) is the pbuffer,
// and read-back and screenshots read it.
//
// EGL is opened at run time (libEGL.so.1) on the first initialize, so that a
// host that never asks for a headless window needs no EGL driver. The EGL
// display is chosen once per process, shared by every headless window and
// kept until the process ends: a device (the first that initialises: a GPU's render node before the
// software device), else Mesa's surfaceless platform, else the default
// display. initialize() names the choice in the log.
class MORVA_API RenderWindowEGL : public RenderWindow {
public:
    RenderWindowEGL();
    ~RenderWindowEGL() override;

    // display and window are not used (null); width and height are the
    // size of the off-screen surface. The context takes the driver's version
    // as a GLX window's does: the profile of extra's core flag from 3.2 on.
    // msaa ("2X MSAA", "4X MSAA", "8X MSAA") asks for a multisampled
    // surface; where no configuration offers it, the window renders without
    // multisampling and says so in the log. share_window, when given, must
    // be another headless window. Each failure (no EGL library, no display,
    // no configuration, a surface or context the driver refuses) writes one
    // error line naming it and returns 0.
    int initialize(void* display, void* window, int width, int height, const char* msaa,
                   RenderWindow* share_window, RenderWindow_ExtraData* extra) override;
    int terminate() override;
    int apply_context(bool make_current) override;
    // There is nothing to show: the renderer finishes what it left on the
    // driver within the frame, and the driver draws as it sees fit. Returns 0.
    int display_framebuffer() override;
    int vsync(bool on) override;
    int share_ctx(RenderWindow* other) override;
    int get_api_3d() override;
    int is_opengl_version_supported(int major, int minor) override;
    int get_opengl_version(int* major, int* minor) override;
    int check_opengl_extension(const char* name) override;
    // The OpenGL extensions; the GLX and WGL counts stay 0.
    int build_opengl_extensions_list() override;
    int destroy_opengl_extensions_list() override;
    size_t get_num_opengl_extensions() override;
    size_t get_num_GL_extensions() override;
    size_t get_num_WGL_extensions() override;
    size_t get_num_GLX_extensions() override;
    const char* get_opengl_extension(size_t index) override;
    // Address of the window's EGLContext member.
    void* opengl_get_ctx() override;
    void* d3d_get_device() override;
    void* d3d11_get_device_ctx() override;
    // Resizes the off-screen surface (its content is lost). A size the
    // driver refuses keeps the old surface and logs why.
    void update_size(int width, int height) override;

    // What initialize chose: "device", "surfaceless" or "default", empty
    // before a successful initialize.
    const char* get_platform() const;
    // Samples per pixel of the surface (0: not multisampled).
    int get_samples() const;

    // Called before each display_framebuffer(), so the renderer can finish
    // what it left on the driver within the frame; null for none.
    using PresentHook = void (*)(void* context);
    void set_present_hook(PresentHook hook, void* context);

    struct RenderWindowEGLData;

private:
    int create_context(int width, int height, const char* msaa, const RenderWindow_ExtraData& options,
                       RenderWindow* share_window);

    RenderWindowEGLData* m_data;
};

} // namespace morva
