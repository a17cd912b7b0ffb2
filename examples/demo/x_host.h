// SPDX-License-Identifier: MIT
#pragma once

// The tools' own window side: the engine never owns the window or its
// events, the host does. On a display it is an X11 window; without one (or
// when asked to) the tools render headless, through the engine's EGL render
// window, with no X server at all.

#include <X11/Xlib.h>

#include <functional>

namespace morva {
class RenderWindow;
class Renderer;
} // namespace morva

namespace demo {

class XHost {
public:
    XHost() = default;
    ~XHost();
    XHost(const XHost&) = delete;
    XHost& operator=(const XHost&) = delete;

    // Opens the display named by DISPLAY and a mapped window of the given
    // size; headless when there is no display or `headless` asks for it.
    bool open(int width, int height, const char* title, bool headless = false);

    // Null when headless.
    Display* display() const { return m_display; }
    Window& window() { return m_window; }
    bool headless() const { return m_headless; }
    // No one sees the frames (headless): a run "until the window closes"
    // needs a bound of its own.
    bool unattended() const { return m_headless; }

    // The renderer's render window of the kind open() chose.
    morva::RenderWindow* create_render_window(morva::Renderer* renderer);
    // What RenderWindow::initialize takes as the window: the X window id's
    // address, null when headless.
    void* window_handle() { return m_headless ? nullptr : &m_window; }

    // Drains pending events; false once the user closed the window or
    // pressed Escape. Always true when headless.
    bool poll_events();

    // Sees every event poll_events drains (keys, buttons, drags, resizes).
    std::function<void(const XEvent&)> on_event;

private:
    Display* m_display = nullptr;
    Window m_window = 0;
    Atom m_delete_atom = 0;
    bool m_headless = false;
};

} // namespace demo
