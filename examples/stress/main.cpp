// SPDX-License-Identifier: MIT
// morva-stress: checks a GPU and its driver. It renders a heavy, static
// scene (the demo's lit, textured shapes and sky plus a field of extra
// spheres) frame after frame and scans every frame for pixels that differ
// from the first one. A stable GPU draws the same picture every time, so
// any differing pixel is an artifact. Exit status 1 when any appeared.
#include <morva/morva.h>

#include "demo/scene.h"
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
    std::string data_dir = MORVA_DEMO_DATA_DIR;
};

struct Report {
    long frames = 0;
    double seconds = 0.0;
    int last = 0;
    int total = 0;
    int largest = 0;
    long frames_with_artifacts = 0;
};

const char* const kUsage =
    "usage: morva-stress [--seconds S | --frames N] [--size WxH] [--spheres N] [--half] "
    "[--json] [--data DIR] [--headless]\n";

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (!strcmp(argv[i], "--seconds") && has_value) {
            o.seconds = atof(argv[++i]);
            o.frames = 0;
        } else if (!strcmp(argv[i], "--frames") && has_value) {
            o.frames = atol(argv[++i]);
        } else if (!strcmp(argv[i], "--size") && has_value) {
            if (sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2)
                return false;
        } else if (!strcmp(argv[i], "--spheres") && has_value) {
            o.spheres = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--data") && has_value) {
            o.data_dir = std::string(argv[++i]) + "/";
        } else if (!strcmp(argv[i], "--half")) {
            o.half = true;
        } else if (!strcmp(argv[i], "--json")) {
            o.json = true;
        } else if (!strcmp(argv[i], "--headless")) {
            o.headless = true;
        } else {
            return false;
        }
    }
    const bool sane = o.width >= 16 && o.height >= 16 && o.width <= 8192 && o.height <= 8192 &&
                      o.spheres >= 0 && o.spheres <= 10000 && o.frames >= 0 &&
                      (o.frames > 0 || o.seconds > 0.0);
    return sane;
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

// The driver's name as a JSON string body.
std::string json_escaped(const char* text)
{
    std::string out;
    for (const char* c = text ? text : ""; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (*c == '"' || *c == '\\')
            out += '\\';
        if (u < 0x20)
            continue;
        out += *c;
    }
    return out;
}

void print_report(const Options& o, const Report& r, const char* gpu)
{
    const double fps = r.seconds > 0.0 ? static_cast<double>(r.frames) / r.seconds : 0.0;
    const bool clean = r.total == 0;
    if (o.json) {
        printf("{\"gpu\": \"%s\", \"width\": %d, \"height\": %d, \"half\": %s, \"frames\": %ld, \"seconds\": "
               "%.3f, "
               "\"fps\": %.2f, \"artifacts\": {\"last\": %d, \"total\": %d, \"largest\": %d, "
               "\"frames_with_artifacts\": %ld}, \"verdict\": \"%s\"}\n",
               json_escaped(gpu).c_str(), o.width, o.height, o.half ? "true" : "false", r.frames, r.seconds,
               fps, r.last, r.total, r.largest, r.frames_with_artifacts, clean ? "pass" : "fail");
        return;
    }
    printf("GPU: %s\n", gpu ? gpu : "unknown");
    printf("%ld frames at %dx%d in %.2f s: %.1f frames per second\n", r.frames, o.width, o.height, r.seconds,
           fps);
    printf("artifacts per frame: last %d, total %d, largest %d (%ld frames with artifacts)%s\n", r.last,
           r.total, r.largest, r.frames_with_artifacts, o.half ? ", half the pixels scanned" : "");
    if (clean)
        printf("PASS: no artifacts in %ld frames\n", r.frames);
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
        scanner->run(renderer, o.half);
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
    if (!parse(argc, argv, options)) {
        fputs(kUsage, stderr);
        return 2;
    }
    demo::XHost host;
    if (!host.open(options.width, options.height, "morva-stress", options.headless)) {
        fprintf(stderr, "morva-stress: no X display and no Xvfb to start\n");
        return 2;
    }
    if (!core::start("_morva_stress_log.txt", true, nullptr, nullptr)) {
        fprintf(stderr, "morva-stress: the engine did not start\n");
        return 2;
    }
    int status = 2;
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
        status = report.total > 0 ? 1 : 0;
    }
    scene.destroy(renderer);
    core::stop("morva-stress done.");
    return status;
}
