// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/mesh.h>

namespace morva {

// A flat grid in the plane y = 0 centred on the origin, facing +y: x grows
// with the columns, z with the rows. Texture v is 1 on the row at
// z = -height / 2 and 0 on the row at z = +height / 2.
//
// Parameters take effect at the next build(); segment counts below 1 are
// built as 1. The cells carry quad edges for wireframe-quad drawing.
class MORVA_API MeshPlane : public Mesh {
public:
    MeshPlane();
    explicit MeshPlane(VERTEX_FORMAT format);

    // Builds only the mesh itself, not its children.
    int build(Node* node) override;

    int set_build_params(float width, float height, int width_segments, int height_segments);
    float get_width() const { return m_width; }
    float get_height() const { return m_height; }
    int get_wsegs() const { return m_wsegs; }
    int get_hsegs() const { return m_hsegs; }

    int _build_plane(float width, float height, int width_segments, int height_segments);

private:
    float m_width = 10.0f;
    float m_height = 10.0f;
    int m_wsegs = 4;
    int m_hsegs = 4;
};

} // namespace morva
