// SPDX-License-Identifier: MIT
#include <morva/core/kernel.h>
#include <morva/core/kernel_aux.h>
#include <morva/core/plugin_mgr.h>
#include <morva/geometry/mesh.h>
#include <morva/loaders/loader3d.h>
#include <morva/scene/light.h>
#include <morva/scene/model.h>
#include <morva/shading/material.h>

#include <gtest/gtest.h>

#include <string>

#include "support/log_capture.h"
#include "support/temp_dir.h"

using namespace morva;
using morva_test::TempDir;
using morva_test::write_file;

namespace {

// Each test starts the kernel, which creates the core model loaders, and stops it afterwards.
// model_dir ends in a separator.
class KernelModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        Kernel::get()->start();
        write_file(dir.file("tri.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        // Declares one vertex but a face over vertices 1 to 3, so no loader should accept it.
        write_file(dir.file("broken.obj"), "v 0 0 0\nf 1 2 3\n");
        model_dir = dir.path() + "/";
    }
    void TearDown() override { Kernel::get()->stop(); }

    // Index-th loader-type plug-in in the registry; null when there are fewer, or when it is not a
    // Loader3D.
    static Loader3D* loader(unsigned long index)
    {
        return dynamic_cast<Loader3D*>(PluginMgr::get()->get_plugin_by_type(PLUGIN_TYPE_LOADER3D, index));
    }

    TempDir dir;
    std::string model_dir;
};

// A host's FBX loader stand-in: remembers what it was given.
class FakeFbxLoader : public Loader3D {
public:
    explicit FakeFbxLoader(bool succeed) : m_succeed(succeed)
    {
        set_type(PLUGIN_TYPE_LOADER3D);
        set_name("morva_plugin_fbx");
    }
    // Ignores the model and returns the fixed result, so a test can check which file name reached
    // the loader.
    bool load_from_file(Model*, const char* filename) override
    {
        last_file = filename;
        return m_succeed;
    }
    std::string last_file;

private:
    bool m_succeed;
};

// Expects exactly three core loaders, in this order, and a fourth index to be empty.
TEST_F(KernelModels, StartCreatesThe3dsThenTheObjThenTheGltfLoader)
{
    ASSERT_NE(loader(0), nullptr);
    ASSERT_NE(loader(1), nullptr);
    ASSERT_NE(loader(2), nullptr);
    EXPECT_EQ(loader(3), nullptr);
    EXPECT_STREQ(loader(0)->get_name(), "morva_plugin_core_lib3ds");
    EXPECT_STREQ(loader(1)->get_name(), "morva_plugin_core_obj");
    EXPECT_STREQ(loader(2)->get_name(), "morva_plugin_core_gltf");
    // A second call makes no more loaders.
    Kernel::get()->load_core_loader3d_plugins();
    EXPECT_EQ(loader(3), nullptr);
}

TEST_F(KernelModels, ModelsLoadThroughTheFirstLoaderThatReadsThem)
{
    Kernel* k = Kernel::get();
    // Loaded with the separate-arrays flag false and alignment 16; the checks below expect the
    // model to keep both.
    Model* model = k->load_model_from_file_v2("tri.obj", model_dir.c_str(), nullptr, false, 16);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->get_num_children(), 1u);
    EXPECT_FALSE(model->get_separate_vertex_arrays_state());
    EXPECT_EQ(model->get_vertex_alignment(), 16);
    model->release(nullptr, nullptr);

    // The OBJ helper path is expected to give separate vertex arrays.
    model = aux::load_model_from_file_obj("tri.obj", model_dir.c_str(), "");
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->get_separate_vertex_arrays_state());
    model->release(nullptr, nullptr);

    EXPECT_EQ(k->load_model_from_file("broken.obj", model_dir.c_str(), nullptr), nullptr);
    EXPECT_EQ(k->load_model_from_file("missing.obj", model_dir.c_str(), nullptr), nullptr);
    EXPECT_EQ(k->load_model_from_file(nullptr, model_dir.c_str(), nullptr), nullptr);
    // The 3DS loader cannot read an OBJ file, and without a host FBX loader the FBX helper finds
    // nothing.
    EXPECT_EQ(aux::load_model_from_file_lib3ds("tri.obj", model_dir.c_str(), nullptr), nullptr);
    EXPECT_EQ(aux::load_model_from_file_fbx("tri.obj", model_dir.c_str(), nullptr), nullptr);
}

TEST_F(KernelModels, UnloadingACoreLoaderForgetsIt)
{
    Kernel* k = Kernel::get();
    // Unloads the OBJ loader; the glTF loader then moves up to index 1.
    ASSERT_NE(k->unload_plugin(loader(1)), -1);
    ASSERT_STREQ(loader(1)->get_name(), "morva_plugin_core_gltf");
    EXPECT_EQ(k->load_model_from_file_obj("tri.obj", model_dir.c_str(), nullptr), nullptr);
    // The generic path has no OBJ reader left either.
    EXPECT_EQ(k->load_model_from_file("tri.obj", model_dir.c_str(), nullptr), nullptr);
}

// A directory without its separator is still a directory; a null one is
// none, not the one of the load before; a file that is not there is named
// once, not once by each loader that would have tried it.
TEST_F(KernelModels, ModelDirectoriesWithoutSeparatorOrNullWorkAndAMissingFileIsLoggedOnce)
{
    Kernel* k = Kernel::get();
    Model* model = k->load_model_from_file("tri.obj", dir.path().c_str(), nullptr);
    ASSERT_NE(model, nullptr);
    model->release(nullptr, nullptr);
    // A full file path with a null directory.
    model = k->load_model_from_file(dir.file("tri.obj").c_str(), nullptr, nullptr);
    ASSERT_NE(model, nullptr);
    model->release(nullptr, nullptr);
    model = k->load_model_from_file_obj(dir.file("tri.obj").c_str(), nullptr, nullptr);
    ASSERT_NE(model, nullptr);
    model->release(nullptr, nullptr);

    // Counts the captured log lines that name the full missing path.
    morva_test::LogCapture log;
    EXPECT_EQ(k->load_model_from_file("missing.obj", dir.path().c_str(), nullptr), nullptr);
    EXPECT_EQ(log.count(dir.file("missing.obj")), 1u);
}

TEST_F(KernelModels, FbxGoesToTheHostsLoaderOnly)
{
    FakeFbxLoader* fbx = new FakeFbxLoader(true);
    // Registers the fake so the FBX helper finds it as a loader plug-in.
    PluginMgr::get()->insert_plugin(fbx);
    Model* model = aux::load_model_from_file_fbx("scene.fbx", "/models/", "/res/");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(fbx->last_file, "scene.fbx");
    EXPECT_STREQ(fbx->get_model_dir(), "/models/");
    EXPECT_STREQ(fbx->get_resource_dir(), "/res/");
    model->release(nullptr, nullptr);
}

// ---- vertex colour ------------------------------------------------------------

class VertexColor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One vertex at the origin, normal +Y, colour 0.5 grey with alpha 1; the light has ambient
        // 0.2 and diffuse 1.
        mesh = new Mesh;
        mesh->set_vertex_alloc_params(false, 0);
        ASSERT_TRUE(mesh->alloc_vertex_data(1));
        mesh->set_vertex_position(0, vec4(0, 0, 0, 1));
        mesh->set_vertex_normal(0, vec4(0, 1, 0, 0));
        mesh->set_vertex_color(0, vec4(0.5f, 0.5f, 0.5f, 1));
        light = new Light;
        light->set_ambient(0.2f, 0.2f, 0.2f, 1);
        light->set_diffuse(1, 1, 1, 1);
    }
    void TearDown() override
    {
        mesh->release(nullptr, nullptr);
        light->release(nullptr, nullptr);
    }

    vec4 color(bool clamp, Light* l = nullptr)
    {
        // Starts at -9 so that any component left unwritten stands out; the call must return 1.
        vec4 out(-9, -9, -9, -9);
        EXPECT_EQ(Kernel::get()->compute_object_vertex_color(mesh, 0, out, nullptr, l, clamp), 1);
        return out;
    }

    Mesh* mesh = nullptr;
    Light* light = nullptr;
};

TEST_F(VertexColor, WithoutLightOrMaterialTheVertexColourGainsOne)
{
    const vec4 c = color(false);
    // No light and no material: each component is the vertex colour plus 1, so 0.5 gives 1.5 and
    // alpha 1 gives 2.
    EXPECT_FLOAT_EQ(c.x, 1.5f);
    EXPECT_FLOAT_EQ(c.w, 2.0f);
    // With clamping, 1.5 is capped at 1.
    EXPECT_FLOAT_EQ(color(true).x, 1.0f);
}

TEST_F(VertexColor, LightAboveAttenuatesWithDistance)
{
    light->set_position(0, 2, 0);
    light->set_radius(4);
    const vec4 c = color(false, light);
    // att = 1 - 2/4; ndotl = 1; (0.5 * 0.2 + 1) * 0.5.
    EXPECT_FLOAT_EQ(c.x, 0.55f);
    // Alpha: (1 * 1 + 1) * 0.5 gives 1.
    EXPECT_FLOAT_EQ(c.w, (1.0f * 1.0f + 1.0f) * 0.5f);
    // A radius equal to the distance of 2 gives an attenuation of 1 - 2/2 = 0, so the colour is 0.
    light->set_radius(2);
    EXPECT_FLOAT_EQ(color(false, light).x, 0.0f);
}

TEST_F(VertexColor, RadiusZeroReachesOnlyItsOwnPosition)
{
    light->set_radius(0);
    light->set_position(0, 1, 0);
    // At distance 1 from a zero-radius light, every component, alpha included, is 0.
    const vec4 far = color(false, light);
    EXPECT_FLOAT_EQ(far.x, 0.0f);
    EXPECT_FLOAT_EQ(far.w, 0.0f);
    light->set_position(0, 0, 0);
    EXPECT_FLOAT_EQ(color(false, light).x, 0.1f); // ambient only: d is 0, ndotl 0
}

TEST_F(VertexColor, GivenTransformAndLightPositionReplaceTheObjects)
{
    // A radius of 10 at distance 5 gives an attenuation of 0.5.
    light->set_radius(10);
    mat4 up;
    up.init_translate(0, 5, 0);
    vec4 out;
    ASSERT_EQ(aux::compute_object_vertex_color_v2(mesh, up, 0, out, nullptr, light, vec4(0, 0, 0, 1), false),
              1);
    // The vertex at (0, 5, 0) faces away from a light at the origin.
    EXPECT_FLOAT_EQ(out.x, (0.1f - 1.0f) * 0.5f);
}

TEST_F(VertexColor, IndexPastTheVerticesWritesNothing)
{
    vec4 out(7, 7, 7, 7);
    // Index 1 is past the single vertex. Like ~0ul and a null mesh, it returns 0 and leaves `out`
    // at 7.
    EXPECT_EQ(Kernel::get()->compute_object_vertex_color(mesh, 1, out, nullptr, light, true), 0);
    EXPECT_EQ(Kernel::get()->compute_object_vertex_color(mesh, ~0ul, out, nullptr, nullptr, true), 0);
    EXPECT_EQ(Kernel::get()->compute_object_vertex_color(nullptr, 0, out, nullptr, nullptr, true), 0);
    EXPECT_FLOAT_EQ(out.x, 7.0f);
}

} // namespace
