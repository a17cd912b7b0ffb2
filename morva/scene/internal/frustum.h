// SPDX-License-Identifier: MIT
#pragma once

#include <morva/math/mat4.h>
#include <morva/math/vec.h>

namespace morva {

class Node;
class Renderer;

// The six planes of a view volume, in the space its matrix takes points
// from (world space for projection * view), each normalised so that the
// signed distance of a point is dot(normal, point) + d.
class Frustum {
public:
    // From the matrix that takes points to OpenGL clip space: a point is in
    // view when -w <= x, y, z <= w.
    explicit Frustum(const mat4& to_clip);

    // True when the whole sphere lies outside at least one plane. A sphere
    // crossing a plane or the corner region next to the volume counts as
    // in view: drawing it is only wasted work, never a missing object.
    bool sphere_outside(const vec4& center, float radius) const;

private:
    float m_planes[6][4];
};

// The scene renderer's traversal with frustum culling: draws `node`'s
// subtree as Node::render does, except that an engine mesh with a bounding
// sphere and no children of its own whose sphere, through the same chained
// transform its draw uses, lies outside `frustum` is skipped. Plain group
// objects are walked here so that their children are culled one by one;
// anything else (models, particle systems, meshes with children or
// instances, HUD quads, objects without a sphere) is drawn as without
// culling. The spheres are the ones the objects hold: a host that moves
// vertices after building refreshes them with update_bounding_sphere.
void render_culled(Renderer* renderer, Node* node, const Frustum& frustum);

} // namespace morva
