// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh_data_physx_cloth.h>

namespace morva {

MeshData_PhysXCloth::MeshData_PhysXCloth()
{
    use_vertex_layout(m_vertex_layout, "MeshData_PhysXCloth");
    set_vertex_format(VERTEX_FORMAT_PHYSX_CLOTH);
    set_uv1_attrib_location(-1);
}

// The layout member releases its own storage.
MeshData_PhysXCloth::~MeshData_PhysXCloth() = default;

} // namespace morva
