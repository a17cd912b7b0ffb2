// SPDX-License-Identifier: MIT
#include <morva/geometry/vertex_pool_data.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>

#include <new>

namespace morva {

VertexPoolData::VertexPoolData()
{
    positions.location = 0;
    normals.location = 2;
    colors.location = 1;
}

VertexPoolData::~VertexPoolData() { cleanup(); }

int VertexPoolData::init(size_t n) { return init_v2(n, false); }

int VertexPoolData::init_v2(size_t n, bool separate)
{
    // A zero count returns before `cleanup()`, so a pool that already holds vertices keeps them.
    if (n == 0) {
        return 0;
    }
    // Frees any arrays from an earlier init, so re-initialising to another size or layout does not
    // leak the old arrays.
    cleanup();
    try {
        if (separate) {
            positions.data = new vec3[n];
            positions.count = n;
            normals.data = new vec3[n];
            normals.count = n;
            colors.data = new vec4[n];
            colors.count = n;
            for (size_t i = 0; i < n; ++i) {
                colors.data[i] = vec4(1.0f, 1.0f, 1.0f, 1.0f);
            }
        } else {
            vertices = new Vertex[n];
            for (size_t i = 0; i < n; ++i) {
                vertices[i].color = vec4(1.0f, 1.0f, 1.0f, 1.0f);
            }
        }
    } catch (const std::bad_alloc& e) {
        // Frees whatever was allocated before the throw, for example positions and normals when
        // the colour array fails, so the pool is left with no arrays.
        cleanup();
        log_line(LOG_LEVEL_ERROR, "morva::VertexPoolData", "std::bad_alloc exception caught - what: %s",
                 e.what());
        return 0;
    }
    // Set only once every allocation has succeeded, so a failed init leaves `vertex_count` at the
    // 0 that `cleanup()` wrote.
    vertex_count = n;
    separate_arrays = separate;
    return 1;
}

int VertexPoolData::cleanup()
{
    // `delete[]` on a null pointer does nothing, so this also runs on an empty pool and can be
    // called repeatedly.
    delete[] vertices;
    vertices = nullptr;
    delete[] positions.data;
    positions.reset();
    delete[] normals.data;
    normals.reset();
    delete[] colors.data;
    colors.reset();
    vertex_count = 0;
    return 1;
}

} // namespace morva
