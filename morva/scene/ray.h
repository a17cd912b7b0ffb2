// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/vec.h>

#include <cstdint>

namespace morva {

// A half-line in world space; the direction is normalised by the casters.
class MORVA_API Ray {
public:
    vec4 origin;
    vec4 direction{0.0f, 0.0f, -1.0f, 0.0f};
};

// What a cast found. The caller sets stop_at_first_hit; the caster writes
// the rest. The distance is in units of the ray's direction.
class MORVA_API RayObjectIntersection {
public:
    static constexpr float kNoHitDistance = 1e13f;

    // x, y, z written on a hit; w is left alone.
    vec4 hit_point;
    float distance = kNoHitDistance;
    uint64_t face_index = 0;
    // Take the first face hit in face order rather than the nearest one.
    bool stop_at_first_hit = false;
    bool hit = false;
};

} // namespace morva
