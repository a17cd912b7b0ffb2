// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/mesh_data.h>
#include <morva/geometry/mesh_data_layout.h>

namespace morva {

// 64-byte cloth layout: position (vec4), color (vec4), normal (vec3), uv0 (vec2), tangent (vec3).
// Attributes the layout lacks read as (0, 0, 0, 1) and ignore writes. Every
// layout-dependent operation is the base class's, working on `m_vertex_layout`.
class MORVA_API MeshData_PhysXCloth : public MeshData {
public:
    MeshData_PhysXCloth();
    ~MeshData_PhysXCloth() override;

private:
    VertexLayoutOf<Vertex_PhysXCloth> m_vertex_layout;
};

} // namespace morva
