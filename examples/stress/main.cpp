// SPDX-License-Identifier: MIT
// morva-stress: checks a GPU and its driver. It renders a heavy, static
// scene (the demo's lit, textured shapes and sky plus a field of extra
// spheres) frame after frame and scans every frame for pixels that differ
// from the first one. A stable GPU draws the same picture every time, so
// any differing pixel is an artifact. Exit status 1 when any appeared.
#include <morva/morva.h>

#include "demo/scene.h"
#include "tool_args.h"
#include "tool_env.h"
#include "x_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace morva;

namespace {

struct Options {
    double seconds = 10.0;
    long frames = 0; // > 0: stop after that many frames instead
    int width = 1280;
    int height = 720;
    int spheres = 400;
    bool half = false;
    bool json = false;
    bool headless = false; // render off-screen even where there is a display
    std::string data_dir;
    std::string log_file;
};

struct Report {
    long frames = 0;
    long scanned = 0; // frames captured and compared with the first one
    double seconds = 0.0;
    int last = 0;
    int total = 0;
    int largest = 0;
    long frames_with_artifacts = 0;
};

int parse(int argc, char** argv, Options& o)
{
    tool::Args args("morva-stress", "[OPTION]...",
                    "Checks a GPU and its driver: renders a heavy static scene frame after frame and\n"
                    "counts the pixels of each frame that differ from the first one (artifacts).\n"
                    "Without an X display it renders headless (off-screen, through EGL).");
    args.number("--seconds", "S", o.seconds, 1e-6, 1e6, "run for S seconds")
        .integer("--frames", "N", o.frames, 2, 100000000, "stop after N frames instead of a time")
        .shown_default("none, the time decides")
        .size("--size", o.width, o.height, 16, 8192, "window size in pixels")
        .integer("--spheres", "N", o.spheres, 0, 10000, "extra spheres in the scene")
        .flag("--half", o.half, "scan every other pixel only")
        .flag("--json", o.json, "print the report as one JSON document")
        .text("--data", "DIR", o.data_dir, "folder of the demo's data files")
        .shown_default("share/morva/demo beside the program's folder")
        .text("--log", "FILE", o.log_file, "write the engine's log to FILE")
        .flag("--headless", o.headless, "render off-screen through EGL even where there is a display");
    const int status = args.parse(argc, argv);
    if (status >= 0)
        return status;
    if (args.given("--seconds") && args.given("--frames"))
        return args.refuse("--seconds and --frames exclude each other");
    if (o.data_dir.empty())
        o.data_dir = tool::data_dir("demo");
    else
        o.data_dir += "/";
    return -1;
}

// A grid of lit, textured spheres behind the demo's shapes, under the ground
// so that the scene draws them with everything else.
void add_spheres(demo::Scene& scene, Renderer* renderer, int count)
{
    const int columns = 20;
    for (int i = 0; i < count; ++i) {
        MeshSphere* sphere = new MeshSphere();
        sphere->set_build_params(0.3f, 24, 16);
        sphere->build(nullptr);
        const float x = -7.0f + 0.7f * static_cast<float>(i % columns);
        const float z = -3.0f - 0.7f * static_cast<float>(i / columns);
        sphere->set_position(x, 0.3f + 0.1f * static_cast<float>(i % 3), z);
        sphere->add_material(scene.material, nullptr);
        sphere->init(renderer, nullptr);
        scene.ground->add_child(sphere);
    }
}

// The first scanned frame is the reference: a pass needs at least one more,
// and a frame that could not be captured is no evidence of a sound GPU.
bool passed(const Report& r) { return r.total == 0 && r.scanned >= 2 && r.scanned == r.frames; }

void print_report(const Options& o, const Report& r, const char* gpu)
{
    const double fps = r.seconds > 0.0 ? static_cast<double>(r.frames) / r.seconds : 0.0;
    const bool clean = passed(r);
    if (o.json) {
        printf("{\"gpu\": \"%s\", \"width\": %d, \"height\": %d, \"half\": %s, \"frames\": %ld, \"scanned\": "
               "%ld, \"seconds\": "
               "%.3f, "
               "\"fps\": %.2f, \"artifacts\": {\"last\": %d, \"total\": %d, \"largest\": %d, "
               "\"frames_with_artifacts\": %ld}, \"verdict\": \"%s\"}\n",
               tool::json_escaped(gpu).c_str(), o.width, o.height, o.half ? "true" : "false", r.frames,
               r.scanned, r.seconds, fps, r.last, r.total, r.largest, r.frames_with_artifacts,
               clean ? "pass" : "fail");
        return;
    }
    printf("GPU: %s\n", gpu ? gpu : "unknown");
    printf("%ld frames at %dx%d in %.2f s: %.1f frames per second\n", r.frames, o.width, o.height, r.seconds,
           fps);
    printf("artifacts per frame: last %d, total %d, largest %d (%ld frames with artifacts)%s\n", r.last,
           r.total, r.largest, r.frames_with_artifacts, o.half ? ", half the pixels scanned" : "");
    if (clean)
        printf("PASS: no artifacts in %ld frames\n", r.frames);
    else if (r.scanned != r.frames)
        printf("FAIL: %ld of %ld frames could not be captured\n", r.frames - r.scanned, r.frames);
    else if (r.scanned < 2)
        printf("FAIL: %ld frames scanned, none to compare with the first\n", r.scanned);
    else
        printf("FAIL: %d artifacts in %ld of %ld frames\n", r.total, r.frames_with_artifacts, r.frames);
}

Report run(demo::XHost& host, demo::Scene& scene, Renderer* renderer, RenderWindow* window, const Options& o)
{
    ArtifactScanner* scanner = new ArtifactScanner();
    scanner->add_ref();
    Report report;
    Timer clock;
    while (host.poll_events()) {
        report.seconds = static_cast<double>(clock.getMicroseconds()) * 1e-6;
        if (o.frames > 0 ? report.frames >= o.frames : report.seconds >= o.seconds)
            break;
        renderer->clear_color_buffer(0.05f, 0.05f, 0.08f, 1.0f);
        renderer->clear_depth_buffer(1.0f);
        scene.render(renderer);
        // The back buffer is read before the swap: the first frame is the reference.
        if (scanner->run(renderer, o.half))
            ++report.scanned;
        window->display_framebuffer();
        ++report.frames;
        if (scanner->get_number_of_artifacts() > 0)
            ++report.frames_with_artifacts;
    }
    report.seconds = static_cast<double>(clock.getMicroseconds()) * 1e-6;
    report.last = scanner->get_number_of_artifacts();
    report.total = scanner->get_total_number_of_artifacts();
    report.largest = scanner->get_max_number_of_artifacts();
    scanner->cleanup(renderer, nullptr);
    scanner->release(renderer, nullptr);
    return report;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const int parsed = parse(argc, argv, options);
    if (parsed >= 0)
        return parsed;
    demo::XHost host;
    if (!host.open(options.width, options.height, "morva-stress", options.headless)) {
        fprintf(stderr, "morva-stress: could not open a window\n");
        return tool::EXIT_FAILED;
    }
    if (!tool::start_engine("morva-stress", options.log_file))
        return tool::EXIT_FAILED;
    int status = tool::EXIT_FAILED;
    Renderer* renderer = Kernel::get()->load_core_opengl_renderer_plugin(true);
    RenderWindow* window = host.create_render_window(renderer);
    RenderWindow_ExtraData extra;
    extra.core_profile = false;
    demo::Scene scene;
    if (!window || !window->initialize(host.display(), host.window_handle(), options.width, options.height,
                                       "Off", nullptr, &extra)) {
        fprintf(stderr, "morva-stress: no OpenGL context on the window\n");
    } else if (!renderer->initialize() || !renderer->start()) {
        fprintf(stderr, "morva-stress: the renderer did not start\n");
    } else if (!scene.build(renderer, options.data_dir.c_str(), options.width, options.height)) {
        fprintf(stderr, "morva-stress: the scene could not be built\n");
    } else {
        add_spheres(scene, renderer, options.spheres);
        // A static camera and a still scene: every frame must be the first one.
        scene.animate(1.0f);
        renderer->set_depth_test_state(true);
        const Report report = run(host, scene, renderer, window, options);
        print_report(options, report, renderer->get_renderer_model());
        status = passed(report) ? tool::EXIT_OK : tool::EXIT_FAILED;
    }
    scene.destroy(renderer);
    tool::stop_engine("morva-stress");
    return status;
}
