// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "support/log_capture.h"

#include <morva/geometry/mesh.h>
#include <morva/scene/object.h>
#include <morva/shading/material.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace morva;

namespace {

::testing::AssertionResult vec_near(const vec4& a, const vec4& b, float eps = 1e-4f)
{
    // Each of the four components, w included, must lie within eps on its own, so a point (w 1)
    // never matches a direction (w 0) even when x, y and z agree.
    if (std::fabs(a.x - b.x) > eps || std::fabs(a.y - b.y) > eps || std::fabs(a.z - b.z) > eps ||
        std::fabs(a.w - b.w) > eps) {
        // Both vectors are streamed into the failure so a broken expectation shows the actual
        // numbers rather than just false.
        return ::testing::AssertionFailure()
               << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y
               << ", " << b.z << ", " << b.w << ")";
    }
    return ::testing::AssertionSuccess();
}

// A mesh holding the given positions and triangles.
void fill(Mesh& mesh, const std::vector<vec4>& positions, const std::vector<std::vector<unsigned>>& faces)
{
    // A failed ASSERT here only returns from fill; the calling test keeps running and its later
    // checks report the fallout.
    ASSERT_EQ(mesh.alloc_vertex_data(positions.size()), 1);
    // Passing false lets the index width follow the vertex count, as
    // FaceIndexWidthFollowsTheVertexCount shows; true forces 32-bit indices.
    ASSERT_EQ(mesh.alloc_face_data(faces.size(), false), 1);
    for (size_t i = 0; i < positions.size(); ++i) {
        mesh.set_vertex_position(i, positions[i]);
    }
    for (size_t f = 0; f < faces.size(); ++f) {
        // Only the first three entries of each face are read, so every face is a triangle.
        mesh.set_face_indexes(f, faces[f][0], faces[f][1], faces[f][2]);
    }
}

// Reads the face normal array straight from MeshData; there is no per-face normal getter on Mesh
// used here.
vec4 face_normal(Mesh& mesh, unsigned long f) { return mesh.get_mesh_data()->face_normals[f]; }

// Parameterised over vertex layouts so the same allocation checks run once per format listed in
// the instantiation below.
class MeshFormats : public ::testing::TestWithParam<VERTEX_FORMAT> {};

} // namespace

// Three corners in winding order and the expected unit normal, a direction with w 0.
struct FaceNormalCase {
    const char* name;
    vec4 a, b, c;
    vec4 normal;
};

class MeshFaceNormal : public ::testing::TestWithParam<FaceNormalCase> {};

// The normal is the normalised cross of (b - a) and (c - a), e.g. xz_plane gives (0,0,1) x (1,0,0)
// = (0,1,0); flipping the winding must negate it.
TEST_P(MeshFaceNormal, IsTheCounterClockwiseUnitNormal)
{
    const FaceNormalCase& k = GetParam();
    Mesh mesh;
    fill(mesh, {k.a, k.b, k.c}, {{0, 1, 2}});
    // compute_faces_normal reports success with 1 once the mesh has faces.
    EXPECT_EQ(mesh.compute_faces_normal(nullptr), 1);
    EXPECT_TRUE(vec_near(face_normal(mesh, 0), k.normal)) << k.name;
    // flip_faces reverses each triangle's winding, so recomputing gives the opposite normal.
    mesh.flip_faces(nullptr);
    mesh.compute_faces_normal(nullptr);
    const vec4 n = k.normal;
    // For the degenerate case the expected value is -0 on each axis, which compares equal to 0, so
    // a zero normal must stay zero rather than become NaN.
    EXPECT_TRUE(vec_near(face_normal(mesh, 0), vec4(-n.x, -n.y, -n.z, 0.0f))) << k.name;
}

// The name generator turns each case's name into the test name, so failures read as xy_plane,
// degenerate and so on.
INSTANTIATE_TEST_SUITE_P(
    Triangles, MeshFaceNormal,
    ::testing::Values(
        FaceNormalCase{"xy_plane", vec4(0, 0, 0, 1), vec4(1, 0, 0, 1), vec4(0, 1, 0, 1), vec4(0, 0, 1, 0)},
        FaceNormalCase{"xz_plane", vec4(0, 0, 0, 1), vec4(0, 0, 1, 1), vec4(1, 0, 0, 1), vec4(0, 1, 0, 0)},
        FaceNormalCase{"scaled_offset", vec4(5, 5, 5, 1), vec4(5, 9, 5, 1), vec4(5, 5, 9, 1),
                       vec4(1, 0, 0, 0)},
        FaceNormalCase{"degenerate", vec4(1, 1, 1, 1), vec4(1, 1, 1, 1), vec4(2, 2, 2, 1), vec4(0, 0, 0, 0)}),
    [](const ::testing::TestParamInfo<FaceNormalCase>& info) { return std::string(info.param.name); });

// With no faces every normal routine returns 0; allocating vertices alone is still not enough for
// vertex normals.
TEST(MeshNormals, NothingToComputeWithoutFaces)
{
    Mesh mesh;
    EXPECT_EQ(mesh.compute_faces_normal(nullptr), 0);
    EXPECT_EQ(mesh.compute_vertices_normal(nullptr), 0);
    EXPECT_EQ(mesh.average_vertices_normal(0.1f, nullptr), 0);
    ASSERT_EQ(mesh.alloc_vertex_data(3), 1);
    EXPECT_EQ(mesh.compute_vertices_normal(nullptr), 0);
}

TEST(MeshNormals, SharedEdgeVerticesAverageBothFaces)
{
    Mesh mesh;
    // A floor triangle and a wall triangle sharing the edge 0-1 along X.
    fill(mesh, {vec4(0, 0, 0, 1), vec4(1, 0, 0, 1), vec4(0, 0, -1, 1), vec4(0, 1, 0, 1)},
         {{0, 1, 2}, {0, 1, 3}});
    // Floor: (1,0,0) x (0,0,-1) = (0,1,0); wall: (1,0,0) x (0,1,0) = (0,0,1).
    ASSERT_EQ(mesh.compute_faces_normal(nullptr), 1);
    EXPECT_TRUE(vec_near(face_normal(mesh, 0), vec4(0, 1, 0, 0)));
    EXPECT_TRUE(vec_near(face_normal(mesh, 1), vec4(0, 0, 1, 0)));
    // Cleared by hand so the next check proves compute_vertices_normal sets the flag itself.
    mesh.get_mesh_data()->normals_dirty = false;
    ASSERT_EQ(mesh.compute_vertices_normal(nullptr), 1);
    EXPECT_TRUE(mesh.get_mesh_data()->normals_dirty);
    // Vertices 0 and 1 belong to both faces: (0,1,0) + (0,0,1) normalised is (0, h, h) with h
    // about 0.7071; vertices 2 and 3 keep their single face's normal.
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(vec_near(mesh.get_vertex_normal(0), vec4(0, h, h, 0)));
    EXPECT_TRUE(vec_near(mesh.get_vertex_normal(1), vec4(0, h, h, 0)));
    EXPECT_TRUE(vec_near(mesh.get_vertex_normal(2), vec4(0, 1, 0, 0)));
    EXPECT_TRUE(vec_near(mesh.get_vertex_normal(3), vec4(0, 0, 1, 0)));

    // flip_vertex_normals negates the stored vertex normals without touching faces.
    mesh.flip_vertex_normals(nullptr);
    EXPECT_TRUE(vec_near(mesh.get_vertex_normal(3), vec4(0, 0, -1, 0)));
}

TEST(MeshNormals, CoincidentVerticesShareTheirAverage)
{
    Mesh mesh;
    // Vertex 1 sits 0.00005 from vertex 0, inside the 0.0001 tolerance, while vertex 3 is 0.1
    // away; vertex 1 belongs to no face, so merging goes by position, not connectivity.
    fill(mesh, {vec4(1, 1, 1, 1), vec4(1.00005f, 1, 1, 1), vec4(2, 0, 0, 1), vec4(1.1f, 1, 1, 1)},
         {{0, 2, 3}});
    mesh.set_vertex_normal(0, vec4(1, 0, 0, 0));
    mesh.set_vertex_normal(1, vec4(0, 1, 0, 0));
    mesh.set_vertex_normal(2, vec4(0, 0, 1, 0));
    mesh.set_vertex_normal(3, vec4(0, 0, -1, 0));
    // Normals (1,0,0) and (0,1,0) of the coincident pair sum and normalise to (h, h, 0) for both.
    ASSERT_EQ(mesh.average_vertices_normal(0.0001f, nullptr), 1);
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(vec_near(mesh.get_vertex_normal(0), vec4(h, h, 0, 0)));
    EXPECT_TRUE(vec_near(mesh.get_vertex_normal(1), vec4(h, h, 0, 0)));
    // Farther than the tolerance: untouched.
    EXPECT_TRUE(vec_near(mesh.get_vertex_normal(2), vec4(0, 0, 1, 0)));
    EXPECT_TRUE(vec_near(mesh.get_vertex_normal(3), vec4(0, 0, -1, 0)));
}

TEST(MeshBounds, UnitCubeSphereAndInscribedSphere)
{
    Mesh mesh;
    std::vector<vec4> corners;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the sign of x, y and z, e.g. i = 5 gives (0.5, -0.5, 0.5).
        corners.push_back(vec4(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f, 1.0f));
    }
    fill(mesh, corners, {{0, 1, 2}});
    // Only one face lists three corners, yet the sphere covers all eight vertices: centre at the
    // origin, radius the half-diagonal sqrt(3)/2, about 0.866.
    ASSERT_EQ(mesh.update_bounding_sphere(nullptr), 1);
    EXPECT_TRUE(vec_near(mesh.get_bounding_sphere_center(), vec4(0, 0, 0, 1)));
    EXPECT_NEAR(mesh.get_bounding_sphere_radius(), std::sqrt(3.0f) / 2.0f, 1e-5f);
    // The inscribed option shrinks the radius to the half-edge 0.5; the looser tolerance allows
    // for approximation in that path.
    mesh.bounding_sphere_use_inscribed_sphere(true);
    mesh.update_bounding_sphere(nullptr);
    EXPECT_NEAR(mesh.get_bounding_sphere_radius(), 0.5f, 1e-3f);
}

TEST(MeshBounds, OffCentreBoxAndEmptyMesh)
{
    Mesh mesh;
    // An empty mesh has nothing to bound and returns 0.
    EXPECT_EQ(mesh.update_bounding_sphere(nullptr), 0);
    fill(mesh, {vec4(2, -1, 0, 1), vec4(4, 3, 0, 1), vec4(3, 0, 4, 1)}, {{0, 1, 2}});
    mesh.update_bounding_sphere(nullptr);
    // The box spans (2,-1,0) to (4,3,4), so the centre is its midpoint and the radius half its
    // diagonal, sqrt(4+16+16)/2 = 3.
    EXPECT_TRUE(vec_near(mesh.get_bounding_sphere_center(), vec4(3, 1, 2, 1)));
    EXPECT_NEAR(mesh.get_bounding_sphere_radius(), std::sqrt(4.0f + 16.0f + 16.0f) / 2.0f, 1e-5f);
}

TEST(MeshVertices, ColoursScalingAndAbsolutePositions)
{
    // Only the parent takes a reference; the mesh is handed to it via add_child and the test never
    // frees it directly.
    Object* parent = new Object;
    parent->add_ref();
    Mesh* mesh = new Mesh;
    parent->add_child(mesh);
    fill(*mesh, {vec4(1, 2, 3, 1), vec4(-1, 0, 2, 1)}, {{0, 1, 1}});
    MeshData* d = mesh->get_mesh_data();
    // Cleared so each following check proves the call sets its own flag.
    d->colors_dirty = d->positions_dirty = false;

    mesh->set_vertices_color(0.25f, 0.5f, 0.75f, 1.0f, nullptr);
    EXPECT_TRUE(d->colors_dirty);
    EXPECT_TRUE(vec_near(mesh->get_vertex_color(1), vec4(0.25f, 0.5f, 0.75f, 1.0f)));

    // x, y and z are multiplied per axis while w stays 1 despite the factor 7: (1,2,3) becomes
    // (2,-2,1.5).
    mesh->scale_vertices_position(vec4(2, -1, 0.5f, 7), nullptr);
    EXPECT_TRUE(d->positions_dirty);
    EXPECT_TRUE(vec_near(mesh->get_vertex_position(0), vec4(2, -2, 1.5f, 1)));
    EXPECT_TRUE(vec_near(mesh->get_vertex_position(1), vec4(-2, 0, 1, 1)));

    parent->set_position(10.0f, 0.0f, 0.0f);
    mesh->set_position(0.0f, 5.0f, 0.0f);
    vec4 world;
    // World position adds the parent offset (10,0,0), the mesh offset (0,5,0) and the local
    // (2,-2,1.5) to give (12,3,1.5).
    EXPECT_EQ(mesh->get_vertex_absolute_position(0, &world), 1);
    EXPECT_TRUE(vec_near(world, vec4(12, 3, 1.5f, 1)));
    // Index 2 is past the two vertices and a null output has nowhere to write; both return 0.
    EXPECT_EQ(mesh->get_vertex_absolute_position(2, &world), 0);
    EXPECT_EQ(mesh->get_vertex_absolute_position(0, nullptr), 0);

    mesh->set_vertex_uv(0, vec4(0.1f, 0.2f, 0, 1), 1);
    // Channel 5 is out of range, so the write is dropped and channel 1 keeps its value.
    mesh->set_vertex_uv(0, vec4(0.9f, 0.9f, 0, 1), 5); // ignored
    EXPECT_TRUE(vec_near(mesh->get_vertex_uv(0, 1), vec4(0.1f, 0.2f, 0, 1)));
    // Reading an out-of-range channel yields the same value as channel 0.
    EXPECT_TRUE(vec_near(mesh->get_vertex_uv(0, 0), mesh->get_vertex_uv(0, 7)));
    parent->release(nullptr, nullptr);
}

TEST(MeshVertices, PropagationReachesChildMeshes)
{
    Mesh* root = new Mesh;
    root->add_ref();
    Mesh* child = new Mesh;
    root->add_child(child);
    fill(*root, {vec4(1, 1, 1, 1)}, {{0, 0, 0}});
    fill(*child, {vec4(1, 1, 1, 1), vec4(2, 2, 2, 1)}, {{0, 1, 0}});
    // Scaling propagates to the child mesh: its (2,2,2) becomes (6,6,6).
    root->scale_vertices_position(vec4(3, 3, 3, 1), nullptr);
    EXPECT_TRUE(vec_near(child->get_vertex_position(1), vec4(6, 6, 6, 1)));
    // Passing the root counts the whole subtree, 1 + 2 vertices and 1 + 1 faces; passing nullptr
    // counts only the root's own vertex.
    EXPECT_EQ(root->get_num_vertices(root), 3u);
    EXPECT_EQ(root->get_num_faces(root), 2u);
    EXPECT_EQ(root->get_num_vertices(nullptr), 1u);
    // Colours do not propagate.
    root->set_vertices_color(vec4(1, 0, 0, 1), root);
    EXPECT_FALSE(vec_near(child->get_vertex_color(0), vec4(1, 0, 0, 1)));
    root->release(nullptr, nullptr);
}

TEST_P(MeshFormats, FaceIndexWidthFollowsTheVertexCount)
{
    Mesh mesh(GetParam());
    ASSERT_NE(mesh.get_mesh_data(), nullptr);
    // Set before allocating, since the allocation reads these parameters.
    mesh.set_vertex_alloc_params(true, 0);
    // 65535 vertices keep every index below 65536, so 16-bit face indexes suffice and 65534
    // round-trips.
    ASSERT_EQ(mesh.alloc_vertex_data(65535), 1);
    ASSERT_EQ(mesh.alloc_face_data(4, false), 1);
    EXPECT_EQ(mesh.get_mesh_data()->index_width, 16u);
    mesh.set_face_indexes(1, 65534, 1, 2);
    unsigned a = 0, c = 0;
    // A null pointer skips that corner; only a and c are written.
    mesh.get_face_indexes(1, &a, nullptr, &c);
    EXPECT_EQ(a, 65534u);
    EXPECT_EQ(c, 2u);
    // Forcing 32 bits overrides the width chosen from the vertex count.
    ASSERT_EQ(mesh.alloc_face_data(4, true), 1);
    EXPECT_EQ(mesh.get_mesh_data()->index_width, 32u);
    // 65536 vertices need index 65535, so even the unforced allocation picks 32 bits and 70000
    // fits.
    ASSERT_EQ(mesh.alloc_vertex_data(65536), 1);
    ASSERT_EQ(mesh.alloc_face_data(4, false), 1);
    EXPECT_EQ(mesh.get_mesh_data()->index_width, 32u);
    mesh.set_face_indexes(0, 70000, 1, 2);
    mesh.get_face_indexes(0, &a, nullptr, nullptr);
    EXPECT_EQ(a, 70000u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MeshFormats,
                         ::testing::Values(VERTEX_FORMAT_DEFAULT, VERTEX_FORMAT_64, VERTEX_FORMAT_32,
                                           VERTEX_FORMAT_PHYSX_CLOTH));

TEST(MeshFaces, MaterialIdsStartAtMinusOne)
{
    Mesh mesh;
    ASSERT_EQ(mesh.alloc_vertex_data(3), 1);
    ASSERT_EQ(mesh.alloc_face_data(5, false), 1);
    const MeshData* d = mesh.get_mesh_data();
    for (unsigned long f = 0; f < 5; ++f) {
        // Fresh faces carry material -1 and a normal of (0,0,0,1), which has w 1 unlike computed
        // normals.
        EXPECT_EQ(d->face_material_ids[f], -1) << f;
        EXPECT_TRUE(vec_near(d->face_normals[f], vec4(0, 0, 0, 1)));
    }
    // The material id comes first and the face index second; face 5 is past the five faces and
    // returns 0.
    EXPECT_EQ(mesh.set_face_material(7, 4), 1);
    EXPECT_EQ(mesh.set_face_material(7, 5), 0);
    EXPECT_EQ(d->face_material_ids[4], 7);
    mesh.set_material_to_all_faces(2);
    EXPECT_EQ(d->face_material_ids[0], 2);
}

TEST(MeshAllocation, VertexFailureIsLoggedAndCountsReset)
{
    morva_test::LogCapture log;
    Mesh mesh;
    mesh.set_name("big");
    ASSERT_EQ(mesh.alloc_vertex_data(4), 1);
    // SIZE_MAX / 4 vertices cannot be allocated, so the request fails by design.
    const unsigned long huge = std::numeric_limits<size_t>::max() / 4;
    EXPECT_EQ(mesh.alloc_vertex_data(huge), 0);
    // The failure leaves no vertices, not the four allocated before it.
    EXPECT_EQ(mesh.get_num_vertices(nullptr), 0u);
    EXPECT_TRUE(log.contains("Mesh big - vertices memory allocation failed (bad alloc - " +
                             std::to_string(huge) + " vertices required)."));
}

TEST(MeshAllocation, FaceFailureIsLoggedAndCountsReset)
{
    morva_test::LogCapture log;
    Mesh mesh;
    mesh.set_name("faces");
    ASSERT_EQ(mesh.alloc_vertex_data(3), 1);
    EXPECT_EQ(mesh.alloc_face_data(std::numeric_limits<size_t>::max() / 4, false), 0);
    EXPECT_EQ(mesh.get_num_faces(nullptr), 0u);
    bool found = false;
    for (const std::string& t : log.texts()) {
        // rfind at position 0 is a starts-with test; only the prefix is checked because the text
        // after the colon varies.
        found = found || t.rfind("Mesh faces - faces memory allocation failed: ", 0) == 0;
    }
    EXPECT_TRUE(found);
}

TEST(MeshAllocation, UserAttribsNeedVertices)
{
    morva_test::LogCapture log;
    Mesh mesh;
    mesh.set_name("empty");
    EXPECT_EQ(mesh.alloc_user_vertex_attribs(2), 0);
    // The message names the mesh as name::id and the call returns 0 until vertices exist.
    EXPECT_TRUE(log.contains("Mesh empty::" + std::to_string(mesh.get_id()) +
                             " - the mesh has no vertex. Call alloc_vertex_data() before."));
    ASSERT_EQ(mesh.alloc_vertex_data(3), 1);
    EXPECT_EQ(mesh.alloc_user_vertex_attribs(2), 1);
    mesh.set_user_vertex_attrib(1, 2, vec4(1, 2, 3, 4));
    EXPECT_TRUE(vec_near(mesh.get_user_vertex_attrib(1, 2), vec4(1, 2, 3, 4)));
}

TEST(MeshDataAttach, SharedDataLivesUntilItsLastMesh)
{
    Mesh* a = new Mesh;
    Mesh* b = new Mesh;
    ASSERT_EQ(a->alloc_vertex_data(3), 1);
    // b attaches a's data; a null source mesh has nothing to share and returns 0.
    EXPECT_EQ(b->share_mesh_data(nullptr, a), 1);
    EXPECT_EQ(b->share_mesh_data(nullptr, nullptr), 0);
    MeshData* d = a->get_mesh_data();
    EXPECT_EQ(b->get_mesh_data(), d);
    EXPECT_EQ(d->get_ref(), 2);
    // Two holders share one MeshData, and the owner id now names the mesh that attached last.
    EXPECT_EQ(d->owner_mesh_id, b->get_id());
    // Detaching a drops one reference while b keeps the data and its three vertices.
    a->cleanup_mesh_data(nullptr);
    EXPECT_EQ(a->get_mesh_data(), nullptr);
    EXPECT_EQ(d->get_ref(), 1);
    EXPECT_EQ(b->get_num_vertices(nullptr), 3u);
    delete a;
    delete b; // last holder: the data goes with it (checked by the leak checker)
}

TEST(MeshBuild, NothingStagedIsASuccessfulBuild)
{
    Mesh* mesh = new Mesh;
    mesh->add_ref();
    fill(*mesh, {vec4(0, 0, 0, 1), vec4(2, 0, 0, 1), vec4(0, 2, 0, 1)}, {{0, 1, 2}});
    // Filling a mesh marks it as needing a build; a build with nothing staged still returns 1,
    // clears the state and refreshes the bounding sphere, centred at (1,1,0) for this triangle.
    EXPECT_TRUE(mesh->get_build_state());
    EXPECT_EQ(mesh->_build(), 1);
    EXPECT_FALSE(mesh->get_build_state());
    EXPECT_TRUE(vec_near(mesh->get_bounding_sphere_center(), vec4(1, 1, 0, 1)));
    mesh->release(nullptr, nullptr);
}

TEST(MeshDataAttach, UnknownFormatLeavesTheMeshWithoutData)
{
    // A format value outside the known ones leaves the mesh with no MeshData, so every data call
    // below returns 0 or null.
    Mesh mesh(static_cast<VERTEX_FORMAT>(9));
    EXPECT_EQ(mesh.get_mesh_data(), nullptr);
    EXPECT_EQ(mesh.alloc_vertex_data(3), 0);
    EXPECT_EQ(mesh.get_num_vertices(nullptr), 0u);
    EXPECT_EQ(mesh.update_bounding_sphere(nullptr), 0);
    EXPECT_EQ(mesh.get_vertex(0), nullptr);
    // init_mesh_data with a valid format gives the mesh fresh data afterwards.
    EXPECT_EQ(mesh.init_mesh_data(nullptr, VERTEX_FORMAT_32), 1);
    EXPECT_EQ(mesh.get_mesh_data()->get_vertex_format(), VERTEX_FORMAT_32);
}
