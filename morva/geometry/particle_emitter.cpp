// SPDX-License-Identifier: MIT
#include <morva/geometry/particle_emitter.h>

#include <morva/geometry/particle_pool.h>
#include <morva/math/math_utils.h>

#include <cmath>

namespace morva {

namespace {

// One draw per component, in x, y, z order, so that a seed reproduces.
vec3 random_between(const vec3& lo, const vec3& hi)
{
    vec3 v;
    v.x = Math::rnd(lo.x, hi.x);
    v.y = Math::rnd(lo.y, hi.y);
    v.z = Math::rnd(lo.z, hi.z);
    return v;
}

} // namespace

ParticleEmitter::ParticleEmitter() { set_type(NODE_TYPE_PARTICLE_EMITTER); }

void ParticleEmitter::set_emitter_type(PARTICLE_EMITTER_TYPE type) { m_type = type; }

PARTICLE_EMITTER_TYPE ParticleEmitter::get_emitter_type() const { return m_type; }

void ParticleEmitter::set_particle_rate(float rate) { m_rate = rate; }

float ParticleEmitter::get_particle_rate() const { return m_rate; }

void ParticleEmitter::set_particle_speed(float speed) { m_speed = speed; }

void ParticleEmitter::set_particle_speed_variance(float variance) { m_speed_variance = variance; }

// Each axis of an offset is drawn on its own, between that axis's min and max.
void ParticleEmitter::set_spawn_positions(const vec3& min, const vec3& max)
{
    m_position_min = min;
    m_position_max = max;
}

void ParticleEmitter::set_spawn_directions(const vec3& min, const vec3& max)
{
    m_direction_min = min;
    m_direction_max = max;
}

// Non-point emitters and indices past the pool leave the particle untouched. Otherwise the
// position is the emitter's position plus a random offset, and the velocity is a random direction
// times speed plus or minus the variance: with the defaults, speed lies between 1 and 3 and each
// direction component between -1 and 1.
void ParticleEmitter::spawn_particle(ParticlePool& pool, size_t index)
{
    if (m_type != PARTICLE_EMITTER_TYPE_POINT || index >= pool.count) {
        return;
    }
    const vec4 centre = get_position();
    const vec3 offset = random_between(m_position_min, m_position_max);
    pool.positions[index] = vec3(centre.x + offset.x, centre.y + offset.y, centre.z + offset.z);
    const vec3 direction = random_between(m_direction_min, m_direction_max);
    const float speed = m_speed + Math::rnd(-m_speed_variance, m_speed_variance);
    pool.velocities[index] = direction * speed;
}

// Rate 50 and dt 0.016 give 0.8: nothing spawns and 0.8 is carried. The next such update carries
// 1.6, spawns 1 and keeps 0.6.
size_t ParticleEmitter::get_num_particles_to_spawn(float dt)
{
    const float amount = m_rate * dt;
    // A negative, endless or undefined amount spawns nothing and leaves the
    // carried fraction as it was.
    if (!(amount > 0.0f) || !std::isfinite(amount)) {
        return 0;
    }
    float whole = std::floor(amount);
    m_accumulator += amount - whole;
    if (m_accumulator >= 1.0f) {
        const float carried = std::floor(m_accumulator);
        whole += carried;
        m_accumulator -= carried;
    }
    // Beyond any pool size; keeps the conversion defined.
    constexpr float kMostAtOnce = 1e15f;
    return static_cast<size_t>(std::fmin(whole, kMostAtOnce));
}

ParticleAction::ParticleAction() { set_type(NODE_TYPE_PARTICLE_ACTION); }

void ParticleAction::set_action_type(PARTICLE_ACTION_TYPE type) { m_type = type; }

void ParticleAction::set_gravity(const vec3& gravity) { m_gravity = gravity; }

void ParticleAction::set_gravity(float x, float y, float z) { m_gravity = vec3(x, y, z); }

vec3 ParticleAction::get_gravity() const { return m_gravity; }

// Does nothing; update_particle_pool is what moves particles.
void ParticleAction::update_particle(ParticlePool&, size_t, float) {}

void ParticleAction::update_particle_pool(ParticlePool& pool, float dt)
{
    if (m_type != PARTICLE_ACTION_TYPE_GRAVITY) {
        return;
    }
    const vec3 dv = m_gravity * dt;
    for (size_t i = 0; i < pool.count; ++i) {
        if (pool.lifetimes[i] <= 0.0f) {
            continue;
        }
        vec3& v = pool.velocities[i];
        v += dv;
        vec3& p = pool.positions[i];
        p += v * dt;
    }
}

} // namespace morva
