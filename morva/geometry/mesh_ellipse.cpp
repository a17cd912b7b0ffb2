// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh_ellipse.h>

#include <morva/geometry/internal/procedural_mesh.h>

#include <algorithm>
#include <cmath>

namespace morva {

// Delegates with the default vertex format.
MeshEllipse::MeshEllipse() : MeshEllipse(VERTEX_FORMAT_DEFAULT) {}

MeshEllipse::MeshEllipse(VERTEX_FORMAT format) : Mesh(format)
{
    set_type(NODE_TYPE_MESH_ELLIPSE);
    update_build_state(true);
}

int MeshEllipse::build(Node*)
{
    // The lambda reads the member parameters when it runs, so it uses the latest values from
    // set_build_params.
    return procedural::build(
        *this, [this] { return _build_ellipse(m_radius_x, m_radius_z, m_slices, m_rings, m_sweep); });
}

// Stores the values as given; slices and rings are only clamped when the ellipse is built. Always
// returns 1.
int MeshEllipse::set_build_params(float radius_x, float radius_z, int slices, int rings, float sweep_degrees)
{
    m_radius_x = radius_x;
    m_radius_z = radius_z;
    m_slices = slices;
    m_rings = rings;
    m_sweep = sweep_degrees;
    update_build_state(true);
    return 1;
}

int MeshEllipse::_build_ellipse(float radius_x, float radius_z, int slices, int rings, float sweep_degrees)
{
    // Slices are clamped to at least 3 and rings to at least 1.
    const uint32_t s = static_cast<uint32_t>(std::max(slices, 3));
    const uint32_t r = static_cast<uint32_t>(std::max(rings, 1));
    // One centre vertex plus r vertices on each of s + 1 spokes; the last spoke sits at the full
    // sweep angle with its own copy of the vertices. With s = 3 and r = 2 there are 2 * 4 + 1 = 9
    // vertices and (2 * 2 - 1) * 3 = 9 triangles.
    const uint64_t vertices = uint64_t(r) * (uint64_t(s) + 1) + 1;
    if (!procedural::allocate(*this, vertices, (2 * uint64_t(r) - 1) * s, false)) {
        return 0;
    }
    MeshData* d = get_mesh_data();
    const vec3 up(0.0f, 1.0f, 0.0f);
    procedural::set_vertex(d, 0, vec3(0.0f, 0.0f, 0.0f), up, vec4(0.5f, 0.5f, 0.0f, 1.0f),
                           procedural::kWhite);
    // The angle grows by repeated addition of step, starting at 0.
    const float step = sweep_degrees / static_cast<float>(s);
    const float fr = static_cast<float>(r);
    float angle = 0.0f;
    for (uint32_t spoke = 0; spoke <= s; ++spoke, angle += step) {
        const float radians = angle * DEG_TO_RAD;
        const float c = std::cos(radians);
        const float sn = std::sin(radians);
        // The uv depends only on the spoke angle, so every ring on a spoke shares it. At angle 0
        // it is (1.5, 0.5).
        const vec4 uv(c + 0.5f, sn + 0.5f, 0.0f, 1.0f);
        for (uint32_t q = 1; q <= r; ++q) {
            const float fq = static_cast<float>(q);
            const vec3 position(fq * radius_x / fr * c, 0.0f, fq * radius_z / fr * sn);
            // Vertices are stored spoke by spoke. With r = 2, spoke 1, ring 1 lands at index 1 + 2
            // + 0 = 3.
            procedural::set_vertex(d, 1 + uint64_t(r) * spoke + (q - 1), position, up, uv,
                                   procedural::kWhite);
        }
    }
    unsigned long face = 0;
    for (uint32_t sector = 0; sector < s; ++sector) {
        const uint32_t b = r * sector;
        // The fan triangle joins the centre to ring 1 of this spoke (b + 1) and of the next spoke
        // (b + r + 1). Each sector adds 1 + 2(r - 1) = 2r - 1 triangles, matching the allocation.
        d->set_face(face++, 0, b + r + 1, b + 1);
        for (uint32_t q = 1; q < r; ++q) {
            // The quad between rings q and q + 1 of two neighbouring spokes is split into two
            // triangles.
            d->set_face(face++, b + q, b + r + q, b + r + q + 1);
            d->set_face(face++, b + q, b + r + q + 1, b + q + 1);
        }
    }
    return 1;
}

} // namespace morva
