// SPDX-License-Identifier: MIT
#include "support/gl_fixture.h"

#include <morva/scene/camera.h>
#include <morva/scene/ray_caster.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

// The window is square, kSize by kSize pixels, and the camera's viewport matches it.
constexpr int kSize = 64;

class RayCasterProjectionGl : public GlTest {
protected:
    // Draws one white point at `world` through the camera's fixed-function
    // matrices and returns the pixel it landed on, (-1, -1) when none lit.
    void drawn_pixel(Camera& camera, const vec4& world, int& px, int& py)
    {
        renderer()->clear_color_buffer(0, 0, 0, 1);
        camera.bind(renderer(), true, false, true, true, true);
        // Depth test, lighting and culling are switched off so the single point is never hidden or
        // darkened and keeps its white glColor.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glPointSize(1.0f);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_POINTS);
        glVertex3f(world.x, world.y, world.z);
        glEnd();
        glFinish();
        // Both coordinates are reset first so that an empty frame returns (-1, -1).
        px = py = -1;
        const std::vector<Rgba> pixels = read_pixels(0, 0, kSize, kSize);
        // The scan returns the first lit pixel in read order, with x = i % 64 and y = i / 64; for
        // example, i = 2085 gives (37, 32). Only the red channel is tested against 128, which a
        // white point clearly exceeds.
        for (int i = 0; i < kSize * kSize; ++i) {
            if (pixels[size_t(i)].r > 128) {
                px = i % kSize;
                py = i / kSize;
                return;
            }
        }
    }

    void expect_projection_on_drawn_pixel(Camera& camera, const vec4& world)
    {
        int px = 0;
        int py = 0;
        drawn_pixel(camera, world, px, py);
        ASSERT_GE(px, 0) << "point not drawn";
        Object object;
        object.set_position(world);
        vec4 out;
        RayCaster caster;
        // A return of 1 means the projection succeeded; anything else ends the helper before it
        // compares pixels.
        ASSERT_EQ(caster.project_object_position_into_viewport(&camera, &object, out), 1);
        // The point covers the pixel whose square holds its window position.
        EXPECT_EQ(int(std::floor(out.x)), px) << "window x " << out.x;
        EXPECT_EQ(int(std::floor(out.y)), py) << "window y " << out.y;
    }
};

// The points mix signs and depths, so the projection is checked away from the axes.
const vec4 kPoints[] = {
    {0.3f, 0.2f, 0.1f, 1}, {-2.1f, 1.3f, -3.0f, 1}, {1.7f, -1.1f, 2.2f, 1}, {0.9f, 2.4f, -0.6f, 1}};

TEST_F(RayCasterProjectionGl, PerspectiveProjectionLandsOnTheDrawnPixel)
{
    Camera camera;
    camera.set_viewport(0, 0, kSize, kSize);
    // The arguments are a 60-degree field of view, aspect ratio 1, near plane 1 and far plane 100.
    camera.build_projection_persp(60.0f, 1.0f, 1.0f, 100.0f, true);
    camera.set_view_params(vec4(1.5f, 2.0f, 8.0f, 1.0f), vec4(0, 0, 0, 1), vec4(0, 1, 0, 0), true);
    for (const vec4& p : kPoints) {
        SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y << ", " << p.z);
        expect_projection_on_drawn_pixel(camera, p);
    }
}

TEST_F(RayCasterProjectionGl, OrthographicProjectionLandsOnTheDrawnPixel)
{
    Camera camera;
    camera.set_viewport(0, 0, kSize, kSize);
    // The view volume is 8 units wide over 64 pixels, so each pixel is 0.125 units.
    camera.build_projection_ortho(-4.0f, 4.0f, -4.0f, 4.0f, 1.0f, 50.0f, true);
    camera.set_view_params(vec4(-3.0f, 1.0f, 10.0f, 1.0f), vec4(0, 0, 0, 1), vec4(0, 1, 0, 0), true);
    for (const vec4& p : kPoints) {
        SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y << ", " << p.z);
        expect_projection_on_drawn_pixel(camera, p);
    }
}

TEST_F(RayCasterProjectionGl, PickingRayThroughTheDrawnPixelPassesThePoint)
{
    Camera camera;
    camera.set_viewport(0, 0, kSize, kSize);
    camera.build_projection_persp(60.0f, 1.0f, 1.0f, 100.0f, true);
    camera.set_view_params(vec4(1.5f, 2.0f, 8.0f, 1.0f), vec4(0, 0, 0, 1), vec4(0, 1, 0, 0), true);
    const vec4 point = kPoints[1];
    int px = 0;
    int py = 0;
    drawn_pixel(camera, point, px, py);
    ASSERT_GE(px, 0);
    RayCaster caster;
    Ray ray;
    // Window rows grow downwards for rays.
    ASSERT_EQ(caster.get_ray(&camera, px, kSize - 1 - py, ray), 1);
    vec4 to_point(point.x - ray.origin.x, point.y - ray.origin.y, point.z - ray.origin.z, 0.0f);
    // Taking the dot product with the direction and stepping that far along the ray gives the
    // closest point on the ray's line only when the direction has unit length, which this test
    // takes it to have.
    const float along = to_point.dot(ray.direction);
    vec4 closest(ray.origin.x + ray.direction.x * along, ray.origin.y + ray.direction.y * along,
                 ray.origin.z + ray.direction.z * along, 1.0f);
    // The miss is the offset from the closest point on the ray to the drawn point; its length is
    // the ray's distance from the point.
    vec4 miss(point.x - closest.x, point.y - closest.y, point.z - closest.z, 0.0f);
    // Within a pixel or two at that depth (about 0.19 units a pixel).
    EXPECT_LT(miss.length(), 0.4f);
}

} // namespace
