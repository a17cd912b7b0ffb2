// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/vec.h>

namespace morva {

// Random numbers and ray tests shared by the particle systems, pickers and image tools.
class MORVA_API Math {
public:
    // Seeds the C library generator that rnd draws from.
    static void srnd(unsigned int seed);
    // Uniform in [lo, hi]; hi itself only comes out of float rounding of the largest draws.
    static float rnd(float lo, float hi);

    // t is written whenever the ray is not parallel to the triangle, hits and misses alike,
    // and may be negative: the test is against the whole line, callers filter on t.
    static bool ray_triangle_intersection(const vec4& origin, const vec4& dir, const vec4& p0, const vec4& p1,
                                          const vec4& p2, float* t);
    // Whole-line test: spheres behind the origin count.
    static bool check_ray_sphere_intersection(const vec4& origin, const vec4& dir, const vec4& center,
                                              float radius);
};

} // namespace morva
