// SPDX-License-Identifier: MIT
// Once the host kills the render window, its context is gone: operations
// that would create or bind GPU objects fail instead of reporting success.
#include "support/gl_fixture.h"

#include <morva/geometry/mesh_data.h>
#include <morva/math/vec.h>
#include <morva/renderer_opengl/render_target.h>
#include <morva/shading/texture_data.h>

#include <gtest/gtest.h>

using namespace morva;
using morva_test::GlTest;

namespace {

class AfterWindowKillTest : public GlTest {};

// Builds a one-triangle mesh with three vertices at the origin, (1,0,0) and (0,1,0), and a single
// face with indices 0, 1, 2. The generic flag picks which vertex-data path the renderer takes, so
// one shape can drive both the generic-attribute path and the client-array path.
void fill_triangle(MeshData& data, bool generic)
{
    data.use_generic_vertex_attribs = generic;
    data.alloc_vertex_data_v2(3, 0);
    data.set_position(0, vec3(0, 0, 0));
    data.set_position(1, vec3(1, 0, 0));
    data.set_position(2, vec3(0, 1, 0));
    data.alloc_face_data(1, false);
    data.set_face(0, 0, 1, 2);
}

} // namespace

TEST_F(AfterWindowKillTest, UploadPrepareAndActivateFailWithoutAContext)
{
    RendererOpenGL* r = renderer();
    // The same calls succeed while the window lives.
    TextureData live;
    ASSERT_TRUE(live.image.create(4, 4, 1, PIXEL_FORMAT_RGBA_U8, true));
    EXPECT_EQ(r->texture_2d_load(&live, 0), 1);
    MeshData live_mesh;
    fill_triangle(live_mesh, true);
    EXPECT_EQ(r->vertex_buffer_prepare(&live_mesh), 1);
    EXPECT_EQ(r->vertex_buffer_finish(&live_mesh), 1);
    EXPECT_EQ(r->vertex_buffer_kill(&live_mesh), 1);
    r->texture_unload(&live);
    RenderTarget* target = r->create_render_target();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->activate(), 1);
    EXPECT_EQ(target->deactivate(), 1);

    // Both the window kill and the null current context are hard assertions. Every call after this
    // point must run with no GL context at all.
    ASSERT_EQ(r->kill_render_window(window()), 1);
    ASSERT_EQ(morva_test::current_gl_context(), nullptr);

    TextureData texture2d;
    ASSERT_TRUE(texture2d.image.create(4, 4, 1, PIXEL_FORMAT_RGBA_U8, true));
    // The load reports 0, and the texture is neither marked as in GPU memory nor given a texture
    // id.
    EXPECT_EQ(r->texture_2d_load(&texture2d, 0), 0);
    EXPECT_FALSE(texture2d.is_loaded_in_gpu_memory());
    EXPECT_EQ(texture2d.texture_id, 0u);
    TextureData texture1d;
    texture1d.type = 1;
    ASSERT_TRUE(texture1d.image.create(4, 1, 1, PIXEL_FORMAT_RGBA_U8, true));
    EXPECT_EQ(r->texture_1d_load(&texture1d, 0), 0);
    EXPECT_EQ(r->texture_bind(&texture2d, 0), 0);

    // Both vertex-data paths are checked. SCOPED_TRACE tags each failure with the path that
    // produced it.
    for (bool generic : {true, false}) {
        SCOPED_TRACE(generic ? "generic attributes" : "client arrays");
        MeshData mesh;
        fill_triangle(mesh, generic);
        EXPECT_EQ(r->vertex_buffer_prepare(&mesh), 0);
        EXPECT_EQ(r->vertex_buffer_prepare_separate_arrays(&mesh), 0);
        // Neither prepare call may leave a buffer id on the mesh.
        EXPECT_EQ(mesh.vertex_buffer_id, 0u);
    }

    EXPECT_EQ(target->activate(), 0);
    // Killing the target still returns 1 without a context, so the target is released even though
    // its activation failed.
    EXPECT_EQ(r->kill_render_target(target), 1);
}
