// SPDX-License-Identifier: MIT
#include "x_host.h"

#include <morva/renderer_opengl/renderer.h>

#include <cerrno>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>

namespace demo {

XHost::~XHost()
{
    // The window is destroyed before the display closes, because XDestroyWindow needs the
    // connection. When headless both are zero and nothing runs.
    if (m_display && m_window)
        XDestroyWindow(m_display, m_window);
    if (m_display)
        XCloseDisplay(m_display);
}

bool XHost::open(int width, int height, const char* title, bool headless)
{
    // When headless is requested, m_display stays null and the next branch is taken; open()
    // returns true on both paths.
    if (!headless)
        m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        m_headless = true;
        // On stderr: stdout carries the tools' results alone.
        fprintf(stderr, "%s: %s; rendering headless\n", program_invocation_short_name,
                headless ? "asked for no display" : "no X display");
        return true;
    }
    int screen = DefaultScreen(m_display);
    m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0,
                                   static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                   BlackPixel(m_display, screen), BlackPixel(m_display, screen));
    XStoreName(m_display, m_window, title);
    // Key presses, structure changes (resizes), button presses and releases, and drags with button
    // 1 are the events poll_events passes on to on_event.
    XSelectInput(m_display, m_window,
                 KeyPressMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                     Button1MotionMask);
    // With WM_DELETE_WINDOW registered, closing the window arrives as a ClientMessage, which
    // poll_events matches against m_delete_atom.
    m_delete_atom = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(m_display, m_window, &m_delete_atom, 1);
    XMapWindow(m_display, m_window);
    XSync(m_display, False);
    return true;
}

morva::RenderWindow* XHost::create_render_window(morva::Renderer* renderer)
{
    if (!renderer)
        return nullptr;
    return m_headless ? renderer->create_headless_render_window() : renderer->create_render_window();
}

bool XHost::poll_events()
{
    if (m_headless)
        return true;
    bool running = true;
    // All pending events are drained in one call; once running is false it stays false, but
    // on_event still sees the events left in the queue.
    while (XPending(m_display)) {
        XEvent ev;
        XNextEvent(m_display, &ev);
        if (on_event)
            on_event(ev);
        if (ev.type == KeyPress && XLookupKeysym(&ev.xkey, 0) == XK_Escape)
            running = false;
        if (ev.type == ClientMessage && static_cast<Atom>(ev.xclient.data.l[0]) == m_delete_atom)
            running = false;
    }
    return running;
}

} // namespace demo
