// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/mesh.h>

namespace morva {

// A UV sphere centred on the origin with its poles on the z axis (stack 0
// at +z). Texture u runs around the sphere with the slices, v from the +z
// pole to the -z pole; the seam repeats its vertices. The cells carry quad
// edges for wireframe-quad drawing.
//
// Fewer than 3 slices or 2 stacks are built as 3 and 2. The bounding sphere
// is the inscribed sphere of the bounding box, about the sphere itself.
// Parameters take effect at the next build, which also walks the children.
class MORVA_API MeshSphere : public Mesh {
public:
    MeshSphere();
    explicit MeshSphere(VERTEX_FORMAT format);

    int _build() override;
    // The hook and the children, as Node::build; 0 when the shape could not
    // be generated.
    int build(Node* node) override;

    int set_build_params(float radius, int slices, int stacks);
    float get_radius() const { return m_radius; }
    int get_slices() const { return m_slices; }
    int get_stacks() const { return m_stacks; }

    int _build_sphere(float radius, int slices, int stacks);

private:
    float m_radius = 4.0f;
    int m_slices = 20;
    int m_stacks = 20;
};

} // namespace morva
