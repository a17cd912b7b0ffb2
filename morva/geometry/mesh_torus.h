// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/mesh.h>

namespace morva {

// A torus around the y axis, centred on the origin. `radius` is the outer
// radius: the tube's centre circle has radius (radius - tube_radius), so
// the torus spans [-radius, radius] in x and z. Texture v runs around the
// tube, u from 0 to 2 around the axis. The cells carry quad edges for
// wireframe-quad drawing.
//
// The slice count serves both directions; fewer than 3 are built as 3.
// Parameters take effect at the next build, which also walks the children.
class MORVA_API MeshTorus : public Mesh {
public:
    MeshTorus();
    explicit MeshTorus(VERTEX_FORMAT format);

    int _build() override;
    // The hook and the children, as Node::build; 0 when the shape could not
    // be generated.
    int build(Node* node) override;

    int set_build_params(float radius, float tube_radius, int slices);
    float get_radius() const { return m_radius; }
    float get_tube_radius() const { return m_tube_radius; }
    int get_slices() const { return m_slices; }

    int _build_torus(float radius, float tube_radius, int slices);

private:
    float m_radius = 5.0f;
    float m_tube_radius = 2.0f;
    int m_slices = 20;
};

} // namespace morva
