// SPDX-License-Identifier: MIT
#include <morva/scene/camera.h>
#include <morva/scene/internal/frustum.h>

#include <gtest/gtest.h>

using namespace morva;

namespace {

// The planes of a known projection: a sphere just inside each plane is in
// view, the same sphere just past it is not; a view turned by the camera
// moves the planes with it.
TEST(FrustumTest, SphereIsOutsideOnlyPastAPlane)
{
    Camera camera;
    camera.build_projection_persp(90.0f, 1.0f, 1.0f, 10.0f, true);
    const Frustum frustum(camera.get_projection_matrix());
    // A 90-degree view's side planes run at 45 degrees (x = -z): a sphere
    // of radius r leaves when its centre is r * sqrt(2) past the plane.
    const float r = 0.5f, edge = 5.0f + r * 1.41421356f, e = 0.02f;
    struct Case {
        vec4 inside, outside;
    } cases[] = {
        {vec4(edge - e, 0, -5, 1), vec4(edge + e, 0, -5, 1)},
        {vec4(-edge + e, 0, -5, 1), vec4(-edge - e, 0, -5, 1)},
        {vec4(0, edge - e, -5, 1), vec4(0, edge + e, -5, 1)},
        {vec4(0, -edge + e, -5, 1), vec4(0, -edge - e, -5, 1)},
        {vec4(0, 0, -1 + r - e, 1), vec4(0, 0, -1 + r + e, 1)},
        {vec4(0, 0, -10 - r + e, 1), vec4(0, 0, -10 - r - e, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(frustum.sphere_outside(c.inside, r))
            << c.inside.x << " " << c.inside.y << " " << c.inside.z;
        EXPECT_TRUE(frustum.sphere_outside(c.outside, r))
            << c.outside.x << " " << c.outside.y << " " << c.outside.z;
    }

    // Looking down +x from the origin: what stood ahead is now to the side.
    camera.set_view_params(vec4(0, 0, 0, 1), vec4(1, 0, 0, 1), vec4(0, 1, 0, 0), true);
    const Frustum turned(camera.get_projection_matrix() * camera.get_view_matrix());
    EXPECT_TRUE(turned.sphere_outside(vec4(0, 0, -5, 1), r));
    EXPECT_FALSE(turned.sphere_outside(vec4(5, 0, 0, 1), r));
}

} // namespace
