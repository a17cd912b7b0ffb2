#pragma once

#include <morva/core/plugin.h>

namespace morva {

class Model;

// Family of plug-ins that fill a Model from a model file.
class Loader3D : public Plugin {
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

private:
    Loader3DData* m_loader_data;
};

} // namespace morva
