// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh_sphere.h>

#include <morva/geometry/internal/procedural_mesh.h>

#include <algorithm>
#include <cmath>

namespace morva {

MeshSphere::MeshSphere() : MeshSphere(VERTEX_FORMAT_DEFAULT) {}

MeshSphere::MeshSphere(VERTEX_FORMAT format) : Mesh(format)
{
    set_type(NODE_TYPE_MESH_SPHERE);
    update_build_state(true);
}

int MeshSphere::_build()
{
    // The build hook; build() reaches it through procedural::build_and_walk, which also visits the
    // children.
    return procedural::build(*this, [this] { return _build_sphere(m_radius, m_slices, m_stacks); });
}

int MeshSphere::build(Node* node) { return procedural::build_and_walk(*this, node); }

int MeshSphere::set_build_params(float radius, int slices, int stacks)
{
    m_radius = radius;
    m_slices = slices;
    m_stacks = stacks;
    update_build_state(true);
    return 1;
}

int MeshSphere::_build_sphere(float radius, int slices, int stacks)
{
    // Slices below 3 and stacks below 2 would make no closed surface, and 0 would divide by zero
    // in theta and phi.
    const uint32_t s = static_cast<uint32_t>(std::max(slices, 3));
    const uint32_t t = static_cast<uint32_t>(std::max(stacks, 2));
    const uint64_t row = uint64_t(s) + 1;
    // The defaults, 20 x 20, give 21 x 21 = 441 vertices and 800 faces.
    if (!procedural::allocate(*this, row * (uint64_t(t) + 1), 2 * uint64_t(s) * t, true)) {
        return 0;
    }
    MeshData* d = get_mesh_data();
    for (uint32_t i = 0; i <= t; ++i) {
        // Theta runs from 0 at the +z pole to pi at the -z pole. Phi runs once around, with j = s
        // repeating the j = 0 position at u = 1.
        const float theta = procedural::kPi * static_cast<float>(i) / static_cast<float>(t);
        for (uint32_t j = 0; j <= s; ++j) {
            const float phi = procedural::kTwoPi * static_cast<float>(j) / static_cast<float>(s);
            // The unit normal doubles as the direction of the position: at theta = pi / 2 and phi
            // = 0 it is (0, 1, 0), a point on the equator at +y.
            const vec3 n(std::sin(theta) * std::sin(phi), std::sin(theta) * std::cos(phi), std::cos(theta));
            const vec4 uv(static_cast<float>(j) / static_cast<float>(s),
                          static_cast<float>(i) / static_cast<float>(t), 0.0f, 1.0f);
            procedural::set_vertex(d, i * row + j, n * radius, n, uv, procedural::kWhite);
        }
    }
    procedural::write_grid_cells(d, t, s, {{0, 1, 3}, {3, 1, 2}, {0, 3, 2, 1}});
    // The sphere uses the inscribed sphere of its bounding box; the torus passes false.
    bounding_sphere_use_inscribed_sphere(true);
    return 1;
}

} // namespace morva
