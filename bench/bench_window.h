// SPDX-License-Identifier: MIT
#pragma once

#include <morva/morva.h>

#include <X11/Xlib.h>

namespace morva {

// The mapped X window and the running OpenGL renderer every drawing bench
// starts from. The engine stops and the window goes when this does, so it
// outlives everything the bench made with the renderer.
class BenchWindow {
public:
    // bench: the name used in the lines printed to stderr when there is no
    // display or no OpenGL context; renderer() is then null.
    BenchWindow(const char* bench, int width, int height);
    ~BenchWindow();
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    Renderer* renderer() const { return m_renderer; }
    RenderWindow* render_window() const { return m_render_window; }

private:
    Display* m_display = nullptr;
    ::Window m_window = 0;
    bool m_started = false;
    Renderer* m_renderer = nullptr;
    RenderWindow* m_render_window = nullptr;
};

} // namespace morva
