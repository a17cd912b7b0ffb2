// SPDX-License-Identifier: MIT
#include "objects_gl_support.h"

#include <morva/scene/scene.h>
#include <morva/scene/scene_mgr.h>
#include <morva/scene/scene_renderer.h>
#include <morva/scene/window.h>

#include <map>
#include <string>

using namespace morva;
using namespace morva_test;

namespace {

// A white quad that counts its draws under a name.
class CountedQuad : public Mesh {
public:
    CountedQuad(std::map<std::string, int>& draws, std::string name) : m_draws(draws), m_name(std::move(name))
    {
        fill_quad(this);
    }
    void _render(Renderer* renderer) override
    {
        ++m_draws[m_name];
        Mesh::_render(renderer);
    }

private:
    std::map<std::string, int>& m_draws;
    std::string m_name;
};

// The camera sits at (0, 0, 5) looking at the origin with 60 degrees of
// view: at z = 0 the view reaches 2.89 to each side. Each quad (1 x 1,
// bounding radius 0.71 once built) is placed so that one rule decides it.
class FrustumCullingTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        scene = SceneMgr::get()->create_scene();
        auto* group = new Object;
        scene->add_node(group);
        add(group, "inside", 0, 0, 0);
        add(group, "right of the view", 6, 0, 0);
        add(group, "behind the camera", 0, 0, 10);
        add(group, "beyond the far plane", 0, 0, -500);
        // Its left half is in view, its centre is not.
        add(group, "across the right edge", 3.2f, 0, 0);
        // Centre well out of view, but scaled so that it reaches in.
        add(group, "scaled into view", -4.5f, 0, 0)->set_scale(5, 5, 1);
        // Holds no sphere: culling cannot tell, so it is drawn.
        add(group, "without a sphere", 0, 8, 0)->set_bounding_sphere(vec4(0, 0, 0, 1), 0);
        // Placed by the groups above it, as the draw places it.
        auto* up = new Object;
        up->set_position(0, 8, 0);
        group->add_child(up);
        add(up, "moved out by its group", 0, 0, 0);
        auto* left = new Object;
        left->set_position(-8, 0, 0);
        group->add_child(left);
        add(left, "moved in by its group", 8, 1, 0);
        // Listed under the group out of view too, but its parent link names
        // the group in view, whose transform its draws use: drawn under both.
        CountedQuad* shared = add(up, "listed in two groups", -1.5f, -1.5f, 0);
        group->add_child(shared);
        ASSERT_EQ(shared->get_parent(), group);

        setup_camera(camera, 64, 64);
        camera.set_zfar(100.0f);
        layer.set_renderer(renderer());
        layer.set_camera(&camera);
        layer.set_scene(scene);
        layer.set_scene_renderer(&scene_renderer);
        layer.set_viewport(0, 0, 64, 64);
    }

    void TearDown() override
    {
        SceneMgr::get()->kill_all_scenes(renderer());
        GlTest::TearDown();
    }

    CountedQuad* add(Object* parent, const char* name, float x, float y, float z)
    {
        auto* quad = new CountedQuad(draws, name);
        quad->set_position(x, y, z);
        parent->add_child(quad);
        // Building computes the sphere.
        quad->build(nullptr);
        draws[name] = 0;
        return quad;
    }

    void draw()
    {
        for (auto& entry : draws)
            entry.second = 0;
        renderer()->clear_color_depth_buffers(0, 0, 0, 1, 1);
        ASSERT_EQ(layer.render(), 1);
        renderer()->finish_pipeline();
    }

    std::map<std::string, int> draws;
    Scene* scene = nullptr;
    Camera camera;
    SceneRenderer scene_renderer;
    morva::Window layer;
};

TEST_F(FrustumCullingTest, OffByDefaultEveryObjectIsDrawn)
{
    EXPECT_FALSE(scene_renderer.get_frustum_culling());
    EXPECT_FALSE(layer.get_frustum_culling());
    draw();
    for (const auto& entry : draws)
        EXPECT_EQ(entry.second, entry.first == "listed in two groups" ? 2 : 1) << entry.first;
}

TEST_F(FrustumCullingTest, OnlyObjectsWhollyOutsideTheViewAreSkipped)
{
    const std::map<std::string, int> expected = {
        {"inside", 1},
        {"right of the view", 0},
        {"behind the camera", 0},
        {"beyond the far plane", 0},
        {"across the right edge", 1},
        {"scaled into view", 1},
        {"without a sphere", 1},
        {"moved out by its group", 0},
        {"moved in by its group", 1},
        {"listed in two groups", 2},
    };
    // Through the scene renderer's switch, then through the window's.
    for (int through_window = 0; through_window < 2; ++through_window) {
        SCOPED_TRACE(through_window ? "window switch" : "scene renderer switch");
        scene_renderer.set_frustum_culling(!through_window);
        layer.set_frustum_culling(through_window);
        draw();
        EXPECT_EQ(draws, expected);
        // The window turns the scene renderer's culling on for its own draw only.
        EXPECT_EQ(scene_renderer.get_frustum_culling(), !through_window);
        // The objects kept still show where they stand: the centre, the
        // right edge from the quad across it, the left from the scaled one.
        for (int x : {32, 63, 0})
            EXPECT_TRUE(pixel_near(read_pixel(x, 32), {255, 255, 255, 255}, 2)) << x;
    }
}

} // namespace
