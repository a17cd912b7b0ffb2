// SPDX-License-Identifier: MIT
// The kernel's services that tie it to the rest of the engine: the plug-ins
// built into the library and the start and stop of the resource managers.
#include <morva/core/kernel.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/core/plugin_mgr.h>
#include <morva/loaders/loader3d_gltf.h>
#include <morva/loaders/loader3d_lib3ds.h>
#include <morva/loaders/loader3d_obj.h>
#include <morva/shading/gpu_program_mgr.h>
#include <morva/shading/image_codec_stb.h>
#include <morva/shading/material_mgr.h>
#include <morva/shading/texture_mgr.h>

#include <cstring>
#include <new>

namespace morva {

namespace {

// Registers a plug-in the kernel made itself and brings it up.
int adopt_core_plugin(Kernel* kernel, Plugin* plugin)
{
    if (!kernel->insert_core_plugin(plugin))
        return 0;
    plugin->initialize();
    plugin->start();
    return 1;
}

} // namespace

int Kernel::load_core_plugins()
{
    load_core_image_codec_plugins();
    load_core_loader3d_plugins();
    return 1;
}

int Kernel::load_core_image_codec_plugins()
{
    ImageCodecStb* codec = new (std::nothrow) ImageCodecStb;
    if (!codec) {
        log_text(LOG_LEVEL_ERROR, "morva::Kernel", "image codec not created: out of memory.");
        return 1;
    }
    adopt_core_plugin(this, codec);
    return 1;
}

namespace {

template <class LoaderType> Loader3D* make_core_loader(Kernel* kernel)
{
    LoaderType* loader = new (std::nothrow) LoaderType;
    if (!loader) {
        log_text(LOG_LEVEL_ERROR, "morva::Kernel", "model loader not created: out of memory.");
        return nullptr;
    }
    adopt_core_plugin(kernel, loader);
    return loader;
}

bool has_loader_named(const char* name)
{
    for (unsigned long i = 0; Plugin* p = PluginMgr::get()->get_plugin_by_type(PLUGIN_TYPE_LOADER3D, i); ++i)
        if (std::strcmp(p->get_name(), name) == 0)
            return true;
    return false;
}

} // namespace

int Kernel::load_core_loader3d_plugins()
{
    if (!m_core_loader_3ds)
        m_core_loader_3ds = make_core_loader<Loader3D_Lib3ds>(this);
    if (!m_core_loader_obj)
        m_core_loader_obj = make_core_loader<Loader3D_OBJ>(this);
    // Tried after the two above; it takes only files whose content is glTF.
    if (!has_loader_named("morva_plugin_core_gltf"))
        make_core_loader<Loader3D_glTF>(this);
    return 1;
}

// Order matters: codecs and loaders first, then the resource managers,
// then the codec registration that needs both.
void Kernel::run_start_hooks()
{
    load_core_plugins();
    GpuProgramMgr::get()->start(nullptr);
    MaterialMgr::get()->start(nullptr);
    TextureMgr::get()->start(nullptr);
    TextureMgr::get()->register_all_image_codec_plugins();
}

// The managers let go of their resources before the plug-ins (codecs
// held by the texture manager among them) are unloaded.
void Kernel::run_stop_hooks()
{
    MaterialMgr::get()->stop(nullptr);
    TextureMgr::get()->stop(nullptr);
    GpuProgramMgr::get()->stop(nullptr);
    m_core_loader_3ds = nullptr;
    m_core_loader_obj = nullptr;
}

} // namespace morva
