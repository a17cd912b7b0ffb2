// SPDX-License-Identifier: MIT
#include <morva/scene/internal/frustum.h>

#include <morva/geometry/mesh.h>
#include <morva/scene/node.h>
#include <morva/scene/node_type.h>
#include <morva/scene/object.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace morva {

Frustum::Frustum(const mat4& to_clip)
{
    // Row r of the matrix (column-major storage).
    auto row = [&](int r, int c) { return to_clip.m[c * 4 + r]; };
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            float* p = m_planes[axis * 2 + side];
            const float sign = side == 0 ? 1.0f : -1.0f;
            for (int c = 0; c < 4; ++c)
                p[c] = row(3, c) + sign * row(axis, c);
            const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            if (length > 0.0f) {
                for (int c = 0; c < 4; ++c)
                    p[c] /= length;
            }
        }
    }
}

bool Frustum::sphere_outside(const vec4& center, float radius) const
{
    for (const auto& p : m_planes) {
        if (p[0] * center.x + p[1] * center.y + p[2] * center.z + p[3] < -radius)
            return true;
    }
    return false;
}

namespace {

// What a draw of the object uses as its model matrix: its own transform
// after those of its chain of object parents.
mat4 model_matrix(Object* object)
{
    mat4 result = object->get_transform();
    for (Node* parent = object->get_parent(); parent && parent->is_type_of(NODE_TYPE_OBJECT);
         parent = parent->get_parent()) {
        result = static_cast<Object*>(parent)->get_transform() * result;
    }
    return result;
}

bool cullable(Node* node)
{
    if (!node->is_type_of(NODE_TYPE_MESH) || node->get_type() == NODE_TYPE_MESH_QUAD_HUD ||
        node->get_num_children() > 0)
        return false;
    const Mesh* mesh = static_cast<Mesh*>(node);
    return mesh->get_num_instances() == 0 && mesh->get_bounding_sphere_radius() > 0.0f;
}

bool outside(Mesh* mesh, const mat4& model, const Frustum& frustum)
{
    // The sphere grows with the matrix's largest axis scale.
    float scale = 0.0f;
    for (int c = 0; c < 3; ++c) {
        const float* axis = &model.m[c * 4];
        scale = std::max(scale, axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    }
    const vec4 center = model * mesh->get_bounding_sphere_center();
    return frustum.sphere_outside(vec4(center.x, center.y, center.z, 1.0f),
                                  mesh->get_bounding_sphere_radius() * std::sqrt(scale));
}

// `walker` is the group whose children are being walked and `walker_model`
// its model matrix: a child whose parent link names that group is placed by
// one product instead of a walk up its parents. A child listed under a
// group it does not name as parent is placed, as its draw places it, by
// its own chain.
void walk(Renderer* renderer, Node* node, const Frustum& frustum, const Node* walker,
          const mat4& walker_model)
{
    if (!node || !node->get_render_state())
        return;
    const bool placed_by_walker = walker && node->get_parent() == walker;
    if (cullable(node)) {
        Mesh* mesh = static_cast<Mesh*>(node);
        const mat4 model = placed_by_walker ? walker_model * mesh->get_transform() : model_matrix(mesh);
        if (!outside(mesh, model, frustum))
            node->render(renderer, nullptr);
        return;
    }
    // Only the engine's own plain object is walked here: a host's subclass
    // may draw in its own render.
    if (typeid(*node) != typeid(Object)) {
        node->render(renderer, nullptr);
        return;
    }
    Object* group = static_cast<Object*>(node);
    const mat4 model = placed_by_walker ? walker_model * group->get_transform() : model_matrix(group);
    // Node::render's steps for a group: its own hook, then the children.
    node->_render(renderer);
    for (unsigned long i = 0; i < node->get_num_children(); ++i)
        walk(renderer, node->get_child(i), frustum, node, model);
}

} // namespace

void render_culled(Renderer* renderer, Node* node, const Frustum& frustum)
{
    walk(renderer, node, frustum, nullptr, mat4());
}

} // namespace morva
