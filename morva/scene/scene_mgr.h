// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

namespace morva {

class Node;
class Renderer;
class Scene;

// Process-wide owner of the scenes: creates them, finds them, and destroys
// them together with their node trees, releasing resources through their
// managers.
//
// Every operation holds the manager's lock, including the look-ups, so that
// another thread may create and kill scenes meanwhile. The lock is
// re-entrant: code running inside a kill (a node's clean-up) may call back
// into the manager. A pointer a look-up returned stays valid only until the
// scene is killed.
class MORVA_API SceneMgr {
public:
    static SceneMgr* get();

    virtual ~SceneMgr();
    virtual int init(Renderer* renderer);
    virtual int cleanup(Renderer* renderer);

    unsigned long get_num_scenes() const;
    Scene* create_scene();
    // False when the scene is not one of the manager's.
    bool kill_scene(Renderer* renderer, Scene* scene);
    int kill_all_scenes(Renderer* renderer);
    // Null at or past the count.
    Scene* get_scene_by_index(unsigned long index) const;
    Scene* get_scene(int id) const;

    // Releases the scene's tree; the scene is left without a root.
    int cleanup_scene(Renderer* renderer, Scene* scene);
    // Depth first: the children, then the node itself. Programs, textures
    // and materials leave their managers; every node drops the reference
    // its parent held. A node still held elsewhere only drops that
    // reference and keeps its children; children that outlive a destroyed
    // node lose their parent link to it.
    int release_scene_node(Renderer* renderer, Node* node);

    struct SceneMgrData;

private:
    SceneMgr();
    SceneMgr(const SceneMgr&) = delete;
    SceneMgr& operator=(const SceneMgr&) = delete;

    SceneMgrData* m_data;
};

} // namespace morva
