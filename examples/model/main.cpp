// SPDX-License-Identifier: MIT
// morva-model MODEL [OUT.png]: load, frame, light, draw, screenshot (X display or xvfb-run).
#include <X11/Xlib.h>
#include <cstdio>
#include <morva/morva.h>
#include <string>
using namespace morva;
// Needs a model path and a reachable X display; without either it prints the usage and exits with
// 2.
int main(int argc, char** argv)
{
    Display* display = argc > 1 ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        return fprintf(stderr, "usage: morva-model MODEL [OUT.png] (needs an X display)\n"), 2;
    ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(display, window);
    core::start("morva-model.log", false, nullptr, nullptr);
    Renderer* r = Kernel::get()->load_core_opengl_renderer_plugin(true);
    // The && chain stops at the first failing step: the window's context is made first, and the
    // renderer starts only after both initializations succeed.
    bool ok = r->create_render_window()->initialize(display, &window, 800, 600, "4X MSAA", 0, 0) &&
              r->initialize() && r->start();
    GpuProgramMgr::get()->set_default_programs_for_models(r, ok); // lit, without GLSL of our own
    // at is the path up to and including its last slash: "data/ship.obj" gives "data/", and an
    // argument without a slash gives "". So argv[1] + at.size() is the file name alone.
    const std::string path = argv[1], at = path.substr(0, path.rfind('/') + 1); // the model's folder
    Model* model = ok ? Kernel::get()->load_model_from_file(argv[1] + at.size(), at.c_str(), at.c_str()) : 0;
    if (model) {
        model->set_orientation_euler_xyz(model_file_upright_angle(argv[1], 'y'), 0, 0); // Y up in the file
        model->async_texture_loading_process_all_materials(r, at.c_str(), PIXEL_FORMAT_UNKNOWN, false, model);
        Camera* camera = new Camera();
        camera->set_viewport(0, 0, 800, 600), camera->set_aspect(800.0f / 600.0f);
        frame_camera_on_node(camera, model, vec4(1, 0.5f, 1.5f, 0), vec4(0, 1, 0, 0)); // from the front right
        // Three passes over the same scene run before the screenshot is taken.
        for (int frame = 0; frame < 3; ++frame) {
            r->clear_color_depth_buffers(0.1f, 0.1f, 0.15f, 1, 1);
            camera->bind(r, true, false, true, true, false);
            for (unsigned long i = 0; i < model->get_num_children(); ++i)
                model->get_child(i)->render(r, model->get_child(i)); // each part once
        }
        ok = TextureMgr::get()->do_screenshot(r, argc > 2 ? argv[2] : "morva-model.png");
        camera->release(r, nullptr), model->release(r, nullptr);
    }
    core::stop("morva-model done.");
    // The comma operator closes the display first. The exit status is 0 only when the model loaded
    // and the screenshot succeeded.
    return XCloseDisplay(display), model && ok ? 0 : 1;
}
