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

bool before(const vec4& a, const vec4& b)
{
    if (a.x != b.x)
        return a.x < b.x;
    if (a.y != b.y)
        return a.y < b.y;
    return a.z < b.z;
}

// Which side of the edge a-b the ray passes: the volume spanned by the two
// corners seen from the origin and the direction. Two triangles sharing an
// edge meet it in opposite order; taking the corners in one fixed order
// gives both exactly the same value, negated, so a ray can never slip
// between them through rounding.
double edge_side(const vec4& origin, const vec4& dir, const vec4& a, const vec4& b)
{
    if (before(b, a))
        return -edge_side(origin, dir, b, a);
    const double ax = double(a.x) - origin.x, ay = double(a.y) - origin.y, az = double(a.z) - origin.z;
    const double bx = double(b.x) - origin.x, by = double(b.y) - origin.y, bz = double(b.z) - origin.z;
    return (ay * bz - az * by) * dir.x + (az * bx - ax * bz) * dir.y + (ax * by - ay * bx) * dir.z;
}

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
    if (t)
        *t = det_of_columns(e1, e2, rhs) / det;
    // Inside (edges included) when the ray passes all three edges on the
    // same side, whichever way the triangle winds.
    const double s0 = edge_side(origin, dir, p1, p2);
    const double s1 = edge_side(origin, dir, p2, p0);
    const double s2 = edge_side(origin, dir, p0, p1);
    return (s0 >= 0.0 && s1 >= 0.0 && s2 >= 0.0) || (s0 <= 0.0 && s1 <= 0.0 && s2 <= 0.0);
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
