// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morva {

struct Lib3dsLimits;

// One material of a 3DS file as the file states it.
struct Lib3dsMaterialRecord {
    std::string name;
    float ambient[3] = {0, 0, 0};
    float diffuse[3] = {0, 0, 0};
    float specular[3] = {0, 0, 0};
    float shininess = 0.0f;    // 0 to 1
    float transparency = 0.0f; // 0 to 1
    std::string texture;       // name of the first texture map
};

struct sLib3dsFaceMaterial {
    uint16_t face = 0;
    int32_t material = 0;
};

// One mesh instance of a 3DS file: the mesh placed by its node, in the
// file's own axes. Faces whose vertex indices address no vertex are left out.
struct sLib3dsMesh {
    std::string name;
    std::vector<float> positions;                    // 3 per vertex
    std::vector<float> normals;                      // 3 per face corner, smoothing groups honoured
    std::vector<float> texcoords;                    // 2 per vertex; empty when the mesh has none
    std::vector<uint16_t> faces;                     // 4 per face: three vertex indices and a spare
    std::vector<sLib3dsFaceMaterial> face_materials; // one per face

    size_t num_vertices() const { return positions.size() / 3; }
    size_t num_faces() const { return faces.size() / 4; }
};

// The only place that talks to lib3ds. It reads a 3DS file from memory,
// evaluates its node hierarchy at frame 0 (making one node per mesh when the
// file has none) and hands out materials and node-transformed copies of the
// meshes. Each node transforms its own copy, so a mesh shared by several
// nodes is placed once by each. A file without key-frame data keeps its
// meshes where the file stores them (their points are in world space).
class Lib3dsAdapter {
public:
    Lib3dsAdapter();
    ~Lib3dsAdapter();
    Lib3dsAdapter(const Lib3dsAdapter&) = delete;
    Lib3dsAdapter& operator=(const Lib3dsAdapter&) = delete;

    // False when lib3ds does not take the bytes for a 3DS file, or, with
    // the reason in `refusal`, when the file asks more than `limits` allow.
    bool read(const void* data, size_t size, const Lib3dsLimits& limits, std::string* refusal = nullptr);
    // The same on bytes the adapter may change (and does).
    bool read_in_place(std::vector<unsigned char>& bytes, const Lib3dsLimits& limits,
                       std::string* refusal = nullptr);
    void close();

    // In file order. A face's material index is the first material of the
    // file with the face's material name (-1: none or unknown).
    std::vector<Lib3dsMaterialRecord> materials() const;
    // In node order: a node, then its children, then its next sibling.
    // Mesh-instance nodes give their mesh; the others (dummies, cameras,
    // lights) nothing, though their children are placed below them.
    std::vector<sLib3dsMesh> mesh_instances() const;

    struct Data;

private:
    Data* m_data;
};

} // namespace morva
