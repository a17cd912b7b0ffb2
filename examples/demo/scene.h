// SPDX-License-Identifier: MIT
#pragma once

// The demo's scene: a ground plane, a box, a sphere and a torus from the
// engine's procedural shapes, lit and textured, under one group of a
// SceneMgr scene, drawn through a Window layer with one camera and one
// light in front of a cube-map sky.

#include <morva/morva.h>

#include <vector>

namespace demo {

struct Scene {
    morva::GpuProgram* program = nullptr;
    morva::Material* material = nullptr;
    morva::Camera* camera = nullptr;
    morva::Light* light = nullptr;
    morva::Skybox* sky = nullptr;
    morva::Mesh* ground = nullptr;
    std::vector<morva::Mesh*> shapes;
    // The scene holds the group, which holds the meshes.
    morva::Scene* scene = nullptr;
    morva::SceneRenderer scene_renderer;
    morva::Window layer;

    // data_dir ends with '/'.
    bool build(morva::Renderer* renderer, const char* data_dir, int width, int height);
    void animate(float seconds);
    void render(morva::Renderer* renderer);
    void destroy(morva::Renderer* renderer);
};

} // namespace demo
