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

    struct Loader3DData;

protected:
    // Identity shared by the loaders built into the library.
    void set_core_loader_identity(const char* name, const char* description);
    // The model directory followed by `filename`, or `filename` alone.
    std::string model_path(const char* filename) const;

private:
    Loader3DData* m_loader_data;
};

} // namespace morva
