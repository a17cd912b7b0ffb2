// SPDX-License-Identifier: MIT
// 3DS files built to exhaust a reader, and placements checked against an
// independent reader (assimp) on the installed 3DS models.
#include <gtest/gtest.h>

#include "loader_support.h"
#include "raw_3ds.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <morva/geometry/mesh.h>
#include <morva/loaders/loader3d_lib3ds.h>
#include <morva/scene/model.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

// Directory of the installed 3DS models, which are read by both assimp and the loader.
const std::string kAssimp3ds = "/usr/share/assimp/models/3DS/";

// Builds a right triangle with unit legs in the z = 0 plane, with its corner at x. With x = 10 the
// points are (10,0,0), (11,0,0) and (10,1,0).
RawTriangleMesh raw_triangle(const std::string& name, float x = 0.0f)
{
    RawTriangleMesh m;
    m.name = name;
    m.points = {x, 0, 0, x + 1, 0, 0, x, 1, 0};
    m.faces = {0, 1, 2};
    return m;
}

// parent defaults to 0xFFFF, the value that nested_file gives its first node, which has no parent.
RawNode object_node(uint16_t id, const std::string& mesh, uint16_t parent = 0xFFFF)
{
    RawNode n;
    n.id = id;
    n.name = mesh;
    n.parent = parent;
    return n;
}

// A chain of `depth` object nodes, each the child of the one before.
Bytes3ds nested_file(size_t depth)
{
    std::vector<Bytes3ds> nodes;
    for (size_t i = 0; i < depth; ++i)
        nodes.push_back(raw_node_3ds(object_node(uint16_t(i), "tri", i == 0 ? 0xFFFF : uint16_t(i - 1))));
    return raw_file_3ds({raw_mesh_3ds(raw_triangle("tri"))}, nodes);
}

// `count` meshes, each placed by a node of its own.
Bytes3ds many_meshes_file(size_t count)
{
    std::vector<Bytes3ds> meshes;
    std::vector<Bytes3ds> nodes;
    // Each step adds one mesh and one node, which is why the meshes and nodes rows of the table
    // share this builder.
    for (size_t i = 0; i < count; ++i) {
        const std::string name = "m" + std::to_string(i);
        meshes.push_back(raw_mesh_3ds(raw_triangle(name)));
        nodes.push_back(raw_node_3ds(object_node(uint16_t(i), name)));
    }
    return raw_file_3ds(meshes, nodes);
}

// One placed triangle and `count` materials.
Bytes3ds materials_file(size_t count)
{
    std::vector<Bytes3ds> chunks;
    for (size_t i = 0; i < count; ++i)
        chunks.push_back(raw_material_3ds("mat" + std::to_string(i)));
    chunks.push_back(raw_mesh_3ds(raw_triangle("tri")));
    return raw_file_3ds(chunks, {raw_node_3ds(object_node(0, "tri"))});
}

// One mesh of `points` points and faces placed by `nodes` nodes.
Bytes3ds instanced_file(size_t points, size_t nodes)
{
    RawTriangleMesh big;
    big.name = "big";
    // Points are laid on a grid 100 wide at (i % 100, i / 100, 0), and each point adds one face
    // made of it and the next two, wrapping around. With 10 points, face 9 is (9, 0, 1). Faces
    // therefore equal points, and placing the mesh n times gives points times n instanced vertices
    // and faces.
    for (size_t i = 0; i < points; ++i) {
        big.points.insert(big.points.end(), {float(i % 100), float(i / 100), 0.0f});
        big.faces.insert(big.faces.end(),
                         {uint16_t(i), uint16_t((i + 1) % points), uint16_t((i + 2) % points)});
    }
    std::vector<Bytes3ds> placed;
    // Every node is a root that places the one mesh "big".
    for (size_t i = 0; i < nodes; ++i)
        placed.push_back(raw_node_3ds(object_node(uint16_t(i), "big")));
    return raw_file_3ds({raw_mesh_3ds(big)}, placed);
}

class Lib3dsHostile : public ::testing::Test {
protected:
    // The limits are static on Loader3D_Lib3ds, so they are reset to their defaults before the
    // next test; the last model loaded is released here.
    void TearDown() override
    {
        Loader3D_Lib3ds::set_limits(Lib3dsLimits());
        if (model)
            model->release(nullptr, nullptr);
    }

    // Each call writes scene.3ds afresh, releases the model from any earlier call and loads into a
    // new one, so a test can load several files in turn.
    bool load(const Bytes3ds& bytes)
    {
        write_bytes(dir.file("scene.3ds"), bytes);
        loader.set_model_dir(dir.path().c_str());
        if (model)
            model->release(nullptr, nullptr);
        model = new Model;
        return loader.load_from_file(model, "scene.3ds");
    }

    // Counted over the whole capture, so the count grows across the loads of one test.
    size_t refusals() const { return log.count(" - refused: "); }

    // Declared first among the members, so the capture is built before the loader and destroyed
    // after it.
    LogCapture log;
    TempDir dir;
    Loader3D_Lib3ds loader;
    Model* model = nullptr;
};

// One row of the limit table. limit sets a single field, at_limit builds a file exactly at that
// limit and past_limit one unit beyond it, and what names the test and is what PrintTo shows.
struct LimitCase {
    const char* what;
    void (*limit)(Lib3dsLimits&);
    Bytes3ds (*at_limit)();
    Bytes3ds (*past_limit)();
    friend void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.what; }
};

class Lib3dsLimitTable : public Lib3dsHostile, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(Lib3dsLimitTable, FileAtTheLimitLoadsAndOnePastIsRefusedWithOneLine)
{
    Lib3dsLimits limits;
    // Fields that the row does not set keep their Lib3dsLimits defaults.
    GetParam().limit(limits);
    Loader3D_Lib3ds::set_limits(limits);
    EXPECT_TRUE(load(GetParam().at_limit()));
    EXPECT_EQ(refusals(), 0u);
    // After both loads there must be one refusal in total: none for the file at the limit and one
    // for the file past it. That refused load must leave the model with no children.
    EXPECT_FALSE(load(GetParam().past_limit()));
    EXPECT_EQ(refusals(), 1u);
    EXPECT_EQ(model->get_num_children(), 0u);
}

// The vertices and faces limits count every placement. 10 points placed 3 times are 30 vertices,
// exactly at the limit of 30, and 4 placements make 40, past it. 4 placements give 40 faces, at
// the limit of 40, and 5 give 50.
INSTANTIATE_TEST_SUITE_P(
    Table, Lib3dsLimitTable,
    ::testing::Values(LimitCase{"meshes", [](Lib3dsLimits& l) { l.max_meshes = 5; },
                                [] { return many_meshes_file(5); }, [] { return many_meshes_file(6); }},
                      LimitCase{"materials", [](Lib3dsLimits& l) { l.max_materials = 5; },
                                [] { return materials_file(5); }, [] { return materials_file(6); }},
                      LimitCase{"nodes", [](Lib3dsLimits& l) { l.max_nodes = 5; },
                                [] { return many_meshes_file(5); }, [] { return many_meshes_file(6); }},
                      LimitCase{"depth", [](Lib3dsLimits& l) { l.max_depth = 5; },
                                [] { return nested_file(5); }, [] { return nested_file(6); }},
                      LimitCase{"vertices", [](Lib3dsLimits& l) { l.max_instanced_vertices = 30; },
                                [] { return instanced_file(10, 3); }, [] { return instanced_file(10, 4); }},
                      LimitCase{"faces", [](Lib3dsLimits& l) { l.max_instanced_faces = 40; },
                                [] { return instanced_file(10, 4); }, [] { return instanced_file(10, 5); }}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.what); });

// The shapes that once took the reader down, under the default limits:
// recursion over 65,534 nested nodes overflowed the stack, and one mesh
// copied for each of 2,000 nodes took gigabytes.
TEST_F(Lib3dsHostile, DeepNestingAndInstancingBombsAreRefusedByDefault)
{
    // Both files exceed the default limits: one is a chain 65,534 deep, and the other places
    // 10,000 points 2,000 times, which is 20,000,000 instanced vertices.
    EXPECT_FALSE(load(nested_file(65534)));
    EXPECT_FALSE(load(instanced_file(10000, 2000)));
    EXPECT_EQ(refusals(), 2u);
    // What real files do stays within them.
    EXPECT_TRUE(load(nested_file(64)));
    // Although the 64 nodes form one chain, each of them yields a direct child of the model.
    EXPECT_EQ(model->get_num_children(), 64u);
}

// Objects linked below a camera or a light are placed relative to it.
TEST_F(Lib3dsHostile, ChildrenOfCameraAndLightNodesKeepTheirParentsPlace)
{
    // The holder sits at x = 5 and the child at x = 1 below it. The triangle spans 0 to 1 along x,
    // so it must end up between 6 and 7, for the camera and for the light alike.
    for (RawNodeKind kind : {RawNodeKind::camera, RawNodeKind::light}) {
        RawNode parent;
        parent.kind = kind;
        parent.id = 0;
        parent.name = "holder";
        parent.position[0] = 5.0f;
        RawNode child = object_node(1, "tri", 0);
        child.position[0] = 1.0f;
        ASSERT_TRUE(load(
            raw_file_3ds({raw_mesh_3ds(raw_triangle("tri"))}, {raw_node_3ds(parent), raw_node_3ds(child)})));
        const ModelStats stats = model_stats(model);
        EXPECT_EQ(stats.meshes, 1u);
        // int(kind) in the message tells which kind of holder failed.
        EXPECT_NEAR(stats.lo.x, 6.0f, 1e-5f) << int(kind);
        EXPECT_NEAR(stats.hi.x, 7.0f, 1e-5f) << int(kind);
    }
}

// Without key-frame data the points are where the file stores them, in
// world space; the mesh matrix only names the mesh's own axes.
TEST_F(Lib3dsHostile, FileWithoutKeyframesKeepsMeshesWhereTheFileStoresThem)
{
    RawTriangleMesh left = raw_triangle("left", -10.5f);
    // One entry of each mesh matrix is set to ±10, yet the points must come out unchanged: left's
    // vertex 0 at -10.5 and right's vertex 1 at 10 + 1 = 11.
    left.matrix[9] = -10.0f;
    RawTriangleMesh right = raw_triangle("right", 10.0f);
    right.matrix[9] = 10.0f;
    // With no nodes and false passed, the file is built without key-frame data.
    ASSERT_TRUE(load(raw_file_3ds({raw_mesh_3ds(left), raw_mesh_3ds(right)}, {}, false)));
    Mesh* l = find_mesh(model, "left");
    Mesh* r = find_mesh(model, "right");
    ASSERT_NE(l, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(l->get_vertex_position(0).x, -10.5f);
    EXPECT_FLOAT_EQ(r->get_vertex_position(1).x, 11.0f);
}

// The bounds of every installed 3DS model as assimp places it (assimp
// turns Z-up files to Y-up as the engine does).
class Lib3dsAgainstAssimp : public ::testing::TestWithParam<std::string> {};

TEST_P(Lib3dsAgainstAssimp, ModelBoundsMatchAnIndependentReader)
{
    const std::string path = kAssimp3ds + GetParam();
    Assimp::Importer importer;
    // PreTransformVertices bakes the node transforms into the vertices, so assimp's mesh vertices
    // are already world positions.
    const aiScene* scene = importer.ReadFile(path, aiProcess_PreTransformVertices);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    // The bounds start at opposite extremes so that the first vertex sets both of them.
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        for (unsigned v = 0; v < scene->mMeshes[m]->mNumVertices; ++v) {
            const aiVector3D& p = scene->mMeshes[m]->mVertices[v];
            const float q[3] = {p.x, p.y, p.z};
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], q[i]);
                hi[i] = std::max(hi[i], q[i]);
            }
        }
    }
    Loader3D_Lib3ds loader;
    Model* model = new Model;
    ASSERT_TRUE(loader.load_from_file(model, path.c_str()));
    const ModelStats stats = model_stats(model);
    model->release(nullptr, nullptr);
    // The tolerance is a thousandth of the largest extent: a model 200 units across allows 0.2 on
    // every bound.
    const float size = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    const float tolerance = 1e-3f * size;
    EXPECT_NEAR(stats.lo.x, lo[0], tolerance);
    EXPECT_NEAR(stats.lo.y, lo[1], tolerance);
    EXPECT_NEAR(stats.lo.z, lo[2], tolerance);
    EXPECT_NEAR(stats.hi.x, hi[0], tolerance);
    EXPECT_NEAR(stats.hi.y, hi[1], tolerance);
    EXPECT_NEAR(stats.hi.z, hi[2], tolerance);
}

// The file names keep the case of the installed files, both .3ds and .3DS.
INSTANTIATE_TEST_SUITE_P(Installed, Lib3dsAgainstAssimp,
                         ::testing::Values("CameraRollAnim.3ds", "CameraRollAnimWithChildObject.3ds",
                                           "TargetCameraAnim.3ds", "fels.3ds", "test1.3ds",
                                           "RotatingCube.3DS", "cube_with_diffuse_texture.3DS",
                                           "cubes_with_alpha.3DS"),
                         model_file_test_name);

} // namespace
