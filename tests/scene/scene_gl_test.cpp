// SPDX-License-Identifier: MIT
#include "objects_gl_support.h"

#include <morva/scene/scene.h>
#include <morva/scene/scene_mgr.h>
#include <morva/scene/scene_renderer.h>
#include <morva/scene/window.h>

using namespace morva;
using namespace morva_test;

namespace {

class SceneWindowTest : public GlTest {
protected:
    // Every scene is killed through the fixture's renderer before the base TearDown runs, because
    // that renderer belongs to the base fixture.
    void TearDown() override
    {
        SceneMgr::get()->kill_all_scenes(renderer());
        GlTest::TearDown();
    }
};

// The fixed pipeline draws the quads with their vertex colours.
TEST_F(SceneWindowTest, WindowDrawsTheGroupsThroughItsCameraIntoItsViewport)
{
    Scene* scene = SceneMgr::get()->create_scene();
    auto* group = new Object;
    Mesh* white = make_quad();
    group->add_child(white);
    // Only the white quad is drawn, because it sits inside a group added under the root.
    scene->add_node(group);
    // In front of the white quad, but directly under the root: not drawn.
    Mesh* red = make_quad();
    red->set_vertices_color(1.0f, 0.0f, 0.0f, 1.0f, nullptr);
    red->set_position(0.0f, 0.0f, 0.5f);
    // The red quad is nearer the camera (z = 0.5 against 0), but it sits directly under the root,
    // so it is skipped.
    scene->add_node(red);

    Camera camera;
    setup_camera(camera, 32, 64);
    camera.set_position(vec4(0.0f, 0.0f, 1.5f, 1.0f));
    camera.set_lookat(vec4(0.0f, 0.0f, 0.0f, 1.0f));
    SceneRenderer scene_renderer;
    Window layer;
    layer.set_renderer(renderer());
    layer.set_camera(&camera);
    layer.set_scene(scene);
    layer.set_scene_renderer(&scene_renderer);
    layer.set_viewport(0, 0, 32, 64);

    // The buffers are cleared to opaque black with depth 1, so any pixel the window does not draw
    // reads black.
    renderer()->clear_color_depth_buffers(0, 0, 0, 1, 1);
    renderer()->set_depth_test_state(true);
    ASSERT_EQ(layer.render(), 1);
    renderer()->finish_pipeline();
    EXPECT_TRUE(pixel_near(read_pixel(16, 32), {255, 255, 255, 255}, 2));
    EXPECT_TRUE(pixel_near(read_pixel(16, 2), {0, 0, 0, 255}, 2)) << "the quad does not fill the viewport";
    EXPECT_TRUE(pixel_near(read_pixel(48, 32), {0, 0, 0, 255}, 2)) << "nothing outside the window's viewport";
    int x = -1, y = -1, w = -1, h = -1;
    // After rendering, the renderer's viewport is left at the window's 32 x 64.
    renderer()->get_viewport(&x, &y, &w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 64);
}

} // namespace
