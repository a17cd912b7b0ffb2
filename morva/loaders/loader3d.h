// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/plugin.h>

#include <string>

namespace morva {

class Model;

// Family of plug-ins that fill a Model from a model file.
class MORVA_API Loader3D : public Plugin {
public:
    Loader3D();
    ~Loader3D() override;

    virtual bool load_from_file(Model* model, const char* filename) = 0;

    void set_model_dir(const char* dir);
    const char* get_model_dir() const;
    void set_resource_dir(const char* dir);
    const char* get_resource_dir() const;
    void set_loader_name(const char* name);
    const char* get_loader_name() const;
    void set_loader_description(const char* description);
    const char* get_loader_description() const;

    // Materials a loader makes belong to the model of that load: a second
    // file's "01 - Default" is a material of its own, whatever the first
    // file's was, and it goes with its model. With sharing on (the earlier
    // behaviour, for hosts that supply their own material for a name), a
    // material is looked up by name in MaterialMgr first and used unchanged
    // when there is one; new materials are then registered there and stay
    // until the manager stops. Process-wide, off by default; read at each
    // load by every loader that builds its materials through
    // internal/loader_materials.h.
    static void set_materials_shared_by_name(bool share);
    static bool get_materials_shared_by_name();

    struct Loader3DData;

protected:
    // Identity shared by the loaders built into the library.
    void set_core_loader_identity(const char* name, const char* description);
    // `filename` in the model directory (a separator is put in when the
    // directory does not end with one), or `filename` alone without one.
    std::string model_path(const char* filename) const;

private:
    Loader3DData* m_loader_data;
};

} // namespace morva
