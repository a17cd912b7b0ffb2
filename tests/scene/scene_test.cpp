// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh.h>
#include <morva/scene/camera.h>
#include <morva/scene/object.h>
#include <morva/scene/scene.h>
#include <morva/scene/scene_mgr.h>
#include <morva/scene/scene_renderer.h>
#include <morva/scene/window.h>
#include <morva/shading/material.h>
#include <morva/shading/material_mgr.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace morva;

namespace {

// Drawing and destruction seen from the node's side.
struct Journal {
    // Names in the order the probes recorded them, so tests can check both membership and drawing
    // order.
    std::vector<std::string> drawn;
    std::vector<std::string> destroyed;
};

// Wraps any node class so that its _render calls and its destruction are logged by name into a
// shared Journal.
template <class Base> class Probe : public Base {
public:
    Probe(Journal* journal, const char* name) : m_journal(journal) { this->set_name(name); }
    ~Probe() override { m_journal->destroyed.push_back(this->get_name()); }
    // Overriding _render means drawn lists exactly the nodes whose own draw step ran.
    void _render(Renderer*) override { m_journal->drawn.push_back(this->get_name()); }

private:
    Journal* m_journal;
};

using ObjectProbe = Probe<Object>;
using MeshProbe = Probe<Mesh>;

// Linear search; the journals here hold only a few names.
bool has(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& n : names) {
        if (n == name) {
            return true;
        }
    }
    return false;
}

class SceneTest : public ::testing::Test {
protected:
    // Killing every scene leaves the manager singleton empty for the next test. It runs before the
    // member journal is destroyed, so probe destructors can still log into it.
    void TearDown() override { SceneMgr::get()->kill_all_scenes(nullptr); }

    SceneMgr* mgr() { return SceneMgr::get(); }
    Journal journal;
};

TEST_F(SceneTest, NewSceneIsNamedAfterItsIdWithAnEmptyObjectRoot)
{
    Scene* scene = mgr()->create_scene();
    ASSERT_NE(scene, nullptr);
    EXPECT_GE(scene->get_id(), 2);
    // A new scene's default name is "scene_" followed by its id, and set_name(nullptr) falls back
    // to that name again.
    EXPECT_EQ(std::string(scene->get_name()), "scene_" + std::to_string(scene->get_id()));
    ASSERT_NE(scene->get_root(), nullptr);
    EXPECT_EQ(scene->get_root()->get_type(), NODE_TYPE_OBJECT);
    EXPECT_EQ(scene->get_root()->get_num_children(), 0u);
    scene->set_name(nullptr);
    EXPECT_EQ(std::string(scene->get_name()), "scene_" + std::to_string(scene->get_id()));
    scene->set_name("level one");
    EXPECT_STREQ(scene->get_name(), "level one");

    Scene* second = mgr()->create_scene();
    EXPECT_NE(second->get_id(), scene->get_id());
    EXPECT_EQ(mgr()->get_num_scenes(), 2u);
    EXPECT_EQ(mgr()->get_scene_by_index(1), second);
    // With two scenes, index 2 is past the end and returns nullptr, as does an unknown id such as
    // -5.
    EXPECT_EQ(mgr()->get_scene_by_index(2), nullptr);
    EXPECT_EQ(mgr()->get_scene(second->get_id()), second);
    EXPECT_EQ(mgr()->get_scene(-5), nullptr);
}

TEST_F(SceneTest, KillDestroysWhatOnlyTheSceneHeldAndSparesWhatAnotherParentHolds)
{
    Scene* scene = mgr()->create_scene();
    auto* lone = new MeshProbe(&journal, "lone");
    auto* shared = new MeshProbe(&journal, "shared");
    auto* group = new ObjectProbe(&journal, "group");
    auto* leaf = new ObjectProbe(&journal, "leaf");
    auto* other_parent = new Object;
    other_parent->add_child(shared);
    group->add_child(leaf);
    EXPECT_EQ(scene->add_node(lone), 1);
    EXPECT_EQ(scene->add_node(shared), 1);
    EXPECT_EQ(scene->add_node(group), 1);
    EXPECT_EQ(scene->add_node(nullptr), 0);
    // The shared mesh has two holders, other_parent and the scene, so a kill should only drop it
    // to 1.
    EXPECT_EQ(shared->get_ref(), 2);
    EXPECT_EQ(scene->get_node(leaf->get_id(), nullptr), leaf);
    // With a start node, get_node searches only that node's subtree, and leaf is not under lone.
    // With nullptr it searches the whole scene.
    EXPECT_EQ(scene->get_node(leaf->get_id(), lone), nullptr);

    EXPECT_TRUE(mgr()->kill_scene(nullptr, scene));
    EXPECT_EQ(mgr()->get_num_scenes(), 0u);
    EXPECT_TRUE(has(journal.destroyed, "lone"));
    EXPECT_TRUE(has(journal.destroyed, "group"));
    EXPECT_TRUE(has(journal.destroyed, "leaf"));
    EXPECT_FALSE(has(journal.destroyed, "shared"));
    EXPECT_EQ(shared->get_ref(), 1);
    other_parent->release(nullptr, nullptr);
    EXPECT_TRUE(has(journal.destroyed, "shared"));

    // A scene that is not (or no longer) the manager's changes nothing.
    Scene* kept = mgr()->create_scene();
    // The scene is already gone, so a second kill returns false.
    EXPECT_FALSE(mgr()->kill_scene(nullptr, scene));
    EXPECT_FALSE(mgr()->kill_scene(nullptr, nullptr));
    EXPECT_EQ(mgr()->get_scene_by_index(0), kept);
}

TEST_F(SceneTest, MaterialInTheTreeLeavesItsManagerAndIsDestroyedWithTheScene)
{
    MaterialMgr* materials = MaterialMgr::get();
    Material* in_tree = materials->create_material("in tree");
    Material* also_held = materials->create_material("also held");
    ASSERT_NE(in_tree, nullptr);
    Scene* scene = mgr()->create_scene();
    scene->add_node(in_tree);
    scene->add_node(also_held);
    // An extra reference from outside the scene, so the kill must not free this material.
    also_held->add_ref(); // a holder outside the scene, e.g. a mesh
    const unsigned long listed = materials->get_num_resources();

    ASSERT_TRUE(mgr()->kill_scene(nullptr, scene));
    EXPECT_FALSE(materials->has_resource(in_tree));
    EXPECT_FALSE(materials->has_resource(also_held));
    // Killing the scene takes both materials out of the manager's list, lowering the count by
    // exactly 2.
    EXPECT_EQ(materials->get_num_resources(), listed - 2);
    // The outside holder is all that is left; the sanitizer build sees
    // `in_tree` freed (no leak) by the kill.
    EXPECT_EQ(also_held->get_ref(), 1);
    also_held->release(nullptr, nullptr);
}

TEST_F(SceneTest, OnlyPlainGroupObjectsUnderTheStartNodeAreDrawn)
{
    Scene* scene = mgr()->create_scene();
    auto* group = new ObjectProbe(&journal, "group");
    auto* in_group = new MeshProbe(&journal, "mesh in group");
    auto* direct = new MeshProbe(&journal, "mesh under root");
    auto* removed = new ObjectProbe(&journal, "removed group");
    group->add_child(in_group);
    scene->add_node(group);
    scene->add_node(direct);
    scene->add_node(removed);
    EXPECT_EQ(scene->remove_node(removed), 1);
    EXPECT_EQ(scene->remove_node(nullptr), 0);
    EXPECT_EQ(removed->get_parent(), nullptr);
    // remove_node clears the node's parent, yet the root still counts three children. The removed
    // group is still drawn below and destroyed with the scene.
    EXPECT_EQ(scene->get_root()->get_num_children(), 3u);

    SceneRenderer scene_renderer;
    EXPECT_EQ(scene_renderer.render_scene(nullptr, scene, nullptr, nullptr), 1);
    // Plain objects under the root are drawn with their subtrees in tree order. The mesh directly
    // under the root is not.
    EXPECT_EQ(journal.drawn, (std::vector<std::string>{"group", "mesh in group", "removed group"}));

    // From a start node of the host's choosing: its children are the groups.
    journal.drawn.clear();
    // Starting from group, its only child is a mesh, so nothing is drawn. The call still returns
    // 1.
    EXPECT_EQ(scene_renderer.render_scene(nullptr, nullptr, nullptr, group), 1);
    EXPECT_TRUE(journal.drawn.empty()) << "a mesh directly under the start node is skipped";
    EXPECT_EQ(scene_renderer.render_scene(nullptr, nullptr, nullptr, nullptr), 1);

    ASSERT_TRUE(mgr()->kill_scene(nullptr, scene));
    EXPECT_TRUE(has(journal.destroyed, "removed group")) << "removed nodes still go with the scene";
}

TEST_F(SceneTest, WindowDrawsOnlyWithCameraAndSceneRenderer)
{
    Scene* scene = mgr()->create_scene();
    auto* group = new ObjectProbe(&journal, "group");
    scene->add_node(group);
    // The cast pointer is never used, because render returns 0 before reaching the renderer when a
    // camera or scene renderer is missing.
    Renderer* renderer = reinterpret_cast<Renderer*>(&journal); // never dereferenced: nothing binds
    Camera camera;
    SceneRenderer scene_renderer;

    Window window;
    window.set_renderer(renderer);
    window.set_scene(scene);
    window.set_viewport(3, 4, 50, 60);
    EXPECT_EQ(window.render(), 0) << "no camera, no scene renderer";
    window.set_scene_renderer(&scene_renderer);
    EXPECT_EQ(window.render(), 0) << "no camera";
    window.set_scene_renderer(nullptr);
    window.set_camera(&camera);
    EXPECT_EQ(window.render(), 0) << "no scene renderer";
    EXPECT_TRUE(journal.drawn.empty());
}

TEST_F(SceneTest, SurvivorsOfAKillNoLongerPointAtTheDestroyedTree)
{
    Scene* scene = mgr()->create_scene();
    // A node that is also another node's child, adopted by the scene last.
    auto* other = new Object;
    auto* box = new MeshProbe(&journal, "box");
    other->add_child(box);
    // box already has other as its parent; the scene adopting it makes the scene root its parent.
    scene->add_node(box);
    // A mesh the host holds inside a group only the scene holds.
    auto* group = new ObjectProbe(&journal, "group");
    auto* held = new MeshProbe(&journal, "held");
    held->add_ref();
    group->add_child(held);
    scene->add_node(group);
    // Confirms the adoption before the kill, so the later nullptr check means the kill cleared it.
    ASSERT_EQ(box->get_parent(), scene->get_root());

    ASSERT_TRUE(mgr()->kill_scene(nullptr, scene));
    ASSERT_TRUE(has(journal.destroyed, "group"));
    ASSERT_FALSE(has(journal.destroyed, "box"));
    ASSERT_FALSE(has(journal.destroyed, "held"));
    EXPECT_EQ(box->get_parent(), nullptr);
    EXPECT_EQ(held->get_parent(), nullptr);
    // Both read their parent chain; the sanitizer build sees any freed link.
    EXPECT_EQ(box->get_absolute_transform().m[12], 0.0f);
    EXPECT_EQ(held->get_absolute_transform().m[12], 0.0f);
    EXPECT_EQ(box->get_ref(), 1);
    EXPECT_EQ(held->get_ref(), 1);
    other->release(nullptr, nullptr);
    held->release(nullptr, nullptr);
    EXPECT_TRUE(has(journal.destroyed, "box"));
    EXPECT_TRUE(has(journal.destroyed, "held"));
}

TEST_F(SceneTest, GroupTheHostHoldsKeepsItsContentsThroughAKill)
{
    Scene* scene = mgr()->create_scene();
    auto* group = new ObjectProbe(&journal, "group");
    // The host's own reference keeps group alive when the scene drops its reference.
    group->add_ref();
    auto* leaf = new MeshProbe(&journal, "leaf");
    auto* inner = new ObjectProbe(&journal, "inner");
    auto* deep = new MeshProbe(&journal, "deep");
    group->add_child(leaf);
    group->add_child(inner);
    inner->add_child(deep);
    scene->add_node(group);

    ASSERT_TRUE(mgr()->kill_scene(nullptr, scene));
    EXPECT_TRUE(journal.destroyed.empty());
    EXPECT_EQ(group->get_ref(), 1);
    EXPECT_EQ(group->get_parent(), nullptr);
    ASSERT_EQ(group->get_num_children(), 2u);
    EXPECT_EQ(group->get_child(0), leaf);
    EXPECT_EQ(group->get_child(1), inner);
    ASSERT_EQ(inner->get_num_children(), 1u);
    EXPECT_EQ(leaf->get_parent(), group);
    EXPECT_EQ(deep->get_parent(), inner);

    // Still drawable whole, and still freed whole by its last holder.
    group->render(nullptr, nullptr);
    // A host-held group still draws itself and then its subtree depth first: group, leaf, inner,
    // deep.
    EXPECT_EQ(journal.drawn, (std::vector<std::string>{"group", "leaf", "inner", "deep"}));
    group->release(nullptr, nullptr);
    // Releasing the last reference frees group together with all three nodes beneath it.
    EXPECT_EQ(journal.destroyed.size(), 4u);
}

// Records what the layer hands it; never reads the scene.
class SceneRendererProbe : public SceneRenderer {
public:
    // Records every scene pointer the window passes in and reports success without touching the
    // scene.
    int render_scene(Renderer*, Scene* scene, Camera*, Node*) override
    {
        scenes.push_back(scene);
        return 1;
    }
    std::vector<Scene*> scenes;
};

TEST_F(SceneTest, KilledSceneIsNeitherDrawnNorHandedOutByLayerOrSceneRenderer)
{
    Scene* scene = mgr()->create_scene();
    scene->add_node(new ObjectProbe(&journal, "group"));
    Renderer* renderer = reinterpret_cast<Renderer*>(&journal); // never dereferenced
    Camera camera;
    SceneRendererProbe probe;
    Window window;
    window.set_renderer(renderer);
    window.set_camera(&camera);
    window.set_scene_renderer(&probe);
    window.set_scene(scene);
    EXPECT_EQ(window.render(), 1);
    EXPECT_EQ(window.get_scene(), scene);

    ASSERT_TRUE(mgr()->kill_scene(nullptr, scene));
    // After the kill, the window has forgotten the scene, renders nothing and hands out nullptr.
    EXPECT_EQ(window.render(), 0);
    EXPECT_EQ(window.get_scene(), nullptr);
    EXPECT_EQ(probe.scenes.size(), 1u) << "the killed scene reached the scene renderer";

    SceneRenderer scene_renderer;
    // The killed scene's pointer is refused by the scene renderer itself, not only by the window.
    EXPECT_EQ(scene_renderer.render_scene(nullptr, scene, nullptr, nullptr), 0);
    journal.drawn.clear();

    // Scenes made afterwards (possibly at the same address) are not the
    // killed one for the layer, but a scene set afresh draws.
    Scene* next = mgr()->create_scene();
    // The window stays empty after a new scene is created, even at a possibly reused address,
    // until set_scene is called again.
    EXPECT_EQ(window.render(), 0);
    window.set_scene(next);
    EXPECT_EQ(window.render(), 1);
    EXPECT_EQ(probe.scenes.back(), next);
    EXPECT_EQ(scene_renderer.render_scene(nullptr, next, nullptr, nullptr), 1);
}

TEST_F(SceneTest, ScenesCreatedKilledAndLookedUpFromFourThreads)
{
    std::atomic<int> lookups{0};
    // Each iteration creates a scene and looks it up by id. It then walks the list while other
    // threads change it, and kills the scene unless (i + seed) % 3 is 0.
    auto work = [this, &lookups](int seed) {
        for (int i = 0; i < 200; ++i) {
            Scene* scene = mgr()->create_scene();
            scene->add_node(new Object);
            const int id = scene->get_id();
            if (mgr()->get_scene(id) == scene) {
                ++lookups;
            }
            // The count can shrink between the check and the lookup; an index that falls out of
            // range meanwhile yields nullptr, as seen in the first test.
            for (unsigned long k = 0; k < mgr()->get_num_scenes(); ++k) {
                Scene* any = mgr()->get_scene_by_index(k);
                (void)any;
            }
            if ((i + seed) % 3 != 0) {
                EXPECT_TRUE(mgr()->kill_scene(nullptr, scene));
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(work, t);
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // Every one of the 4 x 200 scenes must be found by its own id right after creation.
    EXPECT_EQ(lookups.load(), 800);
    unsigned long expected = 0;
    for (int seed = 0; seed < 4; ++seed) {
        for (int i = 0; i < 200; ++i) {
            expected += (i + seed) % 3 == 0;
        }
    }
    // Surviving scenes per seed 0 to 3 are 67, 66, 67 and 67, so 267 in all.
    EXPECT_EQ(mgr()->get_num_scenes(), expected);
}

// A node whose destruction looks the manager up again, as host code in a
// clean-up hook may: the lock taken by the kill is taken again.
class LooksUpScenesWhenDestroyed : public Object {
public:
    explicit LooksUpScenesWhenDestroyed(unsigned long* seen) : m_seen(seen) {}
    // Asks the manager for its count while a kill is destroying the scene's nodes.
    ~LooksUpScenesWhenDestroyed() override { *m_seen = SceneMgr::get()->get_num_scenes(); }

private:
    unsigned long* m_seen;
};

TEST_F(SceneTest, CodeRunningInsideAKillMayCallTheManager)
{
    unsigned long seen = 99;
    Scene* scene = mgr()->create_scene();
    // A second scene keeps the count at 1 after the first scene leaves the list, rather than 0.
    mgr()->create_scene();
    scene->add_node(new LooksUpScenesWhenDestroyed(&seen));
    ASSERT_TRUE(mgr()->kill_scene(nullptr, scene));
    EXPECT_EQ(seen, 1u) << "the dying scene has already left the list";
}

} // namespace
