#include "x_host.h"

#include <cerrno>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace demo {

XHost::~XHost()
{
    if (m_display && m_window)
        XDestroyWindow(m_display, m_window);
    if (m_display)
        XCloseDisplay(m_display);
    if (m_xvfb_pid > 0) {
        kill(m_xvfb_pid, SIGTERM);
        waitpid(m_xvfb_pid, nullptr, 0);
    }
}

// Xvfb picks a free display number and writes it to the pipe we give it.
bool XHost::start_private_server()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    m_xvfb_pid = pid;
    // The number may arrive in several writes: read up to its newline.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        return false;
    const std::string display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    printf("%s: no X display; started Xvfb on %s\n", program_invocation_short_name, display.c_str());
    return true;
}

namespace {

// A server that has only just started, or one under load, may refuse the
// first connections for a moment.
Display* open_display_patiently()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Display* d = XOpenDisplay(nullptr))
            return d;
        usleep(100 * 1000);
    }
    return nullptr;
}

} // namespace

bool XHost::open(int width, int height, const char* title)
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        if (!start_private_server())
            return false;
        m_display = open_display_patiently();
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
