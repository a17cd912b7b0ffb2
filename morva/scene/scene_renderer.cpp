// SPDX-License-Identifier: MIT
#include <morva/scene/scene_renderer.h>

#include <morva/renderer_opengl/renderer.h>
#include <morva/scene/camera.h>
#include <morva/scene/internal/frustum.h>
#include <morva/scene/internal/live_scenes.h>
#include <morva/scene/object.h>
#include <morva/scene/scene.h>

namespace morva {

struct SceneRenderer::SceneRendererData {
    bool frustum_culling = false;
};

SceneRenderer::SceneRenderer() : m_data(new SceneRendererData) {}

SceneRenderer::~SceneRenderer() { delete m_data; }

int SceneRenderer::init(Renderer*) { return 1; }

int SceneRenderer::cleanup(Renderer*) { return 1; }

int SceneRenderer::render_scene(Renderer* renderer, Scene* scene, Camera* camera, Node* node)
{
    // A scene killed since the host took its pointer must not be read, nor
    // its tree reached through a start node taken from it.
    if (scene && !live_scene_exists(scene)) {
        return 0;
    }
    // An explicit start node wins over the scene's root. With a null scene no liveness check runs,
    // so the node alone decides what is drawn.
    Node* start = node ? node : (scene ? scene->get_root() : nullptr);
    if (!start) {
        return 1;
    }
    if (camera) {
        camera->bind(renderer, true, true, true, true, true);
    }
    // Culling needs the renderer's matrices, so a null renderer draws everything unculled. The
    // frustum is only read while culling is on; otherwise it is built from a default matrix.
    const bool culling = m_data->frustum_culling && renderer;
    // Projection times view, taken after the camera bind above so the planes are the bound
    // camera's.
    const Frustum frustum(culling ? renderer->get_projection_matrix() * renderer->get_view_matrix() : mat4());
    for (unsigned long i = 0; i < start->get_num_children(); ++i) {
        Node* child = start->get_child(i);
        if (child && child->get_type() == NODE_TYPE_OBJECT) {
            if (culling) {
                render_culled(renderer, child, frustum);
            } else {
                child->render(renderer, nullptr);
            }
        }
    }
    // 1 whether or not any child was drawn.
    return 1;
}

void SceneRenderer::set_frustum_culling(bool on) { m_data->frustum_culling = on; }

bool SceneRenderer::get_frustum_culling() const { return m_data->frustum_culling; }

} // namespace morva
