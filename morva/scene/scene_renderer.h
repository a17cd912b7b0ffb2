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
    // there is nothing to draw; 0, with nothing drawn, for a scene that has
    // been killed.
    virtual int render_scene(Renderer* renderer, Scene* scene, Camera* camera, Node* node);

    // Frustum culling, off by default. When on, render_scene skips each
    // mesh of the drawn groups whose bounding sphere, placed by the
    // transforms its draw uses, lies wholly outside the view volume of the
    // renderer's projection and view (the camera's, once bound). Only
    // meshes without children or instances are culled, and only with a
    // sphere (radius above 0, as building a mesh computes it); everything
    // else is drawn as with culling off.
    void set_frustum_culling(bool on);
    bool get_frustum_culling() const;

    struct SceneRendererData;

private:
    SceneRendererData* m_data;
};

} // namespace morva
