// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh_data_32.h>

namespace morva {

MeshData_32::MeshData_32()
{
    use_vertex_layout(m_vertex_layout, "MeshData_32");
    set_vertex_format(VERTEX_FORMAT_32);
    set_color_attrib_location(-1);
    set_uv1_attrib_location(-1);
    set_tangent_attrib_location(-1);
}

// The layout member releases its own storage.
MeshData_32::~MeshData_32() = default;

} // namespace morva
