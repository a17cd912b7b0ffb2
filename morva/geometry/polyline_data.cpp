// SPDX-License-Identifier: MIT
#include <morva/geometry/polyline_data.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/geometry/aligned_new.h>
#include <morva/geometry/mesh_data.h>

#include <new>

namespace morva {

// Owns a polyline record's vertex storage and its extra user attribute arrays, and counts its
// holders. The constructor fixes the generic attribute slots: position 0, color 1, normal 2, uv0
// 3, uv1 4, tangent 5. Vertices come either from the aligned allocator, which returns the raw
// block to free, or from a plain array. The user arrays are sized to the current vertex count, so
// vertices must be allocated first.
PolylineData::PolylineData()
{
    positions.location = 0;
    normals.location = 2;
    tangents.location = 5;
    colors.location = 1;
    uv0s.location = 3;
    uv1s.location = 4;
}

PolylineData::~PolylineData()
{
    free_user_vertex_attribs();
    free_vertices();
}

int PolylineData::alloc_vertices(size_t n)
{
    // Freeing comes first, so the old vertices are gone even if the new allocation fails. For n 0
    // the record is left empty and 1 is returned.
    free_vertices();
    if (n == 0) {
        return 1;
    }
    try {
        if (alignment >= 1) {
            // raw_aligned receives the block to free; its being set is how free_vertices picks the
            // aligned delete.
            vertices = AlignedNew_Vertex(n, alignment, &raw_aligned);
            if (!vertices) {
                throw std::bad_alloc();
            }
            for (size_t i = 0; i < n; ++i) {
                new (&vertices[i]) Vertex();
            }
        } else {
            vertices = new Vertex[n];
        }
    } catch (const std::bad_alloc& e) {
        vertices = nullptr;
        log_line(LOG_LEVEL_ERROR, "morva::PolylineData", "std::bad_alloc exception caught - what: %s",
                 e.what());
        return 0;
    }
    vertex_count = n;
    // Odd counts leave one vertex outside any line: 5 vertices give 2 lines.
    line_count = n / 2;
    return 1;
}

int PolylineData::free_vertices()
{
    if (!vertices) {
        vertex_count = 0;
        line_count = 0;
        return 0;
    }
    if (raw_aligned) {
        AlignedDelete_Vertex(&vertices, vertex_count, &raw_aligned);
    } else {
        delete[] vertices;
    }
    vertices = nullptr;
    vertex_count = 0;
    line_count = 0;
    return 1;
}

int PolylineData::alloc_user_vertex_attribs(size_t n)
{
    free_user_vertex_attribs();
    if (n == 0 || vertex_count == 0) {
        return 0;
    }
    try {
        user_attribs = new VertexAttribArray[n];
    } catch (const std::bad_alloc&) {
        return 0;
    }
    num_user_attribs = n;
    for (size_t i = 0; i < n; ++i) {
        if (!MeshData::alloc_vertex_attrib_array(user_attribs[i], vertex_count, alignment)) {
            // If any array fails, all of them are freed, so the record never keeps a partial set.
            free_user_vertex_attribs();
            return 0;
        }
        // Each array's location stays -1 until the GPU program fills it in.
        user_attribs[i].location = -1;
    }
    user_attribs_present = true;
    return 1;
}

void PolylineData::free_user_vertex_attribs()
{
    for (size_t i = 0; i < num_user_attribs; ++i) {
        MeshData::free_vertex_attrib_array(user_attribs[i]);
    }
    delete[] user_attribs;
    user_attribs = nullptr;
    num_user_attribs = 0;
    user_attribs_present = false;
}

void PolylineData::set_user_attrib(size_t array, size_t vertex, const vec4& value)
{
    // Out-of-range indexes are ignored here, and get_user_attrib returns (0, 0, 0, 1) for them.
    if (array >= num_user_attribs || vertex >= user_attribs[array].count) {
        return;
    }
    user_attribs[array].data[vertex] = value;
    user_attribs[array].dirty = true;
}

vec4 PolylineData::get_user_attrib(size_t array, size_t vertex) const
{
    if (array >= num_user_attribs || vertex >= user_attribs[array].count) {
        return vec4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    return user_attribs[array].data[vertex];
}

bool PolylineData::check_thread() const
{
    // Compares the calling thread with the one recorded by update_thread.
    Thread current;
    current.update();
    return current == thread;
}

void PolylineData::dec_ref()
{
    // The count stops at zero instead of going negative.
    if (m_ref_count > 0) {
        --m_ref_count;
    }
}

} // namespace morva
