// SPDX-License-Identifier: MIT
#pragma once

#include <morva/geometry/mesh.h>
#include <morva/math/vec.h>

#include <cstdint>

namespace morva {

// What the procedural shapes share: the build entry and the writers of
// their regenerated geometry. Shapes keep their parameters as fields and
// rebuild the whole mesh from them whenever the build-needed flag is set.
namespace procedural {

// Runs the shape's generator when its parameters changed since the last
// build, then the mesh's own build (bounding sphere). A failed generator
// fails the build.
template <class Generate> int build(Mesh& mesh, Generate generate)
{
    if (mesh.get_build_state()) {
        mesh.update_build_state(false);
        if (generate() != 1) {
            return 0;
        }
    }
    return mesh.Mesh::_build();
}

// The public build of a shape whose own hook is _build(): the hook on the
// mesh, then the usual walk over the children of `node` (or the mesh's),
// like Node::build, but the hook's failure is the result instead of 1.
int build_and_walk(Mesh& mesh, Node* node);

// Releases the mesh's previous geometry, then allocates the vertices, the
// faces (16-bit indices up to 65535 vertices) and, for grid shapes, the
// quad-edge indices: eight per pair of faces. Counts that do not fit 32-bit
// indices are refused. The host's wireframe-quad switch survives the
// rebuild of a shape that has quad edges. Failures are logged; false then.
bool allocate(Mesh& mesh, uint64_t vertices, uint64_t faces, bool quad_edges);

void set_vertex(MeshData* data, unsigned long index, const vec3& position, const vec3& normal, const vec4& uv,
                const vec4& color);

// The outline of grid cell `cell` as the four line pairs (a, b), (b, c),
// (c, d), (d, a).
void set_quad_edges(MeshData* data, unsigned long cell, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// How a grid shape cuts its cells. Corners of a cell: 0 is a (this row,
// this column), 1 is b (this row, next column), 2 is c (next row, next
// column), 3 is d (next row, this column). Each cell gives two faces and
// the outline through four corners.
struct CellOrder {
    int first[3];
    int second[3];
    int outline[4];
};

// Writes the faces and quad edges of a grid of rows x columns cells over
// (rows + 1) x (columns + 1) vertices stored row by row, cell k making
// faces 2k and 2k + 1.
void write_grid_cells(MeshData* data, uint32_t rows, uint32_t columns, const CellOrder& order);

inline const vec4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Single-precision pi and 2 pi, as every shape's angles use them.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

} // namespace procedural

} // namespace morva
