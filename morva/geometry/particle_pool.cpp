// SPDX-License-Identifier: MIT
#include <morva/geometry/particle_pool.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/geometry/vertex_pool.h>
#include <morva/math/math_utils.h>

#include <new>

namespace morva {

// Passes no renderer, so the point pool is released without one.
ParticlePool::~ParticlePool() { free(nullptr); }

// Discards any previous particles first. Every particle starts dead (lifetime 0) and still; count
// is set only after every step succeeds, so a failure leaves it at 0.
int ParticlePool::alloc(size_t n)
{
    free(nullptr);
    try {
        indices.resize(n);
        positions.resize(n);
        velocities.assign(n, vec3(0.0f, 0.0f, 0.0f));
        lifetimes.assign(n, 0.0f);
        spawned.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            indices[i] = i;
            // One draw per statement: the order of draws is part of what a
            // seed reproduces.
            positions[i].x = Math::rnd(-10.0f, 10.0f);
            positions[i].y = Math::rnd(-10.0f, 10.0f);
            positions[i].z = Math::rnd(-10.0f, 10.0f);
        }
        point_pool = new VertexPool;
        point_pool->add_ref();
        // With n = 0 the point pool is created but not sized.
        if (n > 0 && !point_pool->init_pool(n, true)) {
            throw std::bad_alloc();
        }
    } catch (const std::bad_alloc& e) {
        log_line(LOG_LEVEL_ERROR, "morva::ParticlePool", "std::bad_alloc exception caught - what: %s",
                 e.what());
        free(nullptr);
        return 0;
    }
    count = n;
    return 1;
}

// Assigning {} gives up the vectors' storage as well as their contents. It can be called on an
// empty pool and always returns 1.
int ParticlePool::free(Renderer* renderer)
{
    count = 0;
    spawned_count = 0;
    scan_cursor = 0;
    indices = {};
    positions = {};
    velocities = {};
    lifetimes = {};
    spawned = {};
    if (point_pool) {
        point_pool->release(renderer, nullptr);
        point_pool = nullptr;
    }
    return 1;
}

} // namespace morva
