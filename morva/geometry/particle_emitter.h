// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/vec.h>
#include <morva/scene/object.h>

#include <cstddef>

namespace morva {

class ParticlePool;

// Only point emitters spawn; other kinds revive particles without moving them.
enum PARTICLE_EMITTER_TYPE : int {
    PARTICLE_EMITTER_TYPE_POINT = 0,
};

// Only gravity acts; other kinds leave particles alone.
enum PARTICLE_ACTION_TYPE : int {
    PARTICLE_ACTION_TYPE_GRAVITY = 0,
};

// Revives dead particles around its position at a rate in particles per
// second; fractions of a particle carry over from update to update.
class MORVA_API ParticleEmitter : public Object {
public:
    ParticleEmitter();

    void set_emitter_type(PARTICLE_EMITTER_TYPE type);
    PARTICLE_EMITTER_TYPE get_emitter_type() const;
    void set_particle_rate(float rate);
    float get_particle_rate() const;
    void set_particle_speed(float speed);
    void set_particle_speed_variance(float variance);
    // Offsets from the emitter's position.
    void set_spawn_positions(const vec3& min, const vec3& max);
    // Directions are not normalised: their length scales the speed.
    void set_spawn_directions(const vec3& min, const vec3& max);

    virtual void spawn_particle(ParticlePool& pool, size_t index);
    virtual size_t get_num_particles_to_spawn(float dt);

private:
    PARTICLE_EMITTER_TYPE m_type = PARTICLE_EMITTER_TYPE_POINT;
    float m_rate = 50.0f;
    float m_speed = 2.0f;
    float m_speed_variance = 1.0f;
    vec3 m_position_min{-0.5f, -0.5f, -0.5f};
    vec3 m_position_max{0.5f, 0.5f, 0.5f};
    vec3 m_direction_min{-1.0f, -1.0f, -1.0f};
    vec3 m_direction_max{1.0f, 1.0f, 1.0f};
    float m_accumulator = 0.0f;
};

// Moves living particles each update.
class MORVA_API ParticleAction : public Object {
public:
    ParticleAction();

    void set_action_type(PARTICLE_ACTION_TYPE type);
    void set_gravity(const vec3& gravity);
    void set_gravity(float x, float y, float z);
    vec3 get_gravity() const;

    virtual void update_particle(ParticlePool& pool, size_t index, float dt);
    virtual void update_particle_pool(ParticlePool& pool, float dt);

private:
    PARTICLE_ACTION_TYPE m_type = PARTICLE_ACTION_TYPE_GRAVITY;
    vec3 m_gravity{0.0f, -9.81f, 0.0f};
};

} // namespace morva
