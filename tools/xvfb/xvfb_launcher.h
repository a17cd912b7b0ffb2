// SPDX-License-Identifier: MIT
#pragma once

// One way for the test fixture and the demo hosts to get an X display on a
// machine without one: a private Xvfb, started on demand and stopped with
// its owner.

#include <X11/Xlib.h>

#include <sys/types.h>

#include <string>

namespace morva_tools {

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts Xvfb (1280x1024x24, GLX, no TCP), waits for the display number
    // it reports once it accepts connections and points DISPLAY at it.
    bool start();
    void stop();

    bool running() const { return m_pid > 0; }
    // ":<n>" once started.
    const std::string& display_name() const { return m_display; }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

// XOpenDisplay(nullptr), retried for a few seconds: a server that has only
// just started, or one that many test processes connect to at once, may
// refuse a connection for a moment.
Display* open_display_patiently();

} // namespace morva_tools
