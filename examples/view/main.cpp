// SPDX-License-Identifier: MIT
// morva-view MODEL [--screenshot out.png|out.jpg] [--size WxH] [--frames N]
//                  [--msaa off|2|4|8] [--distance RADII] [--up y|z] [--cull] [--bench]
//                  [--headless] [--log FILE] (--help lists them)
//
// Loads an OBJ, 3DS or glTF file through the kernel, stands it upright, frames it
// by its bounds, lights it with the engine's default programs and draws it:
// in a window on the user's display (drag with the left button to orbit,
// wheel to zoom, W wireframe, N normals, F frame the model again, Escape to
// quit; the title shows triangles, draw calls and frame time), or headless
// (off-screen) when there is no display or with --headless. With --screenshot it writes the
// picture after N frames (default 3) and exits. With --bench it times N
// frames with vsync off while the camera goes once around the model, and
// prints the frames per second.
#include <morva/morva.h>

#include "model_view.h"
#include "tool_args.h"
#include "tool_env.h"
#include "view_options.h"
#include "x_host.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <string>

using namespace morva;

namespace {

// Left-button drags orbit, the wheel zooms; W, N and F switch wireframe,
// normals and the framed view.
struct Controls {
    bool dragging = false;
    int x = 0;
    int y = 0;
    bool wireframe = false;
    bool normals = false;
    bool wireframe_changed = false;
};

void handle(const XEvent& ev, Controls& c, view::ModelView& view)
{
    if (ev.type == ButtonPress && ev.xbutton.button == Button1) {
        c.dragging = true;
        c.x = ev.xbutton.x;
        c.y = ev.xbutton.y;
    } else if (ev.type == ButtonRelease && ev.xbutton.button == Button1) {
        c.dragging = false;
    } else if (ev.type == MotionNotify && c.dragging) {
        view.orbit(-0.4f * float(ev.xmotion.x - c.x), 0.4f * float(ev.xmotion.y - c.y));
        c.x = ev.xmotion.x;
        c.y = ev.xmotion.y;
    } else if (ev.type == ButtonPress && (ev.xbutton.button == Button4 || ev.xbutton.button == Button5)) {
        view.zoom(ev.xbutton.button == Button4 ? 0.9f : 1.1f);
    } else if (ev.type == ConfigureNotify) {
        view.frame(ev.xconfigure.width, ev.xconfigure.height);
    } else if (ev.type == KeyPress) {
        XKeyEvent key = ev.xkey;
        const KeySym sym = XLookupKeysym(&key, 0);
        if (sym == XK_w) {
            c.wireframe = !c.wireframe;
            c.wireframe_changed = true;
        } else if (sym == XK_n) {
            c.normals = !c.normals;
        } else if (sym == XK_f) {
            view.reset_view();
        }
    }
}

// Triangles, draw calls and frame time in the window's title, twice a second.
void show_stats(demo::XHost& host, const view::ModelView& view, double frame_seconds)
{
    char line[160];
    snprintf(line, sizeof(line), "morva-view - %lu triangles, %lu draw calls, %.2f ms per frame",
             view.triangles(), view.draw_calls(), frame_seconds * 1000.0);
    XStoreName(host.display(), host.window(), line);
}

} // namespace

int main(int argc, char** argv)
{
    view::Options options;
    const int parsed = view::parse_options(argc, argv, options);
    if (parsed >= 0)
        return parsed;

    if (!tool::start_engine("morva-view", options.log_file))
        return tool::EXIT_FAILED;
    // The file first: a model that does not load needs no window.
    view::ModelView view;
    std::string why;
    if (!view.load(options.model, why)) {
        fprintf(stderr, "morva-view: cannot load %s: %s\n", options.model.c_str(), why.c_str());
        view.destroy(nullptr);
        tool::stop_engine("morva-view");
        return tool::EXIT_FAILED;
    }
    view.set_file_up(options.up);
    demo::XHost host;
    if (!host.open(options.width, options.height, "morva-view", options.headless)) {
        fprintf(stderr, "morva-view: could not open a window\n");
        view.destroy(nullptr);
        tool::stop_engine("morva-view");
        return tool::EXIT_FAILED;
    }
    // No one can close a headless window: a few frames, then out.
    if (options.frames < 0 && host.unattended())
        options.frames = 3;
    int status = tool::EXIT_FAILED;
    Renderer* renderer = Kernel::get()->load_core_opengl_renderer_plugin(true);
    RenderWindow* window = host.create_render_window(renderer);
    RenderWindow_ExtraData extra;
    extra.core_profile = false;
    if (!window || !window->initialize(host.display(), host.window_handle(), options.width, options.height,
                                       options.msaa.c_str(), nullptr, &extra)) {
        fprintf(stderr, "morva-view: no OpenGL context on the window\n");
    } else if (!renderer->initialize() || !renderer->start()) {
        fprintf(stderr, "morva-view: the renderer did not start\n");
    } else if (!view.prepare(renderer)) {
        fprintf(stderr, "morva-view: the GPU program did not build\n");
    } else {
        printf("%s: %lu triangles\n", options.model.c_str(), view.triangles());
        view.frame(options.width, options.height);
        if (options.distance_given)
            view.set_distance(options.distance);
        Controls controls;
        host.on_event = [&](const XEvent& ev) { handle(ev, controls, view); };
        if (options.cull) {
            renderer->rasterizer_set_cull_face(RENDERER_POLYGON_FACE_BACK);
            renderer->rasterizer_set_cull_state(true);
            renderer->rasterizer_apply_state();
        }
        auto draw = [&] {
            if (controls.wireframe_changed) {
                renderer->rasterizer_set_polygon_mode(RENDERER_POLYGON_FACE_FRONT_AND_BACK,
                                                      controls.wireframe ? RENDERER_POLYGON_MODE_LINE
                                                                         : RENDERER_POLYGON_MODE_FILL);
                renderer->rasterizer_apply_state();
                controls.wireframe_changed = false;
            }
            renderer->clear_color_depth_buffers(0.08f, 0.09f, 0.12f, 1.0f, 1.0f);
            view.render(renderer, controls.normals);
        };
        if (options.bench) {
            window->vsync(false);
            // Outside the timing: the driver builds its shader variants and
            // the buffers are filled on the first frame.
            draw();
            window->display_framebuffer();
        }
        const bool interactive = !host.unattended() && options.frames < 0;
        const float turn = options.bench ? 360.0f / float(options.frames) : 0.0f;
        const auto start = std::chrono::steady_clock::now();
        auto stats_due = start;
        long frame = 0;
        for (; host.poll_events() && (options.frames < 0 || frame < options.frames); ++frame) {
            const auto frame_start = std::chrono::steady_clock::now();
            if (turn != 0.0f)
                view.orbit(turn, 0.0f);
            draw();
            window->display_framebuffer();
            const auto now = std::chrono::steady_clock::now();
            if (interactive && now >= stats_due) {
                show_stats(host, view, std::chrono::duration<double>(now - frame_start).count());
                stats_due = now + std::chrono::milliseconds(500);
            }
        }
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        if (options.bench && frame > 0)
            printf("morva-view: %ld frames of %dx%d in %.3f s: %.1f frames per second\n", frame,
                   options.width, options.height, seconds.count(), double(frame) / seconds.count());
        status = tool::EXIT_OK;
        if (!options.screenshot.empty()) {
            // Drawn again and read from the back buffer, whatever the swap
            // left there.
            draw();
            if (TextureMgr::get()->do_screenshot(renderer, options.screenshot.c_str())) {
                printf("screenshot: %s\n", options.screenshot.c_str());
            } else {
                fprintf(stderr, "morva-view: the screenshot %s was not written\n",
                        options.screenshot.c_str());
                status = tool::EXIT_FAILED;
            }
        }
    }
    host.on_event = nullptr;
    view.destroy(renderer);
    tool::stop_engine("morva-view");
    return status;
}
