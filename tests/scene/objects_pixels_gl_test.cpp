// SPDX-License-Identifier: MIT
#include "objects_gl_support.h"
#include "support/image_compare.h"

#include <morva/shading/gpu_program_mgr.h>
#include <morva/shading/material.h>
#include <morva/shading/texture_mgr.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace morva;
using namespace morva_test;

namespace {

const Rgba kBackground{0, 0, 0, 255};
// Light diffuse 0.5 on a full-white material: half the texture's colour.
const Rgba kLitRed{128, 0, 0, 255};
const Rgba kLitBlue{0, 0, 128, 255};
constexpr int kTolerance = 6;

// A lit, textured quad drawn through the path of the profile: OpenGL 2
// fixed-function lighting with client arrays on the compatibility profile,
// generic attributes with a program and automatic uniforms on the core one.
class LitQuad : public GlProfileTest {
protected:
    void SetUp() override
    {
        GlProfileTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        setup_camera(camera, 64, 64);
        texture = make_two_colour_texture(renderer());
        ASSERT_NE(texture, nullptr);
        material = new Material;
        material->add_ref();
        material->add_texture(texture);
        light.set_position(0.0f, 0.0f, 10.0f);
        light.set_ambient(0.0f, 0.0f, 0.0f, 1.0f);
        light.set_diffuse(0.5f, 0.5f, 0.5f, 1.0f);
        light.set_specular(0.0f, 0.0f, 0.0f, 1.0f);
        quad = make_quad();
        quad->add_ref();
        quad->add_material(material, nullptr);
        if (profile() == GlProfile::core) {
            GpuProgram* program = GpuProgramMgr::get()->create_gpu_program_from_memory(
                renderer(), kLitTexturedProgram, std::strlen(kLitTexturedProgram), "lit");
            ASSERT_NE(program, nullptr);
            ASSERT_TRUE(program->is_valid()) << program->get_shader_error_messages();
            material->set_gpu_program(program);
            quad->set_opengl_2_3_rendering_states(false, nullptr);
            light.set_use_fixed_mvp_matrices_state(false, nullptr);
        } else {
            material->set_use_fixed_material_colors_state(true);
            material->set_ambient(0.0f, 0.0f, 0.0f, 1.0f);
            material->set_diffuse(1.0f, 1.0f, 1.0f, 1.0f);
            material->set_specular(0.0f, 0.0f, 0.0f, 1.0f);
            quad->set_opengl_2_3_rendering_states(true, nullptr);
        }
    }

    void TearDown() override
    {
        if (quad) {
            quad->release(renderer(), nullptr);
        }
        if (material) {
            material->release(renderer(), nullptr);
        }
        TextureMgr::get()->release_all_textures(renderer(), nullptr);
        GpuProgramMgr::get()->release_all_resources(renderer(), nullptr);
        GlProfileTest::TearDown();
    }

    // One frame as a host draws it.
    void draw_frame()
    {
        const bool fixed = profile() == GlProfile::compatibility;
        renderer()->set_depth_test_state(true);
        camera.bind(renderer(), true, false, true, true, fixed);
        renderer()->clear_color_depth_buffers(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        if (fixed) {
            // The host switches fixed-function lighting on; the engine sets
            // the light's colours. Light 0 keeps OpenGL's default direction,
            // towards -Z in eye space, straight onto the quad.
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
            light.bind(renderer());
            quad->render(renderer(), nullptr);
            glDisable(GL_LIGHTING);
        } else {
            GpuProgram* program = material->get_gpu_program();
            program->bind(renderer());
            light.bind(renderer());
            quad->render(renderer(), nullptr);
            program->unbind(renderer());
        }
        renderer()->finish_pipeline();
    }

    Camera camera;
    Light light;
    Texture* texture = nullptr;
    Material* material = nullptr;
    Mesh* quad = nullptr;
};

} // namespace

TEST_P(LitQuad, LandsWhereTheCameraPutsItWithTextureAndShading)
{
    // At (1, 0, 0) the quad spans window x 37.5 to 48.6 and y 26.5 to 37.5:
    // the red half left of x = 43, the blue half right of it.
    quad->set_position(1.0f, 0.0f, 0.0f);
    draw_frame();
    EXPECT_TRUE(pixel_near(read_pixel(40, 32), kLitRed, kTolerance));
    EXPECT_TRUE(pixel_near(read_pixel(46, 28), kLitBlue, kTolerance));
    EXPECT_TRUE(pixel_near(read_pixel(46, 36), kLitBlue, kTolerance));
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kBackground, 0));
    EXPECT_TRUE(pixel_near(read_pixel(40, 40), kBackground, 0));
    EXPECT_TRUE(pixel_near(read_pixel(50, 32), kBackground, 0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Turned 60 degrees away from the light, the quad is lit at about half strength.
    quad->set_orientation_euler_xyz(0.0f, 60.0f, 0.0f);
    draw_frame();
    const Rgba dimmed = read_pixel(43, 32);
    EXPECT_LT(dimmed.r + dimmed.b, kLitRed.r - 20) << dimmed;
    EXPECT_GT(dimmed.r + dimmed.b, 20) << dimmed;
}

// The whole picture of a turned, lit, textured quad on each vertex path,
// against its reference image.
TEST_P(LitQuad, LooksLikeItsReferenceImage)
{
    quad->set_scale(2.5f, 2.5f, 1.0f);
    quad->set_orientation_euler_xyz(20.0f, 35.0f, 0.0f);
    draw_frame();
    const RgbaImage picture = read_framebuffer(0, 0, 64, 64);
    const std::string name = std::string("lit_textured_quad_") + to_string(profile());
    EXPECT_TRUE(matches_reference(name, picture));

    // The comparison notices a small change of look: a 6 x 6 patch gone dark.
    RgbaImage changed = picture;
    for (int y = 29; y < 35; ++y)
        for (int x = 29; x < 35; ++x)
            std::fill_n(changed.pixels.begin() + (y * 64 + x) * 4, 3, uint8_t(0));
    if (!getenv("MORVA_REFRESH_REFERENCES")) {
        EXPECT_FALSE(matches_reference(name, changed));
    }
}

TEST_P(LitQuad, MeshBehindTheCameraDoesNotAppear)
{
    quad->set_position(0.0f, 0.0f, 8.0f); // camera at z = 5 looking towards -Z
    quad->set_scale(20.0f, 20.0f, 1.0f);
    draw_frame();
    EXPECT_TRUE(all_pixels_near(read_pixels(0, 0, 64, 64), kBackground, 0));

    quad->set_position(0.0f, 0.0f, 0.0f); // the same mesh in front fills the window
    draw_frame();
    const Rgba centre = read_pixel(32, 32);
    EXPECT_FALSE(pixel_near(centre, kBackground, 10)) << centre;
}

MORVA_INSTANTIATE_GL_PROFILES(LitQuad);

// The engine leaves a program current between draws of a frame; what a
// host does in between must still be respected, and the points where the
// host may look see no program.
TEST_P(LitQuad, HostProgramAndTextureBetweenEngineDrawsAreRespected)
{
    if (profile() != GlProfile::core) {
        GTEST_SKIP() << "programs are drawn with on the core profile";
    }
    const GLuint engine_program = material->get_gpu_program()->get_data_ptr()->program_id;
    GpuProgram* host = GpuProgramMgr::get()->create_gpu_program_from_memory(
        renderer(), kLitTexturedProgram, std::strlen(kLitTexturedProgram), "host");
    ASSERT_TRUE(host && host->is_valid());
    ASSERT_NE(host->get_data_ptr()->program_id, engine_program);
    // Linked as a host's own program would be before it is made current.
    ASSERT_TRUE(host->bind(renderer()));
    ASSERT_TRUE(host->unbind(renderer()));
    const GLuint host_program = host->get_data_ptr()->program_id;
    GLuint host_texture = 0;
    glGenTextures(1, &host_texture);
    glBindTexture(GL_TEXTURE_2D, host_texture);
    const unsigned char green[4] = {0, 255, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    auto current = [] {
        GLint program = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return static_cast<GLuint>(program);
    };

    camera.bind(renderer(), true, false, true, true, false);
    renderer()->clear_color_depth_buffers(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    material->get_gpu_program()->bind(renderer());
    light.bind(renderer());
    quad->set_position(1.0f, 0.0f, 0.0f);
    quad->render(renderer(), nullptr);
    // Between draws the host makes its own program and texture current; the
    // next draw must still use the engine's, and asking for the active
    // program leaves the host's in place.
    reinterpret_cast<void (*)(GLuint)>(gl_proc("glUseProgram"))(host_program);
    glBindTexture(GL_TEXTURE_2D, host_texture);
    EXPECT_EQ(renderer()->gpu_program_get_active_program(), nullptr);
    EXPECT_EQ(current(), host_program);
    quad->set_position(-1.0f, 0.0f, 0.0f);
    quad->render(renderer(), nullptr);
    renderer()->finish_pipeline();
    EXPECT_TRUE(pixel_near(read_pixel(40, 32), kLitRed, kTolerance));
    EXPECT_TRUE(pixel_near(read_pixel(46, 32), kLitBlue, kTolerance));
    // Mirrored on the left: x 15.4 to 26.5, red left of x = 21.
    EXPECT_TRUE(pixel_near(read_pixel(18, 32), kLitRed, kTolerance));
    EXPECT_TRUE(pixel_near(read_pixel(24, 32), kLitBlue, kTolerance));

    // Host-visible points: asking for the active program, showing the frame.
    quad->render(renderer(), nullptr);
    EXPECT_EQ(renderer()->gpu_program_get_active_program(), nullptr);
    EXPECT_EQ(current(), 0u);
    quad->render(renderer(), nullptr);
    window()->display_framebuffer();
    EXPECT_EQ(current(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &host_texture);
}
