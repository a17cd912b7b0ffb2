// SPDX-License-Identifier: MIT
// Instanced meshes, per-material subsets and meshes built vertex by vertex,
// drawn for real. Coordinates are window pixels (see use_pixel_frame).

#include "geometry_gl_support.h"

#include <morva/geometry/mesh.h>
#include <morva/shading/gpu_program_mgr.h>
#include <morva/shading/material.h>

#include <GL/gl.h>

using namespace morva;
using namespace morva_test;

namespace {

const Rgba kBlack{0, 0, 0, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};

// Each test creates at most one mesh through new_mesh. TearDown drops that mesh's reference and
// releases every GPU program resource before the base class teardown runs, so nothing built here
// outlives the test's renderer.
class MeshTools : public GlProfileTest {
protected:
    void TearDown() override
    {
        if (mesh) {
            // mesh stays null when a test skips or fails before new_mesh, so there is no reference
            // to drop.
            mesh->release(renderer(), nullptr);
        }
        GpuProgramMgr::get()->release_all_resources(renderer(), nullptr);
        GlProfileTest::TearDown();
    }

    void new_mesh()
    {
        mesh = new Mesh;
        mesh->add_ref();
        // Takes the single reference that TearDown releases, and switches the fixed MVP matrices
        // state off before any geometry is allocated.
        mesh->set_use_fixed_mvp_matrices_state(false, nullptr);
    }

    // Axis-aligned rectangle as faces 2q and 2q + 1 over vertices 4q .. 4q + 3.
    void set_rect(unsigned q, float x0, float y0, float x1, float y1)
    {
        // Corners go (x0,y0), (x1,y0), (x1,y1), (x0,y1), so both faces share the diagonal from
        // (x0,y0) to (x1,y1). The caller must have allocated at least 4q + 4 vertices and 2q + 2
        // faces; for q = 1 that means vertices 4..7 and faces 2 and 3.
        const vec4 corners[4] = {vec4(x0, y0, 0, 1), vec4(x1, y0, 0, 1), vec4(x1, y1, 0, 1),
                                 vec4(x0, y1, 0, 1)};
        for (unsigned i = 0; i < 4; ++i) {
            mesh->set_vertex_position(4 * q + i, corners[i]);
            mesh->set_vertex_color(4 * q + i, vec4(1, 1, 1, 1));
        }
        // Face 2q holds the (x1,y0) corner. For the right rectangle in the subset test this is
        // (36,16), (60,16), (60,48), which covers pixel (56,20) but not (40,44).
        mesh->set_face_indexes(2 * q, 4 * q, 4 * q + 1, 4 * q + 2);
        mesh->set_face_indexes(2 * q + 1, 4 * q, 4 * q + 2, 4 * q + 3);
    }

    void begin_frame()
    {
        use_pixel_frame(renderer(), false);
        // Clears to opaque black and depth 1, which is why untouched pixels are compared with
        // kBlack at tolerance 0.
        renderer()->clear_color_depth_buffers(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    }

    void end_frame()
    {
        // The GL error flag is read once per frame, after the pipeline is finished, so an error
        // from any draw call in the frame fails the test here.
        renderer()->finish_pipeline();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    Mesh* mesh = nullptr;
};

} // namespace

TEST_P(MeshTools, InstancesDrawAtTheirInstancePositions)
{
    if (!renderer()->is_geometry_instancing_supported()) {
        GTEST_SKIP() << "no instanced drawing on this driver";
    }
    // A program that takes instance positions; without it the four instances would not be offset
    // from the origin.
    GpuProgram* program = make_program(renderer(), kInstancedColorProgram, "instanced");
    ASSERT_NE(program, nullptr);
    new_mesh();
    ASSERT_EQ(mesh->alloc_vertex_data(4), 1);
    ASSERT_EQ(mesh->alloc_face_data(2, false), 1);
    // One 4x4 pixel square around the origin; each instance position moves it, so a spot at
    // (10.5,10.5) covers pixels 8..12 around the sampled pixel (10,10).
    set_rect(0, -2.0f, -2.0f, 2.0f, 2.0f);
    InstancingInitParams params;
    params.positions = true;
    // Only the positions array is asked for, with no alignment given.
    ASSERT_EQ(mesh->instancing_init(4, params, 0), 1);
    const vec4 spots[4] = {vec4(10.5f, 10.5f, 0, 0), vec4(50.5f, 10.5f, 0, 0), vec4(10.5f, 50.5f, 0, 0),
                           vec4(50.5f, 50.5f, 0, 0)};
    for (unsigned long i = 0; i < 4; ++i) {
        mesh->set_instance_position(i, spots[i]);
    }
    auto draw = [&] {
        begin_frame();
        program->bind(renderer());
        mesh->render(renderer(), nullptr);
        program->unbind(renderer());
        end_frame();
    };
    draw();
    for (const vec4& s : spots) {
        EXPECT_TRUE(pixel_near(read_pixel(static_cast<int>(s.x), static_cast<int>(s.y)), kWhite, 2)) << s.x;
    }
    // Pixel (32,32) lies between all four spots and (30,10) between the two lower ones, so both
    // stay at the clear colour.
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kBlack, 0));
    EXPECT_TRUE(pixel_near(read_pixel(30, 10), kBlack, 0));

    // A moved instance is drawn at its new place.
    mesh->set_instance_position(3, vec4(32.5f, 32.5f, 0, 0));
    draw();
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kWhite, 2));
    EXPECT_TRUE(pixel_near(read_pixel(50, 50), kBlack, 0));

    // Set up again for more instances after drawing: all of them appear.
    ASSERT_EQ(mesh->instancing_init(6, params, 0), 1);
    for (unsigned long i = 0; i < 6; ++i) {
        mesh->set_instance_position(i, vec4(6.5f + 10.0f * static_cast<float>(i), 40.5f, 0, 0));
    }
    draw();
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(pixel_near(read_pixel(6 + 10 * i, 40), kWhite, 2)) << i;
    }
}

TEST_P(MeshTools, EachSubsetDrawsWithItsOwnMaterial)
{
    new_mesh();
    ASSERT_EQ(mesh->alloc_vertex_data(8), 1);
    ASSERT_EQ(mesh->alloc_face_data(4, false), 1);
    set_rect(0, 4.0f, 16.0f, 28.0f, 48.0f);
    set_rect(1, 36.0f, 16.0f, 60.0f, 48.0f);
    Material* red = new Material;
    Material* green = new Material;
    red->set_gpu_program(make_flat_program(renderer(), "red", 1, 0, 0));
    green->set_gpu_program(make_flat_program(renderer(), "green", 0, 1, 0));
    mesh->add_material(red, nullptr);
    mesh->add_material(green, nullptr);
    // Faces 0 and 1 cover the whole left rectangle (x 4..28) in red. Face 3 gets no material, so
    // no subset draws it.
    mesh->set_face_material(red->get_id(), 0);
    mesh->set_face_material(red->get_id(), 1);
    // Green is on one face only: the lower right triangle of the right rectangle.
    mesh->set_face_material(green->get_id(), 2);
    // Subsets follow the order of add_material, so subset 0 is red and subset 1 is green.
    ASSERT_EQ(mesh->init_subsets(), 1);

    begin_frame();
    mesh->render_subset(renderer(), 0);
    mesh->render_subset(renderer(), 1);
    end_frame();
    EXPECT_TRUE(pixel_near(read_pixel(10, 20), kRed, 2));
    EXPECT_TRUE(pixel_near(read_pixel(24, 44), kRed, 2));
    EXPECT_TRUE(pixel_near(read_pixel(56, 20), kGreen, 2));
    EXPECT_TRUE(pixel_near(read_pixel(40, 44), kBlack, 0)); // face 3 has no material
    // The gap between the rectangles (x 28..36) is never covered.
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kBlack, 0));

    begin_frame();
    // Drawing only subset 1 shows that the red faces belong to subset 0 alone: the left rectangle
    // disappears while the green face stays.
    mesh->render_subset(renderer(), 1);
    end_frame();
    EXPECT_TRUE(pixel_near(read_pixel(10, 20), kBlack, 0));
    EXPECT_TRUE(pixel_near(read_pixel(56, 20), kGreen, 2));
}

TEST_P(MeshTools, MeshBuiltVertexByVertex)
{
    GpuProgram* program = make_program(renderer(), kColorProgram, "colour");
    ASSERT_NE(program, nullptr);
    new_mesh();
    const vec4 corners[3] = {vec4(8, 8, 0, 1), vec4(56, 8, 0, 1), vec4(8, 56, 0, 1)};
    for (const vec4& c : corners) {
        // The returned index is the one the colour setter needs; the three calls return 0, 1 and 2
        // in turn.
        const unsigned long i = mesh->user_geometry_add_vertex(c);
        EXPECT_EQ(mesh->user_geometry_set_vertex_color(i, vec4(1, 0, 0, 1)), 1);
    }
    mesh->user_geometry_add_face32(0, 1, 2);
    // build turns the staged vertices and face into the mesh's own arrays; only then does the face
    // count become 1.
    ASSERT_EQ(mesh->build(nullptr), 1);
    ASSERT_EQ(mesh->get_num_faces(nullptr), 1u);

    begin_frame();
    program->bind(renderer());
    mesh->render(renderer(), nullptr);
    program->unbind(renderer());
    end_frame();
    EXPECT_TRUE(pixel_near(read_pixel(16, 16), kRed, 2));
    EXPECT_TRUE(pixel_near(read_pixel(12, 50), kRed, 2));
    // (40,40) lies past the hypotenuse from (56,8) to (8,56), because x + y = 80 > 64. (16,16) and
    // (12,50) are inside.
    EXPECT_TRUE(pixel_near(read_pixel(40, 40), kBlack, 0));
}

// TEST_P tests run only once instantiated; this macro supplies their parameter set.
MORVA_INSTANTIATE_GL_PROFILES(MeshTools);
