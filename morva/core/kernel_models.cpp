// SPDX-License-Identifier: MIT
// Model loading through the 3D loader plug-ins.
#include <morva/core/kernel.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/plugin_mgr.h>
#include <morva/loaders/loader3d.h>
#include <morva/scene/model.h>
#include <morva/shading/internal/default_programs.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace morva {

namespace {

// The nothrow new turns an allocation failure into null instead of an exception. The mesh
// allocation settings are in place before any loader fills the model.
Model* new_model(bool separate_vertex_arrays, int vertex_alignment)
{
    Model* model = new (std::nothrow) Model;
    if (model)
        model->set_mesh_vertex_alloc_params(separate_vertex_arrays, vertex_alignment);
    return model;
}

// A null directory means none: a directory kept from an earlier load would
// put this file in the wrong place.
bool try_loader(Loader3D* loader, Model* model, const char* filename, const char* model_dir,
                const char* resource_dir)
{
    loader->set_model_dir(model_dir ? model_dir : "");
    loader->set_resource_dir(resource_dir ? resource_dir : "");
    if (!loader->load_from_file(model, filename))
        return false;
    // Default programs are applied only after a loader succeeds, so a model deleted after a failed
    // load never receives them.
    apply_default_programs_to_loaded_model(model);
    return true;
}

// The file as the core loaders find it (the model directory, with a
// separator put in when it has none, then the name).
std::string model_file_path(const char* filename, const char* model_dir)
{
    // With model_dir "models" and filename "a.obj" the path is "models/a.obj". "models/" gets no
    // second slash, and a null or empty directory leaves just "a.obj".
    std::string path = model_dir ? model_dir : "";
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + filename;
}

// Every loader would fail to open a file that is not there, each with a
// line of its own: the file is looked at once, and named once.
bool file_can_be_read(const std::string& path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file passes. errno then holds the reason
    // that strerror names in the log line.
    if (stat(path.c_str(), &st) != 0) {
        log_line(LOG_LEVEL_ERROR, "morva::Kernel", "model file %s cannot be opened: %s.", path.c_str(),
                 std::strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        log_line(LOG_LEVEL_ERROR, "morva::Kernel", "model file %s is not a regular file.", path.c_str());
        return false;
    }
    return true;
}

// past_end is set only when the manager has no plug-in at this index, which ends the caller's
// scan. A plug-in there that is not a Loader3D yields null with past_end false, so it is skipped
// and the scan goes on.
Loader3D* loader_by_type_index(unsigned long index, bool* past_end)
{
    Plugin* plugin = PluginMgr::get()->get_plugin_by_type(PLUGIN_TYPE_LOADER3D, index);
    *past_end = plugin == nullptr;
    return dynamic_cast<Loader3D*>(plugin);
}

// Loads with exactly one loader; the model goes when it fails.
Model* load_with(Loader3D* loader, const char* filename, const char* model_dir, const char* resource_dir,
                 bool separate_vertex_arrays, int vertex_alignment)
{
    // A null loader covers a core loader that was never created or was cleared by run_stop_hooks.
    // Nothing is allocated in that case.
    if (!filename || !loader)
        return nullptr;
    Model* model = new_model(separate_vertex_arrays, vertex_alignment);
    if (!model)
        return nullptr;
    if (try_loader(loader, model, filename, model_dir, resource_dir))
        return model;
    delete model;
    return nullptr;
}

} // namespace

Model* Kernel::load_model_from_file(const char* filename, const char* model_dir, const char* resource_dir)
{
    // The single-name form always asks for separate vertex arrays and an alignment of 0.
    return load_model_from_file_v2(filename, model_dir, resource_dir, true, 0);
}

Model* Kernel::load_model_from_file_v2(const char* filename, const char* model_dir, const char* resource_dir,
                                       bool separate_vertex_arrays, int vertex_alignment)
{
    if (!filename)
        return nullptr;
    // The path is checked once, before any loader is asked, so a missing file gives one log line
    // instead of one per loader.
    if (!file_can_be_read(model_file_path(filename, model_dir)))
        return nullptr;
    Model* model = new_model(separate_vertex_arrays, vertex_alignment);
    if (!model)
        return nullptr;
    bool past_end = false;
    // Loaders are tried in the plug-in manager's index order, and the first one that loads the
    // file wins. The same model object is handed to each loader in turn.
    for (unsigned long i = 0; !past_end; ++i) {
        Loader3D* loader = loader_by_type_index(i, &past_end);
        if (loader && try_loader(loader, model, filename, model_dir, resource_dir))
            return model;
    }
    // Reached when no loader accepted the file, including when no loader is registered.
    delete model;
    return nullptr;
}

Model* Kernel::load_model_from_file_lib3ds(const char* filename, const char* model_dir,
                                           const char* resource_dir)
{
    return load_model_from_file_lib3ds_v2(filename, model_dir, resource_dir, true, 0);
}

Model* Kernel::load_model_from_file_lib3ds_v2(const char* filename, const char* model_dir,
                                              const char* resource_dir, bool separate_vertex_arrays,
                                              int vertex_alignment)
{
    // Only the core 3DS loader is used, without the file check and the loader scan of
    // load_model_from_file_v2.
    return load_with(m_core_loader_3ds, filename, model_dir, resource_dir, separate_vertex_arrays,
                     vertex_alignment);
}

Model* Kernel::load_model_from_file_obj(const char* filename, const char* model_dir, const char* resource_dir)
{
    return load_model_from_file_obj_v2(filename, model_dir, resource_dir, true, 0);
}

Model* Kernel::load_model_from_file_obj_v2(const char* filename, const char* model_dir,
                                           const char* resource_dir, bool separate_vertex_arrays,
                                           int vertex_alignment)
{
    return load_with(m_core_loader_obj, filename, model_dir, resource_dir, separate_vertex_arrays,
                     vertex_alignment);
}

Model* Kernel::load_model_from_file_fbx(const char* filename, const char* model_dir, const char* resource_dir)
{
    return load_model_from_file_fbx_v2(filename, model_dir, resource_dir, true, 0);
}

Model* Kernel::load_model_from_file_fbx_v2(const char* filename, const char* model_dir,
                                           const char* resource_dir, bool separate_vertex_arrays,
                                           int vertex_alignment)
{
    if (!filename)
        return nullptr;
    Loader3D* fbx = nullptr;
    bool past_end = false;
    // The scan stops at the first loader with the matching name or at the end of the list.
    for (unsigned long i = 0; !past_end && !fbx; ++i) {
        Loader3D* loader = loader_by_type_index(i, &past_end);
        // The terminating NUL is compared too, so only a name exactly equal to the literal
        // matches, not one that merely starts with it.
        if (loader && std::strncmp(loader->get_name(), "morva_plugin_fbx", 127) == 0)
            fbx = loader;
    }
    if (!fbx) {
        // The model a load would have made is not kept either.
        return nullptr;
    }
    return load_with(fbx, filename, model_dir, resource_dir, separate_vertex_arrays, vertex_alignment);
}

} // namespace morva
