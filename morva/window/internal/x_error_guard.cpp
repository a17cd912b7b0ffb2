// SPDX-License-Identifier: MIT
#include <morva/window/internal/x_error_guard.h>

#include <X11/Xlib.h>

namespace morva {

namespace {

std::mutex g_handlers_mutex;
Display* g_guarded_display = nullptr;
int g_error_code = 0;
XErrorHandler g_previous_handler = nullptr;

// Errors of other displays go to the handler that was in place; without one they are recorded here
// too. Only the first error code is kept, and returning 0 lets Xlib carry on.
int record_error(Display* display, XErrorEvent* event)
{
    if (display != g_guarded_display && g_previous_handler)
        return g_previous_handler(display, event);
    if (!g_error_code)
        g_error_code = event->error_code;
    return 0;
}

} // namespace

std::unique_lock<std::mutex> lock_x_error_handlers()
{
    return std::unique_lock<std::mutex>(g_handlers_mutex);
}

XErrorGuard::XErrorGuard(void* display) : m_display(display)
{
    if (!m_display)
        return;
    // Locked here and unlocked only in the destructor, so the lock spans the guard's whole life.
    g_handlers_mutex.lock();
    Display* d = static_cast<Display*>(m_display);
    // Errors of requests the host queued before belong to the host's handler.
    XSync(d, False);
    g_guarded_display = d;
    g_error_code = 0;
    g_previous_handler = XSetErrorHandler(record_error);
}

XErrorGuard::~XErrorGuard()
{
    if (!m_display)
        return;
    // Flushes the guarded requests so their errors still reach record_error before the previous
    // handler is restored.
    XSync(static_cast<Display*>(m_display), False);
    XSetErrorHandler(g_previous_handler);
    g_previous_handler = nullptr;
    g_guarded_display = nullptr;
    g_handlers_mutex.unlock();
}

bool XErrorGuard::failed()
{
    if (!m_display)
        return false;
    // X errors arrive asynchronously; the sync makes every request issued so far report before the
    // code is read.
    XSync(static_cast<Display*>(m_display), False);
    return g_error_code != 0;
}

} // namespace morva
