// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/mesh.h>

#include <cstddef>

namespace morva {

class Texture;

// A square height-field grid in the plane y = 0 around the origin, rising
// towards +y where the height texture is bright. Vertex (column c, row r)
// lies at x = c * step - half_extent, z = r * step - half_extent and takes
// its height from the texture pixel at the same relative place; heights
// below `minimum_height` are raised to it. Faces wind counter-clockwise
// seen from +y; the cells carry quad edges for wireframe-quad drawing.
//
// The texture must be square, RGB or BGR bytes, with its pixels kept on the
// CPU; a pixel's height is its luminance (0.3, 0.59, 0.11 weights on its
// three bytes in storage order) times `height_scale`. Without a usable
// texture the terrain is flat at max(0, minimum_height).
//
// Normals are not written: call compute_faces_normal() and then
// compute_vertices_normal() after a build to light the terrain. The grid
// size defaults to 0, which builds nothing: set it to 1 or more.
class MORVA_API MeshTerrain : public Mesh {
public:
    MeshTerrain();
    explicit MeshTerrain(VERTEX_FORMAT format);
    ~MeshTerrain() override;

    // Builds only the mesh itself, not its children.
    int build(Node* node) override;
    int _cleanup(Renderer* renderer) override;

    // The texture is not referenced: keep it alive until the terrain is built.
    int set_build_params(Texture* height_texture, int grid_size, float height_scale, float half_extent,
                         float minimum_height);

    // Reads the texture's luminance into the height buffer; 0 (buffer kept)
    // when the texture is unusable.
    int init_terrain_buffer(Texture* texture);
    // Height under grid point (x, z) of a size x size grid, times `scale`.
    // Points outside the grid read its nearest edge. 0 without heights.
    float elevation(int x, int z, float size, float scale);

    int _build_terrain(int grid_size, float height_scale, float half_extent, float minimum_height);

    size_t get_height_buffer_size() const { return m_buffer_size; }

private:
    void free_height_buffer();

    Texture* m_texture = nullptr;
    int m_grid_size = 0;
    float m_height_scale = 0.0f;
    float m_half_extent = 0.0f;
    float m_minimum_height = 0.0f;
    size_t m_buffer_size = 0;
    float* m_heights = nullptr;
};

} // namespace morva
