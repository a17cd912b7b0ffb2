// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/loaders/loader3d.h>

#include <cstddef>

namespace morva {

class Lib3dsAdapter;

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

    struct Loader3DLib3dsData;

private:
    bool load(Model* model, Lib3dsAdapter& file);
    Loader3DLib3dsData* m_data;
};

} // namespace morva
