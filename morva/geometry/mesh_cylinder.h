// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/mesh.h>

namespace morva {

// An open tube (no caps) around the z axis, centred on the origin: stack 0
// lies at z = -height / 2. Texture u runs around the tube with the slices,
// v along it with the stacks; the seam repeats its vertices. The cells
// carry quad edges for wireframe-quad drawing.
//
// Fewer than 3 stacks or slices are built as 3; a negative radius as 1 and
// a negative height as 0. Parameters take effect at the next build().
class MORVA_API MeshCylinder : public Mesh {
public:
    MeshCylinder();
    explicit MeshCylinder(VERTEX_FORMAT format);

    // Builds only the mesh itself, not its children.
    int build(Node* node) override;

    int set_build_params(float radius, float height, int stacks, int slices);

    int _build_cylinder(float radius, float height, int stacks, int slices);

private:
    float m_radius = 5.0f;
    float m_height = 10.0f;
    int m_stacks = 20;
    int m_slices = 20;
};

} // namespace morva
