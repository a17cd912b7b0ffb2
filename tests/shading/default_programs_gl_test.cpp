// SPDX-License-Identifier: MIT
#include "support/gl_fixture.h"

#include <morva/geometry/mesh.h>
#include <morva/scene/camera.h>
#include <morva/scene/light.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_mgr.h>
#include <morva/shading/material.h>
#include <morva/shading/material_mgr.h>

using namespace morva;
using namespace morva_test;

namespace {

// Each instance runs under one GL profile, supplied as the parameter by
// MORVA_INSTANTIATE_GL_PROFILES at the end.
class DefaultPrograms : public GlProfileTest {
protected:
    void TearDown() override
    {
        // The quad goes first, while the program and material managers still run. Both managers
        // are stopped before the base fixture's own TearDown.
        if (quad)
            quad->release(renderer(), nullptr);
        GpuProgramMgr::get()->stop(renderer());
        MaterialMgr::get()->stop(renderer());
        GlProfileTest::TearDown();
    }

    // A square facing +Z filling the middle of the window, seen head on.
    void draw(Material* material, Light* light)
    {
        // A fresh mesh on each call. Callers release and null quad between draws, as
        // LightTheMaterialsColours does, so that TearDown releases at most the last one.
        quad = new Mesh();
        quad->alloc_vertex_data(4);
        quad->alloc_face_data(2, false);
        // A square of side 2 at z = 0; every normal points at the camera on +Z.
        const vec4 corners[4] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}, {-1, 1, 0, 1}};
        for (unsigned long i = 0; i < 4; ++i) {
            quad->set_vertex_position(i, corners[i]);
            quad->set_vertex_normal(i, vec4(0, 0, 1, 0));
        }
        // The two triangles (0,1,2) and (0,2,3) split the square along a diagonal. Both are
        // counter-clockwise seen from +Z.
        quad->set_face_indexes(0, 0, 1, 2);
        quad->set_face_indexes(1, 0, 2, 3);
        quad->add_material(material, nullptr);
        Camera camera;
        camera.set_viewport(0, 0, 64, 64);
        // A 60 degree field with aspect 1, matching the 64x64 viewport.
        camera.build_projection_persp(60, 1, 0.1f, 100, true);
        // From z = 3, the half-height of 1 covers 1/tan(30°)/3 ≈ 0.58 of the half view. The square
        // spans pixels about 14 to 50, so (32,32) is inside and (1,1) outside.
        camera.set_view_params(vec4(0, 0, 3, 1), vec4(0, 0, 0, 1), vec4(0, 1, 0, 0), true);
        renderer()->clear_color_depth_buffers(0, 0, 0, 1, 1);
        camera.bind(renderer(), true, false, true, true, false);
        // A light's uniforms go to the current program, so the material's program is bound around
        // light->bind. With no light, the default program lights the square by itself.
        if (light) {
            material->get_gpu_program()->bind(renderer());
            light->bind(renderer());
            material->get_gpu_program()->unbind(renderer());
        }
        quad->render(renderer(), nullptr);
    }

    Mesh* quad = nullptr;
};

TEST_P(DefaultPrograms, ComeByNameOncePerRenderer)
{
    GpuProgramMgr* mgr = GpuProgramMgr::get();
    // Two names give two distinct programs, and a repeated name returns the same pointer.
    GpuProgram* plain = mgr->get_default_program(renderer(), GpuProgramMgr::kDefaultLitProgram);
    GpuProgram* textured = mgr->get_default_program(renderer(), GpuProgramMgr::kDefaultLitTexturedProgram);
    ASSERT_TRUE(plain && textured);
    EXPECT_TRUE(plain->is_valid() && textured->is_valid());
    EXPECT_NE(plain, textured);
    EXPECT_EQ(mgr->get_default_program(renderer(), GpuProgramMgr::kDefaultLitProgram), plain);
    EXPECT_TRUE(mgr->is_default_program(plain));
    EXPECT_FALSE(mgr->is_default_program(mgr->create_gpu_program("host")));
    // An unknown name and a null renderer both give null rather than some program.
    EXPECT_EQ(mgr->get_default_program(renderer(), "morva_default"), nullptr);
    EXPECT_EQ(mgr->get_default_program(nullptr, GpuProgramMgr::kDefaultLitProgram), nullptr);
    // Released by the host, it is built again on the next request.
    const int id = plain->get_id();
    mgr->release_resource(renderer(), plain, nullptr);
    ASSERT_FALSE(mgr->has_resource(id));
    // The manager must not return its released entry but build a new, valid default program.
    GpuProgram* again = mgr->get_default_program(renderer(), GpuProgramMgr::kDefaultLitProgram);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->is_valid());
    EXPECT_TRUE(mgr->is_default_program(again));
}

// The centre of the square, lit head on: ambient x material ambient plus
// diffuse x material diffuse (no highlight: the specular colour is black).
TEST_P(DefaultPrograms, LightTheMaterialsColours)
{
    struct Case {
        const char* what;
        vec4 diffuse;
        bool bound_light;
        Rgba expected;
    };
    // Worked value: white gives 255 × (0.85 × 1 + 0.25 × 0.2) = 229.5 ≈ 230. Red keeps 255 × 0.9
    // in red, while green and blue get only 255 × 0.25 × 0.2 ≈ 13. With the green light, on the
    // axis at z = 10 with its radius far beyond that distance and ambient 0, only green × material
    // green remains.
    const Case kCases[] = {
        // The headlight: diffuse 0.85, ambient 0.25 over an ambient of 0.2.
        {"white, no light bound", {1, 1, 1, 1}, false, {230, 230, 230, 255}},
        {"red, no light bound", {1, 0, 0, 1}, false, {230, 13, 13, 255}},
        // A green light in front, ambient 0: green, whatever the material's red.
        {"white, green light", {1, 1, 1, 1}, true, {0, 255, 0, 255}},
        {"red, green light", {1, 0, 0, 1}, true, {0, 0, 0, 255}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A new material per case, named after the case.
        Material* material = MaterialMgr::get()->create_material(c.what);
        material->set_gpu_program(
            GpuProgramMgr::get()->get_default_program(renderer(), GpuProgramMgr::kDefaultLitProgram));
        material->set_ambient(0.2f, 0.2f, 0.2f, 1);
        material->set_diffuse(c.diffuse);
        material->set_specular(0, 0, 0, 1);
        Light light;
        light.set_position(0, 0, 10);
        light.set_ambient(0, 0, 0, 1);
        light.set_diffuse(0, 1, 0, 1);
        light.set_radius(1e6f);
        draw(material, c.bound_light ? &light : nullptr);
        // A tolerance of 3 covers rounding of the lit colour. The clear colour below must match
        // exactly.
        EXPECT_TRUE(pixel_near(read_pixel(32, 32), c.expected, 3));
        // Outside the square, the clear colour.
        EXPECT_TRUE(pixel_near(read_pixel(1, 1), {0, 0, 0, 255}, 0));
        quad->release(renderer(), nullptr);
        // Nulling quad keeps TearDown from releasing it a second time.
        quad = nullptr;
    }
}

MORVA_INSTANTIATE_GL_PROFILES(DefaultPrograms);

} // namespace
