// SPDX-License-Identifier: MIT
#include <morva/math/quat.h>

#include <algorithm>

namespace morva {

quat& quat::identity()
{
    *this = quat();
    return *this;
}

quat& quat::normalize()
{
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n == 1.0f || n < 1e-7f)
        return *this;
    const float inv = 1.0f / n;
    x *= inv;
    y *= inv;
    z *= inv;
    w *= inv;
    return *this;
}

quat& quat::negate()
{
    *this = quat(-x, -y, -z, -w);
    return *this;
}

quat& quat::conjugate()
{
    x = -x;
    y = -y;
    z = -z;
    return *this;
}

void quat::to_euler(float* a, float* b, float* c) const
{
    if (a)
        *a = std::atan2(2.0f * (w * x + y * z), w * w - x * x - y * y + z * z);
    // Rounding can push the sine just past +-1 at the poles; asin would then give NaN.
    if (b)
        *b = std::asin(std::clamp(2.0f * (w * y - x * z), -1.0f, 1.0f));
    if (c)
        *c = std::atan2(2.0f * (w * z + x * y), w * w + x * x - y * y - z * z);
}

quat& quat::from_euler(float ax, float ay, float az)
{
    quat qx, qy, qz;
    qx.from_axis_angle(ax, vec4::UNIT_X_AXIS, false);
    qy.from_axis_angle(ay, vec4::UNIT_Y_AXIS, false);
    qz.from_axis_angle(az, vec4::UNIT_Z_AXIS, false);
    *this = (qy * qx) * qz;
    return normalize();
}

quat& quat::from_axis_angle(float degrees, const vec4& axis, bool normalize_axis)
{
    return from_axis_angle(degrees, axis.x, axis.y, axis.z, normalize_axis);
}

quat& quat::from_axis_angle(float degrees, float ax, float ay, float az, bool normalize_axis)
{
    vec3 axis(ax, ay, az);
    if (normalize_axis)
        axis.normalize();
    const float h = degrees * DEG_TO_RAD * 0.5f;
    const float sn = std::sin(h);
    *this = quat(axis.x * sn, axis.y * sn, axis.z * sn, std::cos(h));
    return normalize();
}

namespace {

// Any unit vector perpendicular to v: the axis of a half turn between v and -v.
vec4 perpendicular_axis(const vec4& v)
{
    vec4 axis = v.cross(vec4::UNIT_X_AXIS);
    if (axis.length() < 1e-6f)
        axis = v.cross(vec4::UNIT_Y_AXIS);
    return axis.normalize();
}

} // namespace

quat& quat::from_vector_rotation(const vec4& from, const vec4& to)
{
    const float d = from.dot(to);
    if (d == 1.0f)
        return identity();
    // Opposite vectors have no unique shortest arc and the general formula divides by zero;
    // any half turn about a perpendicular axis takes one onto the other.
    if (1.0f + d <= 0.0f) {
        const vec4 axis = perpendicular_axis(from);
        *this = quat(axis.x, axis.y, axis.z, 0.0f);
        return *this;
    }
    const float s = std::sqrt((1.0f + d) * 2.0f);
    const vec4 c = from.cross(to);
    *this = quat(c.x / s, c.y / s, c.z / s, 0.5f * s);
    return normalize();
}

} // namespace morva
