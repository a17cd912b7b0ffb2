// SPDX-License-Identifier: MIT
#include <morva/math/vec.h>

#include <gtest/gtest.h>

#include <limits>

using namespace morva;

namespace {

::testing::AssertionResult near4(const vec4& got, const vec4& want, float tol = 1e-6f)
{
    // The components are copied into arrays so they can be checked in a loop and all printed on
    // failure. The test is written as !(diff <= tol) so that a NaN in either vector fails, because
    // every comparison with NaN is false.
    const float g[4] = {got.x, got.y, got.z, got.w};
    const float w[4] = {want.x, want.y, want.z, want.w};
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(g[i] - w[i]) <= tol))
            return ::testing::AssertionFailure()
                   << "component " << i << ": got (" << g[0] << ", " << g[1] << ", " << g[2] << ", " << g[3]
                   << "), want (" << w[0] << ", " << w[1] << ", " << w[2] << ", " << w[3] << ")";
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// A default four-component vector is a point: x, y and z are zero and w is 1. This holds for the
// float, double, int and byte forms. The three-component byte form is all zero.
TEST(VecDefaults, HomogeneousTypesStartWithUnitW)
{
    EXPECT_EQ(vec4(), vec4(0, 0, 0, 1));
    const vec4d d;
    EXPECT_EQ(d.x + d.y + d.z, 0.0);
    EXPECT_EQ(d.w, 1.0);
    const vec4i i;
    EXPECT_EQ(i.x + i.y + i.z, 0);
    EXPECT_EQ(i.w, 1);
    const vec4u8 b;
    EXPECT_FALSE(b != vec4u8(0, 0, 0, 1)) << "the default alpha byte is 1, not 255";
    const vec3u8 b3;
    EXPECT_EQ(b3.x + b3.y + b3.z, 0);
}

// _construct resets a vector that already holds values to what the default constructor gives. For
// vec4 that is (0, 0, 0, 1); for vec3 and vec2 it is all zeros.
TEST(VecDefaults, ConstructResetsToTheDefault)
{
    vec4 v4(5, 6, 7, 8);
    v4._construct();
    EXPECT_EQ(v4, vec4(0, 0, 0, 1));
    vec3 v3(5, 6, 7);
    v3._construct();
    EXPECT_TRUE(v3.is_equal(vec3(0, 0, 0), 0.0f));
    vec2 v2(5, 6);
    v2._construct();
    EXPECT_EQ(v2.x, 0.0f);
    EXPECT_EQ(v2.y, 0.0f);
}

// Every named constant carries w = 1. So ZERO is not all zeros, and it compares unequal to a zero
// direction whose w is 0.
TEST(VecDefaults, ConstantsAreHomogeneousPoints)
{
    EXPECT_EQ(vec4::ZERO, vec4(0, 0, 0, 1));
    EXPECT_EQ(vec4::ONE, vec4(1, 1, 1, 1));
    EXPECT_EQ(vec4::UNIT_X_AXIS, vec4(1, 0, 0, 1));
    EXPECT_EQ(vec4::UNIT_Y_AXIS, vec4(0, 1, 0, 1));
    EXPECT_EQ(vec4::UNIT_Z_AXIS, vec4(0, 0, 1, 1));
}

// Assigning a smaller vector to a vec4 fills what it lacks as a point. A vec3 gives w = 1; a vec2
// gives z = 0 and w = 1.
TEST(Vec4Assign, FromSmallerVectorsFillsTheRestAsAPoint)
{
    vec4 v(9, 9, 9, 9);
    v = vec3(1, 2, 3);
    EXPECT_EQ(v, vec4(1, 2, 3, 1));
    // The vector is refilled with 9s so the next assignment has to overwrite z and w itself,
    // rather than leaving values from before.
    v.set(9, 9, 9, 9);
    v = vec2(4, 5);
    EXPECT_EQ(v, vec4(4, 5, 0, 1));
    EXPECT_EQ(vec4(vec3(7, 8, 9)), vec4(7, 8, 9, 1));

    const vec4 src(1, 2, 3, 4);
    // set() with a pointer copies all four components, w included. Given null, it leaves the
    // vector unchanged.
    v.set(&src);
    EXPECT_EQ(v, src);
    v.set(nullptr);
    EXPECT_EQ(v, src) << "a null source leaves the vector alone";

    const vec3 back = src.get_vec3();
    EXPECT_TRUE(back.is_equal(vec3(1, 2, 3), 0.0f));
}

TEST(Vec4Equality, ComparesAllFourComponentsExactly)
{
    const vec4 a(1, 2, 3, 4);
    EXPECT_TRUE(a == vec4(1, 2, 3, 4));
    EXPECT_FALSE(a == vec4(1, 2, 3, 5));
    // nextafter gives the float just above 3, the smallest possible change. Equality must still
    // fail for it.
    EXPECT_FALSE(a == vec4(1, 2, std::nextafter(3.0f, 4.0f), 4));
}

// The w component has its own rule per operation; mixing them up breaks homogeneous maths
// in cameras and lighting without any compile error.
TEST(Vec4WRule, EachOperationSetsWItsOwnWay)
{
    // a stays non-const so the member operators are chosen. ca is a const reference to the same
    // values, so the calls through it reach the free operators, which treat w differently.
    vec4 a(1, 2, 3, 4);
    const vec4 b(10, 20, 30, 40);
    const vec4& ca = a;

    struct Case {
        const char* op;
        vec4 got;
        vec4 want;
    };
    // In this table, member +, member - and the componentwise * apply the operation to w like any
    // other component. Free + and free * by a float set w to 1, while free - subtracts w. Unary
    // minus sets w to 1. b is 10 times a, so their cross product is the zero vector with w = 1.
    const Case cases[] = {
        {"member +", a + b, vec4(11, 22, 33, 44)},
        {"free + (const left operand)", ca + b, vec4(11, 22, 33, 1)},
        {"member -", a - b, vec4(-9, -18, -27, -36)},
        {"free - (const left operand)", ca - b, vec4(-9, -18, -27, -36)},
        {"member * vec4", a * b, vec4(10, 40, 90, 160)},
        {"free * float", ca * 2.0f, vec4(2, 4, 6, 1)},
        {"unary -", -a, vec4(-1, -2, -3, 1)},
        {"cross", a.cross(b), vec4(0, 0, 0, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.op;

    // The compound operators also act on w. First 4 + 40 gives 44, then 44 * 0.5 gives 22.
    vec4 acc(1, 2, 3, 4);
    acc += b;
    EXPECT_EQ(acc, vec4(11, 22, 33, 44));
    acc *= 0.5f;
    EXPECT_EQ(acc, vec4(5.5f, 11, 16.5f, 22));

    vec4 d(7, 7, 7, 7);
    // make_vec(b, a) gives b minus a on x, y and z, here (10-1, 20-2, 30-3) = (9, 18, 27). It sets
    // w to 0, marking a direction.
    d.make_vec(b, a);
    EXPECT_EQ(d, vec4(9, 18, 27, 0)) << "make_vec gives a direction";
}

TEST(Vec4Products, IgnoreW)
{
    // The w values 100 and -100 would change any result that used them. The dot product is 1*4 +
    // 2*5 + 3*6 = 32.
    const vec4 a(1, 2, 3, 100);
    const vec4 b(4, 5, 6, -100);
    EXPECT_EQ(a.dot(b), 32.0f);
    // The length uses only (3, 4, 12): sqrt(9 + 16 + 144) = 13. The w of 1000 is left out.
    EXPECT_EQ(vec4(3, 4, 12, 1000).length(), 13.0f);
    EXPECT_EQ(vec4::UNIT_X_AXIS.cross(vec4::UNIT_Y_AXIS), vec4(0, 0, 1, 1));
    EXPECT_EQ(vec4::UNIT_Y_AXIS.cross(vec4::UNIT_X_AXIS), vec4(0, 0, -1, 1));
    // The cross product is (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3), and its w comes out as
    // 1.
    EXPECT_EQ(a.cross(b), vec4(-3, 6, -3, 1));
}

TEST(Vec4Normalize, ScalesXyzToUnitLengthAndKeepsW)
{
    struct Case {
        vec4 in;
        vec4 want;
    };
    // (3, 4) has length 5, which gives (0.6, 0.8). A zero length leaves the vector as it was. In
    // the underflow case, 1e-30 is within the tolerance of 0, so what is really checked is that no
    // infinity or NaN appears.
    const Case cases[] = {
        {vec4(3, 4, 0, 7), vec4(0.6f, 0.8f, 0, 7)},
        {vec4(0, 0, -2, 0), vec4(0, 0, -1, 0)},
        {vec4(0, 0, 0, 5), vec4(0, 0, 0, 5)},
        // Squares underflow to a zero length: must not turn into infinities.
        {vec4(1e-30f, -1e-30f, 0, 2), vec4(0, 0, 0, 2)},
    };
    for (const Case& c : cases) {
        vec4 v = c.in;
        v.normalize();
        EXPECT_TRUE(near4(v, c.want)) << "input (" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")";
    }
}

TEST(Vec4Clamp, AppliesToAllFourComponents)
{
    // clamp also limits w, so the 3 in w becomes 1.
    vec4 v(-1, 0.5f, 2, 3);
    v.clamp(0, 1);
    EXPECT_EQ(v, vec4(0, 0.5f, 1, 1));
}

TEST(Vec4Rotate, TurnsCounterClockwiseAndKeepsTheOtherComponents)
{
    struct Case {
        const char* name;
        vec4 in;
        float degrees;
        bool about_y;
        vec4 want;
    };
    // A positive angle turns counterclockwise. About z, x goes to y; about y, x goes to -z. The
    // component on the rotation axis and w keep their values.
    const Case cases[] = {
        {"z 90: x to y", vec4(1, 0, 5, 7), 90, false, vec4(0, 1, 5, 7)},
        {"z 90: y to -x", vec4(0, 1, 5, 7), 90, false, vec4(-1, 0, 5, 7)},
        {"z -90: x to -y", vec4(1, 0, 0, 1), -90, false, vec4(0, -1, 0, 1)},
        {"y 90: x to -z", vec4(1, 5, 0, 7), 90, true, vec4(0, 5, -1, 7)},
        {"y 90: z to x", vec4(0, 5, 1, 7), 90, true, vec4(1, 5, 0, 7)},
        {"y 180", vec4(1, 2, 3, 4), 180, true, vec4(-1, 2, -3, 4)},
    };
    for (const Case& c : cases) {
        vec4 v = c.in;
        if (c.about_y)
            v.rotate_y(c.degrees);
        else
            v.rotate_z(c.degrees);
        // The tolerance absorbs the cos(90°) and sin(180°) results, which are not exactly zero in
        // float.
        EXPECT_TRUE(near4(v, c.want, 1e-6f)) << c.name;
    }
}

TEST(Vec3, OperatorsNormalizeAndCross)
{
    vec3 a(1, 2, 3);
    const vec3 b(4, 6, 8);
    // ca is a const reference to a, so these calls exercise the const overloads. First a += b
    // gives (5, 8, 11), and doubling it gives (10, 16, 22).
    const vec3& ca = a;
    EXPECT_TRUE((a + b).is_equal(vec3(5, 8, 11), 0));
    EXPECT_TRUE((a - b).is_equal(vec3(-3, -4, -5), 0));
    EXPECT_TRUE((ca - b).is_equal(vec3(-3, -4, -5), 0));
    EXPECT_TRUE((ca * 2.0f).is_equal(vec3(2, 4, 6), 0));
    a += b;
    a *= 2.0f;
    EXPECT_TRUE(a.is_equal(vec3(10, 16, 22), 0));

    EXPECT_TRUE(vec3(1, 0, 0).cross(vec3(0, 1, 0)).is_equal(vec3(0, 0, 1), 0));
    EXPECT_FLOAT_EQ(vec3(2, 3, 6).length(), 7.0f);

    // (0, -3, 4) has length 5, so it normalizes to (0, -0.6, 0.8).
    vec3 n(0, -3, 4);
    n.normalize();
    EXPECT_TRUE(n.is_equal(vec3(0, -0.6f, 0.8f), 1e-6f));
    // A default vec3 is zero. Normalizing it must skip the division by a zero length.
    vec3 zero;
    zero.normalize();
    EXPECT_TRUE(zero.is_equal(vec3(0, 0, 0), 0)) << "zero must not become NaN";
}

TEST(Vec3, IsEqualIncludesTheBounds)
{
    const vec3 ref(1, 2, 3);
    // The bound is inclusive. Here 1.5 - 1 is exactly 0.5 in float and passes.
    EXPECT_TRUE(vec3(1.5f, 2, 3).is_equal(ref, 0.5f));
    EXPECT_TRUE(vec3(1, 1.5f, 3.5f).is_equal(ref, 0.5f));
    // The float spacing near 3.5 is about 2.4e-7, so adding 1e-6 really moves the value past 3.5.
    // That makes the difference larger than 0.5.
    EXPECT_FALSE(vec3(1, 2, 3.5f + 1e-6f).is_equal(ref, 0.5f));
    EXPECT_FALSE(vec3(0.4f, 2, 3).is_equal(ref, 0.5f));
    // NaN fails because no comparison with NaN is true.
    EXPECT_FALSE(vec3(1, 2, std::numeric_limits<float>::quiet_NaN()).is_equal(ref, 0.5f));
}

// Each case changes exactly one byte, once for each component. This checks that != looks at all
// four.
TEST(Vec4u8, DiffersWhenAnyByteDiffers)
{
    const vec4u8 base(10, 20, 30, 40);
    EXPECT_FALSE(base != vec4u8(10, 20, 30, 40));
    EXPECT_TRUE(base != vec4u8(11, 20, 30, 40));
    EXPECT_TRUE(base != vec4u8(10, 21, 30, 40));
    EXPECT_TRUE(base != vec4u8(10, 20, 31, 40));
    EXPECT_TRUE(base != vec4u8(10, 20, 30, 41));
}
