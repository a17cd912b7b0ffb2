// SPDX-License-Identifier: MIT
#include <morva/math/math_utils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace morva;

TEST(MathRnd, SameSeedSameSequence)
{
    // srnd reseeds the generator behind rnd, so the same seed repeats the same draws.
    Math::srnd(1234);
    std::vector<float> first;
    for (int i = 0; i < 16; ++i)
        first.push_back(Math::rnd(-10, 10));
    Math::srnd(1234);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Math::rnd(-10, 10), first[i]) << "draw " << i;
}

TEST(MathRnd, ScalesTheCGeneratorIntoTheRange)
{
    // Images and particle systems reproduce their noise from a seed, so the exact mapping matters.
    Math::srnd(77);
    // The test relies on srnd seeding std::rand: one raw value is read, then the seed is restored
    // so the next rnd call consumes that same value.
    const int raw = std::rand();
    Math::srnd(77);
    // The draw is the C generator's value as a fraction of 2^31, worked out
    // here in double precision.
    const double fraction = static_cast<double>(raw) / 2147483648.0;
    EXPECT_NEAR(Math::rnd(2, 10), 2.0 + 8.0 * fraction, 1e-5);

    // Twenty thousand draws must stay inside [-3, 5] and reach within 0.1 of each end.
    Math::srnd(5);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 20000; ++i) {
        const float v = Math::rnd(-3, 5);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, -3.0f);
    EXPECT_LE(hi, 5.0f);
    EXPECT_LT(lo, -2.9f) << "draws spread over the whole range";
    EXPECT_GT(hi, 4.9f);
    // A zero-width range returns its bound exactly.
    EXPECT_EQ(Math::rnd(4, 4), 4.0f);
}

namespace {

// Triangle in the plane z = 0 with its right angle at the origin.
class RayTriangle : public ::testing::Test {
protected:
    // Legs of length 2 along x and y, so the hypotenuse is x + y = 2.
    const vec4 p0{0, 0, 0, 1};
    const vec4 p1{2, 0, 0, 1};
    const vec4 p2{0, 2, 0, 1};
};

} // namespace

TEST_F(RayTriangle, HitsMissesAndDistances)
{
    struct Case {
        const char* name;
        vec4 origin, dir;
        bool hit;
        float t;
    };
    const Case cases[] = {
        {"straight down", vec4(0.5f, 0.5f, 5, 1), vec4(0, 0, -1, 0), true, 5},
        {"long direction scales t", vec4(0.5f, 0.5f, 5, 1), vec4(0, 0, -2, 0), true, 2.5f},
        {"slanted", vec4(-1, 0.5f, 1, 1), vec4(1, 0, -1, 0), true, 1},
        {"beside the hypotenuse", vec4(1.5f, 1.5f, 5, 1), vec4(0, 0, -1, 0), false, 5},
        {"beyond x", vec4(3, 0.5f, 5, 1), vec4(0, 0, -1, 0), false, 5},
        {"negative side", vec4(-0.1f, 0.5f, 5, 1), vec4(0, 0, -1, 0), false, 5},
        {"behind the origin", vec4(0.5f, 0.5f, -4, 1), vec4(0, 0, -1, 0), true, -4},
        {"on a vertex", vec4(2, 0, 1, 1), vec4(0, 0, -1, 0), true, 1},
        {"on the hypotenuse", vec4(1, 1, 1, 1), vec4(0, 0, -1, 0), true, 1},
        {"on the origin edge", vec4(0, 1, 3, 1), vec4(0, 0, 1, 0), true, -3},
    };
    for (const Case& c : cases) {
        // Seeded with 12345 so a miss that wrote nothing would show. On misses t still holds the
        // plane crossing, 5 for rays from z = 5.
        float t = 12345;
        EXPECT_EQ(Math::ray_triangle_intersection(c.origin, c.dir, p0, p1, p2, &t), c.hit) << c.name;
        EXPECT_FLOAT_EQ(t, c.t) << c.name << ": t is written on misses too";
    }
}

TEST_F(RayTriangle, ParallelRaysNeverHit)
{
    float t = 12345;
    // A direction lying in the plane, or a zero direction, returns false.
    EXPECT_FALSE(Math::ray_triangle_intersection(vec4(0.5f, 0.5f, 0, 1), vec4(1, 0, 0, 0), p0, p1, p2, &t));
    EXPECT_FALSE(Math::ray_triangle_intersection(vec4(0.5f, 0.5f, 3, 1), vec4(0, 1, 0, 0), p0, p1, p2, &t));
    EXPECT_FALSE(Math::ray_triangle_intersection(vec4(0.5f, 0.5f, 3, 1), vec4(0, 0, 0, 0), p0, p1, p2, &t));
}

TEST_F(RayTriangle, NullDistanceIsAllowed)
{
    // A null distance pointer is accepted on both hits and misses.
    EXPECT_TRUE(
        Math::ray_triangle_intersection(vec4(0.5f, 0.5f, 5, 1), vec4(0, 0, -1, 0), p0, p1, p2, nullptr));
    EXPECT_FALSE(Math::ray_triangle_intersection(vec4(5, 5, 5, 1), vec4(0, 0, -1, 0), p0, p1, p2, nullptr));
}

// Two triangles sharing the diagonal of a quad that sits off the origin,
// tilted, with corners that are not round in binary: every ray aimed at a
// point of the diagonal must hit one of them (or both), never neither,
// whichever corner each triangle starts from.
TEST(RayTriangleEdges, SharedEdgeLeavesNoCrack)
{
    // The corners differ in x, y and z, so the quad is tilted. The diagonal a to c is the edge
    // shared by each split.
    const vec4 a(10.3f, -7.1f, 2.5f, 1), b(13.7f, -6.9f, 2.9f, 1), c(13.1f, -3.3f, 3.7f, 1),
        d(10.1f, -3.7f, 3.1f, 1);
    struct Split {
        const char* name;
        vec4 first[3];
        vec4 second[3];
    };
    const Split splits[] = {{"abc + cda", {a, b, c}, {c, d, a}},
                            {"bca + dac", {b, c, a}, {d, a, c}},
                            {"abc + acd", {a, b, c}, {a, c, d}}};
    auto unit = [] { return static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX); };
    constexpr int kRays = 200000;
    for (const Split& split : splits) {
        // Reseeding for each split makes all three splits test the same rays.
        std::srand(28);
        int missed = 0;
        for (int i = 0; i < kRays; ++i) {
            // s in [0.05, 0.95] keeps the aim point off the corners.
            const float s = 0.05f + 0.9f * unit();
            const vec4 on_edge(a.x + s * (c.x - a.x), a.y + s * (c.y - a.y), a.z + s * (c.z - a.z), 1);
            // Origins sit 3 to 4 units above the edge point in z and up to 2 units off in x and y,
            // and dir points straight at the edge point.
            const vec4 origin(on_edge.x + 4 * unit() - 2, on_edge.y + 4 * unit() - 2, on_edge.z + 3 + unit(),
                              1);
            const vec4 dir(on_edge.x - origin.x, on_edge.y - origin.y, on_edge.z - origin.z, 0);
            const vec4* f = split.first;
            const vec4* g = split.second;
            const bool first = Math::ray_triangle_intersection(origin, dir, f[0], f[1], f[2], nullptr);
            const bool second = Math::ray_triangle_intersection(origin, dir, g[0], g[1], g[2], nullptr);
            // A ray counts as missed only when both triangles reject it.
            missed += !first && !second;
        }
        EXPECT_EQ(missed, 0) << split.name << ": of " << kRays << " rays through the shared edge";
    }
}

// The whole line is tested, so a sphere behind the origin still hits. A line at exactly the radius
// counts.
TEST(RaySphere, TestsTheWholeLine)
{
    struct Case {
        const char* name;
        vec4 origin, dir, center;
        float radius;
        bool hit;
    };
    const Case cases[] = {
        {"through the centre", vec4(0, 0, 10, 1), vec4(0, 0, -1, 0), vec4(0, 0, 0, 1), 1, true},
        {"off to the side", vec4(3, 0, 10, 1), vec4(0, 0, -1, 0), vec4(0, 0, 0, 1), 1, false},
        {"grazing", vec4(1, 0, 10, 1), vec4(0, 0, -1, 0), vec4(0, 0, 0, 1), 1, true},
        {"just outside", vec4(1.001f, 0, 10, 1), vec4(0, 0, -1, 0), vec4(0, 0, 0, 1), 1, false},
        {"behind the origin", vec4(0, 0, 10, 1), vec4(0, 0, 1, 0), vec4(0, 0, 0, 1), 1, true},
        {"from inside", vec4(0.2f, 0, 0, 1), vec4(1, 1, 0, 0), vec4(0, 0, 0, 1), 1, true},
        {"offset centre, unnormalised dir", vec4(0, 0, 0, 1), vec4(0, 2, 4, 0), vec4(5, 10, 20, 1), 4, false},
        {"offset centre hit", vec4(5, 0, 0, 1), vec4(0, 2, 4, 0), vec4(5, 10, 20, 1), 0.5f, true},
        {"w ignored", vec4(0, 0, 10, 99), vec4(0, 0, -1, 7), vec4(0, 0, 0, -3), 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::check_ray_sphere_intersection(c.origin, c.dir, c.center, c.radius), c.hit) << c.name;
}
