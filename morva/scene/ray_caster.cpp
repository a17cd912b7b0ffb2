// SPDX-License-Identifier: MIT
#include <morva/scene/ray_caster.h>

#include <morva/geometry/mesh.h>
#include <morva/geometry/mesh_data.h>
#include <morva/math/math_utils.h>
#include <morva/scene/camera.h>

#include <algorithm>
#include <cmath>

namespace morva {

namespace {

// Clip space to window coordinates. The perspective division comes first so
// that perspective cameras land where the rasteriser puts the point.
void clip_to_window(vec4 clip, const Viewport& viewport, vec4& out)
{
    // A zero w skips the perspective division and leaves x, y and z as they are; an orthographic
    // projection gives w = 1, so the division changes nothing there.
    if (clip.w != 0.0f) {
        clip.x /= clip.w;
        clip.y /= clip.w;
        clip.z /= clip.w;
    }
    // Maps normalised coordinates in [-1, 1] onto the viewport. For example, with viewport.x = 0
    // and width = 800, x = -1 gives 0, x = 0 gives 400 and x = 1 gives 800. y is mapped the same
    // way from the viewport's bottom-left origin.
    out.x = (1.0f + clip.x) * float(viewport.width) * 0.5f + float(viewport.x);
    out.y = (1.0f + clip.y) * float(viewport.height) * 0.5f + float(viewport.y);
    // Depth goes from [-1, 1] to [0, 1]. out.w is never written.
    out.z = (1.0f + clip.z) * 0.5f;
}

// A transform scales distances by at most the length of its longest axis.
float largest_axis_scale(const mat4& m)
{
    // The columns are read as contiguous groups of four floats, and each length covers only x, y
    // and z. For example, a scale of (2, 1, 3) gives 3, so the scaled bounding sphere still
    // encloses the mesh under non-uniform scaling.
    float largest = 0.0f;
    for (int column = 0; column < 3; ++column) {
        const float* c = &m.m[column * 4];
        largest = std::max(largest, std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]));
    }
    return largest;
}

// Setting w to 1 makes the matrix translation apply to the vector.
vec4 as_point(const vec4& v) { return vec4(v.x, v.y, v.z, 1.0f); }

} // namespace

RayCaster::RayCaster() = default;

RayCaster::~RayCaster() = default;

int RayCaster::project_object_position_into_viewport(Camera* camera, Object* object, vec4& out)
{
    if (!camera || !object) {
        return 0;
    }
    // The absolute transform already carries the object's own position, so
    // its origin is what gets projected.
    const mat4 view_projection = camera->get_projection_matrix() * camera->get_view_matrix();
    clip_to_window(view_projection * as_point(object->get_absolute_position()), camera->get_viewport(), out);
    return 1;
}

int RayCaster::project_object_position_into_viewport_v2(const mat4& projection, const mat4& view,
                                                        const Viewport& viewport, const mat4& model,
                                                        vec4& position, vec4& out)
{
    // position keeps the w it was given, so a caller passing w = 0 gets no translation.
    clip_to_window((projection * view * model) * position, viewport, out);
    return 1;
}

int RayCaster::get_ray(Camera* camera, int x, int y, Ray& ray)
{
    if (!camera) {
        return 0;
    }
    const Viewport viewport = camera->get_viewport();
    // Integer halves: a width or height of 1 gives 0, which the next check rejects.
    const int half_width = viewport.width / 2;
    const int half_height = viewport.height / 2;
    if (half_width <= 0 || half_height <= 0) {
        return 0;
    }
    const float aspect = camera->get_aspect();
    const float tangent = camera->get_tanfovdiv2();
    const float znear = camera->get_znear();
    const float zfar = camera->get_zfar();
    // Pixel to view-space slope. With x = viewport.x + half_width, dx is 0 (the centre). At x =
    // viewport.x, dx is aspect × tangent, which the negation below turns into the left edge. dy
    // maps y = viewport.y to the top, so y grows downwards.
    const float dx = (1.0f - float(x - viewport.x) / float(half_width)) * aspect * tangent;
    const float dy = (float(y - viewport.y) / float(half_height) - 1.0f) * tangent;

    const mat4 inv_view = camera->get_inv_view_matrix();
    // The camera looks down −z, so the near and far points lie at z = −znear and z = −zfar in view
    // space. The inverse view matrix takes them into world space.
    const vec4 near_point = inv_view * vec4(-znear * dx, -znear * dy, -znear, 1.0f);
    const vec4 far_point = inv_view * vec4(-zfar * dx, -zfar * dy, -zfar, 1.0f);
    ray.origin = near_point;
    ray.direction =
        vec4(far_point.x - near_point.x, far_point.y - near_point.y, far_point.z - near_point.z, 0.0f);
    // w is forced back to 0 after normalising, so later matrix products do not translate the
    // direction.
    ray.direction.normalize();
    ray.direction.w = 0.0f;
    return 1;
}

int RayCaster::get_ray_ortho_cam(Camera* camera, int x, int y, Ray& ray)
{
    if (!camera) {
        return 0;
    }
    const Viewport viewport = camera->get_viewport();
    if (viewport.width <= 0 || viewport.height <= 0) {
        return 0;
    }
    // For example, with viewport.x = 0 and width = 800, x = 600 gives ndc_x = 0.5. ndc_y is
    // flipped so that y = viewport.y lands at the top (+1).
    const float ndc_x = float(x - viewport.x) * 2.0f / float(viewport.width) - 1.0f;
    const float ndc_y = 1.0f - float(y - viewport.y) * 2.0f / float(viewport.height);
    vec4 q = camera->get_inv_projection_matrix() * vec4(ndc_x, ndc_y, -1.0f, 1.0f);
    // This overrides the unprojected depth, putting the origin one unit in front of the camera in
    // view space.
    q.z = -1.0f;
    q.w = 1.0f;
    // The whole camera transform: a moved camera moves the origin, a turned
    // one turns the direction.
    const mat4 inv_view = camera->get_inv_view_matrix();
    ray.origin = inv_view * q;
    // w = 0 lets only the rotation part of the inverse view act on the direction.
    ray.direction = inv_view * vec4(0.0f, 0.0f, -1.0f, 0.0f);
    ray.direction.normalize();
    ray.direction.w = 0.0f;
    return 1;
}

bool RayCaster::cast_ray_object(const Ray& ray, Object* object, RayObjectIntersection& result)
{
    // Non-meshes return false and leave result untouched.
    if (!object || !object->is_type_of(NODE_TYPE_MESH)) {
        return false;
    }
    return _cast_ray_mesh(ray, static_cast<Mesh*>(object), result);
}

bool RayCaster::_cast_ray_mesh(const Ray& ray, Mesh* mesh, RayObjectIntersection& result)
{
    if (!mesh) {
        return false;
    }
    const MeshData* data = mesh->get_mesh_data();
    // An empty mesh also leaves result untouched.
    if (!data || data->num_faces == 0 || data->get_num_vertices() == 0) {
        return false;
    }
    const mat4 transform = mesh->get_absolute_transform();
    const vec4 center = transform * as_point(mesh->get_bounding_sphere_center());
    const float radius = mesh->get_bounding_sphere_radius() * largest_axis_scale(transform);
    // A cheap world-space sphere test runs before any triangle work. On a miss, only hit is reset;
    // distance and face_index keep their old values.
    if (!Math::check_ray_sphere_intersection(ray.origin, ray.direction, center, radius)) {
        result.hit = false;
        return false;
    }

    const unsigned long num_vertices = data->get_num_vertices();
    // Any t at or beyond kNoHitDistance can never be taken as a hit.
    float best = RayObjectIntersection::kNoHitDistance;
    uint64_t best_face = 0;
    bool hit = false;
    for (unsigned long face = 0; face < data->num_faces; ++face) {
        uint32_t index[3];
        // Faces that cannot be read, or that index past the vertex count, are skipped rather than
        // failing the cast.
        if (!data->get_face(face, &index[0], &index[1], &index[2])) {
            continue;
        }
        if (index[0] >= num_vertices || index[1] >= num_vertices || index[2] >= num_vertices) {
            continue;
        }
        vec4 p[3];
        for (int k = 0; k < 3; ++k) {
            // Vertices are transformed into world space on every cast so they share a space with
            // the ray.
            p[k] = transform * vec4(data->get_position(index[k]));
        }
        float t = 0.0f;
        // A t ≤ 0 rejects triangles behind the origin or touching it.
        if (!Math::ray_triangle_intersection(ray.origin, ray.direction, p[0], p[1], p[2], &t) || t <= 0.0f) {
            continue;
        }
        if (t < best) {
            best = t;
            best_face = face;
            hit = true;
        }
        // The break only comes after an accepted hit, because misses continue earlier. For
        // example, if face 1 is hit at t = 5 and face 2 at t = 3, stopping reports face 1 at 5;
        // otherwise face 2 at 3 is reported.
        if (result.stop_at_first_hit) {
            break;
        }
    }

    // Once the triangle loop runs, result is always overwritten. With no hit, distance is
    // kNoHitDistance and face_index is 0.
    result.distance = best;
    result.face_index = best_face;
    result.hit = hit;
    if (hit) {
        // Hit point = origin + direction × t; hit_point.w is left as it was.
        result.hit_point.x = ray.origin.x + ray.direction.x * best;
        result.hit_point.y = ray.origin.y + ray.direction.y * best;
        result.hit_point.z = ray.origin.z + ray.direction.z * best;
    }
    return hit;
}

} // namespace morva
