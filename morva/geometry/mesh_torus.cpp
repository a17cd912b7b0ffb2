// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh_torus.h>

#include <morva/geometry/internal/procedural_mesh.h>

#include <algorithm>

namespace morva {

MeshTorus::MeshTorus() : MeshTorus(VERTEX_FORMAT_DEFAULT) {}

MeshTorus::MeshTorus(VERTEX_FORMAT format) : Mesh(format)
{
    set_type(NODE_TYPE_MESH_TORUS);
    update_build_state(true);
}

int MeshTorus::_build()
{
    // The build hook; build() reaches it through procedural::build_and_walk, which also visits the
    // children.
    return procedural::build(*this, [this] { return _build_torus(m_radius, m_tube_radius, m_slices); });
}

int MeshTorus::build(Node* node) { return procedural::build_and_walk(*this, node); }

int MeshTorus::set_build_params(float radius, float tube_radius, int slices)
{
    m_radius = radius;
    m_tube_radius = tube_radius;
    m_slices = slices;
    update_build_state(true);
    return 1;
}

int MeshTorus::_build_torus(float radius, float tube_radius, int slices)
{
    // Fewer than three slices make no tube, and none at all would divide by
    // zero below.
    const uint32_t n = static_cast<uint32_t>(std::max(slices, 3));
    // One count serves both directions: the default 20 gives 21 x 21 = 441 vertices and 800 faces,
    // with the last ring and the last profile point repeating the first.
    const uint64_t ring = uint64_t(n) + 1;
    if (!procedural::allocate(*this, ring * ring, 2 * uint64_t(n) * n, true)) {
        return 0;
    }
    MeshData* d = get_mesh_data();
    // The centre of the tube's profile circle on +x. With radius 5 and tube radius 2 it lies at x
    // = 3, so the tube spans x from 1 to 5.
    const vec4 centre(radius - tube_radius, 0.0f, 0.0f, 1.0f);
    const float fn = static_cast<float>(n);
    // Ring 0 is the profile circle in the xy plane, rotated about z in steps of 360 / n. Its
    // normals are the unrotated tube offsets, normalized.
    for (uint32_t k = 0; k <= n; ++k) {
        vec4 t(tube_radius, 0.0f, 0.0f, 1.0f);
        t.rotate_z(360.0f * static_cast<float>(k) / fn);
        vec4 normal(t.x, t.y, t.z, 0.0f);
        normal.normalize();
        const vec4 uv(0.0f, static_cast<float>(k) / fn, 0.0f, 1.0f);
        procedural::set_vertex(d, k, vec3(t.x + centre.x, t.y + centre.y, t.z + centre.z), normal.get_vec3(),
                               uv, procedural::kWhite);
    }
    // Each further ring rotates ring 0 about y. This reads ring 0 back from `d`, so the first loop
    // must run first. Normals come from the profile offset to the centre, rotated the same way.
    for (uint32_t j = 1; j <= n; ++j) {
        const float angle = 360.0f * static_cast<float>(j) / fn;
        for (uint32_t k = 0; k <= n; ++k) {
            const vec3 p = d->get_position(k);
            vec4 position(p.x, p.y, p.z, 1.0f);
            position.rotate_y(angle);
            vec4 normal(p.x - centre.x, p.y - centre.y, p.z - centre.z, 0.0f);
            normal.rotate_y(angle);
            normal.normalize();
            // u grows by 2 / n per ring, reaching 2 at j = n; v is copied from ring 0.
            const vec4 uv(2.0f * static_cast<float>(j) / fn, d->get_uv0(k).y, 0.0f, 1.0f);
            procedural::set_vertex(d, k + ring * j, position.get_vec3(), normal.get_vec3(), uv,
                                   procedural::kWhite);
        }
    }
    procedural::write_grid_cells(d, n, n, {{0, 3, 1}, {1, 3, 2}, {0, 3, 2, 1}});
    bounding_sphere_use_inscribed_sphere(false);
    return 1;
}

} // namespace morva
