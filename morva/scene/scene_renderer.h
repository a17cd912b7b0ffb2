// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

namespace morva {

class Camera;
class Node;
class Renderer;
class Scene;

// Draws a scene, or any subtree, through a camera.
class MORVA_API SceneRenderer {
public:
    SceneRenderer();
    virtual ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    virtual int init(Renderer* renderer);
    virtual int cleanup(Renderer* renderer);
    // Binds the camera (when given), then draws the subtree of every child
    // of `node` (the scene's root when null) whose kind is exactly a plain
    // object: group objects carry what is drawn; meshes, models, lights and
    // the like placed directly under the node are skipped. 1, also when
    // there is nothing to draw.
    virtual int render_scene(Renderer* renderer, Scene* scene, Camera* camera, Node* node);

    struct SceneRendererData;

private:
    SceneRendererData* m_data;
};

} // namespace morva
