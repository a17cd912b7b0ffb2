// SPDX-License-Identifier: MIT
#include <morva/scene/scene.h>

#include <morva/core/global_id.h>
#include <morva/scene/internal/live_scenes.h>
#include <morva/scene/object.h>

#include <string>

namespace morva {

struct Scene::SceneData {
    int id = GenId();
    // For example, id 7 gives the name "scene_7".
    std::string name = "scene_" + std::to_string(id);
    Object* root = new Object;
};

Scene::Scene() : m_data(new SceneData) { live_scene_born(this, m_data->id); }

Scene::~Scene()
{
    live_scene_gone(this);
    if (m_data->root) {
        // The root is released only while the scene still holds it; after forget_root it is left
        // alone.
        m_data->root->release(nullptr, nullptr);
    }
    delete m_data;
}

int Scene::init(Renderer*) { return 1; }

int Scene::cleanup(Renderer*) { return 1; }

int Scene::get_id() const { return m_data->id; }

void Scene::set_name(const char* name)
{
    // A null name keeps the current one.
    if (name) {
        m_data->name = name;
    }
}

const char* Scene::get_name() const { return m_data->name.c_str(); }

Object* Scene::get_root() const { return m_data->root; }

int Scene::add_node(Node* node)
{
    // Also fails once forget_root has cleared the root.
    if (!node || !m_data->root) {
        return 0;
    }
    m_data->root->add_child(node);
    return 1;
}

int Scene::remove_node(Node* node)
{
    if (!node) {
        return 0;
    }
    // Detaches the node from whatever parent it has, without checking that it belongs to this
    // scene, and does not release it.
    node->set_parent(nullptr);
    return 1;
}

Node* Scene::get_node(int id, Node* start) const
{
    // With no start and no root, the search returns null.
    Node* from = start ? start : m_data->root;
    return from ? from->find_child(id, from) : nullptr;
}

// After this, the destructor no longer releases the root, and add_node fails.
void Scene::forget_root() { m_data->root = nullptr; }

} // namespace morva
