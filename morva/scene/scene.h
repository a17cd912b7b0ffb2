// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

namespace morva {

class Node;
class Object;
class Renderer;
class SceneMgr;

// A hierarchy of nodes under one root object. Scenes are made and destroyed
// by SceneMgr, which releases the whole tree with the scene.
class MORVA_API Scene {
public:
    Scene();
    // Releases the root only when the scene was not cleaned up by its
    // manager first (a host deleting a scene it made itself).
    virtual ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    int init(Renderer* renderer);
    int cleanup(Renderer* renderer);

    int get_id() const;
    // Null is ignored.
    void set_name(const char* name);
    const char* get_name() const;
    Object* get_root() const;

    // The root adopts the node (one reference); 0 for null.
    int add_node(Node* node);
    // Only unlinks the node's parent: it stays among the root's children,
    // is still drawn and is still released with the scene. 0 for null.
    int remove_node(Node* node);
    // Depth-first search from `start`, or from the root when null.
    Node* get_node(int id, Node* start) const;

    struct SceneData;

private:
    friend class SceneMgr;
    // The manager destroys the root before the scene; from then on the
    // scene has none.
    void forget_root();

    SceneData* m_data;
};

} // namespace morva
