// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/mesh.h>

namespace morva {

// One triangle through three points, corners coloured red, green and blue
// in order, normals +z whatever the points. The default points lie in the
// plane z = 0 and wind counter-clockwise seen from +z.
class MORVA_API MeshTriangle : public Mesh {
public:
    MeshTriangle();
    explicit MeshTriangle(VERTEX_FORMAT format);

    // Builds only the mesh itself, not its children.
    int build(Node* node) override;

    int set_build_params(const vec4& p0, const vec4& p1, const vec4& p2);

    int _build_triangle(const vec4& p0, const vec4& p1, const vec4& p2);

private:
    vec4 m_points[3] = {vec4(-1.0f, -1.0f, 0.0f, 1.0f), vec4(1.0f, -1.0f, 0.0f, 1.0f),
                        vec4(0.0f, 1.0f, 0.0f, 1.0f)};
};

} // namespace morva
