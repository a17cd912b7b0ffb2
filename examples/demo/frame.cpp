// SPDX-License-Identifier: MIT
#include "demo/frame.h"

#include <GL/freeglut.h>

#include <cstdio>

namespace demo {

void init_glut(const char* display_name, const char* program_name)
{
    std::string name = display_name ? display_name : "";
    std::string arg0 = program_name;
    std::string flag = "-display";
    // glutInit takes a writable argv, so it gets local copies shaped as "program -display NAME"; a
    // null display name becomes "".
    char* argv[] = {&arg0[0], &flag[0], &name[0], nullptr};
    int argc = 3;
    glutInit(&argc, argv);
}

Overlay still_overlay(float seconds)
{
    char when[64];
    snprintf(when, sizeof when, "still frame at %.2f s", static_cast<double>(seconds));
    return Overlay{"morva demo", when};
}

void draw_frame(Scene& scene, morva::Renderer* renderer, morva::RenderWindow* window, morva::Font& font,
                float seconds, const Overlay& overlay)
{
    // Poses first, then clears and draws the scene, then the text last so the scene cannot cover
    // it.
    scene.animate(seconds);
    renderer->clear_color_buffer(0.08f, 0.09f, 0.12f, 1.0f);
    renderer->clear_depth_buffer(1.0f);
    scene.render(renderer);
    font.bitmap_font_linux_renderf(renderer, window, 12, 10, 1.0f, 1.0f, 0.6f, 1.0f, "%s",
                                   overlay.first.c_str());
    font.bitmap_font_linux_renderf(renderer, window, 12, 28, 0.8f, 0.9f, 1.0f, 1.0f, "%s",
                                   overlay.second.c_str());
    // The bitmap text leaves depth testing off.
    renderer->set_depth_test_state(true);
}

} // namespace demo
