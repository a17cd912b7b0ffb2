// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/loaders/loader3d.h>

#include <cstddef>

namespace morva {

class Lib3dsAdapter;

// What a 3DS file may ask of a load. A file past any of them is refused
// with one log line before it is read into nodes and meshes: the reader
// links meshes, materials and nodes in sorted lists (time grows with the square of
// their count), evaluates the node hierarchy recursively, and a mesh placed
// by many nodes is copied once per node. The defaults take every file of
// ten megabytes that is not built to exhaust them, in a few seconds and
// well under a gigabyte.
struct Lib3dsLimits {
    unsigned long max_meshes = 10000;               // named objects of the file
    unsigned long max_materials = 10000;            // materials of the file
    unsigned long max_nodes = 10000;                // key-frame nodes of every kind
    unsigned long max_depth = 256;                  // node nesting
    unsigned long max_instanced_vertices = 2000000; // vertices of all placed meshes
    unsigned long max_instanced_faces = 2000000;    // faces of all placed meshes
};

// Core loader of 3DS files. Node transforms at frame 0 are baked into the
// vertices, the file's Z-up axes become the engine's Y-up ones, and every
// mesh instance becomes one mesh of shared vertices.
//
// Axes: a file point (x, y, z) becomes (x, z, -y), normals alike, for every
// file. A file authored with Y up rather than the format's Z up (the
// glmark2 models, for one) therefore comes out lying on its side; the host
// stands it up with model->set_orientation_euler_xyz(90, 0, 0), which
// turns (x, z, -y) back into (x, y, z).
class MORVA_API Loader3D_Lib3ds : public Loader3D {
public:
    Loader3D_Lib3ds();
    ~Loader3D_Lib3ds() override;

    bool load_from_file(Model* model, const char* filename) override;
    // The same from the bytes of a 3DS file.
    bool load_from_memory(Model* model, const void* data, size_t size);

    // Process-wide: every 3DS load after the call.
    static void set_limits(const Lib3dsLimits& limits);
    static Lib3dsLimits get_limits();

    struct Loader3DLib3dsData;

private:
    bool load(Model* model, Lib3dsAdapter& file);
    Loader3DLib3dsData* m_data;
};

} // namespace morva
