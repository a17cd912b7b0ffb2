// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/mesh.h>

namespace morva {

// A flat elliptic disc, or a sector of one, in the plane y = 0 around the
// origin, facing +y: a fan of `slices` sectors from angle 0 (the +x axis)
// towards +z over `sweep` degrees, each cut into `rings` bands. A sweep of
// 180 gives the half disc z >= 0; with 360 the last spoke repeats the first.
//
// Fewer than 3 slices or 1 ring are built as 3 and 1. Texture coordinates
// are centred on (0.5, 0.5) and reach 0.5 +/- 1 on the rim (one unit per
// radius), the same for every ring of a spoke. No quad edges.
class MORVA_API MeshEllipse : public Mesh {
public:
    MeshEllipse();
    explicit MeshEllipse(VERTEX_FORMAT format);

    // Builds only the mesh itself, not its children.
    int build(Node* node) override;

    int set_build_params(float radius_x, float radius_z, int slices, int rings, float sweep_degrees);

    int _build_ellipse(float radius_x, float radius_z, int slices, int rings, float sweep_degrees);

private:
    float m_radius_x = 4.0f;
    float m_radius_z = 4.0f;
    int m_slices = 10;
    int m_rings = 2;
    float m_sweep = 360.0f;
};

} // namespace morva
