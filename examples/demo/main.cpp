// SPDX-License-Identifier: MIT
// morva-demo: a host program that opens its own X11 window (or renders
// headless, off-screen, when there is no display or --headless), has the engine create an OpenGL context
// on it, builds a small lit and textured scene, animates it, reports frames
// per second and the GPU it ran on (on the terminal and on screen in the
// engine's bitmap text), and writes a screenshot. With --still S it draws
// one frame posed at S seconds under fixed text instead, a picture that is
// the same on every run. It uses only the engine's
// public interface plus its own Xlib window and the glutInit that the
// engine's GLUT bitmap text asks of its host.
#include <morva/morva.h>

#include "demo/frame.h"
#include "demo/scene.h"
#include "x_host.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace morva;

namespace {

struct Options {
    double seconds = -1.0; // < 0: until the window closes (a private server: 4 s)
    double still = -1.0;   // >= 0: one frame posed at this time, with fixed text
    std::string screenshot = "morva-demo.jpg";
    std::string data_dir = MORVA_DEMO_DATA_DIR;
    int width = 960;
    int height = 540;
    bool headless = false; // render off-screen even where there is a display
};

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (!strcmp(argv[i], "--seconds") && has_value)
            o.seconds = atof(argv[++i]);
        else if (!strcmp(argv[i], "--still") && has_value)
            o.still = atof(argv[++i]);
        else if (!strcmp(argv[i], "--screenshot") && has_value)
            o.screenshot = argv[++i];
        else if (!strcmp(argv[i], "--data") && has_value)
            o.data_dir = std::string(argv[++i]) + "/";
        else if (!strcmp(argv[i], "--headless"))
            o.headless = true;
        else {
            fprintf(stderr, "usage: morva-demo [--seconds S | --still S] [--screenshot FILE.jpg] [--data "
                            "DIR] [--headless]\n");
            return false;
        }
    }
    return true;
}

void print_engine_facts()
{
    Kernel* k = Kernel::get();
    printf("morva %d.%d.%d, codename \"%s\", on %s %s (%s, %d-bit)\n", k->get_version_major(),
           k->get_version_minor(), k->get_version_patch(), core::get_engine_codename(),
           k->get_linux_sysname(), k->get_linux_release(), k->get_linux_machine(),
           core::get_platform_bitness());
    PluginMgr* mgr = PluginMgr::get();
    for (unsigned long i = 0; i < mgr->get_num_plugins(); ++i) {
        Plugin* p = mgr->get_plugin_by_index(i);
        printf("  plug-in %d: %s - %s\n", p->get_id(), p->get_name(), p->get_description());
    }
}

void print_gpu_facts(Renderer* renderer, RenderWindow* window)
{
    int major = 0, minor = 0;
    window->get_opengl_version(&major, &minor);
    // The window lists its extensions only when asked to.
    window->build_opengl_extensions_list();
    printf("GPU: %s / %s\n", renderer->get_renderer_vendor(), renderer->get_renderer_model());
    printf("OpenGL %s (%d.%d), GLSL %s, %zu extensions (%zu GL, %zu GLX)\n", renderer->get_api_version(),
           major, minor, renderer->get_shading_language_version(), window->get_num_opengl_extensions(),
           window->get_num_GL_extensions(), window->get_num_GLX_extensions());
}

// Frames until the time is up or the user closes the window.
void run_loop(demo::XHost& host, demo::Scene& scene, Renderer* renderer, RenderWindow* window,
              const Options& options)
{
    const double seconds = options.seconds;
    // Xlib has a Font type of its own.
    morva::Font font;
    font.set_viewport_info(0, 0, options.width, options.height);
    const char* model = renderer->get_renderer_model();
    const std::string gpu = model ? model : "(GPU unknown)";
    double fps = 0.0;
    Timer clock;
    unsigned long frames = 0;
    double elapsed = 0.0;
    double last_report = 0.0;
    unsigned long frames_at_report = 0;
    while (host.poll_events()) {
        elapsed = static_cast<double>(clock.getMicroseconds()) * 1e-6;
        if (seconds >= 0.0 && elapsed >= seconds)
            break;
        char rate[64];
        snprintf(rate, sizeof rate, "%.1f frames per second", fps);
        demo::draw_frame(scene, renderer, window, font, static_cast<float>(elapsed),
                         demo::Overlay{rate, gpu});
        window->display_framebuffer();
        ++frames;
        if (elapsed - last_report >= 1.0) {
            fps = static_cast<double>(frames - frames_at_report) / (elapsed - last_report);
            printf("  %.1f s: %.1f frames per second\n", elapsed, fps);
            last_report = elapsed;
            frames_at_report = frames;
        }
    }
    if (elapsed > 0.0)
        printf("%lu frames in %.2f s: %.1f frames per second\n", frames, elapsed,
               static_cast<double>(frames) / elapsed);
}

// The same picture on every run: the scene at a fixed time, text without
// the frame rate or the GPU's name.
void draw_still(demo::Scene& scene, Renderer* renderer, RenderWindow* window, const Options& options)
{
    morva::Font font;
    font.set_viewport_info(0, 0, options.width, options.height);
    const float seconds = static_cast<float>(options.still);
    demo::draw_frame(scene, renderer, window, font, seconds, demo::still_overlay(seconds));
    window->display_framebuffer();
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options))
        return 2;

    demo::XHost host;
    if (!host.open(options.width, options.height, "morva-demo", options.headless)) {
        fprintf(stderr, "morva-demo: no X display and no Xvfb to start\n");
        return 1;
    }
    if (options.seconds < 0.0 && host.unattended())
        options.seconds = 4.0;
    // GLUT's bitmap text needs an X display: headless frames go without text.
    if (!host.headless())
        demo::init_glut(DisplayString(host.display()), "morva-demo");

    if (!core::start("_morva_log.txt", true, nullptr, nullptr)) {
        fprintf(stderr, "morva-demo: the engine did not start\n");
        return 1;
    }
    print_engine_facts();

    int status = 1;
    Renderer* renderer = Kernel::get()->load_core_opengl_renderer_plugin(true);
    RenderWindow* window = host.create_render_window(renderer);
    RenderWindow_ExtraData extra;
    extra.core_profile = false;
    demo::Scene scene;
    if (!window || !window->initialize(host.display(), host.window_handle(), options.width, options.height,
                                       "4X MSAA", nullptr, &extra)) {
        fprintf(stderr, "morva-demo: no OpenGL context on the window\n");
    } else if (!renderer->initialize() || !renderer->start()) {
        fprintf(stderr, "morva-demo: the renderer did not start\n");
    } else if (!scene.build(renderer, options.data_dir.c_str(), options.width, options.height)) {
        fprintf(stderr, "morva-demo: the scene could not be built\n");
    } else {
        print_gpu_facts(renderer, window);
        renderer->set_depth_test_state(true);
        if (options.still >= 0.0)
            draw_still(scene, renderer, window, options);
        else
            run_loop(host, scene, renderer, window, options);
        if (TextureMgr::get()->do_screenshot(renderer, options.screenshot.c_str())) {
            printf("screenshot: %s\n", options.screenshot.c_str());
            status = 0;
        } else {
            fprintf(stderr, "morva-demo: the screenshot was not written\n");
        }
    }
    scene.destroy(renderer);
    core::stop("morva-demo done.");
    return status;
}
