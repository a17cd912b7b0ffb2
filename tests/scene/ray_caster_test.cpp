// SPDX-License-Identifier: MIT
#include "support/math_near.h"

#include <morva/geometry/mesh_box.h>
#include <morva/geometry/mesh_data.h>
#include <morva/scene/camera.h>
#include <morva/scene/light.h>
#include <morva/scene/ray_caster.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

using namespace morva;
using morva_test::vec3_near;

namespace {

// Both camera helpers use this square viewport, so pixel 50 is the centre on either axis and pixel
// 75 lies halfway between the centre and the right edge.
constexpr int kViewportSize = 100;

// 90 degrees, square: pixel (75, 50) looks along (0.5, 0, -1) in view space.
void setup_perspective(Camera& camera, const vec4& position, const vec4& target)
{
    camera.set_viewport(0, 0, kViewportSize, kViewportSize);
    // With a 90-degree field of view and aspect 1, the half-width of the view at depth d equals d.
    // Pixel 75 is half of that half-width, so its ray leaves at x = 0.5 * d. At d = 9 (camera at z
    // = 10, plane z = 1) that gives x = 4.5.
    camera.build_projection_persp(90.0f, 1.0f, 1.0f, 100.0f, true);
    // The up vector has w = 0 because it is a direction, not a point.
    camera.set_view_params(position, target, vec4(0.0f, 1.0f, 0.0f, 0.0f), true);
}

// A 10 x 10 unit view.
void setup_ortho(Camera& camera, const vec4& position, const vec4& target)
{
    camera.set_viewport(0, 0, kViewportSize, kViewportSize);
    // The view is 10 units across 100 pixels, so each pixel is 0.1 unit. Pixel 75 is 25 pixels, or
    // 2.5 units, right of the centre.
    camera.build_projection_ortho(-5.0f, 5.0f, -5.0f, 5.0f, 1.0f, 100.0f, true);
    camera.set_view_params(position, target, vec4(0.0f, 1.0f, 0.0f, 0.0f), true);
}

// The returned box carries the reference taken by add_ref, and the caller must release it, as
// every caller here does. build(nullptr) fills the mesh data that the ray caster and face_normal
// read.
MeshBox* make_box(float sx, float sy, float sz)
{
    MeshBox* box = new MeshBox;
    box->add_ref();
    box->set_build_params(sx, sy, sz, 1, 1, 1);
    box->build(nullptr);
    return box;
}

// World-space normal of a face, from its transformed corners.
vec4 face_normal(Mesh& mesh, uint64_t face)
{
    // The face normal comes from three corners pushed through the absolute transform, so parent
    // position, box position, yaw and scale all count. Its sign follows the winding order (p1 -
    // p0) x (p2 - p0). The expected outward normals in the cases therefore hold only for the
    // winding the box produces.
    const MeshData* data = mesh.get_mesh_data();
    uint32_t i[3] = {0, 0, 0};
    data->get_face(face, &i[0], &i[1], &i[2]);
    const mat4 a = mesh.get_absolute_transform();
    vec4 p[3];
    for (int k = 0; k < 3; ++k) {
        p[k] = a * vec4(data->get_position(i[k]));
    }
    // The edge vectors get w = 0 so they act as directions in the cross product.
    vec4 u(p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z, 0.0f);
    vec4 v(p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z, 0.0f);
    vec4 n = u.cross(v);
    n.normalize();
    return n;
}

// One picking scenario. It sets box size, local position, yaw in degrees, a uniform scale, the
// parent's position, the camera pose and the pixel. It then gives the expected world hit point and
// outward face normal.
struct PickCase {
    std::string name;
    vec4 box_size;
    vec4 box_position;
    float box_yaw;
    float box_scale;
    vec4 parent_position;
    vec4 camera_position;
    vec4 camera_target;
    int px;
    int py;
    vec4 hit_point;
    vec4 normal;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const PickCase& c, std::ostream* out) { *out << c.name; }

class RayCasterPicking : public ::testing::TestWithParam<PickCase> {};

// The box hangs under a parent, so its absolute transform combines both placements. A ray cast
// from the chosen pixel must land on the expected face at the expected world point.
TEST_P(RayCasterPicking, HitsTheExpectedFaceAtTheExpectedPoint)
{
    const PickCase& c = GetParam();
    Object* parent = new Object;
    parent->add_ref();
    parent->set_position(c.parent_position);
    MeshBox* box = make_box(c.box_size.x, c.box_size.y, c.box_size.z);
    box->set_position(c.box_position);
    box->set_orientation_euler_xyz(0.0f, c.box_yaw, 0.0f);
    box->set_scale(c.box_scale, c.box_scale, c.box_scale);
    // From here on, the box's world position is the parent's position plus its own, which the
    // Parented case depends on.
    parent->add_child(box);

    Camera camera;
    setup_perspective(camera, c.camera_position, c.camera_target);
    RayCaster caster;
    Ray ray;
    // get_ray returns 1 on success; a 0 would leave the ray unusable for the cast below.
    ASSERT_EQ(caster.get_ray(&camera, c.px, c.py, ray), 1);
    RayObjectIntersection result;
    ASSERT_TRUE(caster.cast_ray_object(ray, box, result));
    EXPECT_TRUE(result.hit);
    EXPECT_TRUE(vec3_near(result.hit_point, c.hit_point.x, c.hit_point.y, c.hit_point.z, 1e-3f));
    EXPECT_TRUE(vec3_near(face_normal(*box, result.face_index), c.normal.x, c.normal.y, c.normal.z, 1e-3f));
    // The distance is measured from ray.origin, which sits on the near plane, not at the camera.
    // In Centre the camera is at z = 10 with near 1, so the origin is at z = 9 and the hit at z =
    // 1 is 8 away.
    const float distance =
        std::sqrt((result.hit_point.x - ray.origin.x) * (result.hit_point.x - ray.origin.x) +
                  (result.hit_point.y - ray.origin.y) * (result.hit_point.y - ray.origin.y) +
                  (result.hit_point.z - ray.origin.z) * (result.hit_point.z - ray.origin.z));
    EXPECT_NEAR(result.distance, distance, 1e-3f);

    // The box is released before its parent, matching the add_ref in make_box and the one on the
    // parent.
    box->release(nullptr, nullptr);
    parent->release(nullptr, nullptr);
}

// A 2-unit cube centred on its position spans -1 to 1 on each axis, so its front face is at z = 1.
const vec4 kCube(2.0f, 2.0f, 2.0f, 1.0f);
const vec4 kOrigin(0.0f, 0.0f, 0.0f, 1.0f);
// The default camera position: 10 units out on +z, looking at the origin.
const vec4 kFront(0.0f, 0.0f, 10.0f, 1.0f);

// The naming lambda names each generated test after PickCase::name. In Scaled, the camera at x =
// 2.5 looks straight down -z; the unscaled cube's bounding sphere has radius sqrt 3 ≈ 1.73, so a
// check against that sphere alone would miss. In Parented the parent lifts everything by 5, so the
// hit is (0, 5, 1). FromTheSide views from +x and meets the +x face at (1, 0, 0).
INSTANTIATE_TEST_SUITE_P(
    Meshes, RayCasterPicking,
    ::testing::Values(PickCase{"Centre",
                               kCube,
                               kOrigin,
                               0.0f,
                               1.0f,
                               kOrigin,
                               kFront,
                               kOrigin,
                               50,
                               50,
                               {0, 0, 1, 1},
                               {0, 0, 1, 0}},
                      // Pixel (75, 50) looks along (0.5, 0, -1): from z = 10 it meets z = 1 at x = 4.5.
                      PickCase{"MovedOffCentrePixel",
                               kCube,
                               {4.5f, 0, 0, 1},
                               0.0f,
                               1.0f,
                               kOrigin,
                               kFront,
                               kOrigin,
                               75,
                               50,
                               {4.5f, 0, 1, 1},
                               {0, 0, 1, 0}},
                      // Window y grows downwards: pixel row 25 looks up.
                      PickCase{"MovedUpPixelRow",
                               kCube,
                               {0, 4.5f, 0, 1},
                               0.0f,
                               1.0f,
                               kOrigin,
                               kFront,
                               kOrigin,
                               50,
                               25,
                               {0, 4.5f, 1, 1},
                               {0, 0, 1, 0}},
                      // A 4-long box turned a quarter about y stretches along z.
                      PickCase{"Rotated",
                               {4, 2, 2, 1},
                               kOrigin,
                               90.0f,
                               1.0f,
                               kOrigin,
                               kFront,
                               kOrigin,
                               50,
                               50,
                               {0, 0, 2, 1},
                               {0, 0, 1, 0}},
                      // Scaled three times, the box reaches x = 3, beyond its unscaled bounding sphere.
                      PickCase{"ScaledBeyondUnscaledBounds",
                               kCube,
                               kOrigin,
                               0.0f,
                               3.0f,
                               kOrigin,
                               {2.5f, 0, 10, 1},
                               {2.5f, 0, 0, 1},
                               50,
                               50,
                               {2.5f, 0, 3, 1},
                               {0, 0, 1, 0}},
                      PickCase{"Parented",
                               kCube,
                               kOrigin,
                               0.0f,
                               1.0f,
                               {0, 5, 0, 1},
                               {0, 5, 10, 1},
                               {0, 5, 0, 1},
                               50,
                               50,
                               {0, 5, 1, 1},
                               {0, 0, 1, 0}},
                      PickCase{"FromTheSide",
                               kCube,
                               kOrigin,
                               0.0f,
                               1.0f,
                               kOrigin,
                               {10, 0, 0, 1},
                               kOrigin,
                               50,
                               50,
                               {1, 0, 0, 1},
                               {1, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return info.param.name; });

// Each test gets a fresh 2-unit box at the origin with no parent, so world and local coordinates
// agree. TearDown drops the reference make_box took.
class RayCasterMesh : public ::testing::Test {
protected:
    void SetUp() override { box = make_box(2.0f, 2.0f, 2.0f); }
    void TearDown() override { box->release(nullptr, nullptr); }

    MeshBox* box = nullptr;
    RayCaster caster;
};

// The origin is inside the box, so the -x face lies behind the ray at t = -1 and must be ignored.
// Only the +x face at t = 1 counts.
TEST_F(RayCasterMesh, RayFromInsideHitsTheFaceInFrontOnly)
{
    Ray ray;
    ray.origin = vec4(0.0f, 0.0f, 0.0f, 1.0f);
    ray.direction = vec4(1.0f, 0.0f, 0.0f, 0.0f);
    RayObjectIntersection result;
    ASSERT_TRUE(caster.cast_ray_object(ray, box, result));
    EXPECT_NEAR(result.distance, 1.0f, 1e-5f);
    EXPECT_TRUE(vec3_near(result.hit_point, 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(vec3_near(face_normal(*box, result.face_index), 1.0f, 0.0f, 0.0f));
}

TEST_F(RayCasterMesh, MissOutsideTheBoundingSphereLeavesTheDistance)
{
    Ray ray;
    ray.origin = vec4(5.0f, 5.0f, 10.0f, 1.0f);
    ray.direction = vec4(0.0f, 0.0f, -1.0f, 0.0f);
    RayObjectIntersection result;
    // Preset values show which fields a miss resets: here only hit is cleared, and the distance
    // stays 42 when the bounding sphere already rejects the ray.
    result.hit = true;
    result.distance = 42.0f;
    EXPECT_FALSE(caster.cast_ray_object(ray, box, result));
    EXPECT_FALSE(result.hit);
    EXPECT_EQ(result.distance, 42.0f);
}

TEST_F(RayCasterMesh, MissInsideTheBoundingSphereReportsNoHitDistance)
{
    // Passes the corner region: inside the sphere (radius sqrt 3), outside the box.
    Ray ray;
    // The ray passes (1.2, 1.2) at 1.2 * sqrt 2 ≈ 1.70 from the box centre, under the sphere
    // radius 1.73. Since 1.2 > 1, it still misses every face.
    ray.origin = vec4(1.2f, 1.2f, 10.0f, 1.0f);
    ray.direction = vec4(0.0f, 0.0f, -1.0f, 0.0f);
    RayObjectIntersection result;
    result.hit = true;
    EXPECT_FALSE(caster.cast_ray_object(ray, box, result));
    EXPECT_FALSE(result.hit);
    // Unlike a sphere miss, a miss found while testing faces resets distance to kNoHitDistance and
    // face_index to 0.
    EXPECT_EQ(result.distance, RayObjectIntersection::kNoHitDistance);
    EXPECT_EQ(result.face_index, 0u);
}

TEST_F(RayCasterMesh, MeshBehindTheOriginIsNotHit)
{
    Ray ray;
    ray.origin = vec4(0.0f, 0.0f, 10.0f, 1.0f);
    // Pointing along +z from z = 10, the box is behind the origin; hits at negative t do not
    // count.
    ray.direction = vec4(0.0f, 0.0f, 1.0f, 0.0f);
    RayObjectIntersection result;
    EXPECT_FALSE(caster.cast_ray_object(ray, box, result));
    EXPECT_FALSE(result.hit);
}

TEST_F(RayCasterMesh, StopAtFirstHitTakesTheFirstFaceInOrder)
{
    // From -z the near face is -z, but the box lists its +z side first.
    Ray ray;
    ray.origin = vec4(0.0f, 0.0f, -10.0f, 1.0f);
    ray.direction = vec4(0.0f, 0.0f, 1.0f, 0.0f);
    RayObjectIntersection nearest;
    ASSERT_TRUE(caster.cast_ray_object(ray, box, nearest));
    // Nearest-hit mode picks the -z face at z = -1, 9 units from z = -10.
    EXPECT_NEAR(nearest.distance, 9.0f, 1e-4f);
    EXPECT_TRUE(vec3_near(nearest.hit_point, 0.0f, 0.0f, -1.0f));

    RayObjectIntersection first;
    first.stop_at_first_hit = true;
    ASSERT_TRUE(caster.cast_ray_object(ray, box, first));
    // First-hit mode returns the +z face, listed earlier, at z = 1, which is 11 units away.
    EXPECT_NEAR(first.distance, 11.0f, 1e-4f);
    EXPECT_TRUE(vec3_near(first.hit_point, 0.0f, 0.0f, 1.0f));
    EXPECT_LT(first.face_index, nearest.face_index);
}

TEST_F(RayCasterMesh, ScaledVerticesAreHitWhereTheyGrew)
{
    // The 2-unit box stretched to 8 units along x: its end at x = 3.5 lies
    // far outside the sphere it had before.
    box->scale_vertices_position(vec4(4.0f, 1.0f, 1.0f, 1.0f), nullptr);
    Ray ray;
    ray.origin = vec4(3.5f, 0.0f, 10.0f, 1.0f);
    ray.direction = vec4(0.0f, 0.0f, -1.0f, 0.0f);
    RayObjectIntersection result;
    ASSERT_TRUE(caster.cast_ray_object(ray, box, result));
    EXPECT_TRUE(vec3_near(result.hit_point, 3.5f, 0.0f, 1.0f));
    // Still no hit past the stretched end.
    ray.origin = vec4(4.2f, 0.0f, 10.0f, 1.0f);
    // x = 4.2 lies past the stretched end at x = 4.
    EXPECT_FALSE(caster.cast_ray_object(ray, box, result));
}

TEST(RayCasterObjects, OnlyMeshesArePicked)
{
    RayCaster caster;
    Ray ray;
    ray.origin = vec4(0.0f, 0.0f, 10.0f, 1.0f);
    RayObjectIntersection result;
    Camera camera;
    Light light;
    Object plain;
    // Camera, light, plain Object, null and an unbuilt MeshBox (no mesh data yet) all give false.
    // Only built meshes are tested against faces.
    EXPECT_FALSE(caster.cast_ray_object(ray, &camera, result));
    EXPECT_FALSE(caster.cast_ray_object(ray, &light, result));
    EXPECT_FALSE(caster.cast_ray_object(ray, &plain, result));
    EXPECT_FALSE(caster.cast_ray_object(ray, nullptr, result));
    EXPECT_FALSE(caster._cast_ray_mesh(ray, nullptr, result));
    MeshBox unbuilt;
    EXPECT_FALSE(caster.cast_ray_object(ray, &unbuilt, result));
}

TEST(RayCasterRays, ViewportCentreLooksDownTheViewAxisFromTheNearPlane)
{
    Camera camera;
    setup_perspective(camera, vec4(0, 0, 0, 1), vec4(0, 0, -1, 1));
    // Changed after the projection was built, the near distance still decides where the ray
    // starts.
    camera.set_znear(0.5f);
    RayCaster caster;
    Ray ray;
    ASSERT_EQ(caster.get_ray(&camera, 50, 50, ray), 1);
    EXPECT_TRUE(vec3_near(ray.direction, 0.0f, 0.0f, -1.0f));
    EXPECT_TRUE(vec3_near(ray.origin, 0.0f, 0.0f, -0.5f));
}

TEST(RayCasterRays, TooSmallViewportGivesNoRay)
{
    RayCaster caster;
    Ray ray;
    Camera camera;
    camera.build_projection_persp(60.0f, 1.0f, 1.0f, 100.0f, true);
    // A viewport only 1 pixel wide or high gives no perspective ray. The orthographic call accepts
    // 100 x 1 but rejects 0 x 0.
    EXPECT_EQ(caster.get_ray(&camera, 0, 0, ray), 0); // default, empty viewport
    camera.set_viewport(0, 0, 1, 100);
    EXPECT_EQ(caster.get_ray(&camera, 0, 0, ray), 0);
    camera.set_viewport(0, 0, 100, 1);
    EXPECT_EQ(caster.get_ray(&camera, 0, 0, ray), 0);
    EXPECT_EQ(caster.get_ray_ortho_cam(&camera, 0, 0, ray), 1);
    camera.set_viewport(0, 0, 0, 0);
    EXPECT_EQ(caster.get_ray_ortho_cam(&camera, 0, 0, ray), 0);
    EXPECT_EQ(caster.get_ray(nullptr, 0, 0, ray), 0);
    EXPECT_EQ(caster.get_ray_ortho_cam(nullptr, 0, 0, ray), 0);
    // After the failed calls the ray must still hold numbers, not NaN.
    EXPECT_FALSE(std::isnan(ray.origin.x));
}

// One orthographic scenario: camera pose, pixel, and the expected ray origin and direction.
struct OrthoCase {
    std::string name;
    vec4 position;
    vec4 target;
    int px;
    int py;
    vec4 origin;
    vec4 direction;
};

void PrintTo(const OrthoCase& c, std::ostream* out) { *out << c.name; }

class RayCasterOrtho : public ::testing::TestWithParam<OrthoCase> {};

TEST_P(RayCasterOrtho, FollowsTheCameraTransform)
{
    const OrthoCase& c = GetParam();
    Camera camera;
    setup_ortho(camera, c.position, c.target);
    RayCaster caster;
    Ray ray;
    ASSERT_EQ(caster.get_ray_ortho_cam(&camera, c.px, c.py, ray), 1);
    EXPECT_TRUE(vec3_near(ray.origin, c.origin.x, c.origin.y, c.origin.z, 1e-3f));
    EXPECT_TRUE(vec3_near(ray.direction, c.direction.x, c.direction.y, c.direction.z, 1e-4f));
}

// AtOrigin: pixel (75, 25) is 25 pixels right and 25 up, so at 0.1 unit per pixel the origin is
// (2.5, 2.5) on the near plane z = -1. Moved: a camera at z = 10 with near 1 starts rays at z = 9.
// Turned: the near plane sits at x = 9, and pixel 75 moves 2.5 along the camera's right, which is
// -z.
INSTANTIATE_TEST_SUITE_P(
    Cameras, RayCasterOrtho,
    ::testing::Values(
        OrthoCase{"AtOrigin", {0, 0, 0, 1}, {0, 0, -1, 1}, 75, 25, {2.5f, 2.5f, -1, 1}, {0, 0, -1, 0}},
        OrthoCase{"Moved", {3, 0, 10, 1}, {3, 0, 0, 1}, 50, 50, {3, 0, 9, 1}, {0, 0, -1, 0}},
        // Looking down -x, the camera's right is -z.
        OrthoCase{"Turned", {10, 0, 0, 1}, {0, 0, 0, 1}, 75, 50, {9, 0, -2.5f, 1}, {-1, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<OrthoCase>& info) { return info.param.name; });

TEST(RayCasterOrthoPicking, MovedCameraPicksTheObjectInFrontOfIt)
{
    Camera camera;
    // With the camera shifted to x = 20, the centre ray starts at (20, 0, 9) and meets the box's
    // front face at (20, 0, 1).
    setup_ortho(camera, vec4(20, 0, 10, 1), vec4(20, 0, 0, 1));
    MeshBox* box = make_box(2.0f, 2.0f, 2.0f);
    box->set_position(20.0f, 0.0f, 0.0f);
    RayCaster caster;
    Ray ray;
    ASSERT_EQ(caster.get_ray_ortho_cam(&camera, 50, 50, ray), 1);
    RayObjectIntersection result;
    EXPECT_TRUE(caster.cast_ray_object(ray, box, result));
    EXPECT_TRUE(vec3_near(result.hit_point, 20.0f, 0.0f, 1.0f));
    box->release(nullptr, nullptr);
}

TEST(RayCasterProjection, PerspectiveDividesByW)
{
    Camera camera;
    setup_perspective(camera, vec4(0, 0, 10, 1), vec4(0, 0, 0, 1));
    Object object;
    // (4.5, 0, 1) is where pixel column 75 meets the plane z = 1, 9 units away.
    object.set_position(4.5f, 0.0f, 1.0f);
    RayCaster caster;
    vec4 out;
    ASSERT_EQ(caster.project_object_position_into_viewport(&camera, &object, out), 1);
    // Dividing by w maps x = 4.5 at 9 units depth to 4.5 / 9 = 0.5 of the half-width, so 50 + 25 =
    // 75. Without the divide it would not land there.
    EXPECT_NEAR(out.x, 75.0f, 1e-3f);
    EXPECT_NEAR(out.y, 50.0f, 1e-3f);
    // out.z is a window depth, so a point between the near and far planes falls strictly inside
    // (0, 1).
    EXPECT_GT(out.z, 0.0f);
    EXPECT_LT(out.z, 1.0f);
    EXPECT_EQ(caster.project_object_position_into_viewport(nullptr, &object, out), 0);
    EXPECT_EQ(caster.project_object_position_into_viewport(&camera, nullptr, out), 0);
}

TEST(RayCasterProjection, ParentedObjectProjectsFromItsWorldPosition)
{
    Camera camera;
    setup_ortho(camera, vec4(0, 0, 10, 1), vec4(0, 0, 0, 1));
    Object* parent = new Object;
    parent->add_ref();
    parent->set_position(1.0f, 0.0f, 0.0f);
    Object* child = new Object;
    child->add_ref();
    child->set_position(0.0f, 2.0f, 0.0f);
    parent->add_child(child);
    RayCaster caster;
    vec4 out;
    // The child's world position is (1, 2, 0), so at 0.1 unit per pixel it lands at x = 50 + 10 =
    // 60 and y = 50 + 20 = 70. Y grows upwards.
    ASSERT_EQ(caster.project_object_position_into_viewport(&camera, child, out), 1);
    // 10 units over 100 pixels.
    EXPECT_NEAR(out.x, 60.0f, 1e-3f);
    EXPECT_NEAR(out.y, 70.0f, 1e-3f);
    child->release(nullptr, nullptr);
    parent->release(nullptr, nullptr);
}

TEST(RayCasterProjection, PixelRayAndProjectionAgree)
{
    Camera camera;
    setup_perspective(camera, vec4(1, 2, 8, 1), vec4(0, 0, 0, 1));
    RayCaster caster;
    Ray ray;
    // The camera is off-axis and looks at the origin from (1, 2, 8), so both x and y of the ray
    // are non-trivial.
    ASSERT_EQ(caster.get_ray(&camera, 30, 20, ray), 1);
    vec4 point(ray.origin.x + ray.direction.x * 5.0f, ray.origin.y + ray.direction.y * 5.0f,
               ray.origin.z + ray.direction.z * 5.0f, 1.0f);
    vec4 out;
    caster.project_object_position_into_viewport_v2(camera.get_projection_matrix(), camera.get_view_matrix(),
                                                    camera.get_viewport(), mat4(), point, out);
    // Window y of the projection grows upwards.
    EXPECT_NEAR(out.x, 30.0f, 1e-2f);
    // get_ray takes window y growing downwards, so row 20 comes back as 100 - 20 = 80.
    EXPECT_NEAR(out.y, float(kViewportSize - 20), 1e-2f);
}

} // namespace
