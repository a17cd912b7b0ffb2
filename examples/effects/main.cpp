// SPDX-License-Identifier: MIT
// morva-effects: a second host showing the engine's lighter geometry: a
// CPU particle fountain drawn as point sprites, a field of boxes drawn as
// one instanced mesh, and a frame-time graph that scrolls over the scene.
// Like morva-demo it owns its X11 window (or renders headless) and, when
// asked, writes a screenshot at the end.
#include <morva/morva.h>

#include "effects_scene.h"
#include "tool_args.h"
#include "tool_env.h"
#include "x_host.h"

#include <cstdio>
#include <string>

using namespace morva;

namespace {

struct Options {
    // A seconds value below zero is only reachable by leaving out --seconds, because the option
    // accepts 0 to 1e6.
    double seconds = -1.0; // < 0: until the window closes (headless: 4 s)
    std::string screenshot;
    std::string log_file;
    int width = 960;
    int height = 540;
    bool headless = false; // render off-screen even where there is a display
};

// A negative result means "run"; any other value is the exit status main() returns straight away.
int parse(int argc, char** argv, Options& o)
{
    tool::Args args("morva-effects", "[OPTION]...",
                    "Draws a particle fountain, a field of instanced boxes and a frame-time graph in a\n"
                    "window of its own, or off-screen (headless) without an X display.");
    args.number("--seconds", "S", o.seconds, 0.0, 1e6, "run for S seconds")
        .shown_default("until the window closes; 4 when headless")
        .text("--screenshot", "FILE", o.screenshot, "write the last frame to FILE (.jpg)")
        .text("--log", "FILE", o.log_file, "write the engine's log to FILE")
        .flag("--headless", o.headless, "render off-screen through EGL even where there is a display");
    return args.parse(argc, argv);
}

// The loop stops when the window closes, Escape is pressed, or the wall-clock time reaches
// seconds.
void run_loop(demo::XHost& host, effects::EffectsScene& scene, Renderer* renderer, RenderWindow* window,
              double seconds)
{
    Timer clock;
    unsigned long frames = 0;
    double elapsed = 0.0;
    double previous = 0.0;
    while (host.poll_events()) {
        // Microseconds since the timer was made, turned into seconds.
        elapsed = static_cast<double>(clock.getMicroseconds()) * 1e-6;
        if (seconds >= 0.0 && elapsed >= seconds)
            break;
        // A steady step keeps the fountain's look independent of the frame rate.
        const double frame = frames == 0 ? 1.0 / 60.0 : elapsed - previous;
        previous = elapsed;
        scene.animate(static_cast<float>(elapsed), 1.0f / 60.0f, static_cast<float>(frame * 1000.0));
        renderer->clear_color_buffer(0.05f, 0.05f, 0.08f, 1.0f);
        renderer->clear_depth_buffer(1.0f);
        scene.render(renderer);
        // The finished frame is handed to the render window after the scene draws.
        window->display_framebuffer();
        ++frames;
    }
    // The guard skips the report when the loop ended before any time passed, so it never divides
    // by zero. The report goes to stdout.
    if (elapsed > 0.0)
        printf("%lu frames in %.2f s: %.1f frames per second, %zu particles alive\n", frames, elapsed,
               static_cast<double>(frames) / elapsed, scene.fountain->get_num_alive_particles());
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const int parsed = parse(argc, argv, options);
    if (parsed >= 0)
        return parsed;
    demo::XHost host;
    if (!host.open(options.width, options.height, "morva-effects", options.headless)) {
        fprintf(stderr, "morva-effects: could not open a window\n");
        return tool::EXIT_FAILED;
    }
    // An unattended run with no --seconds stops after 4 s.
    if (options.seconds < 0.0 && host.unattended())
        options.seconds = 4.0;
    if (!tool::start_engine("morva-effects", options.log_file))
        return tool::EXIT_FAILED;
    int status = tool::EXIT_FAILED;
    Renderer* renderer = Kernel::get()->load_core_opengl_renderer_plugin(true);
    // The render window is of the kind open() chose, and it is initialized before the renderer,
    // whose initialize() and start() come next.
    RenderWindow* window = host.create_render_window(renderer);
    RenderWindow_ExtraData extra;
    extra.core_profile = false;
    effects::EffectsScene scene;
    if (!window || !window->initialize(host.display(), host.window_handle(), options.width, options.height,
                                       "4X MSAA", nullptr, &extra)) {
        fprintf(stderr, "morva-effects: no OpenGL context on the window\n");
    } else if (!renderer->initialize() || !renderer->start()) {
        fprintf(stderr, "morva-effects: the renderer did not start\n");
    } else if (!scene.build(renderer, options.width, options.height)) {
        fprintf(stderr, "morva-effects: the scene could not be built\n");
    } else {
        printf("GPU: %s / %s\n", renderer->get_renderer_vendor(), renderer->get_renderer_model());
        renderer->set_depth_test_state(true);
        run_loop(host, scene, renderer, window, options.seconds);
        status = tool::EXIT_OK;
        // The screenshot is taken after the loop, from the last frame drawn; if writing it fails,
        // the run's status becomes failure.
        if (!options.screenshot.empty()) {
            if (TextureMgr::get()->do_screenshot(renderer, options.screenshot.c_str())) {
                printf("screenshot: %s\n", options.screenshot.c_str());
            } else {
                fprintf(stderr, "morva-effects: the screenshot %s was not written\n",
                        options.screenshot.c_str());
                status = tool::EXIT_FAILED;
            }
        }
    }
    // Runs on every path, including the failed ones, because the scene's fields start null and
    // destroy() skips nulls; it comes before the engine stops.
    scene.destroy(renderer);
    tool::stop_engine("morva-effects");
    return status;
}
