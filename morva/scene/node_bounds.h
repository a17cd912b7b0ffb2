// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>
#include <morva/math/vec.h>

namespace morva {

class Camera;
class Node;

/// World-space bounds of everything a node and its subtree draw with
/// vertices: the meshes of a model, of a group object, or a single mesh.
struct NodeBounds {
    /// Corners of the axis-aligned box (w = 1).
    vec4 box_min;
    vec4 box_max;
    /// A sphere around every vertex, centred on the box's centre (w = 1).
    vec4 sphere_center;
    float sphere_radius = 0.0f;
    /// Vertices the bounds cover; 0 when the subtree has none.
    unsigned long num_vertices = 0;
};

/// Fills `out` with the world-space bounds of `node` and everything below
/// it, each mesh's vertices taken through its absolute transform (so moving,
/// turning or scaling a model or any of its parts moves its bounds too).
/// Meshes count with the vertices they hold now: procedural meshes after
/// their first build. Returns false, with `out` reset, for a null node or a
/// subtree without vertices. Unlike Object::update_bounding_sphere, which
/// only hands the call down, this works on the whole subtree at once.
MORVA_API bool compute_node_bounds(Node* node, NodeBounds& out);

/// Frames the node: the camera looks at the centre of its bounds from
/// `direction` (world space, from the centre towards the camera; w ignored)
/// with `up`, from the nearest distance at which every vertex is inside
/// both the vertical and the horizontal field of view, and the near
/// and far planes are set around the bounds. Keeps the camera's field of
/// view, aspect and viewport. False, with the camera unchanged, for a null
/// camera, a zero direction, an `up` along the direction or a node without
/// bounds.
MORVA_API bool frame_camera_on_node(Camera* camera, Node* node, const vec4& direction, const vec4& up);

/// The turn about X, in degrees, that stands a model loaded from `path` up
/// along +Y when its file was modelled with `file_up` ('y' or 'z', any case)
/// as its up axis: for Object::set_orientation_euler_xyz(angle, 0, 0). The
/// 3DS loader already turns Z-up files to Y up, so a Y-up 3DS file needs 90;
/// other kinds (OBJ) are taken as written, so a Z-up one needs -90. 0 for a
/// null path or another axis.
MORVA_API float model_file_upright_angle(const char* path, char file_up);

} // namespace morva
