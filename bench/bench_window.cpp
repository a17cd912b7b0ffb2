// SPDX-License-Identifier: MIT
#include "bench_window.h"

#include <cstdio>

namespace morva {

// Each failure returns early and leaves m_renderer null, which callers test through renderer();
// whatever was set up before the failure stays in the members for the destructor to undo.
BenchWindow::BenchWindow(const char* bench, int width, int height)
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        fprintf(stderr, "%s: needs an X display (run it through scripts/with-x.sh)\n", bench);
        return;
    }
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, width, height, 0, 0, 0);
    XMapWindow(m_display, m_window);
    XSync(m_display, False);

    // m_started is set right after the engine starts, so the destructor stops it even when the
    // OpenGL setup below fails.
    core::start(nullptr, false, nullptr, nullptr);
    m_started = true;
    Renderer* renderer = Kernel::get()->load_core_opengl_renderer_plugin(true);
    RenderWindow* rw = renderer->create_render_window();
    if (!rw->initialize(m_display, &m_window, width, height, "Off", nullptr, nullptr) ||
        !renderer->initialize() || !renderer->start()) {
        fprintf(stderr, "%s: no OpenGL context\n", bench);
        return;
    }
    m_renderer = renderer;
    m_render_window = rw;
}

BenchWindow::~BenchWindow()
{
    // The engine is stopped first, while the X window and display it was given still exist.
    if (m_started)
        core::stop(nullptr);
    if (!m_display)
        return;
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}

} // namespace morva
