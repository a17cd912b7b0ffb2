// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace morva_test {

// A 3DS file described in plain values and written through lib3ds's own
// writer, so the loader reads exactly what lib3ds produces.
struct Fixture3dsMaterial {
    std::string name;
    float diffuse[3] = {0.5f, 0.5f, 0.5f};
    float shininess = 0.0f;
    float transparency = 0.0f;
    std::string texture;
};

struct Fixture3dsFace {
    unsigned a, b, c;
    std::string material;
    unsigned smoothing = 0;
};

struct Fixture3dsMesh {
    std::string name;
    std::vector<float> points; // 3 per point
    std::vector<float> texels; // 2 per texel
    std::vector<Fixture3dsFace> faces;
};

// A key-framed node placing a mesh (by name) at a translation.
struct Fixture3dsNode {
    std::string mesh;
    std::string instance;
    float position[3] = {0, 0, 0};
    float pivot[3] = {0, 0, 0};
};

struct Fixture3ds {
    std::vector<Fixture3dsMaterial> materials;
    std::vector<Fixture3dsMesh> meshes;
    std::vector<Fixture3dsNode> nodes;
};

// False when lib3ds refuses to write the file.
bool write_3ds(const Fixture3ds& fixture, const std::string& path);

} // namespace morva_test
