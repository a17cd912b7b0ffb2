// SPDX-License-Identifier: MIT
#include "geometry_gl_support.h"

#include <morva/math/mat4.h>
#include <morva/shading/gpu_program_mgr.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace morva_test {

using namespace morva;

// Engine program text: a [Vertex_Shader] and a [Pixel_Shader] section, each a GLSL 150 source;
// gl_PointSize sets the 9-pixel points.
const char* const kColorProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Color;
uniform mat4 morva_ModelViewProjectionMatrix;
out vec4 colour;
void main()
{
  colour = morva_Color;
  gl_PointSize = 9.0;
  gl_Position = morva_ModelViewProjectionMatrix * morva_Position;
}
[Pixel_Shader]
#version 150
in vec4 colour;
out vec4 c;
void main()
{
  c = colour;
}
)";

const char* const kInstancedColorProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Color;
in vec4 morva_Instance_Position;
uniform mat4 morva_ModelViewProjectionMatrix;
out vec4 colour;
void main()
{
  colour = morva_Color;
  gl_Position = morva_ModelViewProjectionMatrix * vec4(morva_Position.xyz + morva_Instance_Position.xyz, 1.0);
}
[Pixel_Shader]
#version 150
in vec4 colour;
out vec4 c;
void main()
{
  c = colour;
}
)";

// Whatever the manager returns is passed back; a program that exists but is not valid records a
// test failure with its shader log and is still returned.
GpuProgram* make_program(Renderer* renderer, const char* text, const char* name)
{
    GpuProgram* program =
        GpuProgramMgr::get()->create_gpu_program_from_memory(renderer, text, std::strlen(text), name);
    EXPECT_NE(program, nullptr);
    if (program && !program->is_valid()) {
        ADD_FAILURE() << program->get_shader_error_messages();
    }
    return program;
}

GpuProgram* make_flat_program(Renderer* renderer, const char* name, float r, float g, float b)
{
    // The pixel section is formatted on its own; %.3f writes each channel with three decimals,
    // e.g. 0.5 becomes "0.500".
    char pixel[256];
    std::snprintf(
        pixel, sizeof(pixel),
        "[Pixel_Shader]\n#version 150\nout vec4 c;\nvoid main()\n{\n  c = vec4(%.3f, %.3f, %.3f, 1.0);\n}\n",
        r, g, b);
    // The vertex section comes first and the pixel section is appended after it.
    const std::string text =
        std::string("[Vertex_Shader]\n#version 150\nin vec4 morva_Position;\n"
                    "uniform mat4 morva_ModelViewProjectionMatrix;\nvoid main()\n{\n"
                    "  gl_Position = morva_ModelViewProjectionMatrix * morva_Position;\n}\n") +
        pixel;
    return make_program(renderer, text.c_str(), name);
}

namespace {

void use_ortho(Renderer* renderer, float left, float right, float bottom, float top, bool load_fixed)
{
    mat4 projection;
    // Depth runs from -1 to 1, so geometry at z = 0 lies inside the volume.
    projection.buildRHOrthographicProjectionMatrix(left, right, bottom, top, -1.0f, 1.0f);
    mat4 view;
    renderer->set_projection_matrix(projection, load_fixed);
    renderer->set_view_matrix(view, load_fixed);
}

} // namespace

void use_pixel_frame(Renderer* renderer, bool load_fixed)
{
    // With a 64-pixel window, x and y from 0 to 64 cover it exactly, and pixel i's centre is at i
    // + 0.5.
    use_ortho(renderer, 0.0f, kWindowSize, 0.0f, kWindowSize, load_fixed);
}

void use_centred_pixel_frame(Renderer* renderer, bool load_fixed)
{
    // half is 32, so the frame spans -32 to 32 and the origin falls at the window centre.
    const float half = kWindowSize / 2.0f;
    use_ortho(renderer, -half, half, -half, half, load_fixed);
}

// Reads a (2·radius + 1)-pixel square centred on (x, y): radius 1 reads 3×3 from (x−1, y−1); one
// channel above 127 in any pixel is enough.
bool lit_near(int x, int y, int radius)
{
    const int size = 2 * radius + 1;
    for (const Rgba& p : read_pixels(x - radius, y - radius, size, size)) {
        if (p.r > 127 || p.g > 127 || p.b > 127) {
            return true;
        }
    }
    return false;
}

bool dark_around(int x, int y, int radius) { return !lit_near(x, y, radius); }

} // namespace morva_test
