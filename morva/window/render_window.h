// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <cstddef>

namespace morva {

class RenderWindow;

/// Creation options a host may pass to RenderWindow::initialize.
class MORVA_API RenderWindow_ExtraData {
public:
    RenderWindow_ExtraData();

    /// Kept for the host; the context takes the driver's version.
    ///@{
    int major_version;
    int minor_version;
    /// Attribute-created contexts: core profile when true, compatibility
    /// profile when false.
    bool core_profile;
    /// Handed to context creation, which does not use it.
    bool second_flag;
    /// Not used on this platform.
    bool reserved_flags[4];
    /// Depth buffer bits asked of the visual and the framebuffer configuration.
    int depth_bits;
    int reserved;
    /// Stored with the window; not used on this platform.
    int color_bits;
    ///@}
};

/// Binds a graphics context to a native window the host created. The host
/// owns the window and its events; the engine only renders into it.
class MORVA_API RenderWindow {
public:
    RenderWindow();
    virtual ~RenderWindow();
    RenderWindow(const RenderWindow&) = delete;
    RenderWindow& operator=(const RenderWindow&) = delete;

    /// Process-wide id, size in pixels, and whether the driver answers the
    /// ATI memory query.
    ///@{
    int get_id() const;
    int get_width() const;
    int get_height() const;
    bool check_GL_ATI_meminfo() const;
    ///@}

    /// display: the host's X display connection (null: open the default one);
    /// window: points to the X window id. msaa: the multisampling, one of
    /// "Off", "2X MSAA", "4X MSAA", "8X MSAA" (anything else: none, with a
    /// warning). Returns 1 when a context exists.
    virtual int initialize(void* display, void* window, int width, int height, const char* msaa,
                           RenderWindow* share_window, RenderWindow_ExtraData* extra) = 0;
    /// The context: released by terminate(), made current by apply_context(),
    /// presented by display_framebuffer() (a buffer swap), its swap interval
    /// set by vsync(); share_ctx() shares objects with another window's context.
    /// The version and extension queries answer for this window's context;
    /// the Direct3D accessors give null on this system.
    ///@{
    virtual int terminate() = 0;
    virtual int apply_context(bool make_current) = 0;
    virtual int display_framebuffer() = 0;
    virtual int vsync(bool on) = 0;
    virtual int share_ctx(RenderWindow* other) = 0;
    virtual int get_api_3d() = 0;
    virtual int is_opengl_version_supported(int major, int minor) = 0;
    virtual int get_opengl_version(int* major, int* minor) = 0;
    virtual int check_opengl_extension(const char* name) = 0;
    virtual int build_opengl_extensions_list() = 0;
    virtual int destroy_opengl_extensions_list() = 0;
    virtual size_t get_num_opengl_extensions() = 0;
    virtual size_t get_num_GL_extensions() = 0;
    virtual size_t get_num_WGL_extensions() = 0;
    virtual size_t get_num_GLX_extensions() = 0;
    virtual const char* get_opengl_extension(size_t index) = 0;
    virtual void* opengl_get_ctx() = 0;
    virtual void* d3d_get_device() = 0;
    virtual void* d3d11_get_device_ctx() = 0;
    virtual void update_size(int width, int height);
    ///@}

    struct RenderWindowData;

private:
    RenderWindowData* m_data;
    bool m_ati_meminfo;
};

} // namespace morva
