// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh_plane.h>

#include <morva/geometry/internal/procedural_mesh.h>

#include <algorithm>

namespace morva {

MeshPlane::MeshPlane() : MeshPlane(VERTEX_FORMAT_DEFAULT) {}

MeshPlane::MeshPlane(VERTEX_FORMAT format) : Mesh(format)
{
    set_type(NODE_TYPE_MESH_PLANE);
    update_build_state(true);
}

int MeshPlane::build(Node*)
{
    // The node is ignored; the stored parameters go to _build_plane through procedural::build.
    return procedural::build(*this, [this] { return _build_plane(m_width, m_height, m_wsegs, m_hsegs); });
}

int MeshPlane::set_build_params(float width, float height, int width_segments, int height_segments)
{
    m_width = width;
    m_height = height;
    m_wsegs = width_segments;
    m_hsegs = height_segments;
    update_build_state(true);
    return 1;
}

int MeshPlane::_build_plane(float width, float height, int width_segments, int height_segments)
{
    // Counts below 1 become 1, so the divisions by fw and fh below never divide by zero.
    const uint32_t w = static_cast<uint32_t>(std::max(width_segments, 1));
    const uint32_t h = static_cast<uint32_t>(std::max(height_segments, 1));
    const uint64_t row = uint64_t(w) + 1;
    // Gives (w+1)(h+1) vertices and two triangles per cell: the default 4 x 4 makes 25 vertices
    // and 32 faces. The counts are 64-bit so the products cannot wrap.
    if (!procedural::allocate(*this, row * (uint64_t(h) + 1), 2 * uint64_t(w) * h, true)) {
        return 0;
    }
    MeshData* d = get_mesh_data();
    const vec3 up(0.0f, 1.0f, 0.0f);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    for (uint32_t r = 0; r <= h; ++r) {
        for (uint32_t c = 0; c <= w; ++c) {
            const float fc = static_cast<float>(c);
            const float fr = static_cast<float>(r);
            // With width 10 and w = 4, x = c * 2.5 - 5, running from -5 to 5.
            const vec3 position(fc * width / fw - width / 2.0f, 0.0f, fr * height / fh - height / 2.0f);
            // Using h - r gives row 0, at z = -height / 2, a v of 1.
            const vec4 uv(fc / fw, static_cast<float>(h - r) / fh, 0.0f, 1.0f);
            procedural::set_vertex(d, r * row + c, position, up, uv, procedural::kWhite);
        }
    }
    // Two triangles and one quad edge loop per cell, given as corner indices within the cell.
    procedural::write_grid_cells(d, h, w, {{0, 3, 1}, {1, 3, 2}, {0, 1, 2, 3}});
    return 1;
}

} // namespace morva
