// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/quat.h>
#include <morva/math/vec.h>

#include <cstring>

namespace morva {

MORVA_API float det2x2(float a, float b, float c, float d);
// The rows are (a1, a2, a3), (b1, b2, b3), (c1, c2, c3); expanded along the first column.
MORVA_API float det3x3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3);

struct mat4;
// Determinant of the 3x3 array whose element (p, q) is m's storage element i_p * 4 + j_q.
MORVA_API float MINOR(const mat4& m, int i0, int i1, int i2, int j0, int j1, int j2);

// 4x4 matrix in the layout OpenGL takes as is: column-major, element (row r, column c)
// at index c * 4 + r, translation in elements 12 to 14. Vectors are columns multiplied
// on the right, so A * B applies B first. Angles are in degrees.
struct MORVA_API mat4 {
    float m[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                   0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

    constexpr mat4() = default;
    constexpr mat4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
                   float m9, float m10, float m11, float m12, float m13, float m14, float m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}
    {
    }

    mat4& identity();
    mat4& operator=(const float* src);
    void from_float_array(const float* src);
    void to_float_array(float* dst) const;
    float* ptr() { return m; }
    const float* ptr() const { return m; }

    mat4 operator*(const mat4& o) const;
    mat4 concat(const mat4& o) const { return *this * o; }
    // All four rows, so a point (w = 1) is translated and a direction (w = 0) is not.
    vec4 operator*(const vec4& v) const;

    mat4& init_translate(float x, float y, float z);
    mat4& init_translate(const vec4& v) { return init_translate(v.x, v.y, v.z); }
    mat4& init_translate(const vec4* v);
    mat4& set_translate(float x, float y, float z);
    mat4& init_scale(float x, float y, float z);
    mat4& init_scale(const vec4& v) { return init_scale(v.x, v.y, v.z); }
    mat4& init_scale(const vec4* v);
    mat4& set_scale(float x, float y, float z);

    mat4& init_rotate_x(float degrees);
    mat4& init_rotate_y(float degrees);
    mat4& init_rotate_z(float degrees);
    // Normalises the caller's axis in place.
    mat4& init_rotateAxis(float degrees, vec4& axis);
    // Rz(c) * Rx(a) * Ry(-b).
    mat4& init_eulerAngleYXZ(float a, float b, float c);

    // A far plane of exactly -1 selects the infinite far plane; epsilon keeps depth
    // values off the far end there.
    mat4& buildRHPerspectiveProjectionMatrix(float fov_y, float aspect, float znear, float zfar,
                                             float epsilon);
    mat4& buildRHTwoFovPerspectiveProjectionMatrix(float fov_x, float fov_y, float aspect, float znear,
                                                   float zfar, float epsilon);
    // Beware: the tangent is taken of a quarter of fov where the right-handed form takes
    // half, so the same fov gives a narrower view here.
    mat4& buildLHPerspectiveProjectionMatrix(float fov, float aspect, float znear, float zfar);
    mat4& buildRHOrthographicProjectionMatrix(float left, float right, float bottom, float top, float znear,
                                              float zfar);
    // Same matrix as the right-handed form.
    mat4& buildLHOrthographicProjectionMatrix(float left, float right, float bottom, float top, float znear,
                                              float zfar);
    mat4& buildRHUVNCameraMatrix(const vec4& eye, const vec4& target, const vec4& up);
    mat4& buildLHUVNCameraMatrix(const vec4& eye, const vec4& target, const vec4& up);

    mat4& transpose();
    // A singular matrix (determinant exactly 0) becomes the identity.
    mat4& inverse();
    mat4& adjoint();

    // Only the 3x3 rotation part is written; translation and the last row stay.
    mat4& from_quat(const quat& q);
    void to_quat(quat& q) const;
    mat4& from_axes(const vec4& x_axis, const vec4& y_axis, const vec4& z_axis);
    // The axes' w components are left alone.
    void to_axes(vec4& x_axis, vec4& y_axis, vec4& z_axis) const;
    void from_axes_to_quaternion(const vec4& x_axis, const vec4& y_axis, const vec4& z_axis, quat& q);
    void from_quaternion_to_axes(const quat& q, vec4& x_axis, vec4& y_axis, vec4& z_axis);
};

inline mat4 mat4::operator*(const mat4& o) const
{
    // Built in a plain array and copied once: filling a default (identity) mat4 in place
    // keeps the compiler from turning the columns into vector operations.
    float r[16];
    for (int c = 0; c < 4; ++c) {
        const float* b = o.m + c * 4;
        for (int row = 0; row < 4; ++row)
            r[c * 4 + row] = m[row] * b[0] + m[4 + row] * b[1] + m[8 + row] * b[2] + m[12 + row] * b[3];
    }
    mat4 out;
    std::memcpy(out.m, r, sizeof(r));
    return out;
}

inline vec4 mat4::operator*(const vec4& v) const
{
    return vec4(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
                m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w);
}

inline mat4& mat4::from_quat(const quat& q)
{
    // Doubling is exact, so x * (y + y) is 2(xy) to the bit (short of subnormal products)
    // and saves nine multiplications. Whole columns are written, the bottom row copied over
    // unchanged, because whole columns store as vectors and single elements do not.
    const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float xw = q.w * x2, yw = q.w * y2, zw = q.w * z2;
    const float cols[12] = {1.0f - (yy + zz), xy + zw, xz - yw, m[3],    xy - zw,          1.0f - (xx + zz),
                            yz + xw,          m[7],    xz + yw, yz - xw, 1.0f - (xx + yy), m[11]};
    std::memcpy(m, cols, sizeof(cols));
    return *this;
}

// Double-precision matrix with the layout of mat4.
struct MORVA_API mat4d {
    double m[16] = {1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};

    constexpr mat4d() = default;

    mat4d& identity();
    mat4d& operator=(const double* src);
};

static_assert(sizeof(mat4) == 16 * sizeof(float), "mat4 must be 16 packed floats");
static_assert(sizeof(mat4d) == 16 * sizeof(double), "mat4d must be 16 packed doubles");

} // namespace morva
