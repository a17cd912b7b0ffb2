// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/loaders/loader3d.h>

namespace morva {

struct OBJ_Model;

// Core loader of Wavefront OBJ files and their MTL material libraries.
// Every non-empty group becomes one mesh of unshared triangle vertices;
// materials belong to the model (see Loader3D::set_materials_shared_by_name), and the
// texture files they name wait in their deferred lists.
//
// Faces whose position, texture or normal index addresses no entry are
// skipped; negative indices count back from the last entry read.
class MORVA_API Loader3D_OBJ : public Loader3D {
public:
    Loader3D_OBJ();
    ~Loader3D_OBJ() override;

    bool load_from_file(Model* model, const char* filename) override;

    // The reading half of a load: the file and its libraries, relative to
    // the model directory. False when the file cannot be read or holds no
    // triangle.
    bool read_obj_file(const char* filename, OBJ_Model& obj);
    // The building half: materials and meshes into `model`.
    static bool build_model(OBJ_Model& obj, Model* model);
};

} // namespace morva
