// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <morva/math/mat4.h>
#include <morva/scene/camera.h>
#include <morva/scene/viewport.h>

#include <cmath>

#include "support/math_near.h"

using namespace morva;
using morva_test::mat_near;
using morva_test::vec3_near;

namespace {

// Builds the reference right-handed perspective matrix straight from the math library, so camera
// results are checked against the builder rather than against hand-typed numbers; 1e-5f is passed
// through as the builder's last argument.
mat4 rh_persp(float fov, float aspect, float n, float f)
{
    mat4 m;
    m.buildRHPerspectiveProjectionMatrix(fov, aspect, n, f, 1e-5f);
    return m;
}

// Angle in degrees between two directions.
float angle_between(const vec4& a, const vec4& b)
{
    // The cosine comes from the dot product over the product of the lengths. Clamping to [-1, 1]
    // keeps acos defined when rounding pushes the cosine just past 1 for parallel vectors, which
    // would otherwise give NaN. Dividing by DEG_TO_RAD turns radians into degrees.
    const float c = a.dot(b) / (a.length() * b.length());
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) / DEG_TO_RAD;
}

// Elevation of a direction above the horizontal plane, in degrees.
float elevation(const vec4& v) { return std::asin(v.y / v.length()) / DEG_TO_RAD; }

// View vector of a fresh camera turned by yaw, then pitch.
vec4 yaw_pitch_view(float yaw, float pitch)
{
    // A reference view that applies yaw first and then pitch. The mouse-limit test compares the
    // camera against this order of turns.
    Camera c;
    c.set_yaw(yaw);
    c.set_pitch(pitch);
    return c.get_view_vector();
}

// Compares components exactly, not within a tolerance, so any recomputation of an orientation that
// should stay untouched fails the check. q and -q are the same rotation but compare unequal here,
// so a sign flip is caught too.
bool same_orientation(const quat& a, const quat& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

} // namespace

// Default projection: 60 degrees, aspect 16/9, near 1, far 1000, right-handed. tan(60 / 2) =
// tan(30) ≈ 0.57735 is also what get_tanfovdiv2 must return.
TEST(CameraProjection, FreshCameraIsRightHandedSixtyDegreesSixteenByNine)
{
    Camera c;
    EXPECT_TRUE(mat_near(c.get_projection_matrix(), rh_persp(60.0f, 16.0f / 9.0f, 1.0f, 1000.0f)));
    EXPECT_NEAR(c.get_tanfovdiv2(), std::tan(30.0f * DEG_TO_RAD), 1e-6f);
    EXPECT_TRUE(c.is_perspective_projection());
    EXPECT_EQ(c.update_projection_matrix(), 0); // already built by the read above
}

// build_projection_persp returns tan(fov / 2), so 45 gives tan(22.5) ≈ 0.41421. Its last flag
// picks the handedness: true is checked against the RH builder and false against the LH builder.
TEST(CameraProjection, BuildersAndSettersMatchTheMathBuilders)
{
    Camera c;
    EXPECT_NEAR(c.build_projection_persp(45.0f, 2.0f, 0.5f, 200.0f, true), std::tan(22.5f * DEG_TO_RAD),
                1e-6f);
    EXPECT_TRUE(mat_near(c.get_projection_matrix(), rh_persp(45.0f, 2.0f, 0.5f, 200.0f)));

    c.build_projection_persp(45.0f, 2.0f, 0.5f, 200.0f, false);
    mat4 lh;
    lh.buildLHPerspectiveProjectionMatrix(45.0f, 2.0f, 0.5f, 200.0f);
    EXPECT_TRUE(mat_near(c.get_projection_matrix(), lh));

    // An orthographic build switches the camera's mode, which is_ortho_projection reports.
    c.build_projection_ortho(-4.0f, 4.0f, -3.0f, 3.0f, 0.1f, 50.0f, true);
    mat4 ortho;
    ortho.buildRHOrthographicProjectionMatrix(-4.0f, 4.0f, -3.0f, 3.0f, 0.1f, 50.0f);
    EXPECT_TRUE(mat_near(c.get_projection_matrix(), ortho));
    EXPECT_TRUE(c.is_ortho_projection());

    // A setter goes back to perspective, rebuilt from the stored parameters
    // with the stored handedness on the next read.
    c.set_proj_rh_state(true);
    // tan(90 / 2) = 1 is available right after the setter, before any matrix read.
    c.set_fov(90.0f);
    EXPECT_NEAR(c.get_tanfovdiv2(), 1.0f, 1e-6f);
    EXPECT_TRUE(c.is_perspective_projection());
    c.set_aspect(1.5f);
    c.set_znear(2.0f);
    // A far plane of -1 below a near plane of 2 is passed through unchanged. The reference gets
    // the same values, so only agreement with the builder is tested, not a usable frustum.
    c.set_zfar(-1.0f);
    EXPECT_TRUE(mat_near(c.get_projection_matrix(), rh_persp(90.0f, 1.5f, 2.0f, -1.0f)));

    // A diagonal scale of 2, 3, 4, 1. After set_projection_matrix the next read must return it as
    // stored, not rebuild it from the stored fov and aspect.
    const mat4 custom(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1);
    c.set_projection_matrix(custom);
    EXPECT_TRUE(mat_near(c.get_projection_matrix(), custom));
}

TEST(CameraProjection, DerivedMatricesFollowChanges)
{
    Camera c;
    mat4 inv = c.get_inv_projection_matrix();
    // The default mat4 acts as identity here. The 1e-4 tolerance allows for the large entries a
    // 1-to-1000 depth range puts in the matrices.
    EXPECT_TRUE(mat_near(c.get_projection_matrix() * inv, mat4(), 1e-4f));
    // After a fov change the cached inverse must be rebuilt, not returned stale.
    c.set_fov(90.0f);
    inv = c.get_inv_projection_matrix();
    mat4 expected = rh_persp(90.0f, 16.0f / 9.0f, 1.0f, 1000.0f);
    expected.inverse();
    EXPECT_TRUE(mat_near(inv, expected, 1e-4f));

    // The view-projection product must be recomputed once the position moves, and must equal
    // projection times view in that order.
    const mat4 vp0 = c.get_view_projection_matrix();
    c.set_position(vec4(3.0f, 0.0f, 10.0f, 1.0f));
    const mat4 vp1 = c.get_view_projection_matrix();
    EXPECT_FALSE(mat_near(vp0, vp1));
    EXPECT_TRUE(mat_near(vp1, c.get_projection_matrix() * c.get_view_matrix()));
    EXPECT_TRUE(mat_near(c.get_view_matrix() * c.get_inv_view_matrix(), mat4(), 1e-4f));
}

// The default camera sits at z = 10 looking toward the origin, so its view matrix moves the world
// by -10 along z.
TEST(CameraView, FreshViewTranslatesByMinusTen)
{
    Camera c;
    mat4 expected;
    expected.init_translate(0.0f, 0.0f, -10.0f);
    EXPECT_TRUE(mat_near(c.get_view_matrix(), expected));
    // get_view_matrix has already rebuilt the view, so this update is expected to report 0.
    EXPECT_EQ(c.update_view_matrix(), 0);
    EXPECT_TRUE(vec3_near(c.get_view_vector(), 0.0f, 0.0f, -1.0f));
    EXPECT_TRUE(vec3_near(c.get_up_vector(), 0.0f, 1.0f, 0.0f));
    // The object transform carries the camera position.
    EXPECT_FLOAT_EQ(c.get_transform().m[14], 10.0f);
}

TEST(CameraView, ViewMatrixMatchesTheLookAtBuilder)
{
    Camera c;
    const vec4 eye(4.0f, 3.0f, 8.0f, 1.0f);
    const vec4 target(1.0f, -1.0f, 0.0f, 1.0f);
    // The final true asks for a right-handed view, which is why the RH UVN builder is the
    // reference.
    c.set_view_params(eye, target, vec4(0.0f, 1.0f, 0.0f, 0.0f), true);
    mat4 expected;
    expected.buildRHUVNCameraMatrix(eye, target, vec4(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(mat_near(c.get_view_matrix(), expected, 1e-4f));
    // The target lands on the view axis, in front of the camera.
    const vec4 t = c.get_view_matrix() * target;
    EXPECT_NEAR(t.x, 0.0f, 1e-4f);
    EXPECT_NEAR(t.y, 0.0f, 1e-4f);
    EXPECT_LT(t.z, 0.0f);
}

TEST(CameraView, ViewParamsBuildWithTheirOwnUpVector)
{
    // Looking down with up +z first, then along +x with up +y: the second
    // view must be what the look-at builder makes, not rolled by the old up.
    Camera c;
    const vec4 eye(0.0f, 0.0f, 0.0f, 1.0f);
    c.set_view_params(eye, vec4(0.0f, -1.0f, 0.0f, 1.0f), vec4(0.0f, 0.0f, 1.0f, 0.0f), true);
    const vec4 target(1.0f, 0.0f, 0.0f, 1.0f);
    const vec4 up(0.0f, 1.0f, 0.0f, 0.0f);
    c.set_view_params(eye, target, up, true);
    mat4 expected;
    expected.buildRHUVNCameraMatrix(eye, target, up);
    EXPECT_TRUE(mat_near(c.get_view_matrix(), expected, 1e-4f));
    // World up stays up on screen.
    const vec4 above = c.get_view_matrix() * vec4(1.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_NEAR(above.x, 0.0f, 1e-4f);
    EXPECT_GT(above.y, 0.5f);
}

// name becomes the test suffix. vx, vy and vz are the expected view direction after set_lookat.
struct LookAtCase {
    const char* name;
    vec4 position;
    vec4 target;
    float vx, vy, vz;
};

class CameraLookAt : public ::testing::TestWithParam<LookAtCase> {};

TEST_P(CameraLookAt, TurnsTheViewVector)
{
    const LookAtCase& k = GetParam();
    Camera c;
    c.set_position(k.position);
    c.set_lookat(k.target);
    EXPECT_TRUE(vec3_near(c.get_view_vector(), k.vx, k.vy, k.vz)) << k.name;
    // get_lookat must return the target exactly as given, including targets that leave the
    // orientation unchanged.
    EXPECT_EQ(c.get_lookat(), k.target);
}

// Targets with w = 1 are points and w = 0 are directions. The w = 0.5 target and the zero
// direction are neither, so the default -z view is expected to stay. From (10, 0, 0), the origin
// lies along -x.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraLookAt,
    ::testing::Values(
        LookAtCase{"origin_from_front", vec4(0, 0, 10, 1), vec4(0, 0, 0, 1), 0, 0, -1},
        LookAtCase{"origin_from_plus_x", vec4(10, 0, 0, 1), vec4(0, 0, 0, 1), -1, 0, 0},
        LookAtCase{"direction_w0", vec4(5, 5, 5, 1), vec4(1, 0, 0, 0), 1, 0, 0},
        LookAtCase{"point_w_half_keeps_orientation", vec4(10, 0, 0, 1), vec4(0, 0, 0, 0.5f), 0, 0, -1},
        LookAtCase{"zero_direction_keeps_orientation", vec4(0, 0, 10, 1), vec4(0, 0, 0, 0), 0, 0, -1}),
    [](const ::testing::TestParamInfo<LookAtCase>& info) { return std::string(info.param.name); });

// With the fixed yaw axis off, set_lookat is expected to take the shortest arc from the current
// view.
TEST(CameraLookAtFree, ShortestArcWithoutFixedYawAxis)
{
    Camera back;
    back.set_rotate_around_fixed_yaw_axis(false);
    // Straight behind: a half turn about the current Y axis keeps the camera upright.
    back.set_lookat(vec4(0.0f, 0.0f, 20.0f, 1.0f));
    EXPECT_TRUE(vec3_near(back.get_view_vector(), 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(vec3_near(back.get_up_vector(), 0.0f, 1.0f, 0.0f));

    Camera up;
    up.set_rotate_around_fixed_yaw_axis(false);
    // From the default position (0, 0, 10), the direction to (0, 10, 0) is (0, 10, -10), which
    // normalises to (0, 0.7071, -0.7071). Pitching -z up by 45 degrees tips +y back to (0, 0.7071,
    // 0.7071).
    up.set_lookat(vec4(0.0f, 10.0f, 0.0f, 1.0f)); // up and ahead at 45 degrees
    EXPECT_TRUE(vec3_near(up.get_view_vector(), 0.0f, 0.70710678f, -0.70710678f));
    EXPECT_TRUE(vec3_near(up.get_up_vector(), 0.0f, 0.70710678f, 0.70710678f));
}

TEST(CameraRotation, PitchYawRollAreRelativeTurns)
{
    Camera c;
    // Each set_pitch adds to the current turn: two calls of 10 put the view 20 degrees from -z.
    // Yet get_pitch reports 10, the last amount given, not the total.
    c.set_pitch(10.0f);
    c.set_pitch(10.0f);
    EXPECT_FLOAT_EQ(c.get_pitch(), 10.0f);
    EXPECT_NEAR(angle_between(c.get_view_vector(), vec4(0, 0, -1, 0)), 20.0f, 1e-3f);
    // Pitch turns about the camera's X: the view rises.
    EXPECT_GT(c.get_view_vector().y, 0.0f);

    Camera y;
    // Turning -z by +90 degrees about +y gives -x, following the right-hand rule.
    y.set_yaw(90.0f);
    EXPECT_FLOAT_EQ(y.get_yaw(), 90.0f);
    EXPECT_TRUE(vec3_near(y.get_view_vector(), -1.0f, 0.0f, 0.0f));

    Camera r;
    // Roll turns about the view axis, so the view is unchanged while up moves from +y to -x.
    r.set_roll(90.0f);
    EXPECT_FLOAT_EQ(r.get_roll(), 90.0f);
    EXPECT_TRUE(vec3_near(r.get_view_vector(), 0.0f, 0.0f, -1.0f));
    EXPECT_TRUE(vec3_near(r.get_up_vector(), -1.0f, 0.0f, 0.0f));

    // Yaw about the fixed axis keeps the horizon level after a pitch.
    Camera p;
    p.set_pitch(30.0f);
    // The yaw turns about the world Y axis rather than the camera's pitched Y axis. Turning about
    // the pitched axis would tilt the camera's X axis and make this entry nonzero.
    p.set_yaw(90.0f);
    mat4 m;
    p.get_orientation_matrix(m);
    EXPECT_NEAR(m.m[1], 0.0f, 1e-5f); // camera X stays horizontal
}

TEST(CameraRotation, MouseMovesTurnByTheirOwnAmount)
{
    Camera c;
    // Only the second mouse coordinate changes, by 10 pixels per call, at a factor of 0.5. Each
    // call must therefore turn 5 degrees from the previous view, which shows the turn uses the
    // step since the last call, not the total since init.
    c.init_rotate_position_around_point(0.0f, 0.0f, 100, 100);
    vec4 before = c.get_view_vector();
    std::vector<float> turns;
    for (int i = 1; i <= 4; ++i) {
        c.rotate_position_around_point_by_mouse(vec4::ZERO, 100, 100 + 10 * i, 0.5f);
        const vec4 after = c.get_view_vector();
        turns.push_back(angle_between(before, after));
        before = after;
    }
    for (float t : turns) {
        EXPECT_NEAR(t, 5.0f, 1e-2f);
    }
}

TEST(CameraLookAtFree, OwnPositionOrZeroDirectionKeepsTheOrientation)
{
    // Both yaw-axis modes must treat a target at the camera's own position, and a zero direction,
    // as "no change", keeping the orientation bit for bit.
    for (bool fixed_yaw : {true, false}) {
        Camera c;
        c.set_rotate_around_fixed_yaw_axis(fixed_yaw);
        c.set_position(vec4(3.0f, 2.0f, 1.0f, 1.0f));
        c.set_yaw(30.0f);
        c.set_pitch(10.0f);
        const quat before = c.get_orientation();
        c.set_lookat(vec4(3.0f, 2.0f, 1.0f, 1.0f));
        EXPECT_TRUE(same_orientation(c.get_orientation(), before)) << "fixed yaw axis " << fixed_yaw;
        EXPECT_EQ(c.get_lookat(), vec4(3.0f, 2.0f, 1.0f, 1.0f));
        // A zero direction has no length to normalise; the test expects it to be ignored.
        c.update_direction(vec4(0.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_TRUE(same_orientation(c.get_orientation(), before)) << "fixed yaw axis " << fixed_yaw;
        // Upright still: no half-turn roll sneaks in.
        EXPECT_GT(c.get_up_vector().y, 0.9f);
    }
}

// Uses the default yaw-axis mode. The direction from (0, 0, 10) to (0, 20, 10) is +y, straight
// along the yaw axis, where yaw and pitch cannot be told apart.
TEST(CameraLookAtFree, StraightAlongTheYawAxisStaysAValidRotation)
{
    Camera c;
    c.set_lookat(vec4(0.0f, 20.0f, 10.0f, 1.0f)); // straight up from (0, 0, 10)
    EXPECT_TRUE(vec3_near(c.get_view_vector(), 0.0f, 1.0f, 0.0f));
    const vec4 up = c.get_up_vector();
    // The up vector must still be unit length and perpendicular to the view, forming a valid
    // rotation.
    EXPECT_NEAR(up.length(), 1.0f, 1e-4f);
    EXPECT_NEAR(up.dot(c.get_view_vector()), 0.0f, 1e-4f);
    // The shortest arc from looking ahead tips the top backwards, no roll.
    EXPECT_TRUE(vec3_near(up, 0.0f, 0.0f, 1.0f));
}

TEST(CameraRotation, MouseMoveReachingAPitchLimitTurnsNothing)
{
    Camera c;
    // The maximum is given first, then the minimum. With a mouse factor of 0.5, 60 pixels of
    // movement reach either limit from level.
    c.set_pitch_angle_limits(30.0f, -30.0f);
    c.init_rotate_position_around_point(0.0f, 0.0f, 0, 0);
    c.rotate_position_around_point_by_mouse(vec4::ZERO, 50, 0, 0.5f); // pitch 25
    EXPECT_NEAR(elevation(c.get_view_vector()), 25.0f, 1e-2f);
    const quat at_25 = c.get_orientation();

    // A diagonal move past the limit: neither its pitch nor its yaw turns.
    c.rotate_position_around_point_by_mouse(vec4::ZERO, 100, 40, 0.5f);
    // A move that would carry the pitch past the limit is dropped entirely, so its yaw part (40 *
    // 0.5 = 20 degrees) must not apply either.
    EXPECT_TRUE(same_orientation(c.get_orientation(), at_25));
    // Further along the limit, still nothing.
    c.rotate_position_around_point_by_mouse(vec4::ZERO, 110, 60, 0.5f);
    EXPECT_TRUE(same_orientation(c.get_orientation(), at_25));

    // Back inside the limits the camera stands at the accumulated angles:
    // pitch 30 - 10 = 20, yaw -(60 * 0.5) = -30.
    c.rotate_position_around_point_by_mouse(vec4::ZERO, 90, 60, 0.5f);
    // The reference is a fresh camera turned by yaw -30 and then pitch 20, so heading and
    // elevation are checked together.
    EXPECT_LT(angle_between(c.get_view_vector(), yaw_pitch_view(-30.0f, 20.0f)), 1e-2f);
    EXPECT_NEAR(elevation(c.get_view_vector()), 20.0f, 1e-2f);
}

TEST(CameraRotation, MouseWigglingAtALimitNeverTakesThePitchPastTheLimits)
{
    Camera c;
    c.set_pitch_angle_limits(30.0f, -30.0f);
    c.init_rotate_position_around_point(0.0f, 0.0f, 0, 0);
    int x = 0;
    // After every move the elevation must stay within plus or minus 30. The 0.01 tolerance covers
    // the asin rounding.
    auto move = [&](int step) {
        x += step;
        c.rotate_position_around_point_by_mouse(vec4::ZERO, x, 0, 0.5f);
        const float e = elevation(c.get_view_vector());
        EXPECT_LT(e, 30.0f + 1e-2f);
        EXPECT_GT(e, -30.0f - 1e-2f);
    };
    move(50); // 25
    // From 25, +20 pixels would reach 35, so the move is dropped and the pitch pinned at 30; then
    // -2 pixels gives 29. Every round ends at 29.
    for (int i = 0; i < 20; ++i) {
        move(20); // dropped at the upper limit
        move(-2); // 29
    }
    EXPECT_NEAR(elevation(c.get_view_vector()), 29.0f, 1e-2f);
    // From 29, each round goes -10 and then +1 degrees, losing 9 per round until -20 pixels would
    // cross -30. From then on each round pins at -30 and ends at -29.
    for (int i = 0; i < 20; ++i) {
        move(-20); // down to the lower limit and dropped there
        move(2);
    }
    EXPECT_NEAR(elevation(c.get_view_vector()), -29.0f, 1e-2f);
}

TEST(Viewport, CopiesItsFourValues)
{
    Viewport v;
    // A default Viewport must have its four values summing to zero.
    EXPECT_EQ(v.x + v.y + v.width + v.height, 0);
    v.set(1, 2, 3, 4);
    Viewport w(v);
    Viewport z;
    z = w;
    EXPECT_EQ(z.x, 1);
    EXPECT_EQ(z.height, 4);
    Camera c;
    c.set_viewport(z);
    EXPECT_EQ(c.get_viewport().width, 3);
    // Both set_viewport overloads are checked, read back through the copy and through the pointer.
    c.set_viewport(5, 6, 7, 8);
    EXPECT_EQ(c.get_viewport_ptr()->y, 6);
}
