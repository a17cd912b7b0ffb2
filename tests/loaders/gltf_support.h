// SPDX-License-Identifier: MIT
#pragma once

#include <morva/math/vec.h>

#include <set>
#include <string>
#include <utility>

namespace morva {
class Model;
}

namespace morva_test {

// A loaded glTF model seen from outside: its meshes at their world place.
struct WorldStats {
    unsigned long meshes = 0;
    unsigned long triangles = 0;
    bool any = false;
    morva::vec3 lo;
    morva::vec3 hi;
    // (material name after the loader's "<file>#<load>/materialN:" prefix,
    // name of its texture 0 or "").
    std::set<std::pair<std::string, std::string>> materials;
};

// Walks every object under `model`, mesh vertices taken through the
// absolute transforms.
WorldStats world_stats(morva::Model* model);

// The name a material was given in the file, from the engine's name.
std::string gltf_material_name(const std::string& engine_name);

} // namespace morva_test
