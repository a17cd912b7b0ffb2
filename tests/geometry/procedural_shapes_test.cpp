// SPDX-License-Identifier: MIT
#include "procedural_checks.h"
#include "support/log_capture.h"

#include <morva/geometry/mesh_ellipse.h>
#include <morva/geometry/mesh_quad.h>
#include <morva/geometry/mesh_terrain.h>
#include <morva/geometry/mesh_triangle.h>
#include <morva/shading/texture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

// Zero normals: the terrain samples expect them, because a built terrain only gets normals from
// the normal computations that the GL test calls itself.
const vec4 kUp(0.0f, 1.0f, 0.0f, 0.0f);
const vec4 kFront(0.0f, 0.0f, 1.0f, 0.0f);
const vec4 kNone(0.0f, 0.0f, 0.0f, 0.0f);

// Like a grid case, with one fixed direction that the counter-clockwise side of every
// non-degenerate face must face.
struct ShapeCase {
    std::string name;
    std::function<Mesh*()> make;
    unsigned long vertices;
    unsigned long faces;
    bool quad_edges;
    vec3 winds_towards;
    std::vector<ExpectedVertex> samples;
};

// Lets gtest print a failing parameter by its name; argument-dependent lookup finds it beside
// ShapeCase.
void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

// A flat terrain: no texture.
std::function<Mesh*()> flat_terrain(int grid, float half, float minimum)
{
    // Scale 3 has nothing to scale without a texture; the cast makes the captured parameter a
    // Texture* rather than std::nullptr_t.
    return built<MeshTerrain>(static_cast<Texture*>(nullptr), grid, 3.0f, half, minimum);
}

// The quad's corners run (-5, -5), (-5, 5), (5, 5), (5, -5), clockwise seen from +z, so its faces
// turn towards -z even though its normals store +z. The triangle stores w as 1 even when given 7.
// Ellipse vertices are the centre, then spoke by spoke one per ring, giving 1 + rings (segments +
// 1) vertices and segments (2 rings - 1) faces.
std::vector<ShapeCase> shape_cases()
{
    // The default ellipse's 23 vertices and 30 faces mean 10 segments and 2 rings, and its full
    // turn repeats the first spoke as the last (vertex 22 equals vertex 2). Three rings of radius
    // 4 sit at 4/3, 8/3 and 4, and vertex 6, spoke 1 of 4, is a quarter turn at z = 2. Counts 1
    // and 0 become 3 segments and 1 ring: 5 vertices and 3 faces. A flat terrain of grid 4 over
    // half size 2 steps 1 per vertex; minimum -1 leaves it at 0, while 0.5 lifts it.
    return {
        {"DefaultQuad",
         built<MeshQuad>(),
         4,
         2,
         true,
         vec3(0, 0, -1), // clockwise seen from +z
         {{0, {-5, -5, 0, 1}, kFront, {0, 0, 0, 1}},
          {1, {-5, 5, 0, 1}, kFront, {0, 1, 0, 1}},
          {2, {5, 5, 0, 1}, kFront, {1, 1, 1, 1}},
          {3, {5, -5, 0, 1}, kFront, {1, 0, 1, 1}}}},
        {"QuadHud",
         built<MeshQuadHud>(),
         4,
         2,
         false,
         vec3(0, 0, -1),
         {{0, {0, 0, 0, 1}, kFront, {0, 0, 0, 1}}, {2, {1, 1, 0, 1}, kFront, {1, 1, 1, 1}}}},
        {"DefaultTriangle",
         built<MeshTriangle>(),
         3,
         1,
         false,
         vec3(0, 0, 1),
         {{0, {-1, -1, 0, 1}, kFront, {0, 0, 0, 1}},
          {1, {1, -1, 0, 1}, kFront, {0, 1, 0, 1}},
          {2, {0, 1, 0, 1}, kFront, {1, 1, 1, 1}}}},
        {"TriangleThroughGivenPoints",
         built<MeshTriangle>(vec4(0, 0, 2, 1), vec4(3, 0, 2, 7), vec4(0, 4, 2, 1)),
         3,
         1,
         false,
         vec3(0, 0, 1),
         {{1, {3, 0, 2, 1}, kFront, {0, 1, 0, 1}}}},
        {"DefaultEllipse",
         built<MeshEllipse>(),
         23,
         30,
         false,
         vec3(0, 1, 0),
         {{0, {0, 0, 0, 1}, kUp, {0.5f, 0.5f, 0, 1}},
          {1, {2, 0, 0, 1}, kUp, {1.5f, 0.5f, 0, 1}},
          {2, {4, 0, 0, 1}, kUp, {1.5f, 0.5f, 0, 1}},
          {22, {4, 0, 0, 1}, kUp, {1.5f, 0.5f, 0, 1}}}},
        {"EllipseWithThreeRings",
         built<MeshEllipse>(4.0f, 2.0f, 4, 3, 360.0f),
         16,
         20,
         false,
         vec3(0, 1, 0),
         {{1, {4.0f / 3.0f, 0, 0, 1}, kUp, {1.5f, 0.5f, 0, 1}},
          {3, {4, 0, 0, 1}, kUp, {1.5f, 0.5f, 0, 1}},
          {6, {0, 0, 2, 1}, kUp, {0.5f, 1.5f, 0, 1}},
          {9, {-4, 0, 0, 1}, kUp, {-0.5f, 0.5f, 0, 1}}}},
        {"HalfDisc",
         built<MeshEllipse>(4.0f, 4.0f, 6, 2, 180.0f),
         15,
         18,
         false,
         vec3(0, 1, 0),
         {{14, {-4, 0, 0, 1}, kUp, {-0.5f, 0.5f, 0, 1}}, {8, {0, 0, 4, 1}, kUp, {0.5f, 1.5f, 0, 1}}}},
        {"EllipseBelowMinimumCounts",
         built<MeshEllipse>(1.0f, 1.0f, 1, 0, 360.0f),
         5,
         3,
         false,
         vec3(0, 1, 0),
         {}},
        {"TerrainWithoutTextureIsFlatAtZero",
         flat_terrain(4, 2.0f, -1.0f),
         25,
         32,
         true,
         vec3(0, 1, 0),
         {{0, {-2, 0, -2, 1}, kNone, {0, 0, 0, 1}}, {24, {2, 0, 2, 1}, kNone, {1, 1, 0, 1}}}},
        {"TerrainWithoutTextureIsFlatAtItsMinimum",
         flat_terrain(2, 1.0f, 0.5f),
         9,
         8,
         true,
         vec3(0, 1, 0),
         {{4, {0, 0.5f, 0, 1}, kNone, {0.5f, 0.5f, 0, 1}}}},
    };
}

class SimpleShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SimpleShapes, CountsVerticesWindingAndQuadEdges)
{
    const ShapeCase& c = GetParam();
    MeshPtr mesh(c.make());
    EXPECT_EQ(mesh->get_num_vertices(nullptr), c.vertices);
    EXPECT_EQ(mesh->get_num_faces(nullptr), c.faces);
    for (const ExpectedVertex& v : c.samples) {
        EXPECT_TRUE(vertex_is(*mesh, v));
    }
    EXPECT_TRUE(faces_in_range(*mesh));
    // The face centre is ignored: every face is held to the case's one direction.
    EXPECT_TRUE(faces_wind_towards(*mesh, [&](const vec3&) { return c.winds_towards; }));
    if (c.quad_edges) {
        EXPECT_TRUE(quad_edges_outline_cells(*mesh));
    } else {
        EXPECT_EQ(mesh->get_mesh_data()->num_quad_edge_indices, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SimpleShapes, ::testing::ValuesIn(shape_cases()),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST(SimpleShapes, KindsAndColours)
{
    MeshPtr triangle(built<MeshTriangle>()());
    EXPECT_EQ(triangle->get_type(), NODE_TYPE_MESH_TRIANGLE);
    // The default triangle colours its corners red, green and blue in order, and the quad's vertex
    // 3 is white.
    EXPECT_TRUE(vec_near(triangle->get_vertex_color(0), vec4(1, 0, 0, 1)));
    EXPECT_TRUE(vec_near(triangle->get_vertex_color(1), vec4(0, 1, 0, 1)));
    EXPECT_TRUE(vec_near(triangle->get_vertex_color(2), vec4(0, 0, 1, 1)));
    MeshPtr quad(built<MeshQuad>()());
    EXPECT_EQ(quad->get_type(), NODE_TYPE_MESH_QUAD);
    EXPECT_TRUE(vec_near(quad->get_vertex_color(3), vec4(1, 1, 1, 1)));
    EXPECT_EQ(MeshQuadHud().get_type(), NODE_TYPE_MESH_QUAD_HUD);
    EXPECT_EQ(MeshEllipse().get_type(), NODE_TYPE_MESH_ELLIPSE);
    EXPECT_EQ(MeshTerrain().get_type(), NODE_TYPE_MESH_TERRAIN);
}

TEST(SimpleShapes, HalfDiscStaysOnThePositiveZSide)
{
    // With x radius 3 and z radius 5 over 180 degrees, no vertex may fall below z = 0 beyond
    // rounding, and the farthest one reaches 5.
    MeshPtr disc(built<MeshEllipse>(3.0f, 5.0f, 6, 3, 180.0f)());
    float widest = 0.0f;
    for (unsigned long i = 0; i < disc->get_num_vertices(nullptr); ++i) {
        const vec4 p = disc->get_vertex_position(i);
        ASSERT_GE(p.z, -1e-5f) << i;
        widest = std::fmax(widest, p.z);
    }
    EXPECT_NEAR(widest, 5.0f, 1e-4f);
}

TEST(SimpleShapes, EveryEllipseSpokeEndsOnTheRim)
{
    MeshPtr disc(built<MeshEllipse>(4.0f, 4.0f, 10, 3, 360.0f)());
    for (unsigned long spoke = 0; spoke <= 10; ++spoke) {
        // 1 + 3 spoke + 2 is the outermost of the three rings on each spoke. Spokes run from 0 to
        // 10 inclusive, 11 of them, and the last closes the turn.
        const vec4 rim = disc->get_vertex_position(1 + 3 * spoke + 2);
        EXPECT_NEAR(std::sqrt(rim.x * rim.x + rim.z * rim.z), 4.0f, 1e-4f) << spoke;
    }
}

TEST(SimpleShapes, QuadUpdateParamsMovesCornersWithoutRebuilding)
{
    MeshQuad quad;
    ASSERT_EQ(quad.build(nullptr), 1);
    // Cleared first, so the later check shows that update_params itself marks the positions for
    // upload.
    quad.get_mesh_data()->positions_dirty = false;
    EXPECT_EQ(quad.update_params(2.0f, 4.0f), 1);
    // A size of 2 x 4 puts the corners at ±1 on x and ±2 on y, centred like the build.
    EXPECT_TRUE(vec_near(quad.get_vertex_position(2), vec4(1, 2, 0, 1)));
    EXPECT_TRUE(vec_near(quad.get_vertex_position(0), vec4(-1, -2, 0, 1)));
    EXPECT_TRUE(quad.get_mesh_data()->positions_dirty);
    EXPECT_FALSE(quad.get_build_state());
    // Not stored as the build parameters: a rebuild goes back to 10 x 10.
    quad.set_build_params(10.0f, 10.0f);
    quad.build(nullptr);
    EXPECT_TRUE(vec_near(quad.get_vertex_position(2), vec4(5, 5, 0, 1)));

    MeshQuad unbuilt;
    // On a mesh with no vertices, update_params still returns 1 and creates none.
    EXPECT_EQ(unbuilt.update_params(2.0f, 4.0f), 1);
    EXPECT_EQ(unbuilt.get_num_vertices(nullptr), 0u);
}

// A 3 x 3 height texture: pixel (x, y) is grey (x + 3y) * 30, except the
// last one, pure red in the first byte.
Texture* height_texture(PIXEL_FORMAT format, uint64_t width, uint64_t height)
{
    Texture* t = new Texture;
    // The returned reference is the caller's to release, also when create_2d fails and the texture
    // comes back unfilled.
    t->add_ref();
    if (!t->create_2d(width, height, format)) {
        return t;
    }
    std::vector<unsigned char> rgb(width * height * 3);
    for (uint64_t i = 0; i < width * height; ++i) {
        // i = x + width * y, so on a 3 x 3 texture grey is (x + 3y) * 30, at most 240. The modulo
        // keeps larger textures, such as the 256 x 128 one, within a byte.
        const unsigned char grey = static_cast<unsigned char>((i * 30) % 256);
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = grey;
    }
    // Written after the loop, so the final pixel is red whatever grey the loop gave it.
    rgb[3 * (width * height - 1)] = 255;
    rgb[3 * (width * height - 1) + 1] = 0;
    rgb[3 * (width * height - 1) + 2] = 0;
    t->update_pixmap_rgb_u8(rgb.data());
    return t;
}

// Grey over 255 times the height scale: pixel (1, 1) is grey 120, which at scale 2 gives 120 / 255
// * 2, about 0.941.
float grey_height(int x, int y, float scale) { return static_cast<float>((x + 3 * y) * 30) / 255.0f * scale; }

TEST(Terrain, HeightsComeFromThePixelAtTheSameRelativePlace)
{
    for (PIXEL_FORMAT format : {PIXEL_FORMAT_RGB_U8, PIXEL_FORMAT_BGR_U8}) {
        Texture* texture = height_texture(format, 3, 3);
        MeshPtr terrain(hold(new MeshTerrain));
        auto* t = static_cast<MeshTerrain*>(terrain.get());
        // Five columns over three pixels: columns 0 and 1 read pixel 0, 2 and
        // 3 pixel 1, column 4 the last pixel.
        t->set_build_params(texture, 4, 2.0f, 4.0f, -10.0f);
        ASSERT_EQ(t->build(nullptr), 1);
        // One height buffer entry per texture column: 3 here.
        EXPECT_EQ(t->get_height_buffer_size(), 3u);
        const int pixel_of[5] = {0, 0, 1, 1, 2};
        for (int r = 0; r <= 4; ++r) {
            // Visits every vertex but the last (column 4 of row 4), the only one over the red
            // pixel, which is checked separately below.
            for (int c = 0; c < 4 || (c == 4 && r < 4); ++c) {
                const vec4 p = t->get_vertex_position(static_cast<unsigned long>(c + 5 * r));
                EXPECT_NEAR(p.y, grey_height(pixel_of[c], pixel_of[r], 2.0f), 1e-5f) << c << ", " << r;
                // A grid of 4 cells over half size 4 steps 2 per column, starting from -4.
                EXPECT_NEAR(p.x, c * 2.0f - 4.0f, 1e-5f);
                EXPECT_NEAR(p.z, r * 2.0f - 4.0f, 1e-5f);
            }
        }
        // The last vertex reads the last pixel, whose first byte alone is
        // set: luminance 0.3 in either byte order.
        EXPECT_TRUE(vec_near(t->get_vertex_position(24), vec4(4, 0.6f, 4, 1)));
        // The far corner carries uv (1, 1).
        EXPECT_TRUE(vec_near(t->get_vertex_uv(24, 0), vec4(1, 1, 0, 1)));
        texture->release(nullptr, nullptr);
    }
}

TEST(Terrain, MinimumHeightRaisesLowGround)
{
    Texture* texture = height_texture(PIXEL_FORMAT_RGB_U8, 3, 3);
    MeshTerrain terrain;
    terrain.set_build_params(texture, 2, 1.0f, 1.0f, 0.5f);
    ASSERT_EQ(terrain.build(nullptr), 1);
    // Vertex 0 reads grey 0, and the minimum lifts it to 0.5.
    EXPECT_NEAR(terrain.get_vertex_position(0).y, 0.5f, 1e-6f);                    // grey 0
    // Vertex 7 is column 1, row 2 of the 3 x 3 vertices of grid 2, reading pixel (1, 2): grey 210,
    // about 0.82, already above the minimum and kept.
    EXPECT_NEAR(terrain.get_vertex_position(7).y, grey_height(1, 2, 1.0f), 1e-6f); // grey 210
    terrain._cleanup(nullptr);
    // _cleanup drops the heights read during the build.
    EXPECT_EQ(terrain.get_height_buffer_size(), 0u);
    texture->release(nullptr, nullptr);
}

TEST(Terrain, UnusableTexturesAreRefused)
{
    MeshTerrain terrain;
    // Refused inputs are no texture, a 256 x 128 texture, an RGBA layout and a texture never
    // created. Each returns 0 and stores no heights, and elevation then answers 0.
    EXPECT_EQ(terrain.init_terrain_buffer(nullptr), 0);
    Texture* wide = height_texture(PIXEL_FORMAT_RGB_U8, 256, 128);
    EXPECT_EQ(terrain.init_terrain_buffer(wide), 0);
    Texture* rgba = height_texture(PIXEL_FORMAT_RGBA_U8, 4, 4);
    EXPECT_EQ(terrain.init_terrain_buffer(rgba), 0);
    Texture* empty = new Texture;
    empty->add_ref();
    EXPECT_EQ(terrain.init_terrain_buffer(empty), 0);
    EXPECT_EQ(terrain.get_height_buffer_size(), 0u);
    EXPECT_EQ(terrain.elevation(0, 0, 1.0f, 1.0f), 0.0f);

    // A refused texture leaves the heights read before.
    Texture* good = height_texture(PIXEL_FORMAT_RGB_U8, 3, 3);
    EXPECT_EQ(terrain.init_terrain_buffer(good), 1);
    // A refusal after a success keeps the 3 heights read before rather than clearing them.
    EXPECT_EQ(terrain.init_terrain_buffer(wide), 0);
    EXPECT_EQ(terrain.get_height_buffer_size(), 3u);
    // Each maker handed out a reference, so all four textures are released here.
    for (Texture* t : {wide, rgba, empty, good}) {
        t->release(nullptr, nullptr);
    }
}

TEST(Terrain, ElevationOutsideTheGridReadsItsNearestEdge)
{
    Texture* texture = height_texture(PIXEL_FORMAT_RGB_U8, 3, 3);
    MeshTerrain terrain;
    terrain.set_build_params(texture, 2, 1.0f, 1.0f, 0.0f);
    // No build is run: after set_build_params, elevation already reads the texture. With 2.0 as
    // the third argument, column 1 reads pixel column 1, column -5 clamps to pixel column 0 and
    // row 9 to the last row, 2; with 0.0, even (1, 1) reads pixel (0, 0).
    EXPECT_NEAR(terrain.elevation(1, 0, 2.0f, 1.0f), grey_height(1, 0, 1.0f), 1e-6f);
    EXPECT_NEAR(terrain.elevation(-5, 1, 2.0f, 1.0f), grey_height(0, 1, 1.0f), 1e-6f);
    EXPECT_NEAR(terrain.elevation(0, 9, 2.0f, 1.0f), grey_height(0, 2, 1.0f), 1e-6f);
    EXPECT_NEAR(terrain.elevation(1, 1, 0.0f, 1.0f), grey_height(0, 0, 1.0f), 1e-6f);
    texture->release(nullptr, nullptr);
}

TEST(Terrain, NewTextureReplacesTheHeightsReadBefore)
{
    Texture* first = height_texture(PIXEL_FORMAT_RGB_U8, 3, 3);
    Texture* second = height_texture(PIXEL_FORMAT_RGB_U8, 2, 2);
    MeshTerrain terrain;
    terrain.set_build_params(first, 2, 1.0f, 1.0f, 0.0f);
    ASSERT_EQ(terrain.build(nullptr), 1);
    terrain.set_build_params(second, 2, 1.0f, 1.0f, 0.0f);
    ASSERT_EQ(terrain.build(nullptr), 1);
    // The heights now come from the second texture: 2 of them, one per column.
    EXPECT_EQ(terrain.get_height_buffer_size(), 2u);
    // Grey 30 (pixel 1, 0) under column 2 of a 2 x 2 texture.
    EXPECT_NEAR(terrain.get_vertex_position(2).y, 30.0f / 255.0f, 1e-6f);
    first->release(nullptr, nullptr);
    second->release(nullptr, nullptr);
}

TEST(Terrain, GridSizeZeroBuildsNothing)
{
    LogCapture log;
    MeshTerrain terrain;
    // The default grid size is 0, so a build before any parameters are set fails with result 0 and
    // logs why.
    EXPECT_EQ(terrain.build(nullptr), 0);
    EXPECT_EQ(terrain.get_num_vertices(nullptr), 0u);
    EXPECT_EQ(terrain.get_num_faces(nullptr), 0u);
    EXPECT_TRUE(log.contains("grid size 0"));

    // A terrain built before is emptied.
    terrain.set_build_params(nullptr, 2, 1.0f, 1.0f, 0.0f);
    ASSERT_EQ(terrain.build(nullptr), 1);
    terrain.set_build_params(nullptr, -3, 1.0f, 1.0f, 0.0f);
    // A negative grid fails too, and the failed build clears the vertices that the earlier build
    // made.
    EXPECT_EQ(terrain.build(nullptr), 0);
    EXPECT_EQ(terrain.get_num_vertices(nullptr), 0u);
}

} // namespace
