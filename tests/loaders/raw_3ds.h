// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morva_test {

// 3DS files written chunk by chunk, for shapes lib3ds's own writer cannot
// make in reasonable time or at all: tens of thousands of nodes, deep
// nesting, camera and light nodes with objects below them.
using Bytes3ds = std::vector<unsigned char>;

Bytes3ds chunk_3ds(uint16_t id, const Bytes3ds& payload);

struct RawTriangleMesh {
    std::string name;
    std::vector<float> points;                               // 3 per point, in the file's own (world) axes
    std::vector<uint16_t> faces;                             // 3 per face
    float matrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}; // the mesh's local axes and origin
};

Bytes3ds raw_mesh_3ds(const RawTriangleMesh& mesh);

// A material of that name and nothing else (it goes with the meshes).
Bytes3ds raw_material_3ds(const std::string& name);

enum class RawNodeKind : uint16_t { object = 0xB002, camera = 0xB003, light = 0xB005 };

// A key-frame node with one key of position (and, for objects, identity
// rotation and unit scale) at frame 0.
struct RawNode {
    RawNodeKind kind = RawNodeKind::object;
    uint16_t id = 0;
    uint16_t parent = 0xFFFF;
    std::string name;
    float position[3] = {0, 0, 0};
};

Bytes3ds raw_node_3ds(const RawNode& node);

// The whole file: the meshes, then the nodes in a key-frame section (none
// when `keyframes` is false).
Bytes3ds raw_file_3ds(const std::vector<Bytes3ds>& meshes, const std::vector<Bytes3ds>& nodes,
                      bool keyframes = true);

void write_bytes(const std::string& path, const Bytes3ds& bytes);

} // namespace morva_test
