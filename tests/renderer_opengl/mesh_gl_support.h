// SPDX-License-Identifier: MIT
#pragma once

// Raw OpenGL for the mesh buffer tests: a minimal program that shows one
// chosen vertex attribute as its colour, a few buffer queries, and meshes
// with known triangles and per-triangle attribute values.

#include "support/gl_fixture.h"

#include <morva/geometry/mesh_data.h>
#include <morva/math/vec.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <string>

namespace morva_test {

// Generic attribute locations the test programs bind.
constexpr int kInstanceLocation = 6;
constexpr int kUserLocation = 12;

// What the program shows as colour: a core attribute (1 colour, 2 normal,
// 3 uv0, 4 uv1, 5 tangent) or the first user attribute.
enum Shown { SHOW_COLOR = 1, SHOW_NORMAL = 2, SHOW_UV0 = 3, SHOW_UV1 = 4, SHOW_TANGENT = 5, SHOW_USER = 7 };

// A linked program, current while the value lives. `client_arrays` reads
// the fixed-function inputs (gl_Vertex, gl_Color, ...) instead of the
// generic attributes 0 to 4.
class ShowProgram {
public:
    ShowProgram(GlProfile profile, bool client_arrays);
    ~ShowProgram();
    ShowProgram(const ShowProgram&) = delete;
    ShowProgram& operator=(const ShowProgram&) = delete;

    bool ok() const { return m_program != 0; }
    const std::string& error() const { return m_error; }
    void show(Shown what);

private:
    unsigned int m_program = 0;
    int m_which = -1;
    std::string m_error;
};

// The colour the program writes for attribute value v: v.xyz scaled into
// [0.25, 1] so that a black attribute still differs from the background.
Rgba shade(const morva::vec4& v);

// Buffer queries through the driver's own entry points.
int buffer_size(unsigned int name);
int buffer_usage(unsigned int name);
bool is_buffer(unsigned int name);
std::string buffer_bytes(unsigned int name, size_t offset, size_t size);

std::unique_ptr<morva::MeshData> make_mesh_data(morva::VERTEX_FORMAT format);
const char* format_name(morva::VERTEX_FORMAT format);

// Pixel centre of normalised device coordinates in the 64x64 window.
int px(float ndc);

// Two triangles with flat attribute values: triangle 0 in the lower left,
// triangle 1 in the lower right half of the upper right quadrant; one user
// attribute array. Faces are 32-bit when forced.
void fill_two_triangles(morva::MeshData& data, bool separate, bool force_32bit);
// Inside triangle 0, inside triangle 1, and three places neither covers.
struct Probe {
    int x;
    int y;
};
extern const Probe kInsideTriangle0;
extern const Probe kInsideTriangle1;
extern const Probe kOutside[3];

// The value stored for attribute `what` of vertex `vertex`, widened as
// OpenGL widens it (missing components z = 0, w = 1; missing attribute
// (0, 0, 0, 1)).
morva::vec4 stored_value(morva::MeshData& data, Shown what, unsigned long vertex);

// One full frame of a mesh: clear, prepare, draw, finish.
int draw_frame(morva::RendererOpenGL* renderer, morva::MeshData& data);

} // namespace morva_test
