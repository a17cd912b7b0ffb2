// SPDX-License-Identifier: MIT
#include <morva/loaders/internal/loader_materials.h>

#include <morva/core/internal/log_line.h>
#include <morva/loaders/loader3d.h>
#include <morva/scene/model.h>
#include <morva/shading/material.h>
#include <morva/shading/material_mgr.h>

#include <new>

namespace morva {

// Gives a loader the material for a file's material name, setting `fresh` only when one was made.
// With sharing on, the name is looked up in MaterialMgr and created there on a miss; otherwise a
// private Material is allocated that only the model holds.
Material* loader_material(Model* model, const char* name, bool& fresh)
{
    fresh = false;
    const bool named = name && name[0];
    if (Loader3D::get_materials_shared_by_name()) {
        MaterialMgr* mgr = MaterialMgr::get();
        Material* material = named ? dynamic_cast<Material*>(mgr->get_resource(name)) : nullptr;
        if (!material) {
            material = mgr->create_material(named ? name : nullptr);
            if (!material)
                return nullptr;
            fresh = true;
        }
        // A named material the model already lists is not added twice; an unnamed one is added on
        // each call.
        if (model && (!named || !model->get_material_by_name(name)))
            model->add_material(material, nullptr);
        return material;
    }
    Material* material = new (std::nothrow) Material;
    if (!material) {
        log_line(LOG_LEVEL_ERROR, "morva::Loader3D", "no memory for a material.");
        return nullptr;
    }
    if (named)
        material->set_name(name);
    // The model holds the only reference: the material goes with it.
    if (model)
        model->add_material(material, nullptr);
    fresh = true;
    return material;
}

} // namespace morva
