// SPDX-License-Identifier: MIT
#include "x_host.h"

#include "xvfb/xvfb_launcher.h"

#include <cerrno>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>

namespace demo {

XHost::~XHost()
{
    if (m_display && m_window)
        XDestroyWindow(m_display, m_window);
    if (m_display)
        XCloseDisplay(m_display);
}

bool XHost::start_private_server()
{
    // Stopped at exit, not with the host: GLUT keeps a connection of its own
    // that it closes from its exit handler, and a server gone by then makes
    // Xlib end the process with an error status.
    static morva_tools::XvfbServer xvfb;
    if (!xvfb.start())
        return false;
    m_on_private_server = true;
    fprintf(stderr, "%s: no X display; started Xvfb on %s\n", program_invocation_short_name,
            xvfb.display_name().c_str());
    return true;
}

bool XHost::open(int width, int height, const char* title)
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        if (!start_private_server())
            return false;
        m_display = morva_tools::open_display_patiently();
    }
    if (!m_display)
        return false;
    int screen = DefaultScreen(m_display);
    m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0,
                                   static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                   BlackPixel(m_display, screen), BlackPixel(m_display, screen));
    XStoreName(m_display, m_window, title);
    XSelectInput(m_display, m_window,
                 KeyPressMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                     Button1MotionMask);
    m_delete_atom = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(m_display, m_window, &m_delete_atom, 1);
    XMapWindow(m_display, m_window);
    XSync(m_display, False);
    return true;
}

bool XHost::poll_events()
{
    bool running = true;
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
