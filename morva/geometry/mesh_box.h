// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/mesh.h>

namespace morva {

// An axis-aligned box centred on the origin, each side a grid of cells.
// Every triangle has its own three vertices (flat sides, hard edges) and
// winds counter-clockwise seen from outside.
//
// The box writes no vertex colours: they stay black (0, 0, 0, 1), so give
// it a material or a program that does not use them. It has no quad edges.
// Segment counts below 1 are stored and built as 1 at the next build().
class MORVA_API MeshBox : public Mesh {
public:
    MeshBox();
    explicit MeshBox(VERTEX_FORMAT format);

    // Builds only the mesh itself, not its children.
    int build(Node* node) override;

    int set_build_params(float size_x, float size_y, float size_z, int segments_x, int segments_y,
                         int segments_z);

    int _build_box();
    // Writes the six sides in the order +x, -x, +y, -y, +z, -z.
    void _build_vertices_list();

private:
    float m_size_x = 2.0f;
    float m_size_y = 2.0f;
    float m_size_z = 2.0f;
    int m_segs_x = 2;
    int m_segs_y = 2;
    int m_segs_z = 2;
};

} // namespace morva
