// SPDX-License-Identifier: MIT
#include <morva/scene/window.h>

#include <morva/core/internal/log_line.h>
#include <morva/scene/camera.h>
#include <morva/scene/internal/live_scenes.h>
#include <morva/scene/scene.h>
#include <morva/scene/scene_renderer.h>
#include <morva/scene/viewport.h>

namespace morva {

// The destructor frees only this block, never the objects it points to.
struct Window::WindowData {
    int layer = 0;
    Camera* camera = nullptr;
    Viewport viewport;
    Renderer* renderer = nullptr;
    RenderWindow* render_window = nullptr;
    Node* start_node = nullptr;
    Scene* scene = nullptr;
    SceneRenderer* scene_renderer = nullptr;
    // The window's own setting, applied to the scene renderer only around each draw.
    bool frustum_culling = false;
    // The id the scene had when it was set: a later scene at the same
    // address is not the one the host gave.
    int scene_id = -1;
    // Keeps the missing-scene error to one log line per set_scene.
    bool told_scene_gone = false;
};

Window::Window() : m_data(new WindowData) {}

Window::~Window() { delete m_data; }

void Window::set_layer(int layer) { m_data->layer = layer; }

int Window::get_layer() const { return m_data->layer; }

void Window::set_camera(Camera* camera) { m_data->camera = camera; }

Camera* Window::get_camera() const { return m_data->camera; }

void Window::set_viewport(int x, int y, int width, int height) { m_data->viewport.set(x, y, width, height); }

void Window::set_renderer(Renderer* renderer) { m_data->renderer = renderer; }

Renderer* Window::get_renderer() const { return m_data->renderer; }

void Window::set_render_window(RenderWindow* window) { m_data->render_window = window; }

RenderWindow* Window::get_render_window() const { return m_data->render_window; }

void Window::set_start_node(Node* node) { m_data->start_node = node; }

Node* Window::get_start_node() const { return m_data->start_node; }

void Window::set_scene(Scene* scene)
{
    m_data->scene = scene;
    m_data->scene_id = live_scene_exists(scene) ? scene->get_id() : -1;
    // Setting any scene, even the same pointer again, re-arms the one-time log.
    m_data->told_scene_gone = false;
}

Scene* Window::get_scene() const
{
    WindowData& d = *m_data;
    return live_scene_exists(d.scene, d.scene_id) ? d.scene : nullptr;
}

void Window::set_scene_renderer(SceneRenderer* scene_renderer) { m_data->scene_renderer = scene_renderer; }

SceneRenderer* Window::get_scene_renderer() const { return m_data->scene_renderer; }

int Window::render()
{
    WindowData& d = *m_data;
    // Checked before the scene, so a missing camera or renderer returns 0 without logging.
    if (!d.renderer || !d.camera || !d.scene_renderer) {
        return 0;
    }
    // A null scene is not an error: render_scene then draws from the start node alone.
    if (d.scene && !live_scene_exists(d.scene, d.scene_id)) {
        if (!d.told_scene_gone) {
            log_line(LOG_LEVEL_ERROR, "morva::Window", "the layer's scene no longer exists; nothing drawn.");
            d.told_scene_gone = true;
        }
        return 0;
    }
    // The camera's viewport is overwritten on every draw, so a camera shared by several windows is
    // left with the last one's.
    d.camera->set_viewport(d.viewport);
    // The switch is the scene renderer's; a window that asks for culling
    // turns it on for its own draw only, since other windows may share
    // the scene renderer.
    const bool switch_on = d.frustum_culling && !d.scene_renderer->get_frustum_culling();
    if (switch_on) {
        d.scene_renderer->set_frustum_culling(true);
    }
    // Its result is ignored: once this point is reached, render() returns 1.
    d.scene_renderer->render_scene(d.renderer, d.scene, d.camera, d.start_node);
    if (switch_on) {
        d.scene_renderer->set_frustum_culling(false);
    }
    return 1;
}

void Window::set_frustum_culling(bool on) { m_data->frustum_culling = on; }

bool Window::get_frustum_culling() const { return m_data->frustum_culling; }

} // namespace morva
