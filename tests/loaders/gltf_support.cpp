// SPDX-License-Identifier: MIT
#include "gltf_support.h"

#include <morva/geometry/mesh.h>
#include <morva/scene/model.h>
#include <morva/shading/material.h>
#include <morva/shading/texture.h>

#include <algorithm>
#include <vector>

using namespace morva;

namespace morva_test {

// Cuts everything up to the first ':' after the last '#': a.gltf#1/material0:Wood gives Wood, and
// x#0/material2:a:b gives a:b. With no '#', rfind returns npos, find then finds nothing, and the
// name comes back whole.
std::string gltf_material_name(const std::string& engine_name)
{
    const size_t colon = engine_name.find(':', engine_name.rfind('#'));
    return colon == std::string::npos ? engine_name : engine_name.substr(colon + 1);
}

WorldStats world_stats(Model* model)
{
    WorldStats s;
    std::vector<Node*> stack;
    // A null model leaves the stack empty, and the function returns zeroed stats.
    for (unsigned long i = 0; model && i < model->get_num_children(); ++i)
        stack.push_back(model->get_child(i));
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        // Children are pushed before the mesh test, so meshes nested under meshes or under other
        // nodes are reached too.
        for (unsigned long i = 0; i < node->get_num_children(); ++i)
            stack.push_back(node->get_child(i));
        Mesh* mesh = dynamic_cast<Mesh*>(node);
        if (!mesh)
            continue;
        ++s.meshes;
        // Every face is counted, and the box spans every vertex of the mesh taken through its
        // absolute transform.
        s.triangles += mesh->get_num_faces(nullptr);
        const mat4 world = mesh->get_absolute_transform();
        const unsigned long n = mesh->get_num_vertices(nullptr);
        for (unsigned long v = 0; v < n; ++v) {
            const vec4 p = world * mesh->get_vertex_position(v);
            if (!s.any) {
                s.lo = s.hi = vec3(p.x, p.y, p.z);
                s.any = true;
            }
            s.lo = vec3(std::min(s.lo.x, p.x), std::min(s.lo.y, p.y), std::min(s.lo.z, p.z));
            s.hi = vec3(std::max(s.hi.x, p.x), std::max(s.hi.y, p.y), std::max(s.hi.z, p.z));
        }
        for (unsigned long m = 0; m < mesh->get_num_materials(); ++m) {
            Material* material = mesh->get_material_by_index(m);
            // Only texture 0 of each material is recorded, or "" when it has none, which matches
            // the pairs that walk builds from assimp.
            Texture* texture = material->get_num_textures() ? material->get_texture_by_index(0) : nullptr;
            s.materials.emplace(gltf_material_name(material->get_name()), texture ? texture->get_name() : "");
        }
    }
    return s;
}

} // namespace morva_test
