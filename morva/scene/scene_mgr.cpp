// SPDX-License-Identifier: MIT
#include <morva/scene/scene_mgr.h>

#include <morva/core/resource_mgr.h>
#include <morva/scene/node.h>
#include <morva/scene/object.h>
#include <morva/scene/scene.h>
#include <morva/shading/gpu_program_mgr.h>
#include <morva/shading/material_mgr.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace morva {

struct SceneMgr::SceneMgrData {
    std::vector<Scene*> scenes;
    // Re-entrant: a node's clean-up during a kill may look scenes up.
    mutable std::recursive_mutex lock;
};

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// A resource held both by its manager and by a parent in the tree holds
// two references; leaving the manager drops one, the tree's is dropped
// here so that the resource does not outlive both holders.
int release_resource_node(ResourceMgr* mgr, Renderer* renderer, Resource* resource, bool texture)
{
    const bool listed = mgr->has_resource(resource);
    Texture* as_texture = texture ? dynamic_cast<Texture*>(resource) : nullptr;
    if (as_texture) {
        TextureMgr::get()->release_texture(renderer, as_texture, nullptr);
    } else {
        mgr->release_resource(renderer, resource, nullptr);
    }
    if (listed) {
        resource->release(renderer, nullptr);
    }
    return 1;
}

} // namespace

SceneMgr* SceneMgr::get()
{
    static SceneMgr* instance = new SceneMgr;
    return instance;
}

SceneMgr::SceneMgr() : m_data(new SceneMgrData) {}

SceneMgr::~SceneMgr()
{
    cleanup(nullptr);
    delete m_data;
}

int SceneMgr::init(Renderer*) { return 1; }

int SceneMgr::cleanup(Renderer* renderer) { return kill_all_scenes(renderer); }

unsigned long SceneMgr::get_num_scenes() const
{
    Guard guard(m_data->lock);
    return m_data->scenes.size();
}

Scene* SceneMgr::create_scene()
{
    Guard guard(m_data->lock);
    Scene* scene = new Scene;
    m_data->scenes.push_back(scene);
    return scene;
}

bool SceneMgr::kill_scene(Renderer* renderer, Scene* scene)
{
    Guard guard(m_data->lock);
    auto at = std::find(m_data->scenes.begin(), m_data->scenes.end(), scene);
    if (!scene || at == m_data->scenes.end()) {
        return false;
    }
    // Out of the list before its tree goes, so that code running during the
    // release finds no half-destroyed scene.
    m_data->scenes.erase(at);
    cleanup_scene(renderer, scene);
    delete scene;
    return true;
}

int SceneMgr::kill_all_scenes(Renderer* renderer)
{
    Guard guard(m_data->lock);
    std::vector<Scene*> scenes;
    scenes.swap(m_data->scenes);
    for (Scene* scene : scenes) {
        cleanup_scene(renderer, scene);
        delete scene;
    }
    return 1;
}

Scene* SceneMgr::get_scene_by_index(unsigned long index) const
{
    Guard guard(m_data->lock);
    return index < m_data->scenes.size() ? m_data->scenes[index] : nullptr;
}

Scene* SceneMgr::get_scene(int id) const
{
    Guard guard(m_data->lock);
    for (Scene* scene : m_data->scenes) {
        if (scene->get_id() == id) {
            return scene;
        }
    }
    return nullptr;
}

int SceneMgr::cleanup_scene(Renderer* renderer, Scene* scene)
{
    if (!scene) {
        return 0;
    }
    Object* root = scene->get_root();
    if (!root) {
        return 1;
    }
    scene->forget_root();
    return release_scene_node(renderer, root);
}

int SceneMgr::release_scene_node(Renderer* renderer, Node* node)
{
    if (!node) {
        return 0;
    }
    Resource* resource = dynamic_cast<Resource*>(node);
    // A node someone else still holds (another parent, a host's add_ref)
    // survives the scene and keeps its contents: the scene gives up its one
    // reference and leaves the subtree alone.
    if (!resource && node->get_ref() > 1) {
        node->_release(renderer);
        return 1;
    }
    for (unsigned long i = 0; i < node->get_num_children(); ++i) {
        Node* child = node->get_child(i);
        // The child may outlive this node (held elsewhere), so it must stop
        // pointing at it before this node goes.
        if (child && child->get_parent() == node) {
            child->set_parent(nullptr);
        }
        release_scene_node(renderer, child);
    }
    node->clear_children_list();
    switch (resource ? node->get_type() : NODE_TYPE_NODE) {
    case NODE_TYPE_GPU_PROGRAM:
        return release_resource_node(GpuProgramMgr::get(), renderer, resource, false);
    case NODE_TYPE_TEXTURE:
        return release_resource_node(TextureMgr::get(), renderer, resource, true);
    case NODE_TYPE_MATERIAL:
        return release_resource_node(MaterialMgr::get(), renderer, resource, false);
    default:
        node->release(renderer, nullptr);
        return 1;
    }
}

} // namespace morva
