// SPDX-License-Identifier: MIT
#pragma once

// One frame of the demo: the scene posed at a moment, then two lines of the
// engine's bitmap text on top. The demo's loop and its reference-image test
// draw through the same function, so the test sees what the demo shows.

#include "demo/scene.h"

#include <string>

namespace demo {

// GLUT's bitmap font, which the engine's bitmap text draws with, wants
// glutInit once per process, on the display the frames go to.
void init_glut(const char* display_name, const char* program_name);

// Two lines in the top-left corner.
struct Overlay {
    std::string first;
    std::string second;
};

// The overlay of a still frame: text that is the same on every run and
// every GPU, unlike the frame rate and the GPU's name of a live run.
Overlay still_overlay(float seconds);

// Clears, poses the scene at `seconds`, draws it and the overlay. The font's
// viewport must be set to the window's size.
void draw_frame(Scene& scene, morva::Renderer* renderer, morva::RenderWindow* window, morva::Font& font,
                float seconds, const Overlay& overlay);

} // namespace demo
