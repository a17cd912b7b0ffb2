// SPDX-License-Identifier: MIT
// morva-hello: the smallest complete host. It opens an X11 window, has the
// engine create an OpenGL context on it, draws a coloured triangle for a
// few frames, writes a screenshot and stops. Without a display the engine
// draws off-screen instead, through EGL (examples/headless needs no X11).
#include <morva/morva.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

using namespace morva;

// A GPU program file: GLSL stages after their markers. Attributes and
// uniforms named morva_* are fed by the engine.
const char* const kProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Color;
uniform mat4 morva_ModelViewProjectionMatrix;
out vec4 v_color;
void main() { v_color = morva_Color; gl_Position = morva_ModelViewProjectionMatrix * morva_Position; }
[Pixel_Shader]
#version 150
in vec4 v_color;
out vec4 color;
void main() { color = v_color; }
)";

int main(int argc, char** argv)
{
    const char* screenshot = argc > 1 ? argv[1] : "morva-hello.jpg";
    const int width = 640, height = 480;

    // The host owns the display, the window and the event loop (::Window is
    // X11's; morva::Window is a render layer).
    Display* display = XOpenDisplay(nullptr);
    ::Window window = 0;
    if (display) {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
    }

    core::start("morva-hello.log", true, nullptr, nullptr);
    Renderer* renderer = Kernel::get()->load_core_opengl_renderer_plugin(true);
    RenderWindow* render_window =
        display ? renderer->create_render_window() : renderer->create_headless_render_window();
    int status = 1;
    // The render window makes its context current; the renderer starts on it.
    if (render_window->initialize(display, display ? &window : nullptr, width, height, "Off", nullptr,
                                  nullptr) &&
        renderer->initialize() && renderer->start()) {
        Kernel* kernel = Kernel::get();
        printf("morva-hello: morva %d.%d.%d on %s\n", kernel->get_version_major(),
               kernel->get_version_minor(), kernel->get_version_patch(), renderer->get_renderer_model());

        Material* material = MaterialMgr::get()->create_material("hello");
        material->set_gpu_program(GpuProgramMgr::get()->create_gpu_program_from_memory(
            renderer, kProgram, strlen(kProgram), "hello"));

        Mesh* triangle = new Mesh();
        triangle->alloc_vertex_data(3);
        triangle->alloc_face_data(1, false);
        const vec4 corners[3] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {0, 1, 0, 1}};
        const vec4 colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        for (unsigned long i = 0; i < 3; ++i) {
            triangle->set_vertex_position(i, corners[i]);
            triangle->set_vertex_color(i, colours[i]);
        }
        triangle->set_face_indexes(0, 0, 1, 2);
        triangle->add_material(material, nullptr);
        triangle->init(renderer, nullptr);

        Camera* camera = new Camera();
        camera->set_viewport(0, 0, width, height);
        camera->build_projection_persp(60.0f, float(width) / float(height), 0.1f, 100.0f, true);
        camera->set_view_params(vec4(0, 0, 3, 1), vec4(0, 0, 0, 1), vec4(0, 1, 0, 0), true);

        for (int frame = 0; frame < 30; ++frame) {
            renderer->clear_color_depth_buffers(0.1f, 0.1f, 0.15f, 1.0f, 1.0f);
            camera->bind(renderer, true, false, true, true, false);
            triangle->set_orientation_euler_xyz(0.0f, float(frame), 0.0f); // a slow turn
            triangle->render(renderer, nullptr);
            render_window->display_framebuffer();
        }
        if (TextureMgr::get()->do_screenshot(renderer, screenshot)) {
            printf("morva-hello: wrote %s\n", screenshot);
            status = 0;
        }
        triangle->release(renderer, nullptr);
        camera->release(renderer, nullptr);
    }
    // Stopping the engine releases the program, the material and the renderer.
    core::stop("morva-hello done.");
    if (display) {
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    return status;
}
