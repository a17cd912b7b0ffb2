// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/renderer_opengl.h>

#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/window/render_window_egl.h>
#include <morva/window/render_window_opengl.h>

#include <algorithm>
#include <new>
#include <vector>

namespace morva {

namespace {

// Each new window joins the renderer's list and gets a present hook. Before a frame is shown, the
// hook calls flush_deferred_states on the renderer passed as the void pointer, so deferred state
// reaches the driver first.
template <class W>
W* create_window(RendererOpenGL& renderer, std::vector<RenderWindow*>& windows, const char* what)
{
    W* window = nullptr;
    try {
        // window starts as null, so if new itself throws, the delete below does nothing.
        window = new W;
        windows.push_back(window);
        window->set_present_hook(
            [](void* self) { static_cast<RendererOpenGL*>(self)->flush_deferred_states(); }, &renderer);
    } catch (const std::bad_alloc&) {
        delete window;
        renderer.k_log_error("%s() - out of memory.", what);
        return nullptr;
    }
    return window;
}

} // namespace

RenderWindow* RendererOpenGL::create_render_window()
{
    return create_window<RenderWindowOpenGL>(*this, m_render_windows, "create_render_window");
}

RenderWindow* RendererOpenGL::create_headless_render_window()
{
    return create_window<RenderWindowEGL>(*this, m_render_windows, "create_headless_render_window");
}

int RendererOpenGL::kill_render_window(RenderWindow* window)
{
    auto it = std::find(m_render_windows.begin(), m_render_windows.end(), window);
    // Only a window this renderer still lists is killed. Null or unknown pointers return 0 and are
    // not deleted.
    if (!window || it == m_render_windows.end())
        return 0;
    // The pointer is erased from the list before terminate and delete, so the list never holds a
    // freed window.
    m_render_windows.erase(it);
    window->terminate();
    delete window;
    return 1;
}

int RendererOpenGL::get_frame_size(int* width, int* height)
{
    // A size is reported only with exactly one window, a current context and framebuffer 0 bound.
    // Otherwise the result is 0 and width and height are left untouched.
    if (!width || !height || m_render_windows.size() != 1 || !gl_context_current() ||
        fbo_get_current_bound() != 0)
        return 0;
    const RenderWindow* window = m_render_windows.front();
    if (window->get_width() <= 0 || window->get_height() <= 0)
        return 0;
    *width = window->get_width();
    *height = window->get_height();
    return 1;
}

int RendererOpenGL::kill_all_render_windows()
{
    // Each window is terminated before it is deleted, and the list is cleared afterwards. The
    // result is 0 in every case.
    for (RenderWindow* window : m_render_windows) {
        window->terminate();
        delete window;
    }
    m_render_windows.clear();
    return 0;
}

} // namespace morva
