// SPDX-License-Identifier: MIT
#include <morva/scene/node_bounds.h>

#include <morva/geometry/mesh.h>
#include <morva/math/mat4.h>
#include <morva/scene/camera.h>
#include <morva/scene/node.h>

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace morva {

namespace {

struct PlacedMesh {
    Mesh* mesh;
    mat4 transform;
};

// Depth first with an explicit stack: a deep file-made hierarchy must not
// exhaust the thread's stack.
bool collect_meshes(Node* root, std::vector<PlacedMesh>& out)
{
    try {
        std::vector<Node*> pending{root};
        while (!pending.empty()) {
            Node* node = pending.back();
            pending.pop_back();
            if (Mesh* mesh = dynamic_cast<Mesh*>(node)) {
                if (mesh->get_num_vertices(nullptr) > 0)
                    out.push_back({mesh, mesh->get_absolute_transform()});
            }
            for (unsigned long i = node->get_num_children(); i > 0; --i) {
                if (Node* child = node->get_child(i - 1))
                    pending.push_back(child);
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

float dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

vec4 world_position(const PlacedMesh& m, unsigned long index)
{
    const vec4 local = m.mesh->get_vertex_position(index);
    const vec4 p = m.transform * vec4(local.x, local.y, local.z, 1.0f);
    // Projective transforms are not bounds material; plain ones have w = 1.
    return p.w != 0.0f && p.w != 1.0f ? vec4(p.x / p.w, p.y / p.w, p.z / p.w, 1.0f)
                                      : vec4(p.x, p.y, p.z, 1.0f);
}

template <class F> void for_each_world_vertex(const std::vector<PlacedMesh>& meshes, F&& f)
{
    for (const PlacedMesh& m : meshes) {
        const unsigned long n = m.mesh->get_num_vertices(nullptr);
        for (unsigned long i = 0; i < n; ++i) {
            const vec4 p = world_position(m, i);
            if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                f(p);
        }
    }
}

} // namespace

bool compute_node_bounds(Node* node, NodeBounds& out)
{
    out = NodeBounds();
    std::vector<PlacedMesh> meshes;
    if (!node || !collect_meshes(node, meshes) || meshes.empty())
        return false;

    vec4 lo(INFINITY, INFINITY, INFINITY, 1.0f);
    vec4 hi(-INFINITY, -INFINITY, -INFINITY, 1.0f);
    unsigned long count = 0;
    for_each_world_vertex(meshes, [&](const vec4& p) {
        lo = vec4(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z), 1.0f);
        hi = vec4(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z), 1.0f);
        ++count;
    });
    if (count == 0)
        return false;

    // The box's centre with the farthest vertex: tighter than the box's
    // half diagonal for round shapes, and never smaller than needed.
    const vec4 center((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 1.0f);
    float radius_sq = 0.0f;
    for_each_world_vertex(meshes, [&](const vec4& p) {
        const float dx = p.x - center.x, dy = p.y - center.y, dz = p.z - center.z;
        radius_sq = std::max(radius_sq, dx * dx + dy * dy + dz * dz);
    });
    out.box_min = lo;
    out.box_max = hi;
    out.sphere_center = center;
    out.sphere_radius = std::sqrt(radius_sq);
    out.num_vertices = count;
    return true;
}

bool frame_camera_on_node(Camera* camera, Node* node, const vec4& direction, const vec4& up)
{
    const vec3 back = vec3(direction.x, direction.y, direction.z);
    const vec3 up3 = vec3(up.x, up.y, up.z);
    vec3 right = up3.cross(back);
    NodeBounds bounds;
    if (!camera || !(back.length() > 0.0f) || !(right.length() > 1e-6f * back.length() * up3.length()) ||
        !compute_node_bounds(node, bounds))
        return false;
    const vec3 z = back * (1.0f / back.length());
    right = right * (1.0f / right.length());
    const vec3 y = z.cross(right);
    const float half_fov = camera->get_fov() * 0.5f * 3.14159265f / 180.0f;
    // A twentieth of the picture left free around the model.
    const float tan_y = std::max(std::tan(half_fov) * 0.95f, 1e-3f);
    const float tan_x = std::max(tan_y * camera->get_aspect(), 1e-3f);
    // Every vertex seen from the direction: the nearest distance at which
    // all of them are inside the frustum, so the model fills the picture
    // along its longer side. The aim then moves across the view towards the
    // middle of what is seen, and the distance is found again: a lopsided
    // model is centred in the picture rather than its box in space.
    std::vector<PlacedMesh> meshes;
    if (!collect_meshes(node, meshes))
        return false;
    const vec4& c = bounds.sphere_center;
    float shift_x = 0.0f, shift_y = 0.0f;
    float distance = 0.0f;
    float nearest = -INFINITY;
    for (int pass = 0; pass < 4; ++pass) {
        distance = 0.0f;
        nearest = -INFINITY;
        for_each_world_vertex(meshes, [&](const vec4& q) {
            const vec3 p(q.x - c.x, q.y - c.y, q.z - c.z);
            const float px = dot(p, right) - shift_x, py = dot(p, y) - shift_y, pz = dot(p, z);
            distance = std::max(distance, std::max(std::fabs(px) / tan_x, std::fabs(py) / tan_y) + pz);
            nearest = std::max(nearest, pz);
        });
        if (pass == 3)
            break;
        float lo_x = INFINITY, hi_x = -INFINITY, lo_y = INFINITY, hi_y = -INFINITY;
        for_each_world_vertex(meshes, [&](const vec4& q) {
            const vec3 p(q.x - c.x, q.y - c.y, q.z - c.z);
            const float depth = std::max(distance - dot(p, z), 1e-6f);
            const float u = (dot(p, right) - shift_x) / depth, v = (dot(p, y) - shift_y) / depth;
            lo_x = std::min(lo_x, u), hi_x = std::max(hi_x, u);
            lo_y = std::min(lo_y, v), hi_y = std::max(hi_y, v);
        });
        shift_x += (lo_x + hi_x) * 0.5f * distance;
        shift_y += (lo_y + hi_y) * 0.5f * distance;
    }
    const vec4 aim(c.x + right.x * shift_x + y.x * shift_y, c.y + right.y * shift_x + y.y * shift_y,
                   c.z + right.z * shift_x + y.z * shift_y, 1.0f);
    const float radius = std::max(bounds.sphere_radius, 1e-6f);
    distance = std::max(distance, nearest + radius * 1e-3f);
    const vec4 eye(aim.x + z.x * distance, aim.y + z.y * distance, aim.z + z.z * distance, 1.0f);
    // The up vector first: the camera turns about the up it holds when it is
    // given the point to look at.
    camera->set_up(vec4(up.x, up.y, up.z, 0.0f));
    camera->set_view_params(eye, aim, vec4(up.x, up.y, up.z, 0.0f), true);
    // Depth precision goes with the near plane: as far out as the model allows.
    camera->set_znear(std::max((distance - nearest) * 0.9f, radius * 1e-3f));
    camera->set_zfar(distance + radius * 2.0f);
    return true;
}

float model_file_upright_angle(const char* path, char file_up)
{
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    const bool from_3ds = dot && !std::strchr(dot, '/') && !strcasecmp(dot, ".3ds");
    if (file_up == 'y' || file_up == 'Y')
        return from_3ds ? 90.0f : 0.0f;
    if (file_up == 'z' || file_up == 'Z')
        return from_3ds ? 0.0f : -90.0f;
    return 0.0f;
}

} // namespace morva
