// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/mesh_data.h>
#include <morva/geometry/mesh_data_layout.h>

namespace morva {

// 64-byte layout: position (vec3), color (vec4), normal (vec3), uv0 (vec2), tangent (vec4).
// Attributes the layout lacks read as (0, 0, 0, 1) and ignore writes. Every
// layout-dependent operation is the base class's, working on `m_vertex_layout`.
class MORVA_API MeshData_64 : public MeshData {
public:
    MeshData_64();
    ~MeshData_64() override;

private:
    VertexLayoutOf<Vertex_64> m_vertex_layout;
};

} // namespace morva
