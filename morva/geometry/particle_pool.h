// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/vec.h>

#include <cstddef>
#include <vector>

namespace morva {

class Renderer;
class VertexPool;

// The fixed store of a particle system: position, velocity and remaining
// lifetime per particle (alive while the lifetime is above 0), and the
// separate-layout point pool the living particles are drawn from.
class MORVA_API ParticlePool {
public:
    ParticlePool() = default;
    virtual ~ParticlePool();
    ParticlePool(const ParticlePool&) = delete;
    ParticlePool& operator=(const ParticlePool&) = delete;

    // n particles at random positions in [-10, 10], still, dead; 0 when
    // memory runs out (the pool is then empty).
    int alloc(size_t n);
    int free(Renderer* renderer);

    size_t count = 0;
    std::vector<size_t> indices;
    std::vector<vec3> positions;
    std::vector<vec3> velocities;
    std::vector<float> lifetimes;
    VertexPool* point_pool = nullptr;
    // Where the next emitter looks for dead particles in this update.
    size_t scan_cursor = 0;
    // Particles revived in this update.
    std::vector<size_t> spawned;
    size_t spawned_count = 0;
};

} // namespace morva
