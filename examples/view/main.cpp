// morva-view MODEL [--screenshot out.jpg] [--size WxH] [--frames N]
//
// Loads an OBJ or 3DS file through the kernel, puts the camera on the
// model's bounding sphere, lights it and draws it: in a window on the
// user's display (drag with the left button to orbit, wheel to zoom, Escape
// to quit), or on a private Xvfb when there is no display. With
// --screenshot it writes the picture after N frames (default 3) and exits.
#include <morva/morva.h>

#include "model_view.h"
#include "x_host.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace morva;

namespace {

struct Options {
    std::string model;
    std::string screenshot;
    int width = 960;
    int height = 720;
    long frames = -1; // < 0: until the window closes
};

int usage()
{
    fprintf(stderr, "usage: morva-view MODEL [--screenshot out.jpg] [--size WxH] [--frames N]\n");
    return 2;
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (!strcmp(argv[i], "--screenshot") && has_value) {
            o.screenshot = argv[++i];
        } else if (!strcmp(argv[i], "--size") && has_value) {
            if (sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width < 16 || o.height < 16 ||
                o.width > 8192 || o.height > 8192)
                return false;
        } else if (!strcmp(argv[i], "--frames") && has_value) {
            o.frames = atol(argv[++i]);
            if (o.frames < 1)
                return false;
        } else if (argv[i][0] != '-' && o.model.empty()) {
            o.model = argv[i];
        } else {
            return false;
        }
    }
    if (!o.screenshot.empty() && o.frames < 0)
        o.frames = 3;
    return !o.model.empty();
}

// Left-button drags orbit, the wheel zooms.
struct Mouse {
    bool dragging = false;
    int x = 0;
    int y = 0;
};

void handle(const XEvent& ev, Mouse& mouse, view::ModelView& view)
{
    if (ev.type == ButtonPress && ev.xbutton.button == Button1) {
        mouse = Mouse{true, ev.xbutton.x, ev.xbutton.y};
    } else if (ev.type == ButtonRelease && ev.xbutton.button == Button1) {
        mouse.dragging = false;
    } else if (ev.type == MotionNotify && mouse.dragging) {
        view.orbit(-0.4f * float(ev.xmotion.x - mouse.x), 0.4f * float(ev.xmotion.y - mouse.y));
        mouse.x = ev.xmotion.x;
        mouse.y = ev.xmotion.y;
    } else if (ev.type == ButtonPress && (ev.xbutton.button == Button4 || ev.xbutton.button == Button5)) {
        view.zoom(ev.xbutton.button == Button4 ? 0.9f : 1.1f);
    } else if (ev.type == ConfigureNotify) {
        view.frame(ev.xconfigure.width, ev.xconfigure.height);
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options))
        return usage();

    if (!core::start("_morva_log.txt", false, nullptr, nullptr)) {
        fprintf(stderr, "morva-view: the engine did not start\n");
        return 1;
    }
    // The file first: a model that does not load needs no window.
    view::ModelView view;
    std::string why;
    if (!view.load(options.model, why)) {
        fprintf(stderr, "morva-view: cannot load %s: %s\n", options.model.c_str(), why.c_str());
        view.destroy(nullptr);
        core::stop("morva-view done.");
        return 1;
    }
    demo::XHost host;
    if (!host.open(options.width, options.height, "morva-view")) {
        fprintf(stderr, "morva-view: no X display and no Xvfb to start\n");
        view.destroy(nullptr);
        core::stop("morva-view done.");
        return 1;
    }
    int status = 1;
    Renderer* renderer = Kernel::get()->load_core_opengl_renderer_plugin(true);
    RenderWindow* window = renderer ? renderer->create_render_window() : nullptr;
    RenderWindow_ExtraData extra;
    extra.core_profile = false;
    if (!window || !window->initialize(host.display(), &host.window(), options.width, options.height,
                                       "4X MSAA", nullptr, &extra)) {
        fprintf(stderr, "morva-view: no OpenGL context on the window\n");
    } else if (!renderer->initialize() || !renderer->start()) {
        fprintf(stderr, "morva-view: the renderer did not start\n");
    } else if (!view.prepare(renderer)) {
        fprintf(stderr, "morva-view: the GPU program did not build (see _morva_log.txt)\n");
    } else {
        printf("%s: %lu triangles\n", options.model.c_str(), view.triangles());
        view.frame(options.width, options.height);
        Mouse mouse;
        host.on_event = [&](const XEvent& ev) { handle(ev, mouse, view); };
        renderer->set_depth_test_state(true);
        for (long frame = 0; host.poll_events() && (options.frames < 0 || frame < options.frames); ++frame) {
            renderer->clear_color_buffer(0.08f, 0.09f, 0.12f, 1.0f);
            renderer->clear_depth_buffer(1.0f);
            view.render(renderer);
            if (!options.screenshot.empty() && frame + 1 == options.frames)
                break;
            window->display_framebuffer();
        }
        status = 0;
        if (!options.screenshot.empty()) {
            if (TextureMgr::get()->do_screenshot(renderer, options.screenshot.c_str())) {
                printf("screenshot: %s\n", options.screenshot.c_str());
            } else {
                fprintf(stderr, "morva-view: the screenshot %s was not written\n",
                        options.screenshot.c_str());
                status = 1;
            }
        }
    }
    host.on_event = nullptr;
    view.destroy(renderer);
    core::stop("morva-view done.");
    return status;
}
