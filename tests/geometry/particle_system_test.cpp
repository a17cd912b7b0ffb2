// SPDX-License-Identifier: MIT
// Particle systems with the engine's seeded random source.

#include <morva/geometry/particle_system.h>
#include <morva/geometry/vertex_pool.h>
#include <morva/math/math_utils.h>

#include <gtest/gtest.h>

#include <vector>

using namespace morva;

namespace {

// A system of `n` particles with one default emitter; released at scope end.
struct System {
    explicit System(size_t n)
    {
        // Reseeding before each system is built gives every System the same random sequence.
        Math::srnd(1234);
        ps = new ParticleSystem;
        ps->add_ref();
        EXPECT_EQ(ps->initialize(n), 1);
        emitter = ps->create_emitter();
    }
    ~System() { ps->release(nullptr, nullptr); }
    // Tests read and write the pool's arrays directly to set up and check particle state.
    ParticlePool& pool() { return *ps->get_particle_pool(); }

    ParticleSystem* ps;
    ParticleEmitter* emitter;
};

} // namespace

TEST(ParticleEmitter, FractionsCarryOverBetweenSteps)
{
    ParticleEmitter e;
    struct Step {
        float rate, dt;
        size_t spawned;
    };
    // 50/s at 16 ms: 0.8, then 1.6 -> 1 with 0.6 kept, 1.4 -> 1, 1.2 -> 1,
    // 0.2 kept through whole amounts; nothing for a negative rate or no time.
    const Step steps[] = {{50, 0.016f, 0}, {50, 0.016f, 1}, {50, 0.016f, 1}, {50, 0.016f, 1}, {50, 0.1f, 5},
                          {50, 0.5f, 25},  {-50, 1.0f, 0},  {50, 0.0f, 0},   {50, 0.016f, 1}};
    // The last step spawns exactly 1 only because the 0.2 carried from the 25-particle step
    // survives the negative-rate and zero-time steps: 0.2 + 0.8 = 1.
    for (const Step& s : steps) {
        e.set_particle_rate(s.rate);
        EXPECT_EQ(e.get_num_particles_to_spawn(s.dt), s.spawned) << s.rate << " x " << s.dt;
    }
}

TEST(ParticleSystem, SpawnsPerRateAndTimeStepAndAgesEveryone)
{
    System s(100);
    s.emitter->set_particle_rate(50.0f);
    EXPECT_EQ(s.ps->get_num_alive_particles(), 0u);
    // 50/s for 0.016 s is 0.8, which is carried over; the second step reaches 1.6 and spawns one
    // particle.
    s.ps->update(0.016f, nullptr);
    EXPECT_EQ(s.ps->get_num_alive_particles(), 0u);
    s.ps->update(0.016f, nullptr);
    EXPECT_EQ(s.ps->get_num_alive_particles(), 1u);
    EXPECT_EQ(s.pool().spawned_count, 1u);
    // The revived particle is the first dead one and ages by the step it was born in.
    EXPECT_FLOAT_EQ(s.pool().lifetimes[0], 1.0f - 0.016f);
    // Dead particles keep falling below 0.
    EXPECT_FLOAT_EQ(s.pool().lifetimes[1], -0.032f);

    s.emitter->set_particle_rate(120.0f);
    // 120 x 0.25 = 30, plus the carried 0.6 gives 30.6, so 30 are spawned.
    s.ps->update(0.25f, nullptr); // 30 more
    EXPECT_EQ(s.ps->get_num_alive_particles(), 31u);
    // After a lifetime everyone born so far has died.
    s.emitter->set_particle_rate(0.0f);
    // Every lifetime so far is at most 1 s, so a 1 s step takes all of them to 0 or below.
    s.ps->update(1.0f, nullptr);
    EXPECT_EQ(s.ps->get_num_alive_particles(), 0u);
}

TEST(ParticleSystem, EmittersShareOneScanAndStopAtTheEnd)
{
    System s(10);
    ParticleEmitter* second = s.ps->create_emitter();
    s.emitter->set_particle_rate(4.0f);
    second->set_particle_rate(3.0f);
    s.ps->update(1.0f, nullptr);
    // The two emitters ask for 4 and 3 and share one cursor, so the second continues at index 4
    // rather than rescanning from 0.
    EXPECT_EQ(s.pool().spawned_count, 7u);
    EXPECT_EQ(s.pool().scan_cursor, 7u);
    // spawned keeps one slot per pool entry; the slots past spawned_count stay 0.
    EXPECT_EQ(s.pool().spawned, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 0, 0, 0}));

    s.emitter->set_particle_rate(100.0f);
    s.ps->set_particle_lifetime(10.0f);
    // The 7 earlier particles died in the 1 s step. 100 x 0.1 = 10 requested, so all 10 entries
    // are revived with the new 10 s lifetime.
    s.ps->update(0.1f, nullptr);
    EXPECT_EQ(s.ps->get_num_alive_particles(), 10u);
    // Everyone is alive: nothing to revive, the scan reaches the end.
    s.ps->update(0.1f, nullptr);
    EXPECT_EQ(s.pool().spawned_count, 0u);
    // With nobody dead, the scan runs to the pool size and revives none.
    EXPECT_EQ(s.pool().scan_cursor, 10u);
}

TEST(ParticleSystem, PointEmittersPlaceAndLaunchWithinTheirRanges)
{
    System s(50);
    s.ps->set_particle_lifetime(10.0f);
    s.emitter->set_position(10.0f, 20.0f, 30.0f);
    s.emitter->set_spawn_positions(vec3(-1, 0, 0), vec3(1, 0, 0));
    s.emitter->set_spawn_directions(vec3(0, 1, 0), vec3(0, 1, 0));
    s.emitter->set_particle_speed(5.0f);
    s.emitter->set_particle_speed_variance(0.5f);
    s.emitter->set_particle_rate(50.0f);
    s.ps->update(1.0f, nullptr);
    ASSERT_EQ(s.ps->get_num_alive_particles(), 50u);
    for (size_t i = 0; i < 50; ++i) {
        const vec3 p = s.pool().positions[i];
        const vec3 v = s.pool().velocities[i];
        // Emitter x of 10 plus a spawn offset from -1 to 1 gives 9..11. The y offsets are 0, so y
        // is exactly 20.
        EXPECT_GE(p.x, 9.0f);
        EXPECT_LE(p.x, 11.0f);
        EXPECT_EQ(p.y, 20.0f);
        EXPECT_EQ(v.x, 0.0f);
        // Direction (0,1,0) keeps v.x at 0; speed 5 with variance 0.5 gives v.y between 4.5 and
        // 5.5.
        EXPECT_GE(v.y, 4.5f);
        EXPECT_LE(v.y, 5.5f);
    }

    // The same seed gives the same particles.
    System again(50);
    again.emitter->set_position(10.0f, 20.0f, 30.0f);
    again.emitter->set_spawn_positions(vec3(-1, 0, 0), vec3(1, 0, 0));
    again.emitter->set_spawn_directions(vec3(0, 1, 0), vec3(0, 1, 0));
    again.emitter->set_particle_speed(5.0f);
    again.emitter->set_particle_speed_variance(0.5f);
    again.ps->update(1.0f, nullptr);
    EXPECT_EQ(again.pool().positions[17].x, s.pool().positions[17].x);
    EXPECT_EQ(again.pool().velocities[17].y, s.pool().velocities[17].y);
}

TEST(ParticleSystem, OtherEmitterKindsReviveWithoutMoving)
{
    System s(4);
    const vec3 before = s.pool().positions[0];
    // With emitter type value 1, a particle is still revived and counted, but its position is not
    // changed and its velocity y stays 0.
    s.emitter->set_emitter_type(static_cast<PARTICLE_EMITTER_TYPE>(1));
    s.emitter->set_particle_rate(1.0f);
    s.ps->update(1.0f, nullptr);
    // Revived with the default 1 s and aged by the same 1 s step, it ends at 0 and is not counted
    // alive.
    EXPECT_EQ(s.ps->get_num_alive_particles(), 0u); // revived with 1 s, aged by 1 s
    EXPECT_EQ(s.pool().spawned_count, 1u);
    EXPECT_EQ(s.pool().positions[0].x, before.x);
    EXPECT_EQ(s.pool().velocities[0].y, 0.0f);
}

TEST(ParticleSystem, GravityMovesOnlyTheLiving)
{
    System s(2);
    ParticleAction* gravity = s.ps->create_action();
    EXPECT_EQ(gravity->get_gravity().y, -9.81f);
    gravity->set_gravity(0.0f, -10.0f, 0.0f);
    // Only particle 0 gets a positive lifetime; particle 1 stays dead, so gravity must skip it.
    s.pool().lifetimes[0] = 5.0f;
    s.pool().positions[0] = vec3(0, 0, 0);
    s.pool().velocities[0] = vec3(1, 0, 0);
    const vec3 dead = s.pool().positions[1];
    s.emitter->set_particle_rate(0.0f);
    s.ps->update(0.5f, nullptr);
    // v = (1, -5, 0), then p = v * 0.5 with the new velocity.
    EXPECT_FLOAT_EQ(s.pool().velocities[0].y, -5.0f);
    EXPECT_FLOAT_EQ(s.pool().positions[0].x, 0.5f);
    EXPECT_FLOAT_EQ(s.pool().positions[0].y, -2.5f);
    EXPECT_EQ(s.pool().positions[1].y, dead.y);

    // Turning the OpenGL 2/3 states on switches the point pool off generic vertex attributes.
    s.ps->set_opengl_2_3_rendering_states(true, nullptr);
    EXPECT_FALSE(s.pool().point_pool->get_use_generic_vertex_attribs_state());
}

TEST(ParticleSystem, RenderPacksTheLivingWithFadingAlpha)
{
    System s(100);
    s.ps->set_particle_lifetime(2.0f);
    for (size_t i = 0; i < 100; i += 3) {
        // Indices 0, 3 ... 99 make 34 living particles. Their alpha is lifetime over system
        // lifetime: 1.5 / 2 = 0.75.
        s.pool().lifetimes[i] = 1.5f; // revived 0.5 s ago
    }
    s.pool().positions[3] = vec3(7, 8, 9);
    // Without a renderer the pool is refreshed and nothing drawn; the
    // point pool is drawn as itself, not through this system again.
    s.ps->render(nullptr, nullptr);
    VertexPool* points = s.pool().point_pool;
    VertexPoolData* d = points->get_vertex_pool_data();
    EXPECT_EQ(d->render_start_offset, 0);
    EXPECT_EQ(d->render_vertex_count, 34);
    EXPECT_FLOAT_EQ(points->get_vertex_color(0).w, 0.75f);
    EXPECT_FLOAT_EQ(points->get_vertex_color(33).w, 0.75f);
    // The living are packed in index order with no gaps, so particle 3 becomes vertex 1.
    EXPECT_FLOAT_EQ(points->get_vertex_position(1).x, 7.0f);
    EXPECT_TRUE(d->positions_changed && d->colors_changed);
}

TEST(ParticleSystem, ListsByIdAndIndex)
{
    System s(1);
    ParticleAction* action = s.ps->create_action();
    EXPECT_EQ(s.ps->get_num_emitters(), 1u);
    EXPECT_EQ(s.ps->get_emitter(s.emitter->get_id()), s.emitter);
    EXPECT_EQ(s.ps->get_emitter_by_index(0), s.emitter);
    EXPECT_EQ(s.ps->get_emitter_by_index(1), nullptr);
    // -1 and 1 both fall outside the single emitter.
    EXPECT_EQ(s.ps->get_emitter_by_index(-1), nullptr);
    EXPECT_EQ(s.ps->get_action(action->get_id()), action);
    // Emitters and actions are looked up separately: an emitter's id finds no action and kills
    // none.
    EXPECT_EQ(s.ps->get_action(s.emitter->get_id()), nullptr);
    EXPECT_EQ(s.ps->kill_action(nullptr, s.emitter->get_id()), 0);
    EXPECT_EQ(s.ps->kill_action(nullptr, action->get_id()), 1);
    EXPECT_EQ(s.ps->get_num_actions(), 0u);
    // A second initialize keeps the pool.
    ParticlePool* pool = s.ps->get_particle_pool();
    EXPECT_EQ(s.ps->initialize(500), 1);
    EXPECT_EQ(s.ps->get_particle_pool(), pool);
    // The pool keeps its original size of 1, not 500.
    EXPECT_EQ(pool->count, 1u);
    EXPECT_EQ(s.ps->terminate(nullptr), 1);
    EXPECT_EQ(s.ps->get_particle_pool(), nullptr);
    EXPECT_EQ(s.ps->get_num_emitters(), 0u);
    // After terminate there is no pool and no emitter; the test only requires that update and
    // render can still be called.
    s.ps->update(0.1f, nullptr);
    s.ps->render(nullptr, nullptr);
}
