// SPDX-License-Identifier: MIT
#pragma once

// The demo's own X11 side: the engine never owns the window or its events,
// the host does. Without an X server, the demo starts a private Xvfb.

#include <X11/Xlib.h>

#include <functional>

namespace demo {

class XHost {
public:
    XHost() = default;
    ~XHost();
    XHost(const XHost&) = delete;
    XHost& operator=(const XHost&) = delete;

    // Opens the display named by DISPLAY, or a private Xvfb when there is
    // none; then a mapped window of the given size.
    bool open(int width, int height, const char* title);

    Display* display() const { return m_display; }
    Window& window() { return m_window; }
    bool on_private_server() const { return m_on_private_server; }

    // Drains pending events; false once the user closed the window or
    // pressed Escape.
    bool poll_events();

    // Sees every event poll_events drains (keys, buttons, drags, resizes).
    std::function<void(const XEvent&)> on_event;

private:
    bool start_private_server();

    Display* m_display = nullptr;
    Window m_window = 0;
    Atom m_delete_atom = 0;
    bool m_on_private_server = false;
};

} // namespace demo
