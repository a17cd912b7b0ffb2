// SPDX-License-Identifier: MIT
// The glTF loader on small files the tests write: what it reads, and what
// it refuses or clamps in untrusted files.
#include <gtest/gtest.h>

#include "gltf_fixture.h"
#include "gltf_support.h"
#include "support/bmp_file.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <morva/core/kernel.h>
#include <morva/geometry/mesh.h>
#include <morva/loaders/loader3d_gltf.h>
#include <morva/scene/model.h>
#include <morva/shading/image_codec_stb.h>
#include <morva/shading/material.h>
#include <morva/shading/material_mgr.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

using namespace morva;
using morva_test::GltfFixture;
using morva_test::LogCapture;
using morva_test::one_primitive;
using morva_test::raw_bytes;
using morva_test::TempDir;
using morva_test::world_stats;
using morva_test::WorldStats;
using morva_test::write_file;

namespace {

// glTF componentType codes for the accessor data the tests write.
constexpr int kFloat = 5126;
constexpr int kUByte = 5121;
constexpr int kUShort = 5123;
constexpr int kUInt = 5125;

// Three triangles' worth of a quad strip in the XY plane, counter-clockwise
// seen from +z.
const std::vector<float> kStrip = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0};
// The same for a fan around the first vertex.
const std::vector<float> kFan = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, -1, 0.5f, 0};

// Each test gets the material and texture managers started with the stb codec, plus a fresh models
// directory. Every loaded model is kept and released in TearDown, so meshes from an earlier load
// in the same test can still be compared.
class GltfLoader : public ::testing::Test {
protected:
    void SetUp() override
    {
        MaterialMgr::get()->start(nullptr);
        TextureMgr::get()->start(nullptr);
        // Needed to decode images held in a file's buffer, such as the BMP in the material test.
        TextureMgr::get()->register_image_codec_plugin(new ImageCodecStb);
        model_dir = dir.path() + "/models/";
        // The models directory lies inside the temporary directory, so tests can place files
        // beside it and outside it, such as outside.bin.
        ASSERT_EQ(mkdir(model_dir.c_str(), 0700), 0);
    }
    void TearDown() override
    {
        for (Model* m : models)
            m->release(nullptr, nullptr);
        MaterialMgr::get()->stop(nullptr);
        TextureMgr::get()->stop(nullptr);
    }

    // Writes `text` as models/<name> and loads it; the model stays for the test.
    bool load(const std::string& text, const std::string& name = "m.gltf")
    {
        // Each call uses a new loader whose model directory is the one relative URIs are resolved
        // against.
        write_file(model_dir + name, text);
        Loader3D_glTF loader;
        loader.set_model_dir(model_dir.c_str());
        model = new Model;
        // The model is recorded before loading, so a failed load is released in TearDown as well.
        models.push_back(model);
        const bool ok = loader.load_from_file(model, name.c_str());
        // Stats are taken even when the load fails, overwriting the previous load's.
        stats = world_stats(model);
        return ok;
    }

    // Depth-first search from the model through its children, returning the first Mesh or null.
    // Children are popped from the back, so the last child's subtree is searched first.
    Mesh* first_mesh() const
    {
        std::vector<Node*> stack = {model};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            if (Mesh* m = dynamic_cast<Mesh*>(n))
                return m;
            for (unsigned long i = 0; i < n->get_num_children(); ++i)
                stack.push_back(n->get_child(i));
        }
        return nullptr;
    }

    // Tests count or search the captured lines, and some clear them between loads.
    LogCapture log{LOG_LEVEL_INFO};
    TempDir dir;
    std::string model_dir;
    Model* model = nullptr;
    std::vector<Model*> models;
    WorldStats stats;
};

TEST_F(GltfLoader, RecognisesGltfByContentWhateverItsName)
{
    // Explicit lengths are required because the binary header holds zero bytes. A JSON object
    // after leading whitespace passes, while OBJ text and JSON without an asset member do not.
    EXPECT_TRUE(Loader3D_glTF::recognises("glTF\x02\0\0\0", 8));
    EXPECT_TRUE(Loader3D_glTF::recognises(" \n{\"asset\":{}}", 14));
    EXPECT_FALSE(Loader3D_glTF::recognises("v 0 0 0\nf 1 2 3\n", 16));
    EXPECT_FALSE(Loader3D_glTF::recognises("{\"a\":1}", 7));

    GltfFixture f;
    const int pos = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    // The ".dat" name leaves only the content to pick the loader.
    write_file(model_dir + "triangle.dat",
               one_primitive(f, "{\"attributes\":{\"POSITION\":" + std::to_string(pos) + "}}"));
    // Through the kernel, which tries the 3DS and OBJ loaders first.
    Kernel::get()->start();
    // The kernel has to be started before this call and stopped only after the model is released.
    Model* m = Kernel::get()->load_model_from_file("triangle.dat", model_dir.c_str(), nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(world_stats(m).triangles, 1u);
    m->release(nullptr, nullptr);
    Kernel::get()->stop();
}

// mode is the glTF primitive mode, 4 triangles, 5 strip or 6 fan; triangles is the expected count.
struct ModeCase {
    int mode;
    bool indexed;
    unsigned long triangles;
};

class GltfModes : public GltfLoader, public ::testing::WithParamInterface<ModeCase> {};

// Strips and fans become triangles that all face the way the first does;
// every index and component type is read.
TEST_P(GltfModes, TriangulatesWithTheFirstTrianglesWinding)
{
    const ModeCase c = GetParam();
    GltfFixture f;
    // A fan needs vertices placed around vertex 0. Read as a fan, kStrip would give triangle (0,
    // 2, 3) a clockwise winding in the file itself.
    const int pos = f.floats(c.mode == 6 ? kFan : kStrip, "VEC3");
    std::string primitive =
        "{\"mode\":" + std::to_string(c.mode) + ",\"attributes\":{\"POSITION\":" + std::to_string(pos) + "}";
    if (c.indexed) {
        // The same order through each index type in turn.
        const int types[] = {kUByte, kUShort, kUInt};
        // mode % 3 maps triangles to unsigned short, strips to unsigned int and fans to unsigned
        // byte, so the indexed cases cover all three widths.
        const int type = types[c.mode % 3];
        std::string bytes;
        // Identity indices 0 to 4, each written in the chosen width.
        for (uint32_t i = 0; i < 5; ++i)
            bytes += type == kUByte    ? raw_bytes(std::vector<uint8_t>{uint8_t(i)})
                     : type == kUShort ? raw_bytes(std::vector<uint16_t>{uint16_t(i)})
                                       : raw_bytes(std::vector<uint32_t>{i});
        // Triangle mode reads only the first three indices, giving one triangle; strips and fans
        // read all five, giving three.
        const int idx = f.accessor(f.view(bytes), type, c.mode == 4 ? 3 : 5, "SCALAR");
        primitive += ",\"indices\":" + std::to_string(idx);
    }
    ASSERT_TRUE(load(one_primitive(f, primitive + "}")));
    EXPECT_EQ(stats.triangles, c.triangles);
    Mesh* mesh = first_mesh();
    ASSERT_NE(mesh, nullptr);
    for (unsigned long t = 0; t < c.triangles; ++t) {
        unsigned a, b, cc;
        mesh->get_face_indexes(t, &a, &b, &cc);
        const vec4 p0 = mesh->get_vertex_position(a), p1 = mesh->get_vertex_position(b),
                   p2 = mesh->get_vertex_position(cc);
        // The 2D cross product of the edges: positive means counter-clockwise seen from +z. (0,0),
        // (1,0), (0,1) gives 1·1 − 0·0 = 1.
        const float z = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
        EXPECT_GT(z, 0.0f) << "triangle " << t << " turned over";
        // Normals were not in the file: computed, facing the viewer.
        EXPECT_NEAR(mesh->get_vertex_normal(a).z, 1.0f, 1e-5f);
    }
}

std::string mode_case_name(const ::testing::TestParamInfo<ModeCase>& info)
{
    static const char* const kNames[] = {"Triangles", "Strip", "Fan"};
    // Indexes by mode − 4, which holds for the modes 4 to 6 used here; {5, true} becomes
    // "StripIndexed".
    return std::string(kNames[info.param.mode - 4]) + (info.param.indexed ? "Indexed" : "Plain");
}

INSTANTIATE_TEST_SUITE_P(Modes, GltfModes,
                         ::testing::Values(ModeCase{4, false, 1}, ModeCase{4, true, 1}, ModeCase{5, false, 3},
                                           ModeCase{5, true, 3}, ModeCase{6, false, 3}, ModeCase{6, true, 3}),
                         mode_case_name);

TEST_F(GltfLoader, LineAndPointPrimitivesAreSkippedWithOneLine)
{
    GltfFixture f;
    const int pos = f.floats(kStrip, "VEC3");
    const std::string p = std::to_string(pos);
    // Primitive modes 1 (lines) and 0 (points) are dropped, while the third primitive has no mode
    // and so uses triangles. That leaves one mesh and a single log line covering both skips.
    ASSERT_TRUE(load(f.json(",\"meshes\":[{\"primitives\":[{\"mode\":1,\"attributes\":{\"POSITION\":" + p +
                            "}},{\"mode\":0,\"attributes\":{\"POSITION\":" + p +
                            "}},{\"attributes\":{\"POSITION\":" + p +
                            "}}]}],\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}]")));
    EXPECT_EQ(stats.meshes, 1u);
    EXPECT_EQ(log.count("point and line primitives are not loaded"), 1u);
}

TEST_F(GltfLoader, ReadsNormalizedIntegersStridesAndSparseAccessors)
{
    GltfFixture f;
    // Interleaved: position (3 floats) then a normalized RGBA byte colour,
    // 16 bytes a vertex.
    std::string interleaved;
    const float xyz[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int v = 0; v < 3; ++v) {
        interleaved += raw_bytes(std::vector<float>(xyz[v], xyz[v] + 3));
        interleaved += raw_bytes(std::vector<uint8_t>{255, 0, 51, 255});
    }
    const int view = f.view(interleaved, 16);
    const int pos = f.accessor(view, kFloat, 3, "VEC3");
    // Normalized unsigned bytes are divided by 255: 51 becomes 0.2 and 255 becomes 1.
    const int col = f.accessor(view, kUByte, 3, "VEC4", ",\"byteOffset\":12,\"normalized\":true");
    // Texture coordinates: all zero but vertex 2, given sparsely.
    const int sidx = f.view(raw_bytes(std::vector<uint16_t>{2, 0}));
    const int sval = f.view(raw_bytes(std::vector<float>{0.25f, 0.75f}));
    // The base has no view and so is all zeros. Sparse count 1 reads only index 2 from {2, 0} and
    // sets that vertex to (0.25, 0.75).
    const int uv =
        f.accessor(-1, kFloat, 3, "VEC2",
                   ",\"sparse\":{\"count\":1,\"indices\":{\"bufferView\":" + std::to_string(sidx) +
                       ",\"componentType\":5123},\"values\":{\"bufferView\":" + std::to_string(sval) + "}}");
    ASSERT_TRUE(load(one_primitive(f, "{\"attributes\":{\"POSITION\":" + std::to_string(pos) +
                                          ",\"COLOR_0\":" + std::to_string(col) +
                                          ",\"TEXCOORD_0\":" + std::to_string(uv) + "}}")));
    Mesh* mesh = first_mesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->get_num_vertices(nullptr), 3u);
    EXPECT_FLOAT_EQ(mesh->get_vertex_position(1).x, 1.0f);
    EXPECT_FLOAT_EQ(mesh->get_vertex_position(2).y, 1.0f);
    const vec4 c = mesh->get_vertex_color(1);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 0.0f);
    EXPECT_FLOAT_EQ(c.z, 0.2f);
    EXPECT_FLOAT_EQ(mesh->get_vertex_uv(0, 0).x, 0.0f);
    EXPECT_FLOAT_EQ(mesh->get_vertex_uv(2, 0).x, 0.25f);
    // v turned over: the file counts it from the image's top row.
    EXPECT_FLOAT_EQ(mesh->get_vertex_uv(0, 0).y, 1.0f);
    EXPECT_FLOAT_EQ(mesh->get_vertex_uv(2, 0).y, 0.25f);
}

TEST_F(GltfLoader, NodeTransformsFollowTheFile)
{
    GltfFixture f;
    const int pos = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    // Parent: translation (10, 0, 0), scale 2. Child: 90 degrees about z,
    // then its own matrix translation (0, 0, 5) given as a matrix on a
    // grandchild.
    ASSERT_TRUE(load(
        f.json(",\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(pos) +
               "}}]}],\"nodes\":[{\"translation\":[10,0,0],\"scale\":[2,2,2],\"children\":[1]},"
               "{\"rotation\":[0,0,0.70710678,0.70710678],\"children\":[2]},"
               "{\"matrix\":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,5,1],\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}]")));
    // (1, 0, 0) -> (0, 1, 5) -> (0, 2, 10) + (10, 0, 0); (0, 1, 0) -> (-1, 0, 5) -> (8, 0, 10).
    EXPECT_NEAR(stats.lo.x, 8.0f, 1e-4f);
    // The origin ends at (10, 0, 10): the grandchild's z of 5 is doubled by the parent's scale, so
    // every vertex has z = 10.
    EXPECT_NEAR(stats.hi.x, 10.0f, 1e-4f);
    EXPECT_NEAR(stats.lo.y, 0.0f, 1e-4f);
    EXPECT_NEAR(stats.hi.y, 2.0f, 1e-4f);
    EXPECT_NEAR(stats.lo.z, 10.0f, 1e-4f);
    EXPECT_NEAR(stats.hi.z, 10.0f, 1e-4f);
}

TEST_F(GltfLoader, TheDefaultSceneOrElseTheFirstIsLoaded)
{
    GltfFixture f;
    const int pos = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    const std::string rest =
        ",\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(pos) +
        "}}]}],\"nodes\":[{\"mesh\":0},{\"mesh\":0,\"translation\":[5,0,0]}],"
        "\"scenes\":[{\"nodes\":[0]},{\"nodes\":[1]}]";
    // With "scene":1 the second scene's node, moved to x = 5, is loaded. Without a scene member
    // the first scene, at the origin, is loaded.
    ASSERT_TRUE(load(f.json(rest + ",\"scene\":1")));
    EXPECT_NEAR(stats.lo.x, 5.0f, 1e-5f);
    ASSERT_TRUE(load(f.json(rest)));
    EXPECT_NEAR(stats.lo.x, 0.0f, 1e-5f);
}

TEST_F(GltfLoader, AMeshUsedByTwoNodesIsStoredOnce)
{
    GltfFixture f;
    const int pos = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    ASSERT_TRUE(
        load(f.json(",\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(pos) +
                    "}}]}],\"nodes\":[{\"mesh\":0},{\"mesh\":0,\"translation\":[5,0,0]}],"
                    "\"scenes\":[{\"nodes\":[0,1]}]")));
    // Both nodes appear as mesh nodes; the translated copy's (1, 0, 0) sets hi.x to 5 + 1 = 6.
    EXPECT_EQ(stats.meshes, 2u);
    EXPECT_NEAR(stats.hi.x, 6.0f, 1e-5f);
}

TEST_F(GltfLoader, ACycleOfNodesIsWalkedOnce)
{
    GltfFixture f;
    const int pos = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    // Node 0 leads to node 1, which lists 0 and itself, and the scene names 0 twice. Every repeat
    // is skipped, leaving one mesh, and the log reports repeats in a single line.
    ASSERT_TRUE(
        load(f.json(",\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(pos) +
                    "}}]}],\"nodes\":[{\"mesh\":0,\"children\":[1]},{\"children\":[0,1]}],"
                    "\"scenes\":[{\"nodes\":[0,0]}]")));
    EXPECT_EQ(stats.meshes, 1u);
    EXPECT_EQ(log.count("reached a second time"), 1u);
}

TEST_F(GltfLoader, TrianglesWithIndicesPastTheVerticesAreLeftOut)
{
    GltfFixture f;
    const int pos = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    const int idx =
        f.accessor(f.view(raw_bytes(std::vector<uint16_t>{0, 1, 2, 0, 1, 9, 7, 1, 2})), kUShort, 9, "SCALAR");
    ASSERT_TRUE(load(one_primitive(f, "{\"attributes\":{\"POSITION\":" + std::to_string(pos) +
                                          "},\"indices\":" + std::to_string(idx) + "}")));
    EXPECT_EQ(stats.triangles, 1u);
    EXPECT_EQ(log.count("indices past their vertex count"), 1u);
}

TEST_F(GltfLoader, ManyVerticesGet32BitIndices)
{
    GltfFixture f;
    std::vector<float> p;
    // 70002 vertices, a multiple of three, give 23334 triangles of (0,0,k), (1,0,k), (0,1,k). That
    // is more vertices than 16-bit indices can address, so the width must be 32.
    const int n = 70002;
    for (int i = 0; i < n; ++i) {
        p.push_back(float(i % 3 == 1));
        p.push_back(float(i % 3 == 2));
        p.push_back(float(i / 3));
    }
    const int pos = f.floats(p, "VEC3");
    ASSERT_TRUE(load(one_primitive(f, "{\"attributes\":{\"POSITION\":" + std::to_string(pos) + "}}")));
    EXPECT_EQ(stats.triangles, unsigned(n / 3));
    ASSERT_NE(first_mesh(), nullptr);
    EXPECT_EQ(first_mesh()->get_mesh_data()->index_width, 32u);
}

// Each a file that must be refused, with words of its log line.
struct Refusal {
    // name becomes the test's name, accessors is accessor 0's JSON text, and log is a substring
    // expected in the log.
    const char* name;
    const char* accessors;
    const char* log;
};

class GltfRefusals : public GltfLoader, public ::testing::WithParamInterface<Refusal> {};

TEST_P(GltfRefusals, BrokenDataIsRefusedWithItsReason)
{
    const Refusal r = GetParam();
    GltfFixture f;
    f.view(raw_bytes(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0})); // view 0: 36 bytes
    // Pushed as raw text so each case sets every member, including out-of-range values.
    f.accessors.push_back(r.accessors);
    EXPECT_FALSE(load(one_primitive(f, "{\"attributes\":{\"POSITION\":0}}")));
    EXPECT_TRUE(log.contains(r.log)) << r.name;
}

// Count 4 VEC3 floats is 48 bytes against the 36-byte view. Offset 4294967292 plus 12 bytes passes
// 2^32 and would wrap to 8 in a 32-bit sum. A count of 4000000000 × 12 bytes has no view to bound
// it. MAT4 does not fit POSITION, and view 7 does not exist.
INSTANTIATE_TEST_SUITE_P(
    Accessors, GltfRefusals,
    ::testing::Values(
        Refusal{"PastItsView", "{\"bufferView\":0,\"componentType\":5126,\"count\":4,\"type\":\"VEC3\"}",
                "accessor runs past buffer view 0"},
        Refusal{"OffsetPastItsView",
                "{\"bufferView\":0,\"byteOffset\":4294967292,\"componentType\":5126,\"count\":1,\"type\":"
                "\"VEC3\"}",
                "accessor runs past buffer view 0"},
        Refusal{"HugeCountWithoutData", "{\"componentType\":5126,\"count\":4000000000,\"type\":\"VEC3\"}",
                "larger than the file allows"},
        Refusal{"HugeSparseCount",
                "{\"componentType\":5126,\"count\":4000000000,\"type\":\"VEC3\",\"sparse\":{\"count\":1,"
                "\"indices\":{\"bufferView\":0,\"componentType\":5125},\"values\":{\"bufferView\":0}}}",
                "larger than the file allows"},
        Refusal{"WrongElementType", "{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"MAT4\"}",
                "cannot take"},
        Refusal{"MissingView", "{\"bufferView\":7,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"}",
                "buffer view 7 does not exist"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(GltfLoader, AViewPastItsBufferIsRefused)
{
    GltfFixture f;
    f.view(raw_bytes(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    // Offset 8 plus length 36 reaches byte 44 of a 36-byte buffer.
    f.views[0] = "{\"buffer\":0,\"byteOffset\":8,\"byteLength\":36}";
    f.accessors.push_back("{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"}");
    EXPECT_FALSE(load(one_primitive(f, "{\"attributes\":{\"POSITION\":0}}")));
    EXPECT_TRUE(log.contains("buffer view 0 runs past its buffer"));
}

TEST_F(GltfLoader, DeeplyNestedJsonIsRefusedBeforeParsing)
{
    GltfFixture f;
    const int pos = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    // 100000 nested arrays under extras; the log must name the nesting.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(load(one_primitive(f, "{\"attributes\":{\"POSITION\":" + std::to_string(pos) + "}}",
                                    ",\"extras\":" + deep)));
    EXPECT_TRUE(log.contains("nested too deeply"));
}

TEST_F(GltfLoader, ExternalFilesAreReadOnlyFromTheModelsDirectory)
{
    GltfFixture f;
    const int pos = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    const std::string primitive = "{\"attributes\":{\"POSITION\":" + std::to_string(pos) + "}}";
    write_file(model_dir + "inside.bin", f.bin);
    write_file(dir.path() + "/outside.bin", f.bin);
    // link.bin sits inside the models directory but points to a file outside it.
    ASSERT_EQ(symlink((dir.path() + "/outside.bin").c_str(), (model_dir + "link.bin").c_str()), 0);

    EXPECT_TRUE(load(f.json(",\"meshes\":[{\"primitives\":[" + primitive +
                                "]}],\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}]",
                            "inside.bin")));
    // The parent-relative path and the symlink both resolve outside and are refused; the log is
    // cleared first so each check sees only that load's lines.
    const char* const outside[] = {"../outside.bin", "link.bin"};
    for (const char* uri : outside) {
        log.clear();
        EXPECT_FALSE(load(f.json(",\"meshes\":[{\"primitives\":[" + primitive +
                                     "]}],\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}]",
                                 uri)))
            << uri;
        EXPECT_TRUE(log.contains("outside the model's directory")) << uri;
    }
    log.clear();
    const std::string absolute = dir.path() + "/outside.bin";
    EXPECT_FALSE(load(f.json(",\"meshes\":[{\"primitives\":[" + primitive +
                                 "]}],\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}]",
                             absolute)));
    // Looked up under the model's directory: not found there.
    EXPECT_TRUE(log.contains("not loaded")) << absolute;
}

TEST_F(GltfLoader, ARequiredExtensionItLacksFailsTheLoadByName)
{
    GltfFixture f;
    const int pos = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    const std::string primitive = "{\"attributes\":{\"POSITION\":" + std::to_string(pos) + "}}";
    // An unsupported extension listed as required fails the load. The same one only listed as used
    // loads, with one line naming it.
    EXPECT_FALSE(load(one_primitive(
        f, primitive, ",\"extensionsUsed\":[\"EXT_made_up\"],\"extensionsRequired\":[\"EXT_made_up\"]")));
    EXPECT_TRUE(log.contains("required extension EXT_made_up not supported"));
    // Only used: drawn without it, one line.
    log.clear();
    EXPECT_TRUE(load(one_primitive(f, primitive, ",\"extensionsUsed\":[\"EXT_made_up\"],\"animations\":[]")));
    EXPECT_EQ(log.count("extensions not applied: EXT_made_up"), 1u);
}

TEST_F(GltfLoader, MaterialsBelongToTheirLoadAndMapMetallicRoughness)
{
    GltfFixture f;
    const int pos = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    const int uv = f.floats({0, 0, 1, 0, 0, 1}, "VEC2");
    // A 2×2 red BMP placed in a buffer view and referenced as image 0.
    morva_test::write_bmp(dir.path() + "/red.bmp", 2, 2, 255, 0, 0);
    const std::string image = morva_test::read_file(dir.path() + "/red.bmp");
    const int img = f.view(image);
    const std::string text = one_primitive(
        f,
        "{\"attributes\":{\"POSITION\":" + std::to_string(pos) + ",\"TEXCOORD_0\":" + std::to_string(uv) +
            "},\"material\":0}",
        ",\"materials\":[{\"name\":\"paint\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,0.5,0,1],"
        "\"metallicFactor\":0,\"roughnessFactor\":1,\"baseColorTexture\":{\"index\":0}},\"emissiveFactor\":["
        "0,0,0.5]}],"
        "\"textures\":[{\"source\":0,\"sampler\":0}],\"images\":[{\"bufferView\":" +
            std::to_string(img) +
            ",\"mimeType\":\"image/bmp\"}],\"samplers\":[{\"wrapS\":33071,\"wrapT\":33071,\"magFilter\":9728,"
            "\"minFilter\":9728}]");
    // The same text is loaded under two file names: each load gets its own Material with a
    // different name, and gltf_material_name recovers "paint" from both.
    ASSERT_TRUE(load(text, "a.gltf"));
    Mesh* first = first_mesh();
    ASSERT_TRUE(load(text, "b.gltf"));
    Mesh* second = first_mesh();
    ASSERT_TRUE(first && second && first->get_num_materials() == 1 && second->get_num_materials() == 1);
    Material* a = first->get_material_by_index(0);
    Material* b = second->get_material_by_index(0);
    EXPECT_NE(a, b);
    EXPECT_STRNE(a->get_name(), b->get_name());
    EXPECT_EQ(morva_test::gltf_material_name(a->get_name()), "paint");
    EXPECT_EQ(morva_test::gltf_material_name(b->get_name()), "paint");
    // Not metallic, fully rough: the base colour as diffuse, no highlight.
    EXPECT_FLOAT_EQ(a->get_diffuse().y, 0.5f);
    EXPECT_FLOAT_EQ(a->get_specular().x, 0.0f);
    EXPECT_FLOAT_EQ(a->get_shininess(), 1.0f);
    EXPECT_FLOAT_EQ(a->get_ambient().z, 0.5f); // the emission
    ASSERT_EQ(a->get_num_textures(), 1u);
    Texture* t = a->get_texture_by_index(0);
    EXPECT_STREQ(t->get_name(), "*0");
    EXPECT_EQ(t->get_width(), 2u);
    // Sampler 33071 is glTF's CLAMP_TO_EDGE and 9728 is NEAREST.
    EXPECT_EQ(t->get_addressing_mode(), SAMPLER_ADDRESSING_CLAMP);
    EXPECT_EQ(t->get_filtering_mode(), SAMPLER_FILTERING_NEAREST);
}

} // namespace
