// SPDX-License-Identifier: MIT
// Runs with DISPLAY naming a display that does not exist: every operation of
// the window and the renderer must give its failure result, and the process
// must live on.
#include <morva/core/kernel.h>
#include <morva/core/plugin_mgr.h>
#include <morva/math/mat4.h>
#include <morva/math/vec.h>
#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/window/render_window_opengl.h>

#include <gtest/gtest.h>

#include <vector>

using namespace morva;

namespace {

TEST(NoDisplayTest, WindowFailsCleanly)
{
    RenderWindowOpenGL window;
    // A made-up window handle: even when handed a window, initialize must return 0.
    unsigned long x_window = 0x1234;
    // The first call asks for 4X MSAA and passes a window; the second asks for no multisampling
    // and passes none. Neither may succeed.
    EXPECT_EQ(window.initialize(nullptr, &x_window, 32, 32, "4X MSAA", nullptr, nullptr), 0);
    EXPECT_EQ(window.initialize(nullptr, nullptr, 32, 32, "Off", nullptr, nullptr), 0);
    EXPECT_EQ(window.get_display(), nullptr);
    EXPECT_EQ(window.apply_context(true), 0);
    EXPECT_EQ(window.apply_context(false), 0);
    EXPECT_EQ(window.display_framebuffer(), 0);
    EXPECT_EQ(window.vsync(true), 0);
    EXPECT_EQ(window.get_opengl_version(nullptr, nullptr), 0);
    EXPECT_EQ(window.is_opengl_version_supported(1, 0), 0);
    EXPECT_EQ(window.build_opengl_extensions_list(), 0);
    EXPECT_EQ(window.get_num_opengl_extensions(), 0u);
    EXPECT_EQ(window.check_opengl_extension("GL_ARB_multitexture"), 0);
    EXPECT_EQ(window.get_opengl_extension(0), nullptr);
    // opengl_get_ctx returns a pointer to the context slot; with no display, that slot holds null.
    EXPECT_EQ(*static_cast<void**>(window.opengl_get_ctx()), nullptr);
    EXPECT_EQ(window.terminate(), 0);
}

TEST(NoDisplayTest, RendererFailsCleanly)
{
    // Loading and initialize succeed without a display. Only creating a window and starting the
    // renderer are expected to fail.
    RendererOpenGL* r = dynamic_cast<RendererOpenGL*>(Kernel::get()->load_core_opengl_renderer_plugin(true));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->initialize(), 1);
    RenderWindow* window = r->create_render_window();
    ASSERT_NE(window, nullptr);
    unsigned long x_window = 0x1234;
    EXPECT_EQ(window->initialize(nullptr, &x_window, 32, 32, "Off", nullptr, nullptr), 0);

    EXPECT_EQ(r->start(), 0);
    EXPECT_EQ(r->start_v2(true), 0);
    EXPECT_FALSE(r->is_started());
    EXPECT_EQ(r->get_renderer_model(), nullptr);
    EXPECT_EQ(r->get_renderer_vendor(), nullptr);
    EXPECT_EQ(r->get_api_version(), nullptr);
    EXPECT_EQ(r->get_shading_language_version(), nullptr);
    EXPECT_EQ(r->get_renderer_gl_extensions_raw_string(), nullptr);
    // The sentinel -1 shows that the failing version query leaves its out-parameter untouched.
    int major = -1;
    EXPECT_EQ(r->get_opengl_version(&major, nullptr), 0);
    EXPECT_EQ(major, -1);
    EXPECT_EQ(r->get_api_version_major(), 0);
    EXPECT_EQ(r->get_max_texture_size(), 0);
    EXPECT_EQ(r->get_max_texture_units(), 0);
    EXPECT_EQ(r->get_max_vertex_attribs(), 0);
    EXPECT_EQ(r->get_GL_MAX_SAMPLES(), 0);
    EXPECT_EQ(r->get_max_texture_anisotropy(), 0.0f);
    EXPECT_FALSE(r->is_geometry_instancing_supported());
    int x = -1;
    // Same sentinel check for the compute work group count.
    EXPECT_FALSE(r->get_GL_MAX_COMPUTE_WORK_GROUP_COUNT(&x, nullptr, nullptr));
    EXPECT_EQ(x, -1);

    int bytes = -1;
    EXPECT_EQ(r->get_color_buffer_size(&bytes, nullptr, nullptr), 0);
    // Unlike the version query, the colour buffer size query writes its out-parameter, setting it
    // to 0.
    EXPECT_EQ(bytes, 0);
    // Filled with 7 so that a get_color_buffer that wrote anything would show.
    std::vector<unsigned char> pixels(64, 7);
    EXPECT_EQ(r->get_color_buffer(pixels.data()), 0);
    EXPECT_EQ(pixels[0], 7);

    // Nothing reaches a driver without a context: the calls that report
    // success must report failure, the renderer's own records stay true,
    // and the process lives on.
    r->clear_color_depth_buffers(vec4(1.0f, 0.0f, 0.0f, 1.0f), 1.0f);
    r->set_blend_state(true);
    r->set_depth_test_func(RENDERER_CMP_FUNC_ALWAYS);
    r->rasterizer_set_cull_state(true);
    EXPECT_EQ(r->rasterizer_apply_state(), 0);
    // The requested cull state is kept as pending, while the applied state stays false because
    // nothing reached a driver.
    EXPECT_TRUE(r->get_pending_rasterizer_state().cull_enabled) << "kept for the next apply";
    EXPECT_FALSE(r->get_applied_rasterizer_state().cull_enabled);
    mat4 m;
    m.init_translate(1.0f, 2.0f, 3.0f);
    r->set_projection_matrix(m, true);
    // After init_translate(1, 2, 3), element 14 holds the z translation, so the stored matrix is
    // the unchanged engine copy.
    EXPECT_EQ(r->get_projection_matrix().m[14], 3.0f) << "the engine's copy feeds program uniforms";
    r->render_line(vec4(), vec4(), vec4(), vec4());
    EXPECT_EQ(r->reset_render_states(), 0);
    EXPECT_EQ(r->gpu_program_deactivate(nullptr), 0);
    EXPECT_EQ(r->gpu_program_activate(nullptr), 0);
    EXPECT_EQ(r->gpu_program_get_active_program(), nullptr);
    r->finish_pipeline();
    EXPECT_EQ(r->get_opengl_error(), 0);

    // Shutdown still succeeds: stop and kill_render_window return 1, and unload_plugin returns 0.
    EXPECT_EQ(r->stop(), 1);
    EXPECT_EQ(r->kill_render_window(window), 1);
    EXPECT_EQ(PluginMgr::get()->unload_plugin(r), 0);
}

} // namespace
