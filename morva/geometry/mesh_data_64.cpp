// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh_data_64.h>

namespace morva {

MeshData_64::MeshData_64()
{
    use_vertex_layout(m_vertex_layout, "MeshData_64");
    set_vertex_format(VERTEX_FORMAT_64);
    set_uv1_attrib_location(-1);
}

// The layout member releases its own storage.
MeshData_64::~MeshData_64() = default;

} // namespace morva
