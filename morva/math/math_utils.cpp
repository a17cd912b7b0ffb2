// SPDX-License-Identifier: MIT
#include <morva/math/math_utils.h>

#include <morva/math/mat4.h>

#include <cstdlib>

namespace morva {

namespace {

// 2^-31: maps the generator's range 0 .. 2^31 - 1 onto [0, 1).
constexpr float RAND_SCALE = 4.656612873077393e-10f;

float det_of_columns(const vec4& a, const vec4& b, const vec4& c)
{
    return det3x3(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
}

vec4 sub3(const vec4& a, const vec4& b) { return vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }

} // namespace

void Math::srnd(unsigned int seed) { std::srand(seed); }

float Math::rnd(float lo, float hi)
{
    return lo + ((hi - lo) * RAND_SCALE) * static_cast<float>(std::rand());
}

bool Math::ray_triangle_intersection(const vec4& origin, const vec4& dir, const vec4& p0, const vec4& p1,
                                     const vec4& p2, float* t)
{
    // Cramer's rule on beta * (p0 - p1) + gamma * (p0 - p2) + t * dir = p0 - origin.
    const vec4 e1 = sub3(p0, p1);
    const vec4 e2 = sub3(p0, p2);
    const vec4 rhs = sub3(p0, origin);
    const float det = det_of_columns(e1, e2, dir);
    if (det == 0.0f)
        return false;
    const float beta = det_of_columns(rhs, e2, dir) / det;
    const float gamma = det_of_columns(e1, rhs, dir) / det;
    if (t)
        *t = det_of_columns(e1, e2, rhs) / det;
    return beta >= 0.0f && gamma >= 0.0f && beta <= 1.0f && gamma <= 1.0f && beta + gamma <= 1.0f;
}

bool Math::check_ray_sphere_intersection(const vec4& origin, const vec4& dir, const vec4& center,
                                         float radius)
{
    const vec4 l = sub3(origin, center);
    const float a = dir.dot(dir);
    const float b = 2.0f * dir.dot(l);
    const float c = l.dot(l) - radius * radius;
    return b * b - 4.0f * a * c >= 0.0f;
}

} // namespace morva
