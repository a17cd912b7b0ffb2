// SPDX-License-Identifier: MIT
#include <morva/math/mat4.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>

using namespace morva;

namespace {

// Storage is column-major: element (row, col) sits at index col * 4 + row, so (1, 0) is m[1] and
// (0, 1) is m[4].
float at(const mat4& a, int row, int col) { return a.m[col * 4 + row]; }

::testing::AssertionResult near4(const vec4& got, const vec4& want, float tol = 1e-5f)
{
    // Copied into arrays so one loop covers all four components and the failure message can print
    // both vectors whole.
    const float g[4] = {got.x, got.y, got.z, got.w};
    const float w[4] = {want.x, want.y, want.z, want.w};
    for (int i = 0; i < 4; ++i) {
        // Written as !(diff <= tol) rather than diff > tol, so a NaN in either vector also fails,
        // because every comparison with NaN is false.
        if (!(std::fabs(g[i] - w[i]) <= tol))
            return ::testing::AssertionFailure()
                   << "component " << i << ": got (" << g[0] << ", " << g[1] << ", " << g[2] << ", " << g[3]
                   << "), want (" << w[0] << ", " << w[1] << ", " << w[2] << ", " << w[3] << ")";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult near_mat(const mat4& got, const mat4& want, float tol = 1e-5f)
{
    // The failure message gives the storage index together with its row (i % 4) and column (i / 4)
    // under the column-major layout.
    for (int i = 0; i < 16; ++i) {
        if (!(std::fabs(got.m[i] - want.m[i]) <= tol))
            return ::testing::AssertionFailure() << "element " << i << " (row " << i % 4 << ", col " << i / 4
                                                 << "): got " << got.m[i] << ", want " << want.m[i];
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult same_rotation(const quat& got, const quat& want, float tol = 1e-5f)
{
    // q and -q give the same rotation, so the check passes if either the difference or the sum is
    // near zero. The tolerance bounds the sum of the four absolute values, not each component.
    const float plus = std::fabs(got.x - want.x) + std::fabs(got.y - want.y) + std::fabs(got.z - want.z) +
                       std::fabs(got.w - want.w);
    const float minus = std::fabs(got.x + want.x) + std::fabs(got.y + want.y) + std::fabs(got.z + want.z) +
                        std::fabs(got.w + want.w);
    if (plus <= tol || minus <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.x << ", " << got.y << ", " << got.z << ", " << got.w << "), want +-(" << want.x
           << ", " << want.y << ", " << want.z << ", " << want.w << ")";
}

mat4 scaled(const mat4& a, float s)
{
    mat4 r = a;
    for (float& e : r.m)
        e *= s;
    return r;
}

// Well-conditioned: random entries around a dominant diagonal.
mat4 random_matrix(std::mt19937& gen)
{
    // Indices 0, 5, 10 and 15 are the diagonal (i % 5 == 0), so diagonal entries fall in [3, 7]
    // and all others in [-2, 2].
    std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
    mat4 r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = dist(gen) + (i % 5 == 0 ? 5.0f : 0.0f);
    return r;
}

// Gaussian elimination in double: independent of the cofactor code under test.
double reference_det(const mat4& a)
{
    // Copies into row-major r[row][col], so the elimination below reads as rows and columns.
    double r[4][4];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r[row][col] = a.m[col * 4 + row];
    double det = 1.0;
    for (int k = 0; k < 4; ++k) {
        // Partial pivoting picks the largest magnitude at or below row k in column k. Each row
        // swap flips the determinant's sign.
        int pivot = k;
        for (int row = k + 1; row < 4; ++row)
            if (std::fabs(r[row][k]) > std::fabs(r[pivot][k]))
                pivot = row;
        if (pivot != k) {
            std::swap(r[pivot], r[k]);
            det = -det;
        }
        // The determinant is the product of the pivots. A zero pivot means the whole column below
        // it is zero, since the pivot is the largest, so the matrix is singular.
        det *= r[k][k];
        if (r[k][k] == 0.0)
            return 0.0;
        // Subtracts multiples of the pivot row from the rows below. Columns before k are already
        // zero there, so the inner loop starts at k.
        for (int row = k + 1; row < 4; ++row) {
            const double f = r[row][k] / r[k][k];
            for (int col = k; col < 4; ++col)
                r[row][col] -= f * r[k][col];
        }
    }
    return det;
}

// Perspective divide by clip w, with w reset to 1. There is no guard for w = 0, so callers pass
// points in front of the eye.
vec4 ndc(const mat4& projection, const vec4& eye_space)
{
    const vec4 clip = projection * eye_space;
    return vec4(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w, 1.0f);
}

} // namespace

TEST(Mat4Layout, ArgumentsAndArraysAreInMemoryOrder)
{
    // Sixteen arguments fill m[0..15] in order, so the first four become column 0. That is why
    // at(a, 1, 0) reads the second argument.
    const mat4 a(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.m[i], static_cast<float>(i));
    EXPECT_EQ(at(a, 1, 0), 1.0f) << "the first four arguments are column 0";
    EXPECT_EQ(a.ptr(), &a.m[0]);

    // Round trip through a float array and through assignment from a float pointer. Both must
    // reproduce a exactly (tolerance 0).
    float out[16] = {};
    a.to_float_array(out);
    mat4 b;
    b.from_float_array(out);
    EXPECT_TRUE(near_mat(b, a, 0));
    mat4 c;
    c = out;
    EXPECT_TRUE(near_mat(c, a, 0));

    // A null source or destination leaves the matrix as it was.
    b.from_float_array(nullptr);
    b.to_float_array(nullptr);
    EXPECT_TRUE(near_mat(b, a, 0)) << "null arrays are ignored";
}

TEST(Mat4Layout, TranslationSitsInElementsTwelveToFourteen)
{
    mat4 t;
    // A point (w = 1) picks up the offset and a direction (w = 0) does not, because the offset is
    // multiplied by w.
    t.init_translate(1, 2, 3);
    EXPECT_EQ(t.m[12], 1.0f);
    EXPECT_EQ(t.m[13], 2.0f);
    EXPECT_EQ(t.m[14], 3.0f);
    EXPECT_TRUE(near4(t * vec4(0, 0, 0, 1), vec4(1, 2, 3, 1), 0));
    EXPECT_TRUE(near4(t * vec4(0, 0, 0, 0), vec4(0, 0, 0, 0), 0)) << "directions are not translated";

    const vec4 v(4, 5, 6, 0);
    mat4 from_ref, from_ptr;
    // The scale set first must be gone, and the vec4 form uses only x, y and z: v.w is 0, yet
    // m[15] stays 1.
    from_ref.init_scale(9, 9, 9).init_translate(v);
    from_ptr.init_translate(&v);
    mat4 want;
    want.m[12] = 4;
    want.m[13] = 5;
    want.m[14] = 6;
    EXPECT_TRUE(near_mat(from_ref, want, 0)) << "init_translate starts from the identity";
    EXPECT_TRUE(near_mat(from_ptr, want, 0));
    // A null pointer leaves the previous translation in place.
    from_ptr.init_translate(nullptr);
    EXPECT_TRUE(near_mat(from_ptr, want, 0));
}

TEST(Mat4Layout, SettersTouchOnlyTheirElements)
{
    mat4 p;
    // The projection starts with m[15] = 0 (see the projection tests below), so the set_translate
    // check also proves it writes m[15] = 1.
    p.buildRHPerspectiveProjectionMatrix(60, 1.5f, 1, 100, 0);
    mat4 want = p;
    p.set_translate(7, 8, 9);
    want.m[12] = 7;
    want.m[13] = 8;
    want.m[14] = 9;
    want.m[15] = 1;
    EXPECT_TRUE(near_mat(p, want, 0));

    p.set_scale(2, 3, 4);
    want.m[0] = 2;
    want.m[5] = 3;
    want.m[10] = 4;
    EXPECT_TRUE(near_mat(p, want, 0));

    // The matrix starts all ones. init_scale must clear every other element and put 1 in m[15],
    // whatever k.w holds (99 here).
    mat4 s(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
    const vec4 k(2, 3, 4, 99);
    s.init_scale(k);
    EXPECT_TRUE(near_mat(s, mat4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1), 0));
    mat4 s2;
    s2.init_scale(&k);
    EXPECT_TRUE(near_mat(s2, s, 0));
}

TEST(Mat4Product, RightFactorAppliesFirst)
{
    mat4 t, s;
    t.init_translate(1, 0, 0);
    s.init_scale(2, 2, 2);
    // Worked numbers: t * s scales first, giving 1 * 2 + 1 = 3; s * t translates first, giving (1
    // + 1) * 2 = 4.
    EXPECT_TRUE(near4((t * s) * vec4(1, 0, 0, 1), vec4(3, 0, 0, 1), 0));
    EXPECT_TRUE(near4((s * t) * vec4(1, 0, 0, 1), vec4(4, 0, 0, 1), 0));
    EXPECT_TRUE(near_mat(t.concat(s), t * s, 0));

    std::mt19937 gen(11);
    for (int i = 0; i < 20; ++i) {
        const mat4 a = random_matrix(gen);
        const mat4 b = random_matrix(gen);
        const vec4 v(0.5f * i, -1.0f, 2.0f, 0.25f);
        // Associativity is checked only up to 1e-3, because entries reach about 7 and two products
        // pile up rounding. Identity products must be exact.
        EXPECT_TRUE(near4((a * b) * v, a * (b * v), 1e-3f)) << "sample " << i;
        EXPECT_TRUE(near_mat(a * mat4(), a, 0));
        EXPECT_TRUE(near_mat(mat4() * a, a, 0));
    }
}

TEST(Mat4Rotation, AxisRotationsTurnCounterClockwise)
{
    // Angles are in degrees. A positive angle turns counter-clockwise seen from the positive axis,
    // for example y onto z about x.
    struct Case {
        const char* name;
        mat4 r;
        vec4 in;
        vec4 want;
    };
    const Case cases[] = {
        {"x 90: y to z", mat4().init_rotate_x(90), vec4(0, 1, 0, 1), vec4(0, 0, 1, 1)},
        {"x 90: z to -y", mat4().init_rotate_x(90), vec4(0, 0, 1, 1), vec4(0, -1, 0, 1)},
        {"y 90: z to x", mat4().init_rotate_y(90), vec4(0, 0, 1, 1), vec4(1, 0, 0, 1)},
        {"y 90: x to -z", mat4().init_rotate_y(90), vec4(1, 0, 0, 1), vec4(0, 0, -1, 1)},
        {"z 90: x to y", mat4().init_rotate_z(90), vec4(1, 0, 0, 1), vec4(0, 1, 0, 1)},
        {"z -90: x to -y", mat4().init_rotate_z(-90), vec4(1, 0, 0, 1), vec4(0, -1, 0, 1)},
        {"z 30 keeps z and w", mat4().init_rotate_z(30), vec4(0, 0, 3, 0), vec4(0, 0, 3, 0)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(near4(c.r * c.in, c.want, 1e-6f)) << c.name;
}

TEST(Mat4Rotation, ArbitraryAxisNormalisesTheCallersAxis)
{
    // The axis is taken by reference and normalised in place: (0, 0, 5, 1) becomes (0, 0, 1, 1),
    // with w untouched. The rotation is then the same as init_rotate_z.
    vec4 axis(0, 0, 5, 1);
    mat4 r;
    r.init_rotateAxis(37, axis);
    EXPECT_TRUE(near4(axis, vec4(0, 0, 1, 1), 0)) << "the axis is normalised in place";
    EXPECT_TRUE(near_mat(r, mat4().init_rotate_z(37), 1e-6f));

    // A 120 degree turn about (1, 1, 1) cycles the axes: x to y and y to z.
    vec4 diagonal(1, 1, 1, 1);
    r.init_rotateAxis(120, diagonal);
    EXPECT_TRUE(near4(r * vec4(1, 0, 0, 1), vec4(0, 1, 0, 1)));
    EXPECT_TRUE(near4(r * vec4(0, 1, 0, 1), vec4(0, 0, 1, 1)));

    vec4 x_axis(3, 0, 0, 0);
    EXPECT_TRUE(near_mat(mat4().init_rotateAxis(-64, x_axis), mat4().init_rotate_x(-64), 1e-6f));
}

TEST(Mat4Rotation, EulerYXZIsTheProductOfAxisRotations)
{
    const float angles[][3] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {10, 20, 30}, {-75, 140, 215}};
    for (const auto& a : angles) {
        // The y angle enters negated, and the rightmost factor applies first. So
        // init_eulerAngleYXZ(a0, a1, a2) turns by -a1 about y, then a0 about x, then a2 about z.
        const mat4 want =
            mat4().init_rotate_z(a[2]) * mat4().init_rotate_x(a[0]) * mat4().init_rotate_y(-a[1]);
        EXPECT_TRUE(near_mat(mat4().init_eulerAngleYXZ(a[0], a[1], a[2]), want, 1e-6f))
            << a[0] << ", " << a[1] << ", " << a[2];
    }
}

TEST(Mat4Projection, RightHandedInfiniteFarPlane)
{
    mat4 p;
    // A zfar of -1 selects an infinite far plane. With fov 90, aspect 1, znear 1 and epsilon 0 the
    // expected elements are m[0] = m[5] = 1, m[10] = m[11] = -1 and m[14] = -2 * znear.
    p.buildRHPerspectiveProjectionMatrix(90, 1, 1, -1, 0);
    mat4 want(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    want.m[0] = 1;
    want.m[5] = 1;
    want.m[10] = -1;
    want.m[11] = -1;
    want.m[14] = -2;
    EXPECT_TRUE(near_mat(p, want, 1e-6f));

    // Worked trace with znear 0.5: at z = -0.5, clip z = (eps - 1)(-0.5) + (eps - 2)(0.5) = -0.5
    // and clip w = 0.5, so depth is -1. As z goes to minus infinity depth tends to 1 - eps.
    const float eps = 1e-5f;
    p.buildRHPerspectiveProjectionMatrix(60, 1.5f, 0.5f, -1, eps);
    EXPECT_FLOAT_EQ(at(p, 2, 2), eps - 1);
    EXPECT_FLOAT_EQ(at(p, 2, 3), (eps - 2) * 0.5f);
    EXPECT_NEAR(ndc(p, vec4(0, 0, -0.5f, 1)).z, -1.0f, 1e-6f);
    const float far_depth = ndc(p, vec4(0, 0, -1e8f, 1)).z;
    EXPECT_LT(far_depth, 1.0f) << "epsilon keeps far points in front of the far plane";
    EXPECT_NEAR(far_depth, 1.0f - eps, 1e-6f);
}

TEST(Mat4Projection, RightHandedMapsNearAndFarToTheDepthRange)
{
    struct Case {
        float fov, aspect, znear, zfar;
    };
    const Case cases[] = {{90, 1, 1, 100}, {60, 1.5f, 0.1f, 1000}, {45, 0.5f, 2, 3}};
    for (const Case& c : cases) {
        mat4 p;
        // With a finite zfar, near maps to -1 and far to +1 even though an epsilon of 0.25 is
        // passed. Row 3 is (0, 0, -1, 0), so clip w = -z.
        p.buildRHPerspectiveProjectionMatrix(c.fov, c.aspect, c.znear, c.zfar, 0.25f);
        const float t = std::tan(c.fov * 0.5f * 3.14159265f / 180.0f);
        EXPECT_NEAR(at(p, 1, 1), 1.0f / t, 1e-4f);
        EXPECT_NEAR(at(p, 0, 0), 1.0f / (t * c.aspect), 1e-4f);
        EXPECT_EQ(at(p, 3, 2), -1.0f);
        EXPECT_EQ(at(p, 3, 3), 0.0f);
        EXPECT_NEAR(ndc(p, vec4(0, 0, -c.znear, 1)).z, -1.0f, 1e-4f) << "fov " << c.fov;
        EXPECT_NEAR(ndc(p, vec4(0, 0, -c.zfar, 1)).z, 1.0f, 1e-4f) << "fov " << c.fov;
        // The near-plane corner at x = znear * tan * aspect and y = znear * tan must land on (1,
        // 1, -1) in normalised device coordinates.
        const vec4 corner(c.znear * t * c.aspect, c.znear * t, -c.znear, 1);
        EXPECT_TRUE(near4(ndc(p, corner), vec4(1, 1, -1, 1), 1e-4f)) << "top right of the near plane";
    }
}

TEST(Mat4Projection, TwoFovUsesEachAngleOnItsOwnAxis)
{
    mat4 p;
    p.buildRHTwoFovPerspectiveProjectionMatrix(90, 60, 2, 1, 10, 0);
    // The aspect still divides the x scale: 1 / (tan 45 * 2) = 0.5, while the y scale uses only
    // the second angle, 1 / tan 30.
    EXPECT_NEAR(at(p, 0, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(at(p, 1, 1), 1.0f / std::tan(30.0 * M_PI / 180.0), 1e-6f);
    EXPECT_EQ(at(p, 3, 2), -1.0f);
    EXPECT_NEAR(ndc(p, vec4(0, 0, -10, 1)).z, 1.0f, 1e-5f);

    // Infinite far plane again, with znear 3 and eps 0.5: (2, 2) = eps - 1 = -0.5 and (2, 3) =
    // (eps - 2) * znear = -4.5.
    p.buildRHTwoFovPerspectiveProjectionMatrix(90, 60, 2, 3, -1, 0.5f);
    EXPECT_FLOAT_EQ(at(p, 2, 2), -0.5f);
    EXPECT_FLOAT_EQ(at(p, 2, 3), -4.5f);
}

TEST(Mat4Projection, LeftHandedTakesAQuarterOfTheFov)
{
    mat4 lh, rh;
    lh.buildLHPerspectiveProjectionMatrix(90, 2, 1, 100);
    rh.buildRHPerspectiveProjectionMatrix(90, 2, 1, 100, 0);
    EXPECT_NEAR(at(rh, 1, 1), 1.0f, 1e-6f);
    // For a fov of 90 the left-handed y scale is 1 / tan 22.5, a quarter of the angle, where the
    // right-handed one is 1 / tan 45 = 1.
    EXPECT_NEAR(at(lh, 1, 1), 1.0 / std::tan(22.5 * M_PI / 180.0), 1e-5f);
    EXPECT_NEAR(at(lh, 0, 0), at(lh, 1, 1) / 2, 1e-5f);
    EXPECT_EQ(at(lh, 0, 2), 0.0f);
    EXPECT_EQ(at(lh, 1, 2), 0.0f);
    // Row 3 is (0, 0, 1, 0), so clip w = +z. Depth uses (2, 2) = -(f + n) / (f - n) = -101 / 99
    // and (2, 3) = -2fn / (f - n) = -200 / 99.
    EXPECT_EQ(at(lh, 3, 2), 1.0f);
    EXPECT_FLOAT_EQ(at(lh, 2, 2), -101.0f / 99.0f);
    EXPECT_FLOAT_EQ(at(lh, 2, 3), -200.0f / 99.0f);
    EXPECT_EQ(at(lh, 3, 3), 0.0f);
    EXPECT_EQ(at(lh, 3, 0) + at(lh, 3, 1) + at(lh, 0, 1) + at(lh, 1, 0), 0.0f);
}

TEST(Mat4Projection, OrthographicMapsTheBoxToTheUnitCube)
{
    mat4 rh, lh;
    // The box x in [-2, 6], y in [-1, 3], z from -0.5 to -10 must fill the cube [-1, 1]. Its
    // centre (2, 1, -5.25) maps to the origin.
    rh.buildRHOrthographicProjectionMatrix(-2, 6, -1, 3, 0.5f, 10);
    lh.buildLHOrthographicProjectionMatrix(-2, 6, -1, 3, 0.5f, 10);
    EXPECT_TRUE(near_mat(lh, rh, 0)) << "both handednesses give the same matrix";
    EXPECT_TRUE(near4(rh * vec4(-2, -1, -0.5f, 1), vec4(-1, -1, -1, 1), 1e-6f));
    EXPECT_TRUE(near4(rh * vec4(6, 3, -10, 1), vec4(1, 1, 1, 1), 1e-6f));
    EXPECT_TRUE(near4(rh * vec4(2, 1, -5.25f, 1), vec4(0, 0, 0, 1), 1e-6f));
}

TEST(Mat4Camera, RightHandedLooksDownNegativeZ)
{
    const vec4 eye(0, 0, 5, 1), target(0, 0, 0, 1), up(0, 1, 0, 1);
    mat4 rh, lh;
    rh.buildRHUVNCameraMatrix(eye, target, up);
    lh.buildLHUVNCameraMatrix(eye, target, up);
    // With the eye on +z looking at the origin, the right-handed view is a pure translation by -5.
    // The left-handed one negates both x and z.
    EXPECT_TRUE(near_mat(rh, mat4().init_translate(0, 0, -5), 1e-6f));
    EXPECT_TRUE(near4(rh * target, vec4(0, 0, -5, 1), 1e-6f));
    EXPECT_TRUE(near4(lh * target, vec4(0, 0, 5, 1), 1e-6f));
    EXPECT_TRUE(near4(lh * vec4(1, 0, 0, 1), vec4(-1, 0, 5, 1), 1e-6f)) << "LH mirrors x as well";
}

TEST(Mat4Camera, ViewIsARigidMotionPuttingTheTargetAhead)
{
    struct Case {
        vec4 eye, target, up;
    };
    const Case cases[] = {
        {vec4(3, 4, 5, 1), vec4(-1, 0, 2, 1), vec4(0, 1, 0, 1)},
        {vec4(-10, 2, 0, 1), vec4(0, 0, 0, 1), vec4(0, 0, 1, 1)},
        {vec4(1, 1, 1, 1), vec4(1, 1, -4, 1), vec4(0, 3, 0, 0)},
    };
    for (const Case& c : cases) {
        mat4 view;
        view.buildRHUVNCameraMatrix(c.eye, c.target, c.up);
        vec4 to_target;
        to_target.make_vec(c.target, c.eye);
        const float distance = to_target.length();
        // Whatever eye, target and up are, the eye goes to the origin and the target to distance
        // units down -z.
        EXPECT_TRUE(near4(view * c.eye, vec4(0, 0, 0, 1), 1e-5f));
        EXPECT_TRUE(near4(view * c.target, vec4(0, 0, -distance, 1), 1e-5f));
        // Up is sent as a direction (w = 0), so the view's translation does not affect it.
        const vec4 up_view = view * vec4(c.up.x, c.up.y, c.up.z, 0);
        EXPECT_NEAR(up_view.x, 0.0f, 1e-5f) << "up stays in the view's y-z plane";
        EXPECT_GT(up_view.y, 0.0f);
        // With the translation cleared, the rotation part times its transpose must be the
        // identity: orthonormal axes.
        mat4 rotation = view;
        rotation.set_translate(0, 0, 0);
        mat4 inverse_rotation = rotation;
        inverse_rotation.transpose();
        EXPECT_TRUE(near_mat(rotation * inverse_rotation, mat4(), 1e-5f)) << "orthonormal axes";
    }
}

TEST(Mat4Inverse, ProductWithTheOriginalIsTheIdentity)
{
    std::mt19937 gen(5);
    vec4 axis(1, 2, 3, 0);
    // The cases include a full translate-rotate-scale, a projection, and a uniform scale of 1e-3
    // whose determinant is 1e-9.
    mat4 trs = mat4().init_translate(3, -2, 7) * mat4().init_rotate_y(33) * mat4().init_scale(2, 0.5f, 4);
    const mat4 cases[] = {
        mat4().init_translate(1, 2, 3),
        mat4().init_rotateAxis(70, axis),
        trs,
        mat4().buildRHPerspectiveProjectionMatrix(60, 1.3f, 0.1f, 100, 0),
        mat4().init_scale(1e-3f, 1e-3f, 1e-3f),
        random_matrix(gen),
        random_matrix(gen),
    };
    for (const mat4& m : cases) {
        mat4 inv = m;
        inv.inverse();
        // The inverse must work from both sides, within 1e-4.
        EXPECT_TRUE(near_mat(m * inv, mat4(), 1e-4f));
        EXPECT_TRUE(near_mat(inv * m, mat4(), 1e-4f));
    }
}

TEST(Mat4Inverse, ExactlySingularBecomesTheIdentity)
{
    const mat4 zero_column(0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3);
    // Storage is column-major, so these columns make rows 0 and 1 equal.
    const mat4 equal_rows(1, 1, 5, 2, 2, 2, 6, 3, 3, 3, 7, 4, 4, 4, 8, 5);
    const mat4 all_zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const mat4 flat = mat4().init_scale(1, 1, 0);
    for (const mat4& m : {zero_column, equal_rows, all_zero, flat}) {
        mat4 inv = m;
        // inverse() returns the matrix itself. A determinant of exactly zero must leave the exact
        // identity.
        EXPECT_TRUE(near_mat(inv.inverse(), mat4(), 0));
    }
}

TEST(Mat4Adjoint, ProductWithTheOriginalIsTheDeterminantTimesIdentity)
{
    mat4 diag = mat4().init_scale(2, 3, 4);
    diag.m[15] = 5;
    // Worked numbers: for diag(2, 3, 4, 5) each adjugate diagonal entry is the product of the
    // other three: 60, 40, 30 and 24.
    mat4 want_diag = mat4().init_scale(60, 40, 30);
    want_diag.m[15] = 24;
    EXPECT_TRUE(near_mat(mat4(diag).adjoint(), want_diag, 0));

    std::mt19937 gen(23);
    for (int i = 0; i < 10; ++i) {
        const mat4 m = random_matrix(gen);
        mat4 adj = m;
        adj.adjoint();
        const float det = static_cast<float>(reference_det(m));
        // The tolerance scales with |det|, which is large here because the diagonal sits near 5.
        EXPECT_TRUE(near_mat(m * adj, scaled(mat4(), det), std::fabs(det) * 1e-5f)) << "sample " << i;
        EXPECT_TRUE(near_mat(adj * m, scaled(mat4(), det), std::fabs(det) * 1e-5f)) << "sample " << i;
    }
}

// The adjugate is computed with shared sub-determinants; it must still agree bit for bit
// with the signed minors it is defined by.
TEST(Mat4Adjoint, EqualsTheSignedMinorsExactly)
{
    // others[k] lists the three indices other than k, which picks the minor that skips one index.
    const int others[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    std::mt19937 gen(31);
    for (int n = 0; n < 50; ++n) {
        const mat4 m = random_matrix(gen);
        mat4 adj = m;
        adj.adjoint();
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                const int* a = others[j];
                const int* b = others[i];
                // Storage element i * 4 + j is compared with the minor that skips first index j
                // and second index i, signed in a checkerboard by (i + j) % 2. EXPECT_EQ demands
                // bit-exact agreement.
                const float minor = MINOR(m, a[0], a[1], a[2], b[0], b[1], b[2]);
                EXPECT_EQ(adj.m[i * 4 + j], (i + j) % 2 == 0 ? minor : -minor) << "element " << i * 4 + j;
            }
        }
    }
}

TEST(Mat4Determinants, HelpersAndMinorIndexOrder)
{
    // Worked numbers: det2x2(1, 2, 3, 4) = 1 * 4 - 2 * 3 = -2, and swapping two rows of the
    // identity gives -1.
    EXPECT_EQ(det2x2(1, 2, 3, 4), -2.0f);
    EXPECT_EQ(det3x3(2, 0, 0, 0, 3, 0, 0, 0, 4), 24.0f);
    EXPECT_EQ(det3x3(1, 2, 3, 4, 5, 6, 7, 8, 10), -3.0f);
    EXPECT_EQ(det3x3(0, 1, 0, 1, 0, 0, 0, 0, 1), -1.0f);

    // Element (p, q) of the minor is storage index i_p * 4 + j_q: swapping the two triples
    // picks other elements.
    mat4 m = mat4().init_scale(2, 3, 4);
    // Worked trace: the first triple {0, 2, 3} with the second {1, 2, 3} reads m[1] = 7, m[10] = 4
    // and m[15] = 5 on the diagonal, so the minor is 140. Swapping the triples reads row {4, 6,
    // 7}, which is all zero, so the minor is 0.
    m.m[15] = 5;
    m.m[1] = 7;
    EXPECT_EQ(MINOR(m, 0, 2, 3, 1, 2, 3), 140.0f);
    EXPECT_EQ(MINOR(m, 1, 2, 3, 0, 2, 3), 0.0f);
    EXPECT_EQ(MINOR(m, 1, 2, 3, 1, 2, 3), 60.0f);
}

TEST(Mat4Transpose, OfARotationIsItsInverse)
{
    mat4 r = mat4().init_rotate_x(20) * mat4().init_rotate_z(-50);
    mat4 t = r;
    t.transpose();
    // The transpose of a rotation is its inverse. Transposing 0..15 must move m[1] to m[4], m[2]
    // to m[8], and so on.
    EXPECT_TRUE(near_mat(r * t, mat4(), 1e-6f));
    const mat4 a(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    mat4 at_ = a;
    EXPECT_TRUE(near_mat(at_.transpose(), mat4(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15), 0));
}

// The cases cluster near and at half turns, where the trace of the matrix approaches -1.
TEST(Mat4Quat, RoundTripCoversEveryBranch)
{
    struct Case {
        const char* name;
        quat q;
    };
    const Case cases[] = {
        {"identity (trace branch)", quat(0, 0, 0, 1)},
        {"generic (trace branch)", quat().from_axis_angle(130, 1, -2, 0.5f, true)},
        {"negative trace above -1 (diagonal branch)", quat().from_axis_angle(150, 0.3f, 1, -0.2f, true)},
        {"180 about the xy diagonal", quat(std::sqrt(0.5f), std::sqrt(0.5f), 0, 0)},
        {"179.9 about a skew axis", quat().from_axis_angle(179.9f, 1, 2, 3, true)},
        {"-179.9 about a skew axis", quat().from_axis_angle(-179.9f, -3, 1, 2, true)},
        {"180 about x (x branch)", quat(1, 0, 0, 0)},
        {"180 about y (y branch)", quat(0, 1, 0, 0)},
        {"180 about z (z branch)", quat(0, 0, 1, 0)},
        {"180 about -z (z branch)", quat(0, 0, -1, 0)},
    };
    for (const Case& c : cases) {
        mat4 m;
        m.from_quat(c.q);
        quat back;
        m.to_quat(back);
        // A quaternion comes back from the matrix with a free sign, so same_rotation accepts
        // either.
        EXPECT_TRUE(same_rotation(back, c.q)) << c.name;
    }
}

// Worked number for the 0.8x + 0.6y case: a half turn about n sends v to 2(n·v)n - v, so x goes to
// 1.6(0.8, 0.6, 0) - (1, 0, 0) = (0.28, 0.96, 0), and z goes to -z.
TEST(Mat4Quat, HalfTurnsAboutDiagonalsFromExactAxes)
{
    const float h = std::sqrt(0.5f);
    struct Case {
        const char* name;
        vec4 x, y, z;
        quat want;
    };
    const Case cases[] = {
        {"about x+y (y branch)", vec4(0, 1, 0, 1), vec4(1, 0, 0, 1), vec4(0, 0, -1, 1), quat(h, h, 0, 0)},
        {"about 0.8x+0.6y (x branch)", vec4(0.28f, 0.96f, 0, 1), vec4(0.96f, -0.28f, 0, 1), vec4(0, 0, -1, 1),
         quat(0.8f, 0.6f, 0, 0)},
        {"about x+z (z branch)", vec4(0, 0, 1, 1), vec4(0, -1, 0, 1), vec4(1, 0, 0, 1), quat(h, 0, h, 0)},
        {"about y-z (z branch)", vec4(-1, 0, 0, 1), vec4(0, 0, -1, 1), vec4(0, -1, 0, 1), quat(0, h, -h, 0)},
    };
    for (const Case& c : cases) {
        quat q;
        mat4().from_axes_to_quaternion(c.x, c.y, c.z, q);
        EXPECT_TRUE(same_rotation(q, c.want)) << c.name;
    }
}

TEST(Mat4Quat, MatrixAndQuaternionRotateAlike)
{
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int i = 0; i < 20; ++i) {
        quat q;
        // The axis z component lies in [0.5, 2.5], so the axis is never zero-length.
        q.from_axis_angle(360.0f * dist(gen), dist(gen), dist(gen), dist(gen) + 1.5f, true);
        const vec4 v(dist(gen), dist(gen), dist(gen), 1);
        mat4 m;
        m.from_quat(q);
        const vec4 by_quat = q * v;
        // The quaternion product's w is not the point's, so only x, y and z are compared, with w
        // forced to 1.
        EXPECT_TRUE(near4(m * v, vec4(by_quat.x, by_quat.y, by_quat.z, 1), 1e-5f)) << "sample " << i;
    }
}

TEST(Mat4Quat, FromQuatWritesOnlyTheRotationAndDoesNotNormalise)
{
    mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // (1, 0, 0, 1) has squared length 2. Only the upper-left 3 by 3 changes; elements 3, 7, 11 and
    // 12 to 15 keep their i + 1 values.
    m.from_quat(quat(1, 0, 0, 1));
    for (int i : {3, 7, 11, 12, 13, 14, 15})
        EXPECT_EQ(m.m[i], static_cast<float>(i + 1)) << "element " << i;
    // (1, 1) = 1 - 2(x² + z²) = -1 and (2, 1) = 2(yz + wx) = 2. The unit quaternion (h, 0, 0, h)
    // would give 0 for (1, 1).
    EXPECT_EQ(at(m, 1, 1), -1.0f) << "a unit quaternion would give 0";
    EXPECT_EQ(at(m, 2, 1), 2.0f);
}

TEST(Mat4Quat, ToQuatAlwaysGivesAUnitQuaternion)
{
    mat4 m;
    m.from_quat(quat().from_axis_angle(50, 0, 1, 0, false));
    // Tripling every element gives a scaled rotation, yet to_quat must still return unit length.
    for (float& e : m.m)
        e *= 3.0f;
    quat q;
    m.to_quat(q);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
}

TEST(Mat4Axes, ColumnsAreTheAxes)
{
    const vec4 x(0, 1, 0, 7), y(-1, 0, 0, 7), z(0, 0, 1, 7);
    mat4 m(5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5);
    // The axes become columns 0 to 2, so x = (0, 1, 0) gives a 90 degree z turn. Every other
    // element must revert to the identity, and the axes' w of 7 is dropped.
    m.from_axes(x, y, z);
    EXPECT_TRUE(near_mat(m, mat4().init_rotate_z(90), 1e-6f));

    vec4 ox(9, 9, 9, 2), oy(9, 9, 9, 3), oz(9, 9, 9, 4);
    m.to_axes(ox, oy, oz);
    EXPECT_TRUE(near4(ox, vec4(0, 1, 0, 2), 0)) << "w is left alone";
    EXPECT_TRUE(near4(oy, vec4(-1, 0, 0, 3), 0));
    EXPECT_TRUE(near4(oz, vec4(0, 0, 1, 4), 0));

    quat q;
    mat4().from_axes_to_quaternion(x, y, z, q);
    EXPECT_TRUE(same_rotation(q, quat().from_axis_angle(90, 0, 0, 1, false)));

    const quat r = quat().from_axis_angle(-90, 1, 0, 0, false);
    // A -90 degree turn about x sends y to -z and z to y. The outputs keep their own w values (2,
    // 3 and 4).
    mat4().from_quaternion_to_axes(r, ox, oy, oz);
    EXPECT_TRUE(near4(ox, vec4(1, 0, 0, 2), 1e-6f));
    EXPECT_TRUE(near4(oy, vec4(0, 0, -1, 3), 1e-6f));
    EXPECT_TRUE(near4(oz, vec4(0, 1, 0, 4), 1e-6f));
}

TEST(Mat4d, IdentityAndAssignmentFromDoubles)
{
    mat4d d;
    // A default mat4d is the identity: storage indices 0, 5, 10 and 15 hold 1.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(d.m[i], i % 5 == 0 ? 1.0 : 0.0);
    double src[16];
    for (int i = 0; i < 16; ++i)
        src[i] = 0.1 * i;
    d = src;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(d.m[i], 0.1 * i);
    // A null source leaves the old values, so m[15] stays 0.1 * 15.
    d = static_cast<const double*>(nullptr);
    EXPECT_EQ(d.m[15], 1.5);
    d.identity();
    EXPECT_EQ(d.m[15], 1.0);
    EXPECT_EQ(d.m[14], 0.0);
}
