// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh_terrain.h>

#include <morva/core/internal/log_line.h>
#include <morva/geometry/internal/procedural_mesh.h>
#include <morva/shading/image.h>
#include <morva/shading/texture.h>

#include <algorithm>
#include <new>

namespace morva {

MeshTerrain::MeshTerrain() : MeshTerrain(VERTEX_FORMAT_DEFAULT) {}

MeshTerrain::MeshTerrain(VERTEX_FORMAT format) : Mesh(format)
{
    set_type(NODE_TYPE_MESH_TERRAIN);
    update_build_state(true);
}

// Releases the height buffer the terrain owns.
MeshTerrain::~MeshTerrain() { free_height_buffer(); }

int MeshTerrain::build(Node*)
{
    return procedural::build(*this, [this] {
        return _build_terrain(m_grid_size, m_height_scale, m_half_extent, m_minimum_height);
    });
}

int MeshTerrain::_cleanup(Renderer* renderer)
{
    // Dropping the heights here makes the next build read the texture again.
    free_height_buffer();
    return Mesh::_cleanup(renderer);
}

int MeshTerrain::set_build_params(Texture* height_texture, int grid_size, float height_scale,
                                  float half_extent, float minimum_height)
{
    // Heights already read belong to the old texture.
    if (height_texture != m_texture) {
        free_height_buffer();
    }
    m_texture = height_texture;
    m_grid_size = grid_size;
    m_height_scale = height_scale;
    m_half_extent = half_extent;
    m_minimum_height = minimum_height;
    update_build_state(true);
    return 1;
}

// Reads the pixels kept on the CPU, not any copy on the GPU. Every early return leaves any earlier
// buffer untouched.
int MeshTerrain::init_terrain_buffer(Texture* texture)
{
    if (!texture) {
        return 0;
    }
    const Image* image = texture->get_image_ptr();
    const unsigned char* pixels = texture->get_pixmap_u8_ptr();
    if (!image || !pixels) {
        return 0;
    }
    // The format of the bytes read, which a cube map's texture format is not.
    const PIXEL_FORMAT format = image->get_pixel_format();
    const uint64_t side = texture->get_width();
    if (side == 0 || side != texture->get_height() ||
        (format != PIXEL_FORMAT_RGB_U8 && format != PIXEL_FORMAT_BGR_U8)) {
        return 0;
    }
    // Three bytes for every pixel of the square, or the read would run past
    // the buffer.
    if (side > image->get_u8_size() / 3 / side) {
        log_line(LOG_LEVEL_ERROR, nullptr,
                 "MeshTerrain %s - the height texture holds fewer pixels than its size.", get_name());
        return 0;
    }
    const size_t count = static_cast<size_t>(side * side);
    float* heights = new (std::nothrow) float[count];
    if (!heights) {
        log_line(LOG_LEVEL_ERROR, nullptr, "MeshTerrain %s - no memory for %zu heights.", get_name(), count);
        return 0;
    }
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = pixels + 3 * i;
        // The weights apply in byte order, so with BGR data the 0.3 falls on blue. Each height
        // lies in [0, 1].
        heights[i] = 0.3f * p[0] / 255.0f + 0.59f * p[1] / 255.0f + 0.11f * p[2] / 255.0f;
    }
    // The old buffer is freed only once the new one is filled, so a failure above keeps it.
    free_height_buffer();
    m_heights = heights;
    m_buffer_size = static_cast<size_t>(side);
    return 1;
}

// Loads the buffer on first use from m_texture; with no usable texture, every point reads 0.
float MeshTerrain::elevation(int x, int z, float size, float scale)
{
    if (!m_heights && !init_terrain_buffer(m_texture)) {
        return 0.0f;
    }
    const float last = static_cast<float>(m_buffer_size - 1);
    const auto index = [&](int v) -> size_t {
        if (!(size > 0.0f)) {
            return 0;
        }
        // Maps grid coordinate v over [0, size] onto pixels [0, last], truncating. With 256 pixels
        // and size 4, v = 2 gives 127.5, which becomes pixel 127, and v = 4 gives pixel 255. A
        // size of 0 or less, or NaN, reads pixel 0.
        const float t = std::clamp(last * static_cast<float>(v) / size, 0.0f, last);
        return static_cast<size_t>(t);
    };
    // Row-major: z picks the row, x the column.
    return m_heights[index(x) + m_buffer_size * index(z)] * scale;
}

int MeshTerrain::_build_terrain(int grid_size, float height_scale, float half_extent, float minimum_height)
{
    if (grid_size < 1) {
        // Nothing to divide the extent by: the terrain stays empty.
        free_mesh_data();
        log_line(LOG_LEVEL_WARNING, nullptr, "MeshTerrain %s - grid size %d: set it to 1 or more.",
                 get_name(), grid_size);
        return 0;
    }
    const uint32_t n = static_cast<uint32_t>(grid_size);
    const uint64_t row = uint64_t(n) + 1;
    if (!procedural::allocate(*this, row * row, 2 * uint64_t(n) * n, true)) {
        return 0;
    }
    MeshData* d = get_mesh_data();
    const float fn = static_cast<float>(n);
    // With half_extent 50 and n = 4, the step is 25 and x, z run from -50 to 50.
    const float step = 2.0f * half_extent / fn;
    for (uint32_t r = 0; r <= n; ++r) {
        for (uint32_t c = 0; c <= n; ++c) {
            const uint64_t i = c + row * r;
            // Without heights, elevation returns 0, so the terrain is flat at max(0,
            // minimum_height).
            const float height = std::max(
                minimum_height, elevation(static_cast<int>(c), static_cast<int>(r), fn, height_scale));
            d->set_position(i, vec3(static_cast<float>(c) * step - half_extent, height,
                                    static_cast<float>(r) * step - half_extent));
            // Only position, uv and color are written; the normals are left for
            // compute_faces_normal and compute_vertices_normal.
            d->set_uv0(i, vec4(static_cast<float>(c) / fn, static_cast<float>(r) / fn, 0.0f, 1.0f));
            d->set_color(i, procedural::kWhite);
        }
    }
    // These patterns wind the faces counter-clockwise seen from +y.
    procedural::write_grid_cells(d, n, n, {{0, 2, 1}, {0, 3, 2}, {0, 3, 2, 1}});
    return 1;
}

void MeshTerrain::free_height_buffer()
{
    // Callable when nothing is held, since delete[] on null does nothing. Zeroing the size keeps
    // get_height_buffer_size in step.
    delete[] m_heights;
    m_heights = nullptr;
    m_buffer_size = 0;
}

} // namespace morva
