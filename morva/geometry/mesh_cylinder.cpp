// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh_cylinder.h>

#include <morva/geometry/internal/procedural_mesh.h>

#include <algorithm>
#include <cmath>

namespace morva {

MeshCylinder::MeshCylinder() : MeshCylinder(VERTEX_FORMAT_DEFAULT) {}

MeshCylinder::MeshCylinder(VERTEX_FORMAT format) : Mesh(format)
{
    set_type(NODE_TYPE_MESH_CYLINDER);
    update_build_state(true);
}

int MeshCylinder::build(Node*)
{
    // Passes the stored parameters. _build_cylinder clamps only its own copies, so the members
    // keep what set_build_params was given.
    return procedural::build(*this,
                             [this] { return _build_cylinder(m_radius, m_height, m_stacks, m_slices); });
}

int MeshCylinder::set_build_params(float radius, float height, int stacks, int slices)
{
    m_radius = radius;
    m_height = height;
    m_stacks = stacks;
    m_slices = slices;
    update_build_state(true);
    return 1;
}

int MeshCylinder::_build_cylinder(float radius, float height, int stacks, int slices)
{
    // Example: stacks = 1 and slices = 20 build 3 stacks of 20 slices.
    const uint32_t t = static_cast<uint32_t>(std::max(stacks, 3));
    const uint32_t s = static_cast<uint32_t>(std::max(slices, 3));
    if (radius < 0.0f) {
        radius = 1.0f;
    }
    if (height < 0.0f) {
        height = 0.0f;
    }
    // One extra vertex per row: j = s repeats the j = 0 position at alpha = 2π, with u = 1 instead
    // of 0, so the texture wraps without a jump.
    const uint64_t row = uint64_t(s) + 1;
    // (t + 1) rows of (s + 1) vertices and two triangles per cell. With the defaults that is 21 ×
    // 21 = 441 vertices and 800 triangles.
    if (!procedural::allocate(*this, row * (uint64_t(t) + 1), 2 * uint64_t(t) * s, true)) {
        return 0;
    }
    MeshData* d = get_mesh_data();
    for (uint32_t i = 0; i <= t; ++i) {
        // Rows run upward from -height / 2. Example: 3 stacks and height 6 give z = -3, -1, 1, 3.
        const float z = static_cast<float>(i) * height / static_cast<float>(t) - height / 2.0f;
        for (uint32_t j = 0; j <= s; ++j) {
            const float alpha = procedural::kTwoPi * static_cast<float>(j) / static_cast<float>(s);
            // The normal is the unit direction from the axis, so scaling it by radius gives the
            // position. At j = 0 it points along +y.
            const vec3 n(std::sin(alpha), std::cos(alpha), 0.0f);
            const vec4 uv(static_cast<float>(j) / static_cast<float>(s),
                          static_cast<float>(i) / static_cast<float>(t), 0.0f, 1.0f);
            procedural::set_vertex(d, i * row + j, vec3(radius * n.x, radius * n.y, z), n, uv,
                                   procedural::kWhite);
        }
    }
    procedural::write_grid_cells(d, t, s, {{3, 1, 0}, {2, 1, 3}, {0, 3, 2, 1}});
    return 1;
}

} // namespace morva
