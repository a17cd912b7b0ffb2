// SPDX-License-Identifier: MIT
#include <morva/math/mat4.h>
#include <morva/math/quat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace morva;

namespace {

// Used only for converting degrees to radians.
constexpr float PI = 3.14159265f;

::testing::AssertionResult near_quat(const quat& got, const quat& want, float tol = 1e-6f)
{
    const float g[4] = {got.x, got.y, got.z, got.w};
    const float w[4] = {want.x, want.y, want.z, want.w};
    for (int i = 0; i < 4; ++i) {
        // Sign-sensitive, unlike a same-rotation check, and NaN fails because the comparison is
        // written with <=.
        if (!(std::fabs(g[i] - w[i]) <= tol))
            return ::testing::AssertionFailure()
                   << "component " << i << ": got (" << g[0] << ", " << g[1] << ", " << g[2] << ", " << g[3]
                   << "), want (" << w[0] << ", " << w[1] << ", " << w[2] << ", " << w[3] << ")";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult near_xyz(const vec4& got, const vec4& want, float tol = 1e-5f)
{
    // Ignores w, because a rotated vector's w does not follow its input.
    if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol &&
        std::fabs(got.z - want.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << "), want ("
                                         << want.x << ", " << want.y << ", " << want.z << ")";
}

quat about(float degrees, float x, float y, float z)
{
    // Always normalises the axis, so callers may pass any nonzero length.
    return quat().from_axis_angle(degrees, x, y, z, true);
}

} // namespace

TEST(QuatNormalize, ScalesToUnitLengthExceptNearZero)
{
    struct Case {
        const char* name;
        quat in;
        quat want;
    };
    const Case cases[] = {
        {"default is the identity", quat(), quat(0, 0, 0, 1)},
        {"scaled", quat(0, 3, 0, 4), quat(0, 0.6f, 0, 0.8f)},
        {"negative", quat(-2, 0, 0, 0), quat(-1, 0, 0, 0)},
        {"zero stays zero", quat(0, 0, 0, 0), quat(0, 0, 0, 0)},
        {"below 1e-7 stays", quat(5e-8f, 0, 0, 0), quat(5e-8f, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        quat q = c.in;
        // Tolerance 0: (0, 3, 0, 4) has length 5 and must become exactly (0, 0.6, 0, 0.8). Lengths
        // below 1e-7, zero included, are left as they are.
        EXPECT_TRUE(near_quat(q.normalize(), c.want, 0)) << c.name;
    }
}

TEST(QuatBasics, NegateConjugateAndIdentity)
{
    quat q(1, 2, 3, 4);
    EXPECT_TRUE(near_quat(quat(q).negate(), quat(-1, -2, -3, -4), 0));
    EXPECT_TRUE(near_quat(quat(q).conjugate(), quat(-1, -2, -3, 4), 0));
    // identity() overwrites the quaternion and returns it.
    EXPECT_TRUE(near_quat(q.identity(), quat(0, 0, 0, 1), 0));

    const quat r = about(77, 1, 2, -1);
    // For a unit r, r times its conjugate is the identity.
    EXPECT_TRUE(near_quat(r * quat(r).conjugate(), quat(), 1e-6f)) << "the conjugate undoes a unit rotation";
}

TEST(QuatAxisAngle, RotatesCounterClockwiseAboutTheAxis)
{
    struct Case {
        const char* name;
        quat q;
        vec4 in;
        vec4 want;
    };
    const Case cases[] = {
        {"z 90: x to y", about(90, 0, 0, 1), vec4(1, 0, 0, 1), vec4(0, 1, 0, 0)},
        {"x 90: y to z", about(90, 1, 0, 0), vec4(0, 1, 0, 1), vec4(0, 0, 1, 0)},
        {"y 90: z to x", about(90, 0, 1, 0), vec4(0, 0, 1, 1), vec4(1, 0, 0, 0)},
        {"y -90: x to z", about(-90, 0, 1, 0), vec4(1, 0, 0, 1), vec4(0, 0, 1, 0)},
        {"diagonal 120: x to y", about(120, 1, 1, 1), vec4(2, 0, 0, 1), vec4(0, 2, 0, 0)},
        {"identity", quat(), vec4(3, -4, 5, 1), vec4(3, -4, 5, 0)},
    };
    for (const Case& c : cases) {
        const vec4 r = c.q * c.in;
        EXPECT_TRUE(near_xyz(r, c.want)) << c.name;
        // For every case the product's w is expected to be 3, whatever the input w.
        EXPECT_EQ(r.w, 3.0f) << c.name;
    }
}

TEST(QuatAxisAngle, AxisNormalisationIsOptIn)
{
    EXPECT_TRUE(
        near_quat(quat().from_axis_angle(90, 0, 0, 2, true), quat().from_axis_angle(90, 0, 0, 1, false)));
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(near_quat(quat().from_axis_angle(90, 0, 0, 1, false), quat(0, 0, h, h)));

    // Without normalisation a long axis weighs more than cos h before the final normalise.
    const quat raw = quat().from_axis_angle(90, 0, 0, 2, false);
    // Worked numbers: before the final normalise the quaternion is (0, 0, 2h, h), whose length is
    // sqrt(2.5), about 1.58. That gives z ≈ 0.894 and w ≈ 0.447.
    const float n = std::sqrt(4 * 0.5f + 0.5f);
    EXPECT_TRUE(near_quat(raw, quat(0, 0, 2 * h / n, h / n)));

    const vec4 axis(0, 0, 2, 123);
    EXPECT_TRUE(near_quat(quat().from_axis_angle(90, axis, true), quat(0, 0, h, h)))
        << "the vec4 form passes only x, y, z";
    // The vec4 overload without a flag matches the unnormalised result, so its default does not
    // normalise. The axis w of 123 is never read.
    EXPECT_TRUE(near_quat(quat().from_axis_angle(90, axis), raw));
}

TEST(QuatProduct, HamiltonOrderAppliesTheRightFactorFirst)
{
    const quat p = about(90, 0, 0, 1);
    const quat r = about(90, 1, 0, 0);
    const vec4 y(0, 1, 0, 1);
    EXPECT_TRUE(near_xyz((p * r) * y, vec4(0, 0, 1, 0))) << "x-turn puts y on z, the z-turn keeps it";
    EXPECT_TRUE(near_xyz((r * p) * y, vec4(-1, 0, 0, 0))) << "z-turn puts y on -x, the x-turn keeps it";

    // Worked numbers: w = 4 * 8 - (5 + 12 + 21) = -6 in both orders. The x, y, z parts differ by
    // twice the cross product, (-4, 8, -4) doubled.
    EXPECT_TRUE(near_quat(quat(1, 2, 3, 4) * quat(5, 6, 7, 8), quat(24, 48, 48, -6), 0));
    EXPECT_TRUE(near_quat(quat(5, 6, 7, 8) * quat(1, 2, 3, 4), quat(32, 32, 56, -6), 0));

    std::mt19937 gen(9);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int i = 0; i < 10; ++i) {
        const quat a = about(180 * dist(gen), dist(gen), dist(gen), 1);
        const quat b = about(180 * dist(gen), 1, dist(gen), dist(gen));
        const vec4 v(dist(gen), dist(gen), dist(gen), 1);
        const vec4 bv = b * v;
        // b * v is rebuilt with w = 1 before the second rotation, matching how a single product
        // takes its input.
        EXPECT_TRUE(near_xyz((a * b) * v, a * vec4(bv.x, bv.y, bv.z, 1))) << "sample " << i;
    }
}

TEST(QuatProduct, CompoundFormChangesNeitherOperand)
{
    const quat a(1, 2, 3, 4);
    const quat b(5, 6, 7, 8);
    // a and b are const, so *= must return the product without writing to either operand.
    const quat product = a *= b;
    EXPECT_TRUE(near_quat(product, a * b, 0));
    EXPECT_TRUE(near_quat(a, quat(1, 2, 3, 4), 0));
    EXPECT_TRUE(near_quat(b, quat(5, 6, 7, 8), 0));
}

TEST(QuatEuler, FromEulerComposesYThenXThenZ)
{
    const float angles[][3] = {{0, 0, 0}, {30, 0, 0}, {0, 40, 0}, {0, 0, 50}, {10, 20, 30}, {-60, 135, 200}};
    const vec4 probes[] = {vec4(1, 0, 0, 1), vec4(0, 1, 0, 1), vec4(0.3f, -0.5f, 0.8f, 1)};
    for (const auto& a : angles) {
        quat q;
        // The arguments are the x, y and z angles in degrees, and the result must come out unit
        // length.
        q.from_euler(a[0], a[1], a[2]);
        // (qy * qx) * qz applies z first, then x, then y.
        const mat4 want =
            mat4().init_rotate_y(a[1]) * mat4().init_rotate_x(a[0]) * mat4().init_rotate_z(a[2]);
        for (const vec4& v : probes)
            EXPECT_TRUE(near_xyz(q * v, want * v)) << a[0] << ", " << a[1] << ", " << a[2];
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
    }
}

TEST(QuatEuler, ToEulerReturnsRadians)
{
    struct Case {
        const char* name;
        quat q;
        float a, b, c;
    };
    const float d = PI / 180;
    const Case cases[] = {
        {"identity", quat(), 0, 0, 0},
        {"x only", about(30, 1, 0, 0), 30 * d, 0, 0},
        {"y only", about(-40, 0, 1, 0), 0, -40 * d, 0},
        {"z only", about(120, 0, 0, 1), 0, 0, 120 * d},
        // Roll about x, then pitch about y, then yaw about z.
        {"z * y * x", about(30, 0, 0, 1) * about(20, 0, 1, 0) * about(10, 1, 0, 0), 10 * d, 20 * d, 30 * d},
    };
    for (const Case& c : cases) {
        // Seeded with NaN so an output the call never wrote fails the check.
        float a = NAN, b = NAN, cc = NAN;
        c.q.to_euler(&a, &b, &cc);
        EXPECT_NEAR(a, c.a, 1e-3f) << c.name;
        EXPECT_NEAR(b, c.b, 1e-3f) << c.name;
        EXPECT_NEAR(cc, c.c, 1e-3f) << c.name;
    }

    // At the pole the sine of b may round past 1; only b is determined there.
    for (float pitch : {90.0f, -90.0f}) {
        float b = NAN;
        // Null a and c are allowed. The 1e-3 tolerance covers the rounding at the pole.
        about(pitch, 0, 1, 0).to_euler(nullptr, &b, nullptr);
        EXPECT_NEAR(b, pitch * d, 1e-3f);
    }

    float only_b = 0;
    about(25, 0, 1, 0).to_euler(nullptr, &only_b, nullptr);
    EXPECT_NEAR(only_b, 25 * d, 1e-5f) << "null outputs are skipped";
}

TEST(QuatVectorRotation, TurnsFromOntoTo)
{
    EXPECT_TRUE(
        near_quat(quat().from_vector_rotation(vec4(1, 0, 0, 1), vec4(0, 1, 0, 1)), about(90, 0, 0, 1)));

    quat same(1, 2, 3, 4);
    // The old value (1, 2, 3, 4) must be replaced by exactly (0, 0, 0, 1).
    same.from_vector_rotation(vec4(0, 0, 1, 1), vec4(0, 0, 1, 1));
    EXPECT_TRUE(near_quat(same, quat(), 0)) << "equal vectors give exactly the identity";

    std::mt19937 gen(4);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int i = 0; i < 20; ++i) {
        // from leans toward +z and to toward -x, so the pair is never near equal or opposite and
        // the cross product stays well away from zero.
        const vec4 from = vec4(dist(gen), dist(gen), dist(gen) + 2, 1).normalize();
        const vec4 to = vec4(dist(gen) - 2, dist(gen), dist(gen), 1).normalize();
        const quat q = quat().from_vector_rotation(from, to);
        EXPECT_TRUE(near_xyz(q * from, to)) << "sample " << i;
        const vec4 axis = from.cross(to);
        // The rotation axis is from × to, and the rotation must leave it fixed.
        EXPECT_TRUE(near_xyz(q * axis, axis)) << "the axis stays put; sample " << i;
    }
}

TEST(QuatVectorRotation, OppositeVectorsGiveAHalfTurn)
{
    const vec4 cases[] = {vec4(1, 0, 0, 1), vec4(0, 0, -1, 1), vec4(0.6f, 0.8f, 0, 1)};
    for (const vec4& from : cases) {
        const vec4 to(-from.x, -from.y, -from.z, 1);
        // Which perpendicular axis is picked is not checked; only that from lands on to.
        const quat q = quat().from_vector_rotation(from, to);
        EXPECT_TRUE(near_xyz(q * from, to)) << from.x << ", " << from.y << ", " << from.z;
    }
}
