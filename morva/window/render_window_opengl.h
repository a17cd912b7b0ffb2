// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/window/render_window.h>

#include <string>

namespace morva {

/// One extension name of a render window's list.
class MORVA_API OpenGLExtension {
public:
    /// Holds the name; equal when the names are.
    ///@{
    explicit OpenGLExtension(const std::string& name) : m_name(name) {}
    bool operator==(const OpenGLExtension& other) const { return m_name == other.m_name; }
    const char* get_name() const { return m_name.c_str(); }
    ///@}

private:
    std::string m_name;
};

/// A GLX context on a host's X11 window: a legacy context first, then, when
/// GLX offers it, an attribute-created context of the driver's version with
/// the profile the options ask for. X errors raised by the engine's own GLX
/// requests turn into failure results; they never reach the host's handler.
///
/// From initialize until the window is destroyed the process's X error
/// handler is the engine's, put over the one installed before (the host's,
/// or Xlib's default, which ends the process). It keeps the errors of
/// presenting into the window - its swaps, and the driver's requests on the
/// drawable, e.g. after the host destroyed its window - and hands every other
/// error to the earlier handler. A host that installs its own handler after
/// initialize gets those errors first, as it chose; the engine's handler
/// then sees only what the host's hands on to the handler it replaced, and
/// the engine leaves the host's installed when the window goes.
class MORVA_API RenderWindowOpenGL : public RenderWindow {
public:
    RenderWindowOpenGL();
    ~RenderWindowOpenGL() override;

    /// Creates the context on the host's window and makes it current.
    /// `msaa` names the multisampling: exactly "Off", "2X MSAA", "4X MSAA"
    /// or "8X MSAA"; null asks for none, and any other text also gets none
    /// with a warning in the log. Fails (0) when no X display can be opened
    /// or no visual, configuration or context matches.
    int initialize(void* display, void* window, int width, int height, const char* msaa,
                   RenderWindow* share_window, RenderWindow_ExtraData* extra) override;
    /// See RenderWindow.
    ///@{
    int terminate() override;
    int apply_context(bool make_current) override;
    ///@}
    /// Swaps without waiting for the X server. An X error of presenting is
    /// logged once, at the first call that sees it; once the window is gone
    /// (the host destroyed it) frames are no longer swapped into it. Returns 0.
    ///@{
    int display_framebuffer() override;
    /// 1 when the context's GLX offers a swap-control extension and the
    /// interval was set; 0 otherwise.
    int vsync(bool on) override;
    int share_ctx(RenderWindow* other) override;
    int get_api_3d() override;
    int is_opengl_version_supported(int major, int minor) override;
    int get_opengl_version(int* major, int* minor) override;
    int check_opengl_extension(const char* name) override;
    int build_opengl_extensions_list() override;
    int destroy_opengl_extensions_list() override;
    size_t get_num_opengl_extensions() override;
    size_t get_num_GL_extensions() override;
    size_t get_num_WGL_extensions() override;
    size_t get_num_GLX_extensions() override;
    const char* get_opengl_extension(size_t index) override;
    /// Address of the window's GLXContext member.
    void* opengl_get_ctx() override;
    void* d3d_get_device() override;
    void* d3d11_get_device_ctx() override;
    void update_size(int width, int height) override;
    ///@}

    /// The X display connection in use (a Display*), null before initialize.
    void* get_display() const;

    /// Called before each display_framebuffer(), so the renderer can finish
    /// what it left on the driver within the frame; null for none.
    ///@{
    using PresentHook = void (*)(void* context);
    void set_present_hook(PresentHook hook, void* context);
    ///@}

    struct RenderWindowOpenGLData;
    struct RenderWindowOpenGLData2;

private:
    int create_context_opengl_linux(void* display, unsigned long window, const char* msaa, int major,
                                    int minor, bool core_profile, bool second_flag,
                                    RenderWindow* share_window);

    RenderWindowOpenGLData* m_data;
    RenderWindowOpenGLData2* m_extensions;
};

} // namespace morva
