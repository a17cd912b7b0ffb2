// SPDX-License-Identifier: MIT
#include <morva/shading/material_mgr.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/shading/material.h>

#include <new>

namespace morva {

MaterialMgr* MaterialMgr::get()
{
    static MaterialMgr* instance = new MaterialMgr;
    return instance;
}

MaterialMgr::MaterialMgr() = default;

MaterialMgr::~MaterialMgr() = default;

int MaterialMgr::start(Renderer* renderer)
{
    ResourceMgr::start(renderer);
    return 1;
}

int MaterialMgr::stop(Renderer* renderer)
{
    ResourceMgr::stop(renderer);
    return 1;
}

Material* MaterialMgr::create_material(const char* name)
{
    Material* material = nullptr;
    try {
        material = new Material;
    } catch (const std::bad_alloc&) {
        log_line(LOG_LEVEL_ERROR, "morva::MaterialMgr", "no memory for a material.");
        return nullptr;
    }
    material->set_name(name);
    add_resource(material);
    return material;
}

bool MaterialMgr::add_material(Material* material)
{
    if (!material) {
        return false;
    }
    return add_resource(material) != 0;
}

} // namespace morva
