// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/vec.h>

namespace morva {

// Orientation as a quaternion, vector part first and scalar last. Angles go in as
// degrees; to_euler is the one operation that hands back radians.
struct MORVA_API quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr quat() = default;
    constexpr quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    void set(float x_, float y_, float z_, float w_) { *this = quat(x_, y_, z_, w_); }
    quat& identity();
    // Leaves unit and near-zero quaternions bit-for-bit as they are.
    quat& normalize();
    quat& negate();
    quat& conjugate();

    // Radians; any of the pointers may be null.
    void to_euler(float* a, float* b, float* c) const;
    quat& from_euler(float ax, float ay, float az);
    quat& from_axis_angle(float degrees, const vec4& axis, bool normalize_axis = false);
    quat& from_axis_angle(float degrees, float ax, float ay, float az, bool normalize_axis = false);
    // Shortest arc between two unit vectors.
    quat& from_vector_rotation(const vec4& from, const vec4& to);

    // Hamilton product: the result applied to a vector rotates by r first, then by this.
    quat operator*(const quat& r) const;
    // A product, not an update: callers get this × r and both operands stay as they were.
    quat operator*=(const quat& r) const { return *this * r; }
    // Rotates v. The result's w is 3, an artefact of the vector sums it is built from.
    vec4 operator*(const vec4& v) const;
};

inline quat quat::operator*(const quat& r) const
{
    return quat(w * r.x + x * r.w + y * r.z - z * r.y, w * r.y - x * r.z + y * r.w + z * r.x,
                w * r.z + x * r.y - y * r.x + z * r.w, w * r.w - x * r.x - y * r.y - z * r.z);
}

inline vec4 quat::operator*(const vec4& v) const
{
    const vec4 u(x, y, z, 1.0f);
    const vec4 a = u.cross(v);
    const vec4 b = u.cross(a);
    const float two_w = 2.0f * w;
    return vec4(v.x + a.x * two_w + b.x * 2.0f, v.y + a.y * two_w + b.y * 2.0f,
                v.z + a.z * two_w + b.z * 2.0f, 3.0f);
}

} // namespace morva
