// SPDX-License-Identifier: MIT
#pragma once

// The effects host's scene: a particle fountain, a field of instanced
// boxes and an overlay graph of the frame times, scrolling as it goes.

#include <morva/morva.h>

namespace effects {

struct EffectsScene {
    morva::GpuProgram* sprite_program = nullptr;
    morva::GpuProgram* instance_program = nullptr;
    morva::GpuProgram* line_program = nullptr;
    morva::Camera* camera = nullptr;
    morva::ParticleSystem* fountain = nullptr;
    morva::MeshBox* boxes = nullptr;
    morva::Graph2d* graph = nullptr;
    int width = 0;
    int height = 0;

    bool build(morva::Renderer* renderer, int width, int height);
    // One step of the simulation and one new frame time (milliseconds).
    void animate(float seconds, float dt, float frame_ms);
    void render(morva::Renderer* renderer);
    void destroy(morva::Renderer* renderer);
};

} // namespace effects
