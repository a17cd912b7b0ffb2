// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "loader_support.h"
#include "support/temp_dir.h"

#include <morva/geometry/mesh.h>
#include <morva/loaders/loader3d_obj.h>
#include <morva/loaders/obj_reader.h>
#include <morva/scene/model.h>
#include <morva/shading/material.h>
#include <morva/shading/material_mgr.h>

#include <ostream>
#include <string>

using namespace morva;
using morva_test::find_mesh;
using morva_test::model_stats;
using morva_test::TempDir;
using morva_test::write_file;

namespace {

// Writes scene.obj (and scene.mtl when given) into a fresh folder and loads
// it with the core OBJ loader.
class ObjLoad : public ::testing::Test {
protected:
    // Releases only a model that load created, so a test that never calls load, such as the
    // identity test, has nothing to release.
    void TearDown() override
    {
        if (model)
            model->release(nullptr, nullptr);
    }

    // Reuses one model across every call in a test, which lets a test run several failing loads
    // and then check that none of them left children behind. Because an empty library text skips
    // the write, a library with no content cannot be set up this way, and a scene.mtl from an
    // earlier call stays on disk.
    bool load(const std::string& obj, const std::string& mtl = "")
    {
        write_file(dir.file("scene.obj"), obj);
        if (!mtl.empty())
            write_file(dir.file("scene.mtl"), mtl);
        // The folder is handed over with a trailing slash, and the loader is then given bare file
        // names inside it.
        loader.set_model_dir((dir.path() + "/").c_str());
        if (!model)
            model = new Model;
        return loader.load_from_file(model, "scene.obj");
    }

    Material* material(const char* name) const { return model->get_material_by_name(name); }

    vec4 position(Mesh* mesh, unsigned long v) const { return mesh->get_vertex_position(v); }

    TempDir dir;
    Loader3D_OBJ loader;
    Model* model = nullptr;
};

// Four corners of the unit square in the z = 0 plane, listed counter-clockwise, with no faces;
// each test appends the face lines it needs.
const char* kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

TEST_F(ObjLoad, IdentityIsTheCoreObjLoader)
{
    EXPECT_STREQ(loader.get_name(), "morva_plugin_core_obj");
    EXPECT_STREQ(loader.get_description(), "OBJ 3D loader (core plugin).");
    EXPECT_STREQ(loader.get_author(), "Arnwick");
    EXPECT_EQ(loader.get_type(), PLUGIN_TYPE_LOADER3D);
}

// A four-corner face becomes two triangles that share corner 1, and every triangle gets three
// vertices of its own, so one quad gives 2 faces and 6 vertices.
TEST_F(ObjLoad, QuadIsSplitAsAFanInTheDefaultGroup)
{
    ASSERT_TRUE(load(std::string(kSquare) + "f 1 2 3 4\n"));
    Mesh* mesh = find_mesh(model, "morva_obj_default_group");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->get_num_faces(nullptr), 2u);
    ASSERT_EQ(mesh->get_num_vertices(nullptr), 6u);
    // (1, 2, 3) then (1, 3, 4): unshared vertices in corner order.
    const float expect[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    for (unsigned long v = 0; v < 6; ++v) {
        EXPECT_FLOAT_EQ(position(mesh, v).x, expect[v][0]) << v;
        EXPECT_FLOAT_EQ(position(mesh, v).y, expect[v][1]) << v;
    }
    // Face 1 uses vertices 3, 4 and 5, the second trio of unshared vertices.
    unsigned int a, b, c;
    mesh->get_face_indexes(1, &a, &b, &c);
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(c, 5u);
    // Counter-clockwise without file normals: flat normals towards +z.
    EXPECT_FLOAT_EQ(mesh->get_vertex_normal(4).z, 1.0f);
    EXPECT_FLOAT_EQ(mesh->get_mesh_data()->face_normals[0].z, 1.0f);
    EXPECT_FLOAT_EQ(mesh->get_vertex_color(2).x, 1.0f);
}

TEST_F(ObjLoad, TexturesAndNormalsFollowTheirCorners)
{
    // The first face's corners are 1/1/1, 2/2/2 and 3/1/2. Vertex 1 therefore takes texture
    // coordinate 2, (0.75, 0.5). Vertex 3 is the second face's first corner, 1//2, so its normal
    // is (0,1,0).
    ASSERT_TRUE(load(std::string(kSquare) + "vt 0.25 0.5\nvt 0.75 0.5\nvn 0 0 -1\nvn 0 1 0\n"
                                            "f 1/1/1 2/2/2 3/1/2\nf 1//2 3//1 4//1\n"));
    Mesh* mesh = find_mesh(model, "morva_obj_default_group");
    ASSERT_NE(mesh, nullptr);
    EXPECT_FLOAT_EQ(mesh->get_vertex_uv(1, 0).x, 0.75f);
    EXPECT_FLOAT_EQ(mesh->get_vertex_uv(1, 0).w, 1.0f);
    // The second face has no texture indices: entry 0, (0, 0).
    EXPECT_FLOAT_EQ(mesh->get_vertex_uv(3, 0).x, 0.0f);
    EXPECT_FLOAT_EQ(mesh->get_vertex_normal(0).z, -1.0f);
    EXPECT_FLOAT_EQ(mesh->get_vertex_normal(3).y, 1.0f);
    // Face normal: the mean of the corner normals.
    const vec4 n = mesh->get_mesh_data()->face_normals[0];
    // The face normal is the plain mean of (0,0,-1), (0,1,0) and (0,1,0), which is (0, 2/3, -1/3);
    // it is left unnormalised, with a length of about 0.745.
    EXPECT_FLOAT_EQ(n.y, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(n.z, -1.0f / 3.0f);
}

TEST_F(ObjLoad, GroupsBecomeMeshesAndEmptyOnesAreDropped)
{
    // The group name "first part" is kept whole, spaces included. The bare "g" sends the second
    // face to that group too, giving it 2 faces. "only switches" gets no faces, and its usemtl
    // comes without any library.
    ASSERT_TRUE(load(std::string(kSquare) + "g first part\nf 1 2 3\n"
                                            "g\nf 1 3 4\n" // an empty name keeps the current group
                                            "g only switches\nusemtl red\n"
                                            "g second\nf 2 3 4\n"));
    // Only groups that hold faces become meshes. Every face here lies in a named group, so the
    // default group is never made.
    EXPECT_EQ(model_stats(model).meshes, 2u);
    Mesh* first = find_mesh(model, "first part");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_num_faces(nullptr), 2u);
    EXPECT_EQ(find_mesh(model, "only switches"), nullptr);
    ASSERT_NE(find_mesh(model, "second"), nullptr);
    EXPECT_EQ(find_mesh(model, "morva_obj_default_group"), nullptr);
}

TEST_F(ObjLoad, NegativeIndicesCountBackFromTheLastVertexRead)
{
    // Negative indices count back from the positions read so far. With 3 read, -3 -2 -1 gives 1 2
    // 3. After (5,5,5) becomes position 4, -4 -3 -1 gives 1 2 4, so vertex 5 is (5,5,5).
    ASSERT_TRUE(load("v 0 0 0\nv 1 0 0\nv 1 1 0\nf -3 -2 -1\nv 5 5 5\nf -4 -3 -1\n"));
    Mesh* mesh = find_mesh(model, "morva_obj_default_group");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->get_num_faces(nullptr), 2u);
    EXPECT_FLOAT_EQ(position(mesh, 2).y, 1.0f);
    EXPECT_FLOAT_EQ(position(mesh, 5).x, 5.0f);
}

TEST_F(ObjLoad, FacesWithIndicesOutOfRangeAreSkipped)
{
    // Only one texture coordinate and one normal are defined, so the texture index 2 and the
    // normal index 7 are out of range. The twenty-digit index is too large for any integer type.
    ASSERT_TRUE(load(std::string(kSquare) + "vt 0 0\nvn 0 0 1\n"
                                            "f 1 2 5\n"          // position past the count
                                            "f 0 1 2\n"          // zero is no index
                                            "f -5 1 2\n"         // before the first position
                                            "f 1/2 2/1 3/1\n"    // texture coordinate past the count
                                            "f 1//1 2//1 3//7\n" // normal past the count
                                            "f 1 2 99999999999999999999\n"
                                            "f 1 2\n"                  // no triangle
                                            "f 1/1/1 2/1/1 3/1/1\n")); // the one good face
    // The load still succeeds because one face survives, and that face is the only triangle.
    EXPECT_EQ(model_stats(model).triangles, 1u);
}

TEST_F(ObjLoad, FileWithoutTrianglesOrPositionsIsNoModel)
{
    // Each failing load leaves the reused model unchanged, which the child count below confirms.
    EXPECT_FALSE(load(kSquare));
    EXPECT_FALSE(load("f 1 2 3\n"));
    EXPECT_FALSE(load(std::string(kSquare) + "f 1 2 9\n"));
    EXPECT_FALSE(load(""));
    EXPECT_EQ(model->get_num_children(), 0u);
    EXPECT_FALSE(loader.load_from_file(model, "missing.obj"));
    EXPECT_FALSE(loader.load_from_file(model, nullptr));
    // A folder is not a file.
    loader.set_model_dir("");
    EXPECT_FALSE(loader.load_from_file(model, dir.path().c_str()));
}

// The generic load offers every file to this loader: a binary file (a
// binary glTF here) whose bytes happen to hold statements is not an OBJ file.
TEST_F(ObjLoad, BinaryFileIsNotReadAsStatements)
{
    // The statements start with a newline so that they begin on a fresh line after the header
    // bytes.
    const std::string statements = std::string("\n") + kSquare + "f 1 2 3\n";
    // The explicit length of 8 keeps the embedded zero bytes, which the plain C-string constructor
    // would cut off at the first zero. The same statements without the header then load, which
    // shows that the header alone causes the rejection.
    EXPECT_FALSE(load(std::string("glTF\x02\0\0\0", 8) + statements));
    EXPECT_EQ(model->get_num_children(), 0u);
    EXPECT_TRUE(load(statements));
}

TEST_F(ObjLoad, ManyTrianglesSwitchToWideIndices)
{
    std::string text;
    // Taking i % 2 as z lifts the middle point, so the three positions are not on one line.
    for (int i = 0; i < 3; ++i)
        text += "v " + std::to_string(i) + " 0 " + std::to_string(i % 2) + "\n";
    for (int i = 0; i < 30000; ++i)
        text += "f 1 2 3\n";
    // 30000 triangles with unshared vertices give 90000 vertices, more than a 16-bit index can
    // hold, so the mesh must use 32-bit indices.
    ASSERT_TRUE(load(text));
    Mesh* mesh = find_mesh(model, "morva_obj_default_group");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->get_num_vertices(nullptr), 90000u);
    EXPECT_EQ(mesh->get_mesh_data()->index_width, 32u);
    unsigned int a, b, c;
    mesh->get_face_indexes(29999, &a, &b, &c);
    // The last face, 29999, uses vertices 89997 to 89999.
    EXPECT_EQ(c, 89999u);
}

// ---- materials ------------------------------------------------------------

struct MtlCase {
    // Google Test calls this to print a failing case as its label instead of as raw bytes.
    friend void PrintTo(const MtlCase& c, std::ostream* os) { *os << c.what; }

    // The label also becomes the test name through the lambda at the end of the instantiation.
    const char* what;
    const char* mtl;
    // The name that the OBJ text selects, and the name looked up in the model afterwards.
    const char* usemtl;
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    float shininess;
    float opacity;
};

// These are the values a material defined in a library gets when the library does not set them.
const vec4 kAmb(0.4f, 0.4f, 0.4f, 1.0f);
const vec4 kDif(0.7f, 0.7f, 0.8f, 1.0f);
const vec4 kLibSpec(0.2f, 0.2f, 0.2f, 1.0f);
// This specular value appears when usemtl names a material that no library defines, and also on
// the default material.
const vec4 kUseSpec(0.6f, 0.6f, 0.6f, 1.0f);
// Shininess is taken as Ns / 1000 * 128, and the default matches Ns 24, which gives 3.072. Ns 96
// gives 12.288.
const float kNs24 = 24.0f / 1000.0f * 128.0f;

// Reuses the ObjLoad fixture's load and material helpers, with one table row per run.
class MtlQuirks : public ObjLoad, public ::testing::WithParamInterface<MtlCase> {};

TEST_P(MtlQuirks, MaterialValues)
{
    const MtlCase& c = GetParam();
    // A single face selects the material, so the material is actually built.
    ASSERT_TRUE(
        load(std::string("mtllib scene.mtl\n") + kSquare + "usemtl " + c.usemtl + "\nf 1 2 3\n", c.mtl));
    const std::string name = std::string(c.usemtl);
    Material* m = material(name.c_str());
    ASSERT_NE(m, nullptr);
    const vec4 values[3] = {m->get_ambient(), m->get_diffuse(), m->get_specular()};
    const vec4 expected[3] = {c.ambient, c.diffuse, c.specular};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(values[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(values[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(values[i].z, expected[i].z) << i;
        EXPECT_FLOAT_EQ(values[i].w, expected[i].w) << i;
    }
    EXPECT_FLOAT_EQ(m->get_shininess(), c.shininess);
    EXPECT_FLOAT_EQ(m->get_opacity(), c.opacity);
}

// Notes on the table rows: Ns 0 gives 1, not 0. Ks is kept only when it comes after illum. Tr is
// taken directly as the opacity. A second newmtl with the same name starts again from the
// defaults. Lines that cannot be read leave the defaults in place.
INSTANTIATE_TEST_SUITE_P(
    Table, MtlQuirks,
    ::testing::Values(
        MtlCase{"colours", "newmtl m\nKa 0.1 0.2 0.3\nKd 0.4 0.5 0.6\n", "m", vec4(0.1f, 0.2f, 0.3f, 1),
                vec4(0.4f, 0.5f, 0.6f, 1), kLibSpec, kNs24, 1.0f},
        MtlCase{"ns96", "newmtl m\nNs 96\n", "m", kAmb, kDif, kLibSpec, 12.288f, 1.0f},
        MtlCase{"ns0", "newmtl m\nNs 0\n", "m", kAmb, kDif, kLibSpec, 1.0f, 1.0f},
        MtlCase{"ks_before_illum", "newmtl m\nKs 1 1 1\nillum 2\n", "m", kAmb, kDif, kLibSpec, kNs24, 1.0f},
        MtlCase{"ks_after_illum", "newmtl m\nillum 2\nKs 0.9 0.8 0.7\n", "m", kAmb, kDif,
                vec4(0.9f, 0.8f, 0.7f, 1), kNs24, 1.0f},
        MtlCase{"tr_zero", "newmtl m\nTr 0\n", "m", kAmb, kDif, kLibSpec, kNs24, 0.0f},
        MtlCase{"dissolve", "newmtl m\nd 0.25\n", "m", kAmb, kDif, kLibSpec, kNs24, 0.25f},
        MtlCase{"comment_lines", "# Kd 0 0 0\nnewmtl m\n#Kd 0 0 0\n\r\nKd 1 0 0\n", "m", kAmb,
                vec4(1, 0, 0, 1), kLibSpec, kNs24, 1.0f},
        MtlCase{"missing_numbers", "newmtl m\nKd\nNs\nd \n", "m", kAmb, kDif, kLibSpec, kNs24, 1.0f},
        MtlCase{"newmtl_reset", "newmtl m\nKd 0 0 0\nnewmtl m\n", "m", kAmb, kDif, kLibSpec, kNs24, 1.0f},
        MtlCase{"indented_keyword", "  \tnewmtl   m\n  Kd 0 1 0\n", "m", kAmb, vec4(0, 1, 0, 1), kLibSpec,
                kNs24, 1.0f},
        MtlCase{"crlf", "newmtl m\r\nKd 0 0 1\r\n", "m", kAmb, vec4(0, 0, 1, 1), kLibSpec, kNs24, 1.0f},
        // A trailing blank belongs to the defined name; usemtl reads a word.
        MtlCase{"trailing_blank", "newmtl m \nKd 0 0 0\n", "m", kAmb, kDif, kUseSpec, kNs24, 1.0f},
        MtlCase{"undefined", "newmtl other\n", "nothing", kAmb, kDif, kUseSpec, kNs24, 1.0f}),
    [](const ::testing::TestParamInfo<MtlCase>& info) { return std::string(info.param.what); });

// The first Kd belongs to the nameless newmtl. Red's colour comes from the second Kd, and the
// map_Kd with no file name adds nothing.
TEST_F(ObjLoad, NameAfterAKeywordIsReadWithinItsLine)
{
    // The keyword at the end of a line, or names after tabs: nothing is
    // taken from past the line.
    ASSERT_TRUE(load(std::string("mtllib scene.mtl\n") + kSquare + "usemtl red\nf 1 2 3\n",
                     "newmtl\nKd 0 0 0\nnewmtl\tred\nKd 1 0 0\nmap_Kd\nmap_Kd\t\tred.png\n"));
    Material* red = material("red");
    ASSERT_NE(red, nullptr);
    EXPECT_FLOAT_EQ(red->get_diffuse().x, 1.0f);
    ASSERT_EQ(red->async_loading_get_num_texture_filenames(), 1u);
    EXPECT_STREQ(red->async_loading_get_texture_filename(0), "red.png");
}

TEST_F(ObjLoad, DiffuseMapsGoToTheDeferredListUpToFour)
{
    // The first map keeps the space inside its name, and the fifth is dropped because the list
    // holds at most four.
    ASSERT_TRUE(load(std::string("mtllib scene.mtl\n") + kSquare + "usemtl m\nf 1 2 3\n",
                     "newmtl m\nmap_Kd a b.png\nmap_Kd 2.png\nmap_Kd 3.png\nmap_Kd 4.png\nmap_Kd 5.png\n"
                     "newmtl last\nmap_Kd tail.png")); // no newline at the end
    Material* m = material("m");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->async_loading_get_num_texture_filenames(), 4u);
    EXPECT_STREQ(m->async_loading_get_texture_filename(0), "a b.png");
    EXPECT_STREQ(m->async_loading_get_texture_filename(3), "4.png");
    // "last" is used by no face: not built. Its name survived the end of file.
    EXPECT_EQ(material("last"), nullptr);
    OBJ_Model obj;
    // The raw reading lists three materials, and the third is "last", whose map was read right up
    // to the end of the file.
    ASSERT_TRUE(loader.read_obj_file("scene.obj", obj));
    ASSERT_EQ(obj.materials.size(), 3u);
    EXPECT_EQ(obj.materials[2]->diffuse_maps[0], "tail.png");
}

TEST_F(ObjLoad, EachLoadHasMaterialsOfItsOwnUnlessSharingByNameIsOn)
{
    const std::string obj =
        std::string("mtllib scene.mtl\n") + kSquare + "usemtl m\nf 1 2 3\nusemtl n\nf 1 3 4\n";
    ASSERT_TRUE(load(obj, "newmtl m\nKd 1 0 0\nmap_Kd m.png\nnewmtl n\n"));
    Material* first = material("m");
    ASSERT_NE(first, nullptr);
    Mesh* mesh = find_mesh(model, "morva_obj_default_group");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->get_num_materials(), 2u);
    // The second face's material id is the id of n, as selected by the second usemtl.
    EXPECT_EQ(mesh->get_mesh_data()->face_material_ids[1], material("n")->get_id());
    // No face used the default material: it is not built.
    EXPECT_EQ(material("morva_obj_default_material"), nullptr);

    // Another file with a material of the same name keeps its own values.
    write_file(dir.file("other.obj"), std::string("mtllib other.mtl\n") + kSquare + "usemtl m\nf 1 2 3\n");
    write_file(dir.file("other.mtl"), "newmtl m\nKd 0 0 1\n");
    // The fixture releases only its own model, so this one is released by hand.
    Model* second = new Model;
    ASSERT_TRUE(loader.load_from_file(second, "other.obj"));
    Material* own = second->get_material_by_name("m");
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, first);
    EXPECT_FLOAT_EQ(own->get_diffuse().z, 1.0f);
    EXPECT_EQ(own->async_loading_get_num_texture_filenames(), 0u);
    EXPECT_FLOAT_EQ(first->get_diffuse().x, 1.0f);
    EXPECT_EQ(first->async_loading_get_num_texture_filenames(), 1u);
    second->release(nullptr, nullptr);

    // The host's switch brings back sharing by name through the manager:
    // the material made first is used unchanged by the next load.
    Loader3D::set_materials_shared_by_name(true);
    Model* shared_first = new Model;
    Model* shared_second = new Model;
    // Both results are stored and the switch is reset before any assertion runs. A failing ASSERT
    // returns early, so this order keeps sharing from leaking into later tests.
    const bool loaded =
        loader.load_from_file(shared_first, "scene.obj") && loader.load_from_file(shared_second, "other.obj");
    Loader3D::set_materials_shared_by_name(false);
    EXPECT_TRUE(loaded);
    Material* registered = dynamic_cast<Material*>(MaterialMgr::get()->get_resource("m"));
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(shared_first->get_material_by_name("m"), registered);
    EXPECT_EQ(shared_second->get_material_by_name("m"), registered);
    // The first load's red diffuse and its single map are kept; the blue from other.mtl is never
    // applied.
    EXPECT_FLOAT_EQ(registered->get_diffuse().x, 1.0f);
    EXPECT_EQ(registered->async_loading_get_num_texture_filenames(), 1u);
    shared_first->release(nullptr, nullptr);
    shared_second->release(nullptr, nullptr);
    // The manager is stopped only after both models have released the shared material.
    MaterialMgr::get()->stop(nullptr);
}

TEST_F(ObjLoad, MissingLibraryLeavesFirstUseDefaults)
{
    // No usemtl appears, so the face gets the default material, whose specular is the same 0.6 as
    // a name that no library defines.
    ASSERT_TRUE(load(std::string("mtllib nowhere.mtl\n") + kSquare + "f 1 2 3\n"));
    Material* m = material("morva_obj_default_material");
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->get_specular().x, 0.6f);
    Mesh* mesh = find_mesh(model, "morva_obj_default_group");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->get_mesh_data()->face_material_ids[0], m->get_id());
}

} // namespace
