// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

namespace morva {

class Camera;
class Node;
class RenderWindow;
class Renderer;
class Scene;
class SceneRenderer;

// A render layer: draws one scene through one camera into a viewport with
// one call. The layer and the render window are kept for the host; render()
// does not use them. The window holds no references: the host keeps the
// camera, scene and scene renderer alive while the window uses them.
class MORVA_API Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void set_layer(int layer);
    int get_layer() const;
    void set_camera(Camera* camera);
    Camera* get_camera() const;
    void set_viewport(int x, int y, int width, int height);
    void set_renderer(Renderer* renderer);
    Renderer* get_renderer() const;
    void set_render_window(RenderWindow* window);
    RenderWindow* get_render_window() const;
    void set_start_node(Node* node);
    Node* get_start_node() const;
    void set_scene(Scene* scene);
    // Null once the scene has been killed.
    Scene* get_scene() const;
    void set_scene_renderer(SceneRenderer* scene_renderer);
    SceneRenderer* get_scene_renderer() const;

    // Frustum culling for this window's draws (off by default): render()
    // then runs the scene renderer with its culling on (see SceneRenderer).
    void set_frustum_culling(bool on);
    bool get_frustum_culling() const;

    // Gives the camera the window's viewport and draws the scene (from the
    // start node, or the root) through the scene renderer. 0 without a
    // renderer, camera or scene renderer, and 0 with nothing drawn once the
    // scene has been killed (logged once).
    int render();

    struct WindowData;

private:
    WindowData* m_data;
};

} // namespace morva
