#include <morva/geometry/internal/procedural_mesh.h>

#include <morva/core/internal/log_line.h>

namespace morva {
namespace procedural {

namespace {

// Face indices are at most 32 bits wide.
constexpr uint64_t kMaxVertices = 0xFFFFFFFFull;

} // namespace

bool allocate(Mesh& mesh, uint64_t vertices, uint64_t faces, bool quad_edges)
{
    MeshData* data = mesh.get_mesh_data();
    if (!data) {
        return false;
    }
    const bool wireframe = mesh.get_render_wireframe_quad_state();
    mesh.free_mesh_data();
    if (vertices > kMaxVertices) {
        log_line(LOG_LEVEL_ERROR, nullptr,
                 "Mesh %s - %llu vertices asked for, more than 32-bit indices can reach.", mesh.get_name(),
                 static_cast<unsigned long long>(vertices));
        return false;
    }
    if (!mesh.alloc_vertex_data(vertices) || !mesh.alloc_face_data(faces, false)) {
        return false;
    }
    if (!quad_edges) {
        return true;
    }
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
    if (base + 8 > data->num_quad_edge_indices) {
        return;
    }
    uint32_t* out = data->quad_edge_indices + base;
    const uint32_t corners[5] = {a, b, c, d, a};
    for (int k = 0; k < 4; ++k) {
        out[2 * k] = corners[k];
        out[2 * k + 1] = corners[k + 1];
    }
}

} // namespace procedural
} // namespace morva
