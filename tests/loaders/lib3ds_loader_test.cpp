// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "lib3ds_fixture.h"
#include "loader_support.h"
#include "support/temp_dir.h"

#include <morva/geometry/mesh.h>
#include <morva/loaders/loader3d_lib3ds.h>
#include <morva/scene/model.h>
#include <morva/shading/material.h>
#include <morva/shading/material_mgr.h>

#include <cstdint>
#include <cstring>
#include <string>

using namespace morva;
using namespace morva_test;

namespace {

// A triangle in the z = 3 plane of the file, one corner at (1, 2, 3).
Fixture3dsMesh triangle(const std::string& name, const std::string& material = "")
{
    // Points are packed as x, y, z triples, so the corners are (1, 2, 3), (4, 2, 3) and (1, 5, 3);
    // an empty material leaves the face naming no material.
    Fixture3dsMesh m;
    m.name = name;
    m.points = {1, 2, 3, 4, 2, 3, 1, 5, 3};
    m.faces = {{0, 1, 2, material}};
    return m;
}

// Each call to load writes the fixture as scene.3ds in a fresh temporary directory and reads it
// into a new Model. The last model is released in TearDown.
class Lib3dsLoad : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Model stays null when a test never loads anything.
        if (model)
            model->release(nullptr, nullptr);
    }

    bool load(const Fixture3ds& fixture)
    {
        // EXPECT rather than ASSERT because the helper returns a value; a failed write still goes
        // on to the load, which then fails.
        EXPECT_TRUE(write_3ds(fixture, dir.file("scene.3ds")));
        // load_from_file below gets only the relative name, so the directory is set first, with
        // its trailing slash.
        loader.set_model_dir((dir.path() + "/").c_str());
        // Releasing any earlier model lets one test call load twice, as the vertex-count test
        // does.
        if (model)
            model->release(nullptr, nullptr);
        model = new Model;
        return loader.load_from_file(model, "scene.3ds");
    }

    TempDir dir;
    Loader3D_Lib3ds loader;
    Model* model = nullptr;
};

TEST_F(Lib3dsLoad, IdentityIsTheCoreLib3dsLoader)
{
    EXPECT_STREQ(loader.get_name(), "morva_plugin_core_lib3ds");
    EXPECT_STREQ(loader.get_description(), "Lib3ds loader (core plugin).");
    EXPECT_EQ(loader.get_type(), PLUGIN_TYPE_LOADER3D);
}

TEST_F(Lib3dsLoad, ZUpPositionsTurnIntoYUp)
{
    Fixture3ds f;
    f.meshes = {triangle("tri")};
    // One u, v pair per point, so point 0 gets (0.25, 0.5).
    f.meshes[0].texels = {0.25f, 0.5f, 1, 1, 0, 1};
    ASSERT_TRUE(load(f));
    Mesh* mesh = find_mesh(model, "tri");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->get_num_vertices(nullptr), 3u);
    // File (1, 2, 3) is expected as (1, 3, -2): x stays, y takes the file's z, and z takes minus
    // the file's y.
    const vec4 p = mesh->get_vertex_position(0);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_FLOAT_EQ(p.z, -2.0f);
    // The turn a host gives a Y-up file to stand it upright brings the
    // file's own coordinates back.
    model->set_orientation_euler_xyz(90, 0, 0);
    // The 90 degree turn about x maps (x, y, z) to (x, -z, y): (1, 3, -2) becomes (1, 2, 3).
    const vec4 upright = mesh->get_absolute_transform() * p;
    EXPECT_NEAR(upright.x, 1.0f, 1e-5f);
    EXPECT_NEAR(upright.y, 2.0f, 1e-5f);
    EXPECT_NEAR(upright.z, 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(mesh->get_vertex_uv(0, 0).x, 0.25f);
    EXPECT_FLOAT_EQ(mesh->get_vertex_uv(0, 0).y, 0.5f);
    // The file's +z face normal becomes +y.
    EXPECT_NEAR(mesh->get_vertex_normal(1).y, 1.0f, 1e-6f);
    // No material in the file: the faces take a fallback of their own.
    EXPECT_EQ(model->get_num_materials(), 0u);
    // The fallback is owned by the mesh, not listed on the model, yet the face id still points at
    // it.
    ASSERT_EQ(mesh->get_num_materials(), 1u);
    EXPECT_EQ(mesh->get_mesh_data()->face_material_ids[0], mesh->get_material_by_index(0)->get_id());
}

// One row of the material table: the values written to the file and the values the loaded material
// must report.
struct MaterialCase {
    const char* what;
    float shininess;
    float transparency;
    float want_shininess;
    float want_opacity;
    // Only `what` is printed, so a failing case is reported by its row name.
    friend void PrintTo(const MaterialCase& c, std::ostream* os) { *os << c.what; }
};

class Lib3dsMaterials : public Lib3dsLoad, public ::testing::WithParamInterface<MaterialCase> {};

TEST_P(Lib3dsMaterials, ShininessAndOpacityMappings)
{
    const MaterialCase& c = GetParam();
    Fixture3ds f;
    Fixture3dsMaterial m;
    m.name = "stone";
    m.shininess = c.shininess;
    m.transparency = c.transparency;
    m.texture = "stone.png";
    f.materials = {m};
    f.meshes = {triangle("tri", "stone")};
    ASSERT_TRUE(load(f));
    Material* mat = model->get_material_by_name("stone");
    ASSERT_NE(mat, nullptr);
    EXPECT_NEAR(mat->get_shininess(), c.want_shininess, 1e-3f);
    // The rows fit shininess = 2 * 1024^s (0 to 2, 0.5 to 64, 1 to 2048) and opacity = 1 -
    // transparency.
    EXPECT_NEAR(mat->get_opacity(), c.want_opacity, 1e-6f);
    // The writer stores colours in bytes.
    EXPECT_NEAR(mat->get_diffuse().x, 0.5f, 1.0f / 255.0f);
    // Checked in every row, including the one with opacity 0: transparency shows only in
    // get_opacity, never in the diffuse alpha.
    EXPECT_FLOAT_EQ(mat->get_diffuse().w, 1.0f);
    // The texture name is kept as written, to be loaded later.
    ASSERT_EQ(mat->async_loading_get_num_texture_filenames(), 1u);
    EXPECT_STREQ(mat->async_loading_get_texture_filename(0), "stone.png");
    Mesh* mesh = find_mesh(model, "tri");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->get_mesh_data()->face_material_ids[0], mat->get_id());
}

INSTANTIATE_TEST_SUITE_P(Table, Lib3dsMaterials,
                         ::testing::Values(MaterialCase{"half", 0.5f, 0.25f, 64.0f, 0.75f},
                                           MaterialCase{"zero", 0.0f, 0.0f, 2.0f, 1.0f},
                                           MaterialCase{"full", 1.0f, 1.0f, 2048.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<MaterialCase>& info) {
                             // Names the cases
                             // Table/Lib3dsMaterials.ShininessAndOpacityMappings/half, /zero and
                             // /full.
                             return std::string(info.param.what);
                         });

TEST_F(Lib3dsLoad, DuplicateMaterialNamesAreNumberedAndFacesKeepTheirFirstMatch)
{
    Fixture3ds f;
    Fixture3dsMaterial a;
    a.name = "same";
    a.diffuse[0] = 1.0f;
    // The copy keeps the name "same", so the two materials differ only in diffuse red.
    Fixture3dsMaterial b = a;
    b.diffuse[0] = 0.0f;
    f.materials = {a, b};
    f.meshes = {triangle("tri", "same")};
    ASSERT_TRUE(load(f));
    // The loader renames both clashing materials by their place in the file, and no material keeps
    // "same".
    Material* m0 = model->get_material_by_name("morva_mat_0");
    Material* m1 = model->get_material_by_name("morva_mat_1");
    ASSERT_NE(m0, nullptr);
    ASSERT_NE(m1, nullptr);
    EXPECT_EQ(model->get_material_by_name("same"), nullptr);
    Mesh* mesh = find_mesh(model, "tri");
    ASSERT_NE(mesh, nullptr);
    // A face naming "same" binds to the first of the two, the red one.
    EXPECT_EQ(mesh->get_mesh_data()->face_material_ids[0], m0->get_id());
}

TEST_F(Lib3dsLoad, FaceWithoutMaterialTakesTheFirstOne)
{
    Fixture3ds f;
    Fixture3dsMaterial a;
    a.name = "first";
    Fixture3dsMaterial b;
    b.name = "second";
    f.materials = {a, b};
    f.meshes = {triangle("tri", "")};
    // Face 1 names a real material. Face 2, added next, names one the file does not hold.
    f.meshes[0].faces.push_back({2, 1, 0, "second"});
    f.meshes[0].faces.push_back({2, 1, 0, "unknown"});
    ASSERT_TRUE(load(f));
    Mesh* mesh = find_mesh(model, "tri");
    ASSERT_NE(mesh, nullptr);
    const int* ids = mesh->get_mesh_data()->face_material_ids;
    EXPECT_EQ(ids[0], model->get_material_by_name("first")->get_id());
    EXPECT_EQ(ids[1], model->get_material_by_name("second")->get_id());
    // An unknown name falls back to the first material, just as an empty one does.
    EXPECT_EQ(ids[2], model->get_material_by_name("first")->get_id());
}

TEST_F(Lib3dsLoad, TooFewVerticesGiveNoMeshAndNoModel)
{
    Fixture3ds f;
    Fixture3dsMesh two;
    two.name = "two";
    two.points = {0, 0, 0, 1, 0, 0};
    // Even with a face, two points cannot make a mesh.
    two.faces = {{0, 1, 1, ""}};
    f.meshes = {two};
    // With nothing else in the file, the whole load fails.
    EXPECT_FALSE(load(f));
    // The second load replaces the first model through load().
    f.meshes.push_back(triangle("tri"));
    ASSERT_TRUE(load(f));
    EXPECT_EQ(model_stats(model).meshes, 1u);
    EXPECT_EQ(find_mesh(model, "two"), nullptr);
}

TEST_F(Lib3dsLoad, FacesAddressingMissingVerticesAreSkipped)
{
    Fixture3ds f;
    f.meshes = {triangle("tri")};
    // With three points, index 3 is out of range, and so is 65535 on the next face.
    f.meshes[0].faces.push_back({0, 1, 3, ""});
    f.meshes[0].faces.push_back({65535, 0, 1, ""});
    f.meshes[0].faces.push_back({2, 0, 1, ""});
    // Fewer texels than points: the missing ones are (0, 0).
    f.meshes[0].texels = {0.5f, 0.5f};
    // Faces 0 and 3, the two that survive, share smoothing group 1, with the skipped faces between
    // them.
    f.meshes[0].faces[0].smoothing = 1;
    f.meshes[0].faces[3].smoothing = 1;
    ASSERT_TRUE(load(f));
    Mesh* mesh = find_mesh(model, "tri");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->get_num_faces(nullptr), 2u);
    unsigned a, b, c;
    // The kept faces close up in file order, so face 1 is the file's face 3, which starts at point
    // 2.
    mesh->get_face_indexes(1, &a, &b, &c);
    EXPECT_EQ(a, 2u);
    EXPECT_FLOAT_EQ(mesh->get_vertex_uv(2, 0).x, 0.0f);
}

TEST_F(Lib3dsLoad, MeshSharedByTwoNodesIsPlacedOnceByEach)
{
    Fixture3ds f;
    f.meshes = {triangle("tri")};
    Fixture3dsNode left;
    left.mesh = "tri";
    left.instance = "left";
    left.position[0] = 10.0f;
    // Right starts as a copy of left, then takes its own instance name and translation.
    Fixture3dsNode right = left;
    right.instance = "right";
    right.position[0] = 0.0f;
    right.position[1] = 20.0f;
    f.nodes = {left, right};
    ASSERT_TRUE(load(f));
    Mesh* l = find_mesh(model, "left");
    Mesh* r = find_mesh(model, "right");
    ASSERT_NE(l, nullptr);
    ASSERT_NE(r, nullptr);
    // File (1, 2, 3) moved by each node's own translation only.
    EXPECT_FLOAT_EQ(l->get_vertex_position(0).x, 11.0f);
    EXPECT_FLOAT_EQ(l->get_vertex_position(0).z, -2.0f);
    // Right: (1, 2, 3) + (0, 20, 0) = (1, 22, 3), which turns into (1, 3, -22).
    EXPECT_FLOAT_EQ(r->get_vertex_position(0).x, 1.0f);
    EXPECT_FLOAT_EQ(r->get_vertex_position(0).z, -22.0f);
}

TEST_F(Lib3dsLoad, PivotMovesTheMeshBack)
{
    Fixture3ds f;
    f.meshes = {triangle("tri")};
    Fixture3dsNode n;
    n.mesh = "tri";
    n.pivot[0] = 1.0f;
    n.pivot[2] = 3.0f;
    f.nodes = {n};
    ASSERT_TRUE(load(f));
    Mesh* mesh = find_mesh(model, "tri");
    ASSERT_NE(mesh, nullptr);
    // (1, 2, 3) minus the pivot (1, 0, 3) is (0, 2, 0), which turns into (0, 0, -2).
    EXPECT_FLOAT_EQ(mesh->get_vertex_position(0).x, 0.0f);
    EXPECT_FLOAT_EQ(mesh->get_vertex_position(0).y, 0.0f);
}

TEST_F(Lib3dsLoad, UnreadableFilesFail)
{
    // Created by hand because load() would write a fixture first; TearDown still releases it.
    model = new Model;
    EXPECT_FALSE(loader.load_from_file(model, "missing.3ds"));
    EXPECT_FALSE(loader.load_from_file(model, nullptr));
    // Text rather than chunks, so the 3DS parser must reject it.
    write_file(dir.file("text.3ds"), "v 0 0 0\nf 1 1 1\n");
    loader.set_model_dir((dir.path() + "/").c_str());
    EXPECT_FALSE(loader.load_from_file(model, "text.3ds"));
    EXPECT_FALSE(loader.load_from_memory(model, "", 0));
    EXPECT_EQ(model->get_num_children(), 0u);
}

} // namespace

namespace {

// 3DS bytes put together by hand, for what lib3ds's writer never produces.
struct Chunk3ds {
    // Each chunk is built bottom up: contents are appended first, then wrap puts the header in
    // front.
    std::string bytes;

    Chunk3ds& u16(unsigned v)
    {
        // Little-endian, low byte first: 0x1234 gives 0x34 then 0x12.
        bytes += char(v & 0xFF);
        bytes += char((v >> 8) & 0xFF);
        return *this;
    }
    Chunk3ds& f32(float v)
    {
        char raw[4];
        // Copies the float's raw in-memory bytes.
        std::memcpy(raw, &v, 4);
        bytes.append(raw, 4);
        return *this;
    }
    Chunk3ds& text(const std::string& s)
    {
        bytes += s;
        // Names are stored zero-terminated.
        bytes += '\0';
        return *this;
    }
    Chunk3ds& child(const Chunk3ds& c)
    {
        // Appends a chunk that wrap has already headed.
        bytes += c.bytes;
        return *this;
    }
    // This chunk's header in front of its contents.
    Chunk3ds wrap(unsigned id) const
    {
        Chunk3ds out;
        out.u16(id);
        // The length counts the 6-byte header too. With 10 bytes of contents, the 32-bit value 16
        // is written as two u16 halves, low half first.
        const uint32_t length = uint32_t(bytes.size() + 6);
        out.u16(length & 0xFFFF).u16(length >> 16);
        out.bytes += bytes;
        return out;
    }
};

TEST(Lib3dsBytes, CountsAndIndicesLib3dsWouldTrustAreMadeSafe)
{
    Chunk3ds points;
    // A count of 3, then the nine coordinates.
    points.u16(3);
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
        points.f32(v);
    Chunk3ds group;
    group.text("m").u16(2).u16(0).u16(40000); // a face that does not exist
    Chunk3ds faces;
    // Count 2, then a, b, c and flags for each face.
    faces.u16(2).u16(0).u16(1).u16(2).u16(0).u16(0).u16(9).u16(2).u16(0); // the second addresses vertex 9
    faces.child(group.wrap(0x4130));
    Chunk3ds mesh;
    mesh.child(points.wrap(0x4110)).child(faces.wrap(0x4120));
    Chunk3ds object;
    object.text("tri").child(mesh.wrap(0x4100));
    Chunk3ds name;
    name.text("m");
    Chunk3ds material;
    material.child(name.wrap(0xA000));
    Chunk3ds data;
    data.child(material.wrap(0xAFFF)).child(object.wrap(0x4000));
    // A node with an id but no header, and a track promising more keys than it has.
    Chunk3ds id;
    id.u16(0);
    Chunk3ds track;
    track.u16(0).u16(0).u16(0).u16(0).u16(0).u16(0xFFFF).u16(0xFFFF);
    Chunk3ds node;
    node.child(id.wrap(0xB030)).child(track.wrap(0xB020));
    Chunk3ds keyframes;
    keyframes.child(node.wrap(0xB002));
    Chunk3ds file;
    file.child(data.wrap(0x3D3D)).child(keyframes.wrap(0xB000));
    // The outermost chunk holds the data chunk and the keyframe chunk.
    const std::string bytes = file.wrap(0x4D4D).bytes;

    Loader3D_Lib3ds loader;
    Model* model = new Model;
    // The load must succeed despite the bad counts and indices.
    ASSERT_TRUE(loader.load_from_memory(model, bytes.data(), bytes.size()));
    Mesh* mesh3 = find_mesh(model, "tri");
    ASSERT_NE(mesh3, nullptr);
    // Only face 0, 1, 2 is kept.
    EXPECT_EQ(mesh3->get_num_faces(nullptr), 1u);
    // The surviving face is face 0 of group "m", so it takes that material.
    EXPECT_EQ(mesh3->get_mesh_data()->face_material_ids[0], model->get_material_by_name("m")->get_id());
    model->release(nullptr, nullptr);

    // Cut anywhere, the same bytes load or fail, and never crash.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        Model* partial = new Model;
        loader.load_from_memory(partial, bytes.data(), cut);
        partial->release(nullptr, nullptr);
    }
}

} // namespace
