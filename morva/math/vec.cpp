// SPDX-License-Identifier: MIT
#include <morva/math/vec.h>

namespace morva {

namespace {

// The lo test comes before the hi test. When lo > hi, every value below lo comes out as lo and
// every other value as hi. A NaN fails both comparisons and is returned unchanged.
float clamp_value(float v, float lo, float hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

bool within(float v, float ref, float eps) { return v >= ref - eps && v <= ref + eps; }

} // namespace

vec3& vec3::operator+=(const vec3& o)
{
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
}

vec3& vec3::operator*=(float s)
{
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

// A zero vector stays zero instead of dividing into NaNs. Any other vector is divided by its
// length; for example, (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
vec3& vec3::normalize()
{
    const float len = length();
    if (len == 0.0f) {
        *this = vec3();
        return *this;
    }
    x /= len;
    y /= len;
    z /= len;
    return *this;
}

bool vec3::is_equal(const vec3& other, float eps) const
{
    return within(x, other.x, eps) && within(y, other.y, eps) && within(z, other.z, eps);
}

void vec4::set(const vec4* v)
{
    if (!v)
        return;
    *this = *v;
}

// Assigning a vec3 or a vec2 always rewrites w to 1.
vec4& vec4::operator=(const vec3& v)
{
    *this = vec4(v.x, v.y, v.z, 1.0f);
    return *this;
}

vec4& vec4::operator=(const vec2& v)
{
    *this = vec4(v.x, v.y, 0.0f, 1.0f);
    return *this;
}

// The difference a − b is built as a direction with w 0. The member and free subtractions differ
// here: they subtract the w's.
void vec4::make_vec(const vec4& a, const vec4& b) { *this = vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }

vec4& vec4::operator+=(const vec4& o)
{
    x += o.x;
    y += o.y;
    z += o.z;
    w += o.w;
    return *this;
}

vec4& vec4::operator*=(float s)
{
    x *= s;
    y *= s;
    z *= s;
    w *= s;
    return *this;
}

// w is clamped together with x, y and z.
void vec4::clamp(float lo, float hi)
{
    x = clamp_value(x, lo, hi);
    y = clamp_value(y, lo, hi);
    z = clamp_value(z, lo, hi);
    w = clamp_value(w, lo, hi);
}

// For 90 degrees, cos is 0 and sin is 1, so (1, 0, 0) becomes (0, 0, −1). y and w are never
// touched.
void vec4::rotate_y(float degrees)
{
    const float rad = degrees * DEG_TO_RAD;
    const float cs = std::cos(rad);
    const float sn = std::sin(rad);
    const float nx = x * cs + z * sn;
    const float nz = -x * sn + z * cs;
    x = nx;
    z = nz;
}

// For 90 degrees, (1, 0, 0) becomes (0, 1, 0). z and w are left as they were.
void vec4::rotate_z(float degrees)
{
    const float rad = degrees * DEG_TO_RAD;
    const float cs = std::cos(rad);
    const float sn = std::sin(rad);
    const float nx = x * cs - y * sn;
    const float ny = x * sn + y * cs;
    x = nx;
    y = ny;
}

} // namespace morva
