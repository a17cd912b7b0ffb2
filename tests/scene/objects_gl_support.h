// SPDX-License-Identifier: MIT
#pragma once

// Scenes and read-backs shared by the GL tests of objects, lights and
// materials: a lit, textured quad, its camera and light, a GLSL program
// that uses the automatic uniforms, and uniform queries.

#include "support/gl_fixture.h"

#include <morva/geometry/mesh.h>
#include <morva/scene/camera.h>
#include <morva/scene/light.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/material.h>
#include <morva/shading/texture.h>

#include <string>
#include <vector>

namespace morva_test {

// Program text in the engine's file format: generic attributes, the
// model-view-projection and model matrices, light 0's position and diffuse
// colour, and the texture on unit 0.
extern const char* const kLitTexturedProgram;

// A program that declares only the named uniforms (mat4, or vec4 for
// "morva_Viewport") and uses each so that none is optimised away.
std::string declaring_program(const std::vector<std::string>& mat4_names, bool viewport);

// Index of a uniform in the linked program, -1 when it has none.
int uniform_location(unsigned int program, const char* name);
std::vector<float> uniform_floats(unsigned int program, const char* name, int count);

// A 2 x 1 texture, red on the left and blue on the right, nearest filtering.
morva::Texture* make_two_colour_texture(morva::Renderer* renderer);

// A 1 x 1 quad in the XY plane around the mesh origin, facing +Z, with
// u running left to right.
morva::Mesh* make_quad();
// The same quad in a mesh of the caller's (class); returns it.
morva::Mesh* fill_quad(morva::Mesh* mesh);

// Camera at (0, 0, 5) looking at the origin, 60 degrees, square window.
void setup_camera(morva::Camera& camera, int width, int height);

} // namespace morva_test
