// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/mesh.h>

namespace morva {

// A width x height rectangle in the plane z = 0, centred on the origin,
// with normals +z and texture coordinates from (0, 0) at the bottom left
// to (1, 1) at the top right. Its two triangles wind clockwise seen from
// +z: with back-face culling on, the quad shows from -z. Quad edges trace
// its outline for wireframe-quad drawing.
class MORVA_API MeshQuad : public Mesh {
public:
    MeshQuad();
    explicit MeshQuad(VERTEX_FORMAT format);

    // Builds only the mesh itself, not its children.
    int build(Node* node) override;

    int set_build_params(float width, float height);
    // Resizes the built quad in place: moves its four corners without a
    // rebuild and without storing the size as the build parameters.
    int update_params(float width, float height);

    int _build_quad(float width, float height);

private:
    float m_width = 10.0f;
    float m_height = 10.0f;
};

// The unit square from (0, 0, 0) to (1, 1, 0) for screen overlays: the
// quad's normals, texture coordinates and winding, without quad edges.
class MORVA_API MeshQuadHud : public Mesh {
public:
    MeshQuadHud();
    explicit MeshQuadHud(VERTEX_FORMAT format);

    // Builds only the mesh itself, not its children.
    int build(Node* node) override;

    int _build_quad_hud();
};

} // namespace morva
