// SPDX-License-Identifier: MIT
// A loaded model on screen with nothing but the engine's default programs
// and its model-bounds framing, as examples/model and morva-view draw it.
#include "support/gl_fixture.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"

#include <morva/core/kernel.h>
#include <morva/geometry/mesh.h>
#include <morva/scene/camera.h>
#include <morva/scene/light.h>
#include <morva/scene/model.h>
#include <morva/scene/node_bounds.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_mgr.h>
#include <morva/shading/material.h>

#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace morva;
using namespace morva_test;

namespace {

class ModelView : public GlProfileTest {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    GlWindowOptions options() const override
    {
        GlWindowOptions o = GlProfileTest::options();
        o.width = kWidth;
        o.height = kHeight;
        return o;
    }

    void SetUp() override
    {
        // The loaders and the image codec come with the kernel's start.
        Kernel::get()->start();
        GlProfileTest::SetUp();
    }

    void TearDown() override
    {
        if (model)
            model->release(renderer(), nullptr);
        if (camera)
            camera->release(renderer(), nullptr);
        GlProfileTest::TearDown();
        Kernel::get()->stop();
    }

    Model* load(const std::string& path)
    {
        const std::string dir = path.substr(0, path.rfind('/') + 1);
        model = Kernel::get()->load_model_from_file(path.c_str() + dir.size(), dir.c_str(), dir.c_str());
        if (model)
            model->async_texture_loading_process_all_materials(renderer(), dir.c_str(), PIXEL_FORMAT_UNKNOWN,
                                                               false, model);
        return model;
    }

    // Frames the model from `direction` and draws it once.
    bool draw(const vec4& direction, const vec4& up)
    {
        camera = new Camera();
        camera->set_viewport(0, 0, kWidth, kHeight);
        camera->set_aspect(float(kWidth) / float(kHeight));
        if (!frame_camera_on_node(camera, model, direction, up))
            return false;
        renderer()->set_depth_test_state(true);
        renderer()->clear_color_depth_buffers(0.1f, 0.1f, 0.15f, 1.0f, 1.0f);
        camera->bind(renderer(), true, false, true, true, false);
        for (unsigned long i = 0; i < model->get_num_children(); ++i)
            model->get_child(i)->render(renderer(), model->get_child(i));
        return true;
    }

    Model* model = nullptr;
    Camera* camera = nullptr;
};

bool is_background(const Rgba& p)
{
    return std::abs(p.r - 26) <= 1 && std::abs(p.g - 26) <= 1 && std::abs(p.b - 38) <= 1;
}

// The horse of glmark2, stood upright, lit by the default program's headlight
// and framed by its bounds: it fills the picture along one side, is taller
// than wide (it rears) and is shaded, not flat.
TEST_P(ModelView, HorseWithDefaultProgramReferenceImage)
{
    GpuProgramMgr::get()->set_default_programs_for_models(renderer(), true);
    const char* path = "/usr/share/glmark2/models/horse.3ds";
    ASSERT_TRUE(load(path));
    // Modelled with Y up; the 3DS loader reads files as Z up.
    model->set_orientation_euler_xyz(model_file_upright_angle(path, 'y'), 0, 0);
    ASSERT_TRUE(draw(vec4(1.0f, 0.5f, 1.5f, 0.0f), vec4(0, 1, 0, 0)));
    const RgbaImage image = read_framebuffer(0, 0, kWidth, kHeight);

    int lo_x = kWidth, hi_x = -1, lo_y = kHeight, hi_y = -1, darkest = 255, brightest = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &image.pixels[size_t(y * kWidth + x) * 4];
            if (is_background({p[0], p[1], p[2], p[3]}))
                continue;
            lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x);
            lo_y = std::min(lo_y, y), hi_y = std::max(hi_y, y);
            darkest = std::min(darkest, int(p[1])), brightest = std::max(brightest, int(p[1]));
        }
    }
    const bool fills_width = hi_x - lo_x + 1 >= kWidth * 85 / 100;
    const bool fills_height = hi_y - lo_y + 1 >= kHeight * 85 / 100;
    EXPECT_TRUE(fills_width || fills_height)
        << "x " << lo_x << ".." << hi_x << ", y " << lo_y << ".." << hi_y;
    EXPECT_GT(hi_y - lo_y, hi_x - lo_x);
    EXPECT_GT(brightest - darkest, 60) << "the model looks flat: no per-pixel lighting";
    EXPECT_TRUE(matches_reference(std::string("model_horse_default_program_") + to_string(profile()), image));
}

// A quad textured with four coloured corners, made into an OBJ file with its
// material and PNG, as a modelling tool writes them (v = 0 at the image's
// bottom row). Seen from the front it shows the picture as painted.
TEST_P(ModelView, TexturedModelShowsItsTextureUpright)
{
    TempDir dir;
    // Rows top first, as image files store them: red top left, green top
    // right, blue bottom left, white bottom right.
    const uint8_t pixels[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    ASSERT_TRUE(stbi_write_png(dir.file("corners.png").c_str(), 2, 2, 4, pixels, 8));
    write_file(dir.file("quad.mtl"), "newmtl painted\nKa 1 1 1\nKd 1 1 1\nKs 0 0 0\nmap_Kd corners.png\n");
    write_file(dir.file("quad.obj"), "mtllib quad.mtl\n"
                                     "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                                     "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
                                     "usemtl painted\nf 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n");
    GpuProgramMgr::get()->set_default_programs_for_models(renderer(), true);
    ASSERT_TRUE(load(dir.file("quad.obj")));
    Material* material =
        model->get_child(0) ? dynamic_cast<Object*>(model->get_child(0))->get_material_by_index(0) : nullptr;
    ASSERT_TRUE(material);
    ASSERT_EQ(material->get_num_textures(), 1ul);
    EXPECT_EQ(material->get_gpu_program(), GpuProgramMgr::get()->get_default_program(
                                               renderer(), GpuProgramMgr::kDefaultLitTexturedProgram));
    ASSERT_TRUE(draw(vec4(0, 0, 1, 0), vec4(0, 1, 0, 0)));

    // The texel centres: the framed quad is about as high as the picture.
    const int d = kHeight / 4;
    const Rgba top_left = read_pixel(kWidth / 2 - d, kHeight / 2 + d);
    const Rgba top_right = read_pixel(kWidth / 2 + d, kHeight / 2 + d);
    const Rgba bottom_left = read_pixel(kWidth / 2 - d, kHeight / 2 - d);
    const Rgba bottom_right = read_pixel(kWidth / 2 + d, kHeight / 2 - d);
    // The headlight's diffuse (0.85) and ambient (0.25) over a white material.
    EXPECT_TRUE(pixel_near(top_left, {255, 0, 0, 255}, 40)) << "top left";
    EXPECT_TRUE(pixel_near(top_right, {0, 255, 0, 255}, 40)) << "top right";
    EXPECT_TRUE(pixel_near(bottom_left, {0, 0, 255, 255}, 40)) << "bottom left";
    EXPECT_TRUE(pixel_near(bottom_right, {255, 255, 255, 255}, 40)) << "bottom right";
}

// Off by default, the switch changes nothing the loaders prescribe; on, every
// material without a program gets one, and a mesh without material a plain one.
TEST_P(ModelView, DefaultProgramsOnlyWhenTheHostAsks)
{
    TempDir dir;
    write_file(dir.file("tri.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ASSERT_FALSE(GpuProgramMgr::get()->get_default_programs_for_models_state());
    ASSERT_TRUE(load(dir.file("tri.obj")));
    Object* mesh = dynamic_cast<Object*>(model->get_child(0));
    ASSERT_TRUE(mesh);
    const unsigned long prescribed = mesh->get_num_materials();
    for (unsigned long i = 0; i < prescribed; ++i)
        EXPECT_EQ(mesh->get_material_by_index(i)->get_gpu_program(), nullptr);
    model->release(renderer(), nullptr);

    GpuProgramMgr::get()->set_default_programs_for_models(renderer(), true);
    ASSERT_TRUE(load(dir.file("tri.obj")));
    mesh = dynamic_cast<Object*>(model->get_child(0));
    ASSERT_TRUE(mesh);
    ASSERT_GE(mesh->get_num_materials(), 1ul);
    EXPECT_EQ(mesh->get_material_by_index(0)->get_gpu_program(),
              GpuProgramMgr::get()->get_default_program(renderer(), GpuProgramMgr::kDefaultLitProgram));

    // A null renderer turns it off again, and so does the engine's stop: a
    // later start must not reach the renderer the stop took away.
    GpuProgramMgr::get()->set_default_programs_for_models(nullptr, true);
    EXPECT_FALSE(GpuProgramMgr::get()->get_default_programs_for_models_state());
    GpuProgramMgr::get()->set_default_programs_for_models(renderer(), true);
    GpuProgramMgr::get()->stop(nullptr);
    EXPECT_FALSE(GpuProgramMgr::get()->get_default_programs_for_models_state());
}

MORVA_INSTANTIATE_GL_PROFILES(ModelView);

} // namespace
