// SPDX-License-Identifier: MIT
// morva-headless: the smallest host without any window system. The engine
// makes an OpenGL context through EGL that draws off-screen; the host draws
// a coloured triangle and writes it to a JPEG. No X server is needed.
#include <morva/morva.h>

#include <cstdio>
#include <cstring>

using namespace morva;

const char* const kProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Color;
out vec4 v_color;
void main() { v_color = morva_Color; gl_Position = morva_Position; }
[Pixel_Shader]
#version 150
in vec4 v_color;
out vec4 color;
void main() { color = v_color; }
)";

int main(int argc, char** argv)
{
    const char* picture = argc > 1 ? argv[1] : "morva-headless.jpg";
    core::start("morva-headless.log", true, nullptr, nullptr);
    Renderer* renderer = Kernel::get()->load_core_opengl_renderer_plugin(true);
    RenderWindow* window = renderer->create_headless_render_window();
    int status = 1;
    // No display, no window: only the size of the picture.
    if (window->initialize(nullptr, nullptr, 320, 240, "Off", nullptr, nullptr) && renderer->initialize() &&
        renderer->start()) {
        Material* material = MaterialMgr::get()->create_material("headless");
        material->set_gpu_program(GpuProgramMgr::get()->create_gpu_program_from_memory(
            renderer, kProgram, strlen(kProgram), "headless"));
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

        renderer->set_viewport(0, 0, 320, 240);
        renderer->clear_color_depth_buffers(0.1f, 0.1f, 0.15f, 1.0f, 1.0f);
        triangle->render(renderer, nullptr);
        window->display_framebuffer();
        if (TextureMgr::get()->do_screenshot(renderer, picture)) {
            printf("morva-headless: wrote %s with %s\n", picture, renderer->get_renderer_model());
            status = 0;
        }
        triangle->release(renderer, nullptr);
    }
    core::stop("morva-headless done.");
    return status;
}
