// SPDX-License-Identifier: MIT
#include <morva/math/mat4.h>

#include <cstring>
#include <utility>

namespace morva {

namespace {

// All sixteen elements zero, the w corner included. The init and build methods start from it so
// that only the entries they set end up non-zero.
constexpr mat4 ZERO_MATRIX(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                           0.0f, 0.0f);

// The three indices of 0..3 other than the one given, in increasing order.
constexpr int OTHERS[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};

// Maps (row, column) to the column-major storage index. For example, row 2, column 3 is m[14], the
// z translation.
float& at(mat4& a, int row, int col) { return a.m[col * 4 + row]; }

// Kept local so that the cofactor loops can inline it: the exported det3x3 may be
// interposed in a shared library and is then always called through the PLT.
inline float det3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3)
{
    return a1 * (b2 * c3 - b3 * c2) - b1 * (a2 * c3 - a3 * c2) + c1 * (a2 * b3 - a3 * b2);
}

// Element (p, q) of the 3x3 is storage s[i[p] * 4 + j[q]]. Because storage is column-major, i
// picks the source columns and j picks the rows.
inline float minor_of(const float* s, const int* i, const int* j)
{
    return det3(s[i[0] * 4 + j[0]], s[i[0] * 4 + j[1]], s[i[0] * 4 + j[2]], s[i[1] * 4 + j[0]],
                s[i[1] * 4 + j[1]], s[i[1] * 4 + j[2]], s[i[2] * 4 + j[0]], s[i[2] * 4 + j[1]],
                s[i[2] * 4 + j[2]]);
}

// Column i of the adjugate, element j being (-1)^(i + j) * MINOR(src, OTHERS[j], OTHERS[i]).
// Each minor is the det3x3 expansion along its first column, written out so that the
// 2x2 sub-determinants are shared between the four elements and the four elements are
// computed side by side; the operations and their order are those of det3x3.
template <int i> [[gnu::always_inline]] inline void adjugate_column(const float* src, float* out)
{
    // Column i of the adjugate takes its cofactors from the three rows other than i.
    constexpr const int* rows = OTHERS[i];
    const int r0 = rows[0], r1 = rows[1], r2 = rows[2];
    // The 2x2 determinant of rows r1 and r2 over columns ca and cb. Each of the six pairs is
    // computed once and reused by up to three of the four elements.
    auto sub = [&](int ca, int cb) {
        return src[ca * 4 + r1] * src[cb * 4 + r2] - src[ca * 4 + r2] * src[cb * 4 + r1];
    };
    const float d01 = sub(0, 1), d02 = sub(0, 2), d03 = sub(0, 3);
    const float d12 = sub(1, 2), d13 = sub(1, 3), d23 = sub(2, 3);
    // Row r0 across columns 0 to 3: the first-column factors of each 3x3 expansion.
    const float e0 = src[r0], e1 = src[4 + r0], e2 = src[8 + r0], e3 = src[12 + r0];

    // Index j drops column j. For j = 0 the columns are 1, 2 and 3, so a1 = e1 with d23, b1 = e2
    // with d13, and c1 = e3 with d12.
    const float a1[4] = {e1, e0, e0, e0}, x[4] = {d23, d23, d13, d12};
    const float b1[4] = {e2, e2, e1, e1}, y[4] = {d13, d03, d03, d02};
    const float c1[4] = {e3, e3, e3, e2}, z[4] = {d12, d02, d01, d01};
    // This gives the checkerboard sign (-1)^(i + j). Column 0 runs +, -, +, -, and column 1 starts
    // with minus.
    constexpr float even = (i % 2 == 0) ? 1.0f : -1.0f;
    const float sign[4] = {even, -even, even, -even};
    for (int j = 0; j < 4; ++j)
        out[j] = sign[j] * (a1[j] * x[j] - b1[j] * y[j] + c1[j] * z[j]);
}

// dst must not alias src: every minor reads the elements as they were on entry.
// Always inlined: left as a call (inverse and adjoint share it), it made inverse() nearly
// twice as slow.
[[gnu::always_inline]] inline void adjugate(const float* src, float* dst)
{
    // Each column reads only src and writes its own four outputs, so the order of these calls does
    // not matter.
    adjugate_column<0>(src, dst);
    adjugate_column<1>(src, dst + 4);
    adjugate_column<2>(src, dst + 8);
    adjugate_column<3>(src, dst + 12);
}

// For finite planes this maps eye depth -znear to -1 and -zfar to +1 after the divide by w. With
// znear = 1 and zfar = 3, (2,2) = -2 and (2,3) = -3, so z = -1 gives -1 / 1 and z = -3 gives 3 /
// 3.
void set_rh_depth(mat4& p, float znear, float zfar, float epsilon)
{
    // Only an exact -1 selects the infinite form. Any other value, negative ones included, goes
    // through the finite formulas.
    if (zfar == -1.0f) {
        // These are the finite terms in the limit zfar to infinity (-1 and -2 * znear), shifted by
        // epsilon.
        at(p, 2, 2) = epsilon - 1.0f;
        at(p, 2, 3) = (epsilon - 2.0f) * znear;
        return;
    }
    at(p, 2, 2) = -(zfar + znear) / (zfar - znear);
    at(p, 2, 3) = -2.0f * zfar * znear / (zfar - znear);
}

mat4 uvn_matrix(const vec4& eye, vec4 n, const vec4& up)
{
    // u is taken across up and n, and v = n x u, so the three axes are orthonormal. This holds as
    // long as up is not parallel to n.
    n.normalize();
    vec4 u = up.cross(n);
    u.normalize();
    const vec4 v = n.cross(u);
    // The axes fill the rows of the 3x3 part. The translation is minus each axis dotted with eye,
    // so eye maps to the origin.
    return mat4(u.x, v.x, n.x, 0.0f, u.y, v.y, n.y, 0.0f, u.z, v.z, n.z, 0.0f, -u.dot(eye), -v.dot(eye),
                -n.dot(eye), 1.0f);
}

} // namespace

// Determinant of the rows (a, b) and (c, d). For example, det2x2(1, 2, 3, 4) = 4 - 6 = -2.
float det2x2(float a, float b, float c, float d) { return a * d - c * b; }

float det3x3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3)
{
    return det3(a1, a2, a3, b1, b2, b3, c1, c2, c3);
}

// Packs the six indices into arrays and uses the same minor_of as the inlined adjugate, so both
// give the same rounding.
float MINOR(const mat4& m, int i0, int i1, int i2, int j0, int j1, int j2)
{
    const int i[3] = {i0, i1, i2};
    const int j[3] = {j0, j1, j2};
    return minor_of(m.m, i, j);
}

mat4& mat4::identity()
{
    *this = mat4();
    return *this;
}

mat4& mat4::operator=(const float* src)
{
    from_float_array(src);
    return *this;
}

void mat4::from_float_array(const float* src)
{
    if (!src)
        return;
    // Copies sixteen floats; src must hold at least that many. A null src leaves the matrix
    // unchanged.
    std::memcpy(m, src, sizeof(m));
}

void mat4::to_float_array(float* dst) const
{
    if (!dst)
        return;
    std::memcpy(dst, m, sizeof(m));
}

mat4& mat4::init_translate(float x, float y, float z)
{
    // identity() clears any rotation or scale first, while set_translate alone keeps them.
    identity();
    return set_translate(x, y, z);
}

mat4& mat4::init_translate(const vec4* v)
{
    if (!v)
        return *this;
    return init_translate(v->x, v->y, v->z);
}

mat4& mat4::set_translate(float x, float y, float z)
{
    m[12] = x;
    m[13] = y;
    m[14] = z;
    // set_translate also forces the w corner to 1, even when the matrix had another value there.
    m[15] = 1.0f;
    return *this;
}

mat4& mat4::init_scale(float x, float y, float z)
{
    *this = ZERO_MATRIX;
    // ZERO_MATRIX leaves the w corner at 0, so it is restored before the diagonal is set.
    m[15] = 1.0f;
    return set_scale(x, y, z);
}

mat4& mat4::init_scale(const vec4* v)
{
    if (!v)
        return *this;
    return init_scale(v->x, v->y, v->z);
}

mat4& mat4::set_scale(float x, float y, float z)
{
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return *this;
}

// For 90 degrees the y axis column becomes (0, 0, 1): positive angles turn y toward z.
mat4& mat4::init_rotate_x(float degrees)
{
    const float rad = degrees * DEG_TO_RAD;
    const float cs = std::cos(rad);
    const float sn = std::sin(rad);
    identity();
    at(*this, 1, 1) = cs;
    at(*this, 1, 2) = -sn;
    at(*this, 2, 1) = sn;
    at(*this, 2, 2) = cs;
    return *this;
}

mat4& mat4::init_rotate_y(float degrees)
{
    const float rad = degrees * DEG_TO_RAD;
    const float cs = std::cos(rad);
    const float sn = std::sin(rad);
    identity();
    at(*this, 0, 0) = cs;
    at(*this, 0, 2) = sn;
    at(*this, 2, 0) = -sn;
    at(*this, 2, 2) = cs;
    return *this;
}

mat4& mat4::init_rotate_z(float degrees)
{
    const float rad = degrees * DEG_TO_RAD;
    const float cs = std::cos(rad);
    const float sn = std::sin(rad);
    identity();
    at(*this, 0, 0) = cs;
    at(*this, 0, 1) = -sn;
    at(*this, 1, 0) = sn;
    at(*this, 1, 1) = cs;
    return *this;
}

// These are the rotation formulas around a unit axis. Axis (0, 0, 1) at 90 degrees gives t = 1,
// (0,1) = -1 and (1,0) = 1, the same as init_rotate_z(90).
mat4& mat4::init_rotateAxis(float degrees, vec4& axis)
{
    axis.normalize();
    const float rad = degrees * DEG_TO_RAD;
    const float cs = std::cos(rad);
    const float sn = std::sin(rad);
    const float t = 1.0f - cs;
    const float x = axis.x, y = axis.y, z = axis.z;
    identity();
    at(*this, 0, 0) = t * x * x + cs;
    at(*this, 0, 1) = t * x * y - z * sn;
    at(*this, 0, 2) = t * x * z + y * sn;
    at(*this, 1, 0) = t * x * y + z * sn;
    at(*this, 1, 1) = t * y * y + cs;
    at(*this, 1, 2) = t * y * z - x * sn;
    at(*this, 2, 0) = t * x * z - y * sn;
    at(*this, 2, 1) = t * y * z + x * sn;
    at(*this, 2, 2) = t * z * z + cs;
    return *this;
}

mat4& mat4::init_eulerAngleYXZ(float a, float b, float c)
{
    const float ca = std::cos(a * DEG_TO_RAD), sa = std::sin(a * DEG_TO_RAD);
    const float cb = std::cos(b * DEG_TO_RAD), sb = std::sin(b * DEG_TO_RAD);
    const float cc = std::cos(c * DEG_TO_RAD), sc = std::sin(c * DEG_TO_RAD);
    // With all three angles zero every sine is 0 and every cosine is 1, which leaves the identity.
    identity();
    at(*this, 0, 0) = sa * sb * sc + cb * cc;
    at(*this, 0, 1) = -ca * sc;
    at(*this, 0, 2) = sa * cb * sc - sb * cc;
    at(*this, 1, 0) = cb * sc - sa * sb * cc;
    at(*this, 1, 1) = ca * cc;
    at(*this, 1, 2) = -sb * sc - sa * cb * cc;
    at(*this, 2, 0) = ca * sb;
    at(*this, 2, 1) = sa;
    at(*this, 2, 2) = ca * cb;
    return *this;
}

mat4& mat4::buildRHPerspectiveProjectionMatrix(float fov_y, float aspect, float znear, float zfar,
                                               float epsilon)
{
    // DEG_TO_RAD_HALF turns fov_y into half its angle in radians, so t is the tangent of the
    // half-angle.
    const float t = std::tan(fov_y * DEG_TO_RAD_HALF);
    // Algebraically this is 1 / t; the znear terms cancel.
    const float focal = (znear + znear) / (t * znear * 2.0f);
    *this = ZERO_MATRIX;
    at(*this, 0, 0) = focal / aspect;
    at(*this, 1, 1) = focal;
    // Row 3 copies -z into w, which makes the projection perspective. The left-handed form stores
    // +1 there instead.
    at(*this, 3, 2) = -1.0f;
    set_rh_depth(*this, znear, zfar, epsilon);
    return *this;
}

mat4& mat4::buildRHTwoFovPerspectiveProjectionMatrix(float fov_x, float fov_y, float aspect, float znear,
                                                     float zfar, float epsilon)
{
    // The tangents and reciprocals are computed in double, and the result is rounded to float only
    // when stored.
    const double tx = std::tan(static_cast<double>(fov_x * DEG_TO_RAD_HALF));
    const double ty = std::tan(static_cast<double>(fov_y * DEG_TO_RAD_HALF));
    *this = ZERO_MATRIX;
    at(*this, 0, 0) = static_cast<float>(1.0 / (tx * aspect));
    at(*this, 1, 1) = static_cast<float>(1.0 / ty);
    at(*this, 3, 2) = -1.0f;
    set_rh_depth(*this, znear, zfar, epsilon);
    return *this;
}

mat4& mat4::buildLHPerspectiveProjectionMatrix(float fov, float aspect, float znear, float zfar)
{
    const double top = std::tan(static_cast<double>((fov / 2.0f) * DEG_TO_RAD_HALF)) * znear;
    const double right = top * aspect;
    *this = ZERO_MATRIX;
    at(*this, 0, 0) = static_cast<float>(2.0 * znear / (2.0 * right));
    at(*this, 1, 1) = static_cast<float>(2.0 * znear / (2.0 * top));
    at(*this, 0, 2) = static_cast<float>((right - right) / (2.0 * right));
    at(*this, 1, 2) = static_cast<float>((top - top) / (2.0 * top));
    at(*this, 2, 2) = -(zfar + znear) / (zfar - znear);
    at(*this, 3, 2) = 1.0f;
    at(*this, 2, 3) = -2.0f * zfar * znear / (zfar - znear);
    return *this;
}

mat4& mat4::buildRHOrthographicProjectionMatrix(float left, float right, float bottom, float top, float znear,
                                                float zfar)
{
    *this = ZERO_MATRIX;
    // Maps left to right onto -1 to 1. With left = -2 and right = 2, the scale is 0.5 and the
    // offset (0,3) is 0.
    at(*this, 0, 0) = 2.0f / (right - left);
    at(*this, 1, 1) = 2.0f / (top - bottom);
    at(*this, 2, 2) = -2.0f / (zfar - znear);
    at(*this, 0, 3) = -(right + left) / (right - left);
    at(*this, 1, 3) = -(top + bottom) / (top - bottom);
    at(*this, 2, 3) = -(zfar + znear) / (zfar - znear);
    at(*this, 3, 3) = 1.0f;
    return *this;
}

mat4& mat4::buildLHOrthographicProjectionMatrix(float left, float right, float bottom, float top, float znear,
                                                float zfar)
{
    return buildRHOrthographicProjectionMatrix(left, right, bottom, top, znear, zfar);
}

mat4& mat4::buildRHUVNCameraMatrix(const vec4& eye, const vec4& target, const vec4& up)
{
    vec4 n;
    n.make_vec(eye, target);
    *this = uvn_matrix(eye, n, up);
    return *this;
}

mat4& mat4::buildLHUVNCameraMatrix(const vec4& eye, const vec4& target, const vec4& up)
{
    vec4 n;
    // The right-handed form differs only in the order of these two arguments, so n points the
    // opposite way.
    n.make_vec(target, eye);
    *this = uvn_matrix(eye, n, up);
    return *this;
}

mat4& mat4::transpose()
{
    // Only elements below the diagonal are visited, so each pair is swapped once. Visiting all of
    // them would swap each pair back.
    for (int c = 0; c < 4; ++c) {
        for (int r = c + 1; r < 4; ++r)
            std::swap(m[c * 4 + r], m[r * 4 + c]);
    }
    return *this;
}

mat4& mat4::inverse()
{
    float adj[16];
    adjugate(m, adj);
    // This expands the determinant along column 0: each m[r] times its cofactor, which sits in adj
    // column r, row 0.
    const float det = m[0] * adj[0] + m[1] * adj[4] + m[2] * adj[8] + m[3] * adj[12];
    if (det == 0.0f)
        return identity();
    // One division, then sixteen multiplications, instead of sixteen divisions.
    const float inv = 1.0f / det;
    for (int i = 0; i < 16; ++i)
        m[i] = adj[i] * inv;
    return *this;
}

mat4& mat4::adjoint()
{
    // A copy, because adjugate must not write into the array it reads.
    const mat4 entry = *this;
    adjugate(entry.m, m);
    return *this;
}

void mat4::to_quat(quat& q) const
{
    const float r00 = m[0], r10 = m[1], r20 = m[2];
    const float r01 = m[4], r11 = m[5], r21 = m[6];
    const float r02 = m[8], r12 = m[9], r22 = m[10];
    const float trace = r00 + r11 + r22;
    // A trace near -1 (turns near 180 degrees) would divide by a vanishing s
    // and lose the axis: only a positive trace takes the first branch; the
    // largest diagonal element serves the others.
    if (trace > 0.0f) {
        // For the identity, trace = 3, s = 4, and the result is (0, 0, 0, 1).
        const float s = 2.0f * std::sqrt(trace + 1.0f);
        q = quat((r21 - r12) / s, (r02 - r20) / s, (r10 - r01) / s, 0.25f * s);
    } else if (r00 > r11 && r00 > r22) {
        const float s = 2.0f * std::sqrt(1.0f + r00 - r11 - r22);
        q = quat(0.25f * s, (r01 + r10) / s, (r02 + r20) / s, (r21 - r12) / s);
    } else if (r11 > r22) {
        const float s = 2.0f * std::sqrt(1.0f + r11 - r00 - r22);
        q = quat((r01 + r10) / s, 0.25f * s, (r12 + r21) / s, (r02 - r20) / s);
    } else {
        const float s = 2.0f * std::sqrt(1.0f + r22 - r00 - r11);
        q = quat((r02 + r20) / s, (r12 + r21) / s, 0.25f * s, (r10 - r01) / s);
    }
    // This absorbs rounding and any scale that leaves the 3x3 part not exactly orthonormal.
    q.normalize();
}

mat4& mat4::from_axes(const vec4& x_axis, const vec4& y_axis, const vec4& z_axis)
{
    // Starting from the identity keeps the translation zero and the bottom row (0, 0, 0, 1).
    identity();
    const vec4* axes[3] = {&x_axis, &y_axis, &z_axis};
    for (int c = 0; c < 3; ++c) {
        // Axis c fills column c. The axes' w values are not read.
        m[c * 4 + 0] = axes[c]->x;
        m[c * 4 + 1] = axes[c]->y;
        m[c * 4 + 2] = axes[c]->z;
    }
    return *this;
}

void mat4::to_axes(vec4& x_axis, vec4& y_axis, vec4& z_axis) const
{
    vec4* axes[3] = {&x_axis, &y_axis, &z_axis};
    for (int c = 0; c < 3; ++c) {
        axes[c]->x = m[c * 4 + 0];
        axes[c]->y = m[c * 4 + 1];
        axes[c]->z = m[c * 4 + 2];
    }
}

void mat4::from_axes_to_quaternion(const vec4& x_axis, const vec4& y_axis, const vec4& z_axis, quat& q)
{
    // This leaves this matrix holding the axes as a side effect, and its previous contents are
    // lost.
    from_axes(x_axis, y_axis, z_axis);
    to_quat(q);
}

void mat4::from_quaternion_to_axes(const quat& q, vec4& x_axis, vec4& y_axis, vec4& z_axis)
{
    // from_quat writes only the rotation part, so this matrix keeps its translation and bottom
    // row.
    from_quat(q);
    to_axes(x_axis, y_axis, z_axis);
}

mat4d& mat4d::identity()
{
    *this = mat4d();
    return *this;
}

mat4d& mat4d::operator=(const double* src)
{
    // A null src leaves the matrix unchanged, as with mat4::from_float_array. Otherwise sixteen
    // doubles are read.
    if (!src)
        return *this;
    std::memcpy(m, src, sizeof(m));
    return *this;
}

} // namespace morva
