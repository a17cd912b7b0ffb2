// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>

namespace morva {

// The process has one X error handler. Whoever changes it holds this lock:
// a guard for its whole life, the drawable watch (drawable_error_watch.h)
// while it puts its handler in or takes it out. Never taken while a guard
// is alive on the calling thread.
std::unique_lock<std::mutex> lock_x_error_handlers();

// While alive, X errors raised on `display` are recorded instead of reaching
// the process's handler (whose default ends the process). The engine wraps
// its own GLX set-up requests in one, so a driver that rejects a request
// yields a failure result rather than terminating the host. The guard sits
// on top of whatever handler is installed (the drawable watch's, the
// host's) and hands it the errors of other displays. The per-frame swap is
// left to the drawable watch, as the guard waits for the server. One guard
// at a time.
class XErrorGuard {
public:
    // display: an X Display*; null makes the guard inert.
    explicit XErrorGuard(void* display);
    ~XErrorGuard();
    XErrorGuard(const XErrorGuard&) = delete;
    XErrorGuard& operator=(const XErrorGuard&) = delete;

    // Waits for the requests made so far and tells whether any of them failed.
    bool failed();

private:
    void* m_display;
};

} // namespace morva
