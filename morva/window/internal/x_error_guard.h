#pragma once

namespace morva {

// While alive, X errors raised on `display` are recorded instead of reaching
// the process's handler (whose default ends the process). The engine wraps
// its own GLX set-up requests in one, so a driver that rejects a request
// yields a failure result rather than terminating the host; the per-frame
// swap is left out, as the guard waits for the server. One guard at a time.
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
