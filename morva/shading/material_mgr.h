// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/resource_mgr.h>

namespace morva {

class Material;
class Renderer;

// Process-wide manager of materials. Holds one reference on each material
// it made or was given until it is stopped or the material is released
// through it.
class MORVA_API MaterialMgr : public ResourceMgr {
public:
    static MaterialMgr* get();
    ~MaterialMgr() override;

    int start(Renderer* renderer) override;
    int stop(Renderer* renderer) override;

    // A new, named, registered material; null when it cannot be made.
    Material* create_material(const char* name);
    bool add_material(Material* material);

private:
    MaterialMgr();
};

} // namespace morva
