// SPDX-License-Identifier: MIT
#include <morva/geometry/internal/procedural_mesh.h>

#include <morva/core/internal/log_line.h>

namespace morva {
namespace procedural {

namespace {

// Face indices are at most 32 bits wide.
constexpr uint64_t kMaxVertices = 0xFFFFFFFFull;

} // namespace

int build_and_walk(Mesh& mesh, Node* node)
{
    // Calls the mesh's _build hook, then builds each child of node, or of the mesh when node is
    // null. Child results are ignored; the result is 1 only when the hook returned 1.
    const int built = mesh._build();
    Node* owner = node ? node : &mesh;
    const unsigned long count = owner->get_num_children();
    for (unsigned long i = 0; i < count; ++i) {
        if (Node* child = owner->get_child(i)) {
            child->build(nullptr);
        }
    }
    return built == 1 ? 1 : 0;
}

bool allocate(Mesh& mesh, uint64_t vertices, uint64_t faces, bool quad_edges)
{
    MeshData* data = mesh.get_mesh_data();
    if (!data) {
        return false;
    }
    // The wireframe state is read before free_mesh_data so it can be restored on the new data
    // afterwards.
    const bool wireframe = mesh.get_render_wireframe_quad_state();
    mesh.free_mesh_data();
    // The check comes after the free, so a refused count leaves the mesh with no geometry.
    if (vertices > kMaxVertices) {
        log_line(LOG_LEVEL_ERROR, nullptr,
                 "Mesh %s - %llu vertices asked for, more than 32-bit indices can reach.", mesh.get_name(),
                 static_cast<unsigned long long>(vertices));
        return false;
    }
    // If vertex allocation fails, face allocation is not attempted.
    if (!mesh.alloc_vertex_data(vertices) || !mesh.alloc_face_data(faces, false)) {
        return false;
    }
    if (!quad_edges) {
        return true;
    }
    // Two faces per cell and eight indices per cell: 18 faces give 9 cells and 72 indices. An odd
    // face count rounds down.
    if (!data->alloc_quad_edge_data(faces / 2 * 8)) {
        return false;
    }
    // A buffer made for the previous geometry must take the new indices.
    data->quad_edge_upload_needed = true;
    data->render_wireframe_quads = wireframe;
    return true;
}

void set_vertex(MeshData* data, unsigned long index, const vec3& position, const vec3& normal, const vec4& uv,
                const vec4& color)
{
    data->set_position(index, position);
    data->set_normal(index, normal);
    data->set_uv0(index, uv);
    data->set_color(index, color);
}

void set_quad_edges(MeshData* data, unsigned long cell, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    const unsigned long base = cell * 8;
    // A cell whose eight indices would pass the end of the buffer is skipped without writing
    // anything.
    if (base + 8 > data->num_quad_edge_indices) {
        return;
    }
    uint32_t* out = data->quad_edge_indices + base;
    // a is repeated at the end, so the last pair closes the outline.
    const uint32_t corners[5] = {a, b, c, d, a};
    for (int k = 0; k < 4; ++k) {
        out[2 * k] = corners[k];
        out[2 * k + 1] = corners[k + 1];
    }
}

void write_grid_cells(MeshData* data, uint32_t rows, uint32_t columns, const CellOrder& order)
{
    // Vertices per row of the grid, one more than the cell count.
    const uint32_t row = columns + 1;
    unsigned long cell = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c, ++cell) {
            const uint32_t a = c + row * r;
            // With 2 columns, row is 3. Cell (r = 1, c = 0) has a = 3 and corners {3, 4, 7, 6}.
            const uint32_t corners[4] = {a, a + 1, a + row + 1, a + row};
            const int* f = order.first;
            const int* s = order.second;
            const int* o = order.outline;
            // order picks corners by index. For example, first {0, 1, 2} and second {0, 2, 3}
            // split the cell into (a, b, c) and (a, c, d).
            data->set_face(2 * cell, corners[f[0]], corners[f[1]], corners[f[2]]);
            data->set_face(2 * cell + 1, corners[s[0]], corners[s[1]], corners[s[2]]);
            set_quad_edges(data, cell, corners[o[0]], corners[o[1]], corners[o[2]], corners[o[3]]);
        }
    }
}

} // namespace procedural
} // namespace morva
