// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh_box.h>

#include <morva/geometry/internal/procedural_mesh.h>

#include <algorithm>
#include <cstdint>

namespace morva {

namespace {

// A corner of a cell, as offsets from the cell's own (column, row).
struct CornerOffset {
    // Column offset, 0 or 1: a cell at column c takes this corner from column c + dc, so corners
    // run from 0 up to the side's column count.
    int dc;
    int dr;
};

// The two triangle orders that make a side wind outwards.
constexpr CornerOffset kOrderA[6] = {{1, 1}, {0, 1}, {0, 0}, {1, 1}, {0, 0}, {1, 0}};
// Each order lists six corners as two triangles that share the cell's (0, 0)-(1, 1) diagonal. The
// orders differ only in sequence, and that sequence sets the winding for the sides that use them.
constexpr CornerOffset kOrderB[6] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
constexpr CornerOffset kOrderC[6] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 0}};

// Chooses how a side turns its grid fractions (u, v) into uv0.
enum class SideUv { u_down_w0, u_v, u_down, mirrored_u };

// One face of the box: the axis it is perpendicular to and which end of that axis (sign), the two
// axes its cell grid spans, and its corner order and uv rule.
struct Side {
    int fixed_axis;
    float sign;
    int column_axis;
    int row_axis;
    const CornerOffset* order;
    SideUv uv;
};

// Listed +x, -x, +y, -y, +z, -z. _build_vertices_list walks them in this order, so each side's
// vertices follow the previous side's in the buffer.
constexpr Side kSides[6] = {
    {0, 1.0f, 1, 2, kOrderA, SideUv::u_down_w0}, {0, -1.0f, 1, 2, kOrderB, SideUv::u_v},
    {1, 1.0f, 0, 2, kOrderB, SideUv::u_down},    {1, -1.0f, 0, 2, kOrderC, SideUv::u_v},
    {2, 1.0f, 0, 1, kOrderC, SideUv::u_v},       {2, -1.0f, 0, 1, kOrderB, SideUv::mirrored_u},
};

// u_down and u_down_w0 flip v to 1 - v, mirrored_u flips u to 1 - u, and u_v keeps both. Only
// u_down_w0 sets the last component to 0; the others set it to 1.
vec4 side_uv(SideUv kind, float u, float v)
{
    switch (kind) {
    case SideUv::u_down_w0:
        return vec4(u, 1.0f - v, 0.0f, 0.0f);
    case SideUv::u_down:
        return vec4(u, 1.0f - v, 0.0f, 1.0f);
    case SideUv::mirrored_u:
        return vec4(1.0f - u, v, 0.0f, 1.0f);
    case SideUv::u_v:
        break;
    }
    return vec4(u, v, 0.0f, 1.0f);
}

} // namespace

MeshBox::MeshBox() : MeshBox(VERTEX_FORMAT_DEFAULT) {}

MeshBox::MeshBox(VERTEX_FORMAT format) : Mesh(format)
{
    set_type(NODE_TYPE_MESH_BOX);
    update_build_state(true);
}

// The node is ignored; only this mesh is rebuilt, through _build_box.
int MeshBox::build(Node*)
{
    return procedural::build(*this, [this] { return _build_box(); });
}

int MeshBox::set_build_params(float size_x, float size_y, float size_z, int segments_x, int segments_y,
                              int segments_z)
{
    m_size_x = size_x;
    m_size_y = size_y;
    m_size_z = size_z;
    m_segs_x = segments_x;
    m_segs_y = segments_y;
    m_segs_z = segments_z;
    // Only marks the mesh for rebuilding; nothing is regenerated until build().
    update_build_state(true);
    return 1;
}

int MeshBox::_build_box()
{
    // Counts below 1 are written back as 1, so the stored parameters themselves change here.
    m_segs_x = std::max(m_segs_x, 1);
    m_segs_y = std::max(m_segs_y, 1);
    m_segs_z = std::max(m_segs_z, 1);
    const uint64_t nx = static_cast<uint64_t>(m_segs_x);
    const uint64_t ny = static_cast<uint64_t>(m_segs_y);
    const uint64_t nz = static_cast<uint64_t>(m_segs_z);
    // Below 2^64 for any int counts; beyond a third of the 32-bit index
    // range the allocation is refused anyway.
    const uint64_t cells = nx * ny + ny * nz + nx * nz;
    // Each cell lies on two opposite sides with two triangles on each, giving 4 triangles per
    // cell. Example: 2×2×2 segments give cells = 12, triangles = 48 and vertices = 144. Past 2^32
    // cells the count jumps to a quarter of the 64-bit range instead of being multiplied.
    const uint64_t triangles = cells > 0xFFFFFFFFull ? ~0ull / 4 : 4 * cells;
    if (!procedural::allocate(*this, 3 * triangles, triangles, false)) {
        return 0;
    }
    _build_vertices_list();
    MeshData* d = get_mesh_data();
    // No vertex is shared: face k uses vertices 3k, 3k+1 and 3k+2, in the order
    // _build_vertices_list wrote them, six per cell.
    for (uint64_t k = 0; k < triangles; ++k) {
        const uint32_t first = static_cast<uint32_t>(3 * k);
        d->set_face(k, first, first + 1, first + 2);
    }
    return 1;
}

void MeshBox::_build_vertices_list()
{
    MeshData* d = get_mesh_data();
    if (!d) {
        return;
    }
    const float sizes[3] = {m_size_x, m_size_y, m_size_z};
    // Clamped again because this method is public and can run without _build_box.
    const int segments[3] = {std::max(m_segs_x, 1), std::max(m_segs_y, 1), std::max(m_segs_z, 1)};
    // Counts on across all six sides; after the +x side it stands at 6 × segments_y × segments_z.
    unsigned long index = 0;
    for (const Side& side : kSides) {
        float fixed[3] = {0.0f, 0.0f, 0.0f};
        fixed[side.fixed_axis] = side.sign;
        const vec3 normal(fixed[0], fixed[1], fixed[2]);
        const int columns = segments[side.column_axis];
        const int rows = segments[side.row_axis];
        const float column_step = sizes[side.column_axis] / static_cast<float>(columns);
        const float row_step = sizes[side.row_axis] / static_cast<float>(rows);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                for (int k = 0; k < 6; ++k, ++index) {
                    const int cc = c + side.order[k].dc;
                    const int rr = r + side.order[k].dr;
                    float p[3];
                    // Example with size 2 and 2 columns: column_step is 1, so cc = 0, 1, 2 gives
                    // -1, 0, 1, spanning the side from edge to edge.
                    p[side.fixed_axis] = side.sign * sizes[side.fixed_axis] / 2.0f;
                    p[side.column_axis] =
                        static_cast<float>(cc) * column_step - sizes[side.column_axis] / 2.0f;
                    p[side.row_axis] = static_cast<float>(rr) * row_step - sizes[side.row_axis] / 2.0f;
                    d->set_position(index, vec3(p[0], p[1], p[2]));
                    d->set_normal(index, normal);
                    // u and v are the corner's grid fractions from 0 to 1. With 2 columns, cc = 1
                    // gives u = 0.5 before side_uv flips or keeps it.
                    d->set_uv0(index, side_uv(side.uv, static_cast<float>(cc) / static_cast<float>(columns),
                                              static_cast<float>(rr) / static_cast<float>(rows)));
                }
            }
        }
    }
}

} // namespace morva
