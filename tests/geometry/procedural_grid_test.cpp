// SPDX-License-Identifier: MIT
#include "procedural_checks.h"
#include "support/log_capture.h"

#include <morva/geometry/mesh_box.h>
#include <morva/geometry/mesh_cylinder.h>
#include <morva/geometry/mesh_plane.h>
#include <morva/geometry/mesh_sphere.h>
#include <morva/geometry/mesh_torus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

// One shape to check: a maker that returns a built mesh holding one reference (which MeshPtr
// releases), the vertex and face counts it must report, whether it must carry quad-edge indices,
// and some vertices sampled by index.
struct GridCase {
    std::string name;
    std::function<Mesh*()> make; // built, one reference
    unsigned long vertices;
    unsigned long faces;
    bool quad_edges;
    std::vector<ExpectedVertex> samples;
};

// Lets gtest print a failing parameter by its name instead of its raw bytes; argument-dependent
// lookup finds it beside GridCase.
void PrintTo(const GridCase& c, std::ostream* out) { *out << c.name; }

// w is 0 because this is a direction: the stored normal of the flat samples.
const vec4 kUp(0.0f, 1.0f, 0.0f, 0.0f);

// Grid shapes share vertices along cell edges. The default plane has 4 x 4 cells, so (4 + 1)^2 =
// 25 vertices and 4 * 4 * 2 = 32 faces. Vertex 6 is row 1, column 1, a quarter of the 10-wide span
// in from the corner, and v runs from 1 down to 0. Zero segments still give one cell, and the 4 x
// 2 plane with 2 x 1 cells spans x in [-2, 2] and z in [-1, 1].
std::vector<GridCase> grid_cases()
{
    // Boxes share nothing, so 48 faces need 144 vertices. Box faces number 4 (ab + bc + ca) for
    // segment counts a, b, c: 1, 2, 3 give 4 * 11 = 44, and the default 48 means 2 on each axis.
    // The sphere, cylinder and torus default to 20 x 20 cells over 21 x 21 = 441 vertices. Counts
    // below the minimum become 3 x 2 cells for the sphere (12 vertices, 12 faces) and 3 x 3 for
    // the cylinder and torus (16 vertices, 18 faces).
    return {
        {"DefaultPlane",
         built<MeshPlane>(),
         25,
         32,
         true,
         {{0, {-5, 0, -5, 1}, kUp, {0, 1, 0, 1}},
          {6, {-2.5f, 0, -2.5f, 1}, kUp, {0.25f, 0.75f, 0, 1}},
          {24, {5, 0, 5, 1}, kUp, {1, 0, 0, 1}}}},
        {"PlaneWithoutSegmentsIsOneCell",
         built<MeshPlane>(10.0f, 10.0f, 0, 0),
         4,
         2,
         true,
         {{3, {5, 0, 5, 1}, kUp, {1, 0, 0, 1}}}},
        {"RectangularPlane",
         built<MeshPlane>(4.0f, 2.0f, 2, 1),
         6,
         4,
         true,
         {{1, {0, 0, -1, 1}, kUp, {0.5f, 1, 0, 1}}, {5, {2, 0, 1, 1}, kUp, {1, 0, 0, 1}}}},
        {"DefaultBox",
         built<MeshBox>(),
         144,
         48,
         false,
         {{0, {1, 0, 0, 1}, {1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}},
          {24, {-1, -1, -1, 1}, {-1, 0, 0, 0}, {0, 0, 0, 1}},
          {120, {-1, -1, -1, 1}, {0, 0, -1, 0}, {1, 0, 0, 1}}}},
        {"BoxWithoutSegmentsHasTwelveTriangles",
         built<MeshBox>(2.0f, 2.0f, 2.0f, 0, 0, 0),
         36,
         12,
         false,
         {}},
        {"UnevenBox",
         built<MeshBox>(2.0f, 4.0f, 6.0f, 1, 2, 3),
         132,
         44,
         false,
         {{0, {1, 0, -1, 1}, {1, 0, 0, 0}, {0.5f, 2.0f / 3.0f, 0, 0}}}},
        {"DefaultSphere",
         built<MeshSphere>(),
         441,
         800,
         true,
         {{0, {0, 0, 4, 1}, {0, 0, 1, 0}, {0, 0, 0, 1}},
          {215, {4, 0, 0, 1}, {1, 0, 0, 0}, {0.25f, 0.5f, 0, 1}},
          {440, {0, 0, -4, 1}, {0, 0, -1, 0}, {1, 1, 0, 1}}}},
        {"SphereBelowMinimumCounts",
         built<MeshSphere>(1.0f, 2, 1),
         12,
         12,
         true,
         {{4, {0, 1, 0, 1}, {0, 1, 0, 0}, {0, 0.5f, 0, 1}}}},
        {"DefaultCylinder",
         built<MeshCylinder>(),
         441,
         800,
         true,
         {{0, {0, 5, -5, 1}, kUp, {0, 0, 0, 1}}, {425, {5, 0, 5, 1}, {1, 0, 0, 0}, {0.25f, 1, 0, 1}}}},
        {"CylinderWithNegativeRadiusAndFewCounts",
         built<MeshCylinder>(-2.0f, 3.0f, 1, 1),
         16,
         18,
         true,
         {{0, {0, 1, -1.5f, 1}, kUp, {0, 0, 0, 1}}}},
        {"DefaultTorus",
         built<MeshTorus>(),
         441,
         800,
         true,
         {{0, {5, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, 0, 1}},
          {5, {3, 2, 0, 1}, kUp, {0, 0.25f, 0, 1}},
          {105, {0, 0, -5, 1}, {0, 0, -1, 0}, {0.5f, 0, 0, 1}}}},
        {"TorusWithoutSlicesUsesThree", built<MeshTorus>(5.0f, 2.0f, 0), 16, 18, true, {}},
        {"TorusWithNegativeSlicesUsesThree", built<MeshTorus>(5.0f, 2.0f, -7), 16, 18, true, {}},
    };
}

class GridShapes : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridShapes, CountsVerticesWindingAndQuadEdges)
{
    const GridCase& c = GetParam();
    MeshPtr mesh(c.make());
    EXPECT_EQ(mesh->get_num_vertices(nullptr), c.vertices);
    EXPECT_EQ(mesh->get_num_faces(nullptr), c.faces);
    // Every case here has at most 441 vertices, far below what 16 bits address; the 301 x 301
    // plane further down is where 32 bits appear.
    EXPECT_EQ(mesh->get_mesh_data()->index_width, 16u);
    for (const ExpectedVertex& v : c.samples) {
        EXPECT_TRUE(vertex_is(*mesh, v));
    }
    EXPECT_TRUE(faces_in_range(*mesh));
    EXPECT_TRUE(faces_wind_with_normals(*mesh));
    // Shapes without a cell grid must carry no quad-edge indices at all, rather than an empty or
    // partial outline.
    if (c.quad_edges) {
        EXPECT_TRUE(quad_edges_outline_cells(*mesh));
    } else {
        EXPECT_EQ(mesh->get_mesh_data()->num_quad_edge_indices, 0u);
    }
}

// The lambda names each instance after its case, so a failure reads as .../DefaultSphere. gtest
// accepts only letters, digits and underscores there, and every case name keeps to them.
INSTANTIATE_TEST_SUITE_P(Shapes, GridShapes, ::testing::ValuesIn(grid_cases()),
                         [](const ::testing::TestParamInfo<GridCase>& info) { return info.param.name; });

TEST(GridShapes, OuterFacesPointAwayFromTheCentre)
{
    // For these shapes centred on the origin, a face centre's own position points outward.
    const auto away = [](const vec3& p) { return p; };
    MeshPtr sphere(built<MeshSphere>()());
    EXPECT_TRUE(faces_wind_towards(*sphere, away));
    // Unequal segment counts (3, 2, 1) give each pair of opposite sides a different grid, so the
    // winding is checked on three layouts.
    MeshPtr box(built<MeshBox>(2.0f, 4.0f, 6.0f, 3, 2, 1)());
    EXPECT_TRUE(faces_wind_towards(*box, away));
    MeshPtr cylinder(built<MeshCylinder>()());
    // Dropping z leaves the direction away from the z axis, along which the cylinder runs (its
    // samples reach z = -5 and z = 5).
    EXPECT_TRUE(faces_wind_towards(*cylinder, [](const vec3& p) { return vec3(p.x, p.y, 0.0f); }));
    MeshPtr torus(built<MeshTorus>()());
    EXPECT_TRUE(faces_wind_towards(*torus, [](const vec3& p) {
        // Away from the nearest point of the tube's centre circle (radius 3).
        const float ring = std::sqrt(p.x * p.x + p.z * p.z);
        // Subtracting 3 (x, z) / ring removes the nearest point of the centre circle: a face
        // centre near (5, 0, 0) gives (2, 0, 0), outward, and one near (3, 2, 0) gives (0, 2, 0),
        // upward.
        return vec3(p.x - 3.0f * p.x / ring, p.y, p.z - 3.0f * p.z / ring);
    }));
}

TEST(GridShapes, KindChainAndStoredParameters)
{
    // The plane is never built here, yet it already reports its defaults: width 10 and 4 segments.
    MeshPtr plane(hold(new MeshPlane));
    EXPECT_EQ(plane->get_type(), NODE_TYPE_MESH_PLANE);
    EXPECT_TRUE(plane->is_type_of(NODE_TYPE_MESH));
    EXPECT_TRUE(static_cast<MeshPlane*>(plane.get())->get_build_state());
    auto* p = static_cast<MeshPlane*>(plane.get());
    EXPECT_EQ(p->get_width(), 10.0f);
    EXPECT_EQ(p->get_hsegs(), 4);
    // set_build_params returns 1, and the getters report the new values before any build.
    EXPECT_EQ(p->set_build_params(3.0f, 4.0f, 5, 6), 1);
    EXPECT_EQ(p->get_height(), 4.0f);
    EXPECT_EQ(p->get_wsegs(), 5);

    // Slices 2 and stacks 1 are the below-minimum counts that build as a 3 x 2 grid in the case
    // list.
    MeshSphere sphere;
    EXPECT_EQ(sphere.get_type(), NODE_TYPE_MESH_SPHERE);
    sphere.set_build_params(1.0f, 2, 1);
    sphere.build(nullptr);
    // The sphere builds with its minimum counts but keeps what it was given.
    EXPECT_EQ(sphere.get_slices(), 2);
    EXPECT_EQ(sphere.get_stacks(), 1);

    MeshTorus torus;
    EXPECT_EQ(torus.get_type(), NODE_TYPE_MESH_TORUS);
    // Tube radius 2 matches the sampled vertex (3, 2, 0), which lies 2 above the centre circle of
    // radius 3.
    EXPECT_EQ(torus.get_tube_radius(), 2.0f);
    EXPECT_EQ(MeshBox().get_type(), NODE_TYPE_MESH_BOX);
    EXPECT_EQ(MeshCylinder().get_type(), NODE_TYPE_MESH_CYLINDER);
}

TEST(GridShapes, CylinderWithNegativeHeightIsFlat)
{
    MeshCylinder cylinder;
    cylinder.set_build_params(2.0f, -3.0f, 3, 4);
    // Height -3 still builds (result 1), but it flattens the cylinder onto z = 0 rather than
    // failing.
    ASSERT_EQ(cylinder.build(nullptr), 1);
    for (unsigned long i = 0; i < cylinder.get_num_vertices(nullptr); ++i) {
        ASSERT_EQ(cylinder.get_vertex_position(i).z, 0.0f) << i;
    }
}

TEST(GridShapes, BoundingSpheres)
{
    MeshSphere sphere;
    sphere.build(nullptr);
    EXPECT_NEAR(sphere.get_bounding_sphere_radius(), 4.0f, 0.01f);
    MeshTorus torus;
    torus.bounding_sphere_use_inscribed_sphere(true);
    // The inscribed-sphere request does not hold for a torus: the flag reads false after the
    // build, and the radius follows the bounding box.
    torus.build(nullptr);
    EXPECT_FALSE(torus.bounding_sphere_inscribed_sphere());
    // Half the diagonal of its 10 x 4 x 10 bounding box.
    EXPECT_NEAR(torus.get_bounding_sphere_radius(), std::sqrt(100.0f + 16.0f + 100.0f) / 2.0f, 0.01f);
}

TEST(GridShapes, BoxColoursStayBlack)
{
    MeshBox box;
    // Zero and negative segment counts both act as one cell per side: 4 (1 + 1 + 1) = 12 faces.
    box.set_build_params(2.0f, 2.0f, 2.0f, 0, -3, 1);
    ASSERT_EQ(box.build(nullptr), 1);
    EXPECT_EQ(box.get_num_faces(nullptr), 12u);
    for (unsigned long i = 0; i < box.get_num_vertices(nullptr); ++i) {
        ASSERT_TRUE(vec_near(box.get_vertex_color(i), vec4(0, 0, 0, 1))) << i;
    }
    box.set_build_params(4.0f, 4.0f, 4.0f, 1, 1, 1);
    ASSERT_EQ(box.build(nullptr), 1);
    // The rebuild takes the new size: vertex 0 sits at the corner, half of 4 on each axis.
    EXPECT_TRUE(vec_near(box.get_vertex_position(0), vec4(2, 2, 2, 1)));
}

TEST(GridShapes, BuildRegeneratesOnlyAfterAParameterChange)
{
    MeshPlane plane;
    ASSERT_EQ(plane.build(nullptr), 1);
    plane.set_vertex_position(0, vec4(7, 7, 7, 1));
    // A build with unchanged parameters leaves the mesh alone, so the hand-edited vertex survives
    // until the parameters change.
    ASSERT_EQ(plane.build(nullptr), 1);
    EXPECT_TRUE(vec_near(plane.get_vertex_position(0), vec4(7, 7, 7, 1)));

    plane.set_build_params(2.0f, 2.0f, 1, 1);
    ASSERT_EQ(plane.build(nullptr), 1);
    // One cell now: 2 x 2 vertices, the first at the corner (-1, -1) of the 2 x 2 plane.
    EXPECT_EQ(plane.get_num_vertices(nullptr), 4u);
    EXPECT_TRUE(vec_near(plane.get_vertex_position(0), vec4(-1, 0, -1, 1)));
    // The new geometry reaches a buffer made for the old one.
    EXPECT_TRUE(plane.get_mesh_data()->positions_dirty);
    EXPECT_TRUE(plane.get_mesh_data()->faces_dirty);
    EXPECT_TRUE(plane.get_mesh_data()->quad_edge_upload_needed);
}

TEST(GridShapes, WireframeQuadSwitchSurvivesARebuild)
{
    MeshSphere sphere;
    sphere.build(nullptr);
    sphere.set_render_wireframe_quad_state(true);
    sphere.set_build_params(2.0f, 8, 4);
    sphere.build(nullptr);
    EXPECT_TRUE(sphere.get_render_wireframe_quad_state());
    // The outline check passes on the 8 x 4 grid, so the quad-edge indices follow the new cell
    // layout and are not left from the default one.
    EXPECT_TRUE(quad_edges_outline_cells(sphere));
}

TEST(GridShapes, SphereAndTorusBuildTheirChildrenPlaneDoesNot)
{
    // Children are released with their parents.
    MeshPtr sphere(hold(new MeshSphere));
    MeshPlane* under_sphere = new MeshPlane;
    sphere->add_child(under_sphere);
    sphere->build(nullptr);
    // The sphere's build also builds its child plane, which reaches the plane's default 25
    // vertices.
    EXPECT_EQ(under_sphere->get_num_vertices(nullptr), 25u);

    MeshPtr plane(hold(new MeshPlane));
    MeshTorus* under_plane = new MeshTorus;
    plane->add_child(under_plane);
    plane->build(nullptr);
    EXPECT_EQ(plane->get_num_vertices(nullptr), 25u);
    // The plane builds itself but leaves its child torus with no vertices.
    EXPECT_EQ(under_plane->get_num_vertices(nullptr), 0u);
}

TEST(GridShapes, LargePlaneGetsThirtyTwoBitFacesWithTheSameTriples)
{
    MeshPlane plane;
    plane.set_build_params(10.0f, 10.0f, 300, 300);
    ASSERT_EQ(plane.build(nullptr), 1);
    const MeshData* d = plane.get_mesh_data();
    ASSERT_EQ(d->num_vertices, 301u * 301u);
    // 301 x 301 = 90601 vertices are more than the 65536 that 16-bit indices address, so the faces
    // are stored at 32 bits.
    EXPECT_EQ(d->index_width, 32u);
    // Cell (row 299, column 299), the last one.
    const uint32_t i = 299 + 301 * 299;
    unsigned a = 0, b = 0, c = 0;
    plane.get_face_indexes(2 * (300 * 300 - 1), &a, &b, &c);
    EXPECT_EQ((std::vector<unsigned>{a, b, c}), (std::vector<unsigned>{i, i + 301, i + 1}));
    plane.get_face_indexes(2 * (300 * 300 - 1) + 1, &a, &b, &c);
    EXPECT_EQ((std::vector<unsigned>{a, b, c}), (std::vector<unsigned>{i + 1, i + 301, i + 302}));
    EXPECT_TRUE(faces_in_range(plane));
}

TEST(GridShapes, EveryVertexLayoutGetsTheSameGeometry)
{
    // The plane's vertex 24 must read back the same whatever the vertex layout, and the type is
    // unchanged.
    for (VERTEX_FORMAT format :
         {VERTEX_FORMAT_DEFAULT, VERTEX_FORMAT_64, VERTEX_FORMAT_32, VERTEX_FORMAT_PHYSX_CLOTH}) {
        MeshPlane plane(format);
        ASSERT_EQ(plane.build(nullptr), 1) << format;
        EXPECT_TRUE(vertex_is(plane, {24, {5, 0, 5, 1}, kUp, {1, 0, 0, 1}})) << format;
        EXPECT_EQ(plane.get_type(), NODE_TYPE_MESH_PLANE);
    }
}

TEST(GridShapes, CountsBeyondThirtyTwoBitIndicesAreRefusedWithoutAllocating)
{
    // Whichever hook the shape builds through, the refusal is the result.
    struct Case {
        const char* name;
        std::function<Mesh*()> make;
    };
    // 70000 x 70000 cells mean 70001^2, about 4.9 billion vertices, beyond the 2^32 (about 4.29
    // billion) that 32-bit indices reach. The torus reaches that through its single count.
    const Case cases[] = {
        {"plane",
         [] {
             auto* m = new MeshPlane;
             m->set_build_params(10.0f, 10.0f, 70000, 70000);
             return m;
         }},
        {"sphere",
         [] {
             auto* m = new MeshSphere;
             m->set_build_params(4.0f, 70000, 70000);
             return m;
         }},
        {"torus",
         [] {
             auto* m = new MeshTorus;
             m->set_build_params(5.0f, 2.0f, 70000);
             return m;
         }},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh capture, so each must log the refusal itself.
        LogCapture log;
        // These makers return meshes without a reference, so hold adds the one that MeshPtr
        // releases.
        MeshPtr mesh(hold(c.make()));
        EXPECT_EQ(mesh->build(nullptr), 0) << c.name;
        EXPECT_EQ(mesh->get_num_vertices(nullptr), 0u) << c.name;
        EXPECT_TRUE(log.contains("more than 32-bit indices can reach")) << c.name;
    }
    // A good build afterwards succeeds again.
    MeshSphere sphere;
    sphere.set_build_params(4.0f, 70000, 70000);
    EXPECT_EQ(sphere.build(nullptr), 0);
    sphere.set_build_params(4.0f, 8, 4);
    // The failed build leaves the sphere usable: new parameters build normally.
    EXPECT_EQ(sphere.build(nullptr), 1);
}

} // namespace
