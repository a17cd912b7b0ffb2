// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/particle_emitter.h>
#include <morva/geometry/particle_pool.h>
#include <morva/scene/object.h>

#include <cstddef>

namespace morva {

class Renderer;

// A CPU particle system: a fixed pool of particles, emitters that revive
// dead ones, actions that move the living, and a point pool drawing the
// living particles as point sprites that fade out with age. Each update
// runs emitters, actions and ageing; each render packs the living
// particles at the front of the point pool and draws them in one call.
class MORVA_API ParticleSystem : public Object {
public:
    ParticleSystem();
    ~ParticleSystem() override;

    int _cleanup(Renderer* renderer) override;
    int _update(float elapsed_time) override;
    void _render(Renderer* renderer) override;
    void set_opengl_2_3_rendering_states(bool gl2, Node* node) override;

    // Creates the pool the first time; later calls keep it as it is.
    int initialize(size_t n);
    int terminate(Renderer* renderer);

    ParticleEmitter* create_emitter();
    ParticleAction* create_action();
    size_t get_num_emitters() const;
    size_t get_num_actions() const;
    // By node id.
    ParticleEmitter* get_emitter(int id) const;
    ParticleAction* get_action(int id) const;
    ParticleEmitter* get_emitter_by_index(int index) const;
    ParticleAction* get_action_by_index(int index) const;
    int kill_emitter(Renderer* renderer, int id);
    int kill_action(Renderer* renderer, int id);

    // Seconds a revived particle lives.
    void set_particle_lifetime(float seconds);
    float get_particle_lifetime() const;
    ParticlePool* get_particle_pool() const;
    size_t get_num_alive_particles() const;

    struct ParticleSystemData;

private:
    void spawn(ParticleEmitter& emitter, float dt);
    // Number of living particles written.
    size_t refresh_point_pool();

    ParticlePool* m_pool = nullptr;
    ParticleSystemData* m_data;
};

} // namespace morva
