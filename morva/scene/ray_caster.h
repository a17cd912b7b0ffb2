// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/mat4.h>
#include <morva/math/vec.h>
#include <morva/scene/ray.h>
#include <morva/scene/viewport.h>

namespace morva {

class Camera;
class Mesh;
class Object;

// Picking: window pixels to world rays, objects to window coordinates and
// rays against the triangles of meshes. Window coordinates of the
// projections have their origin at the bottom left (as the viewport);
// the rays take pixels with y growing downwards (as window events).
class MORVA_API RayCaster {
public:
    RayCaster();
    ~RayCaster();

    // out.x, out.y in window pixels, out.z the depth in [0, 1]; out.w is
    // not written. 0 for a null camera or object.
    int project_object_position_into_viewport(Camera* camera, Object* object, vec4& out);
    // Projects model × position through view and projection. Always 1.
    int project_object_position_into_viewport_v2(const mat4& projection, const mat4& view,
                                                 const Viewport& viewport, const mat4& model, vec4& position,
                                                 vec4& out);

    // Perspective cameras. The origin lies on the near plane. 0 for a null
    // camera or a viewport less than 2 pixels wide or high.
    int get_ray(Camera* camera, int x, int y, Ray& ray);
    // Orthographic cameras: the origin lies one unit in front of the camera
    // and the direction is the camera's view direction. 0 for a null
    // camera or an empty viewport.
    int get_ray_ortho_cam(Camera* camera, int x, int y, Ray& ray);

    // False for a null object or one that is not a mesh.
    bool cast_ray_object(const Ray& ray, Object* object, RayObjectIntersection& result);
    bool _cast_ray_mesh(const Ray& ray, Mesh* mesh, RayObjectIntersection& result);
};

} // namespace morva
