// SPDX-License-Identifier: MIT
#pragma once

// Drawing set-up shared by the geometry GL tests: programs that colour
// points, lines and meshes, and a frame whose coordinates are window
// pixels, so that expected pixels can be read off the test data.

#include "support/gl_fixture.h"

#include <morva/shading/gpu_program.h>

namespace morva_test {

constexpr int kWindowSize = 64;

// Vertex colour, 9-pixel points, the automatic model-view-projection.
extern const char* const kColorProgram;
// The same with each instance moved by its instance position.
extern const char* const kInstancedColorProgram;

// A program from engine program text; null (with a test failure) when it
// does not build.
morva::GpuProgram* make_program(morva::Renderer* renderer, const char* text, const char* name);
// A program that draws everything in one colour.
morva::GpuProgram* make_flat_program(morva::Renderer* renderer, const char* name, float r, float g, float b);

// Projection and view mapping (x, y) to window pixel (x, y): the centre of
// pixel (i, j) is at (i + 0.5, j + 0.5).
void use_pixel_frame(morva::Renderer* renderer, bool load_fixed);
// The same with the origin at the window centre, as viewport-centred
// graphs expect.
void use_centred_pixel_frame(morva::Renderer* renderer, bool load_fixed);

// Any pixel within `radius` of (x, y) with a channel above 127.
bool lit_near(int x, int y, int radius = 1);
bool dark_around(int x, int y, int radius = 1);

} // namespace morva_test
