// SPDX-License-Identifier: MIT
#include <morva/loaders/loader3d.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace morva {

namespace {

// Holds what all model loaders share: a process-wide atomic flag for sharing materials by name,
// and per-loader name, description and directory strings kept in a private struct that the
// constructor allocates and the destructor frees. Setters ignore null text, so each getter returns
// a valid, possibly empty, C string.
std::atomic<bool> g_materials_shared_by_name{false};

} // namespace

void Loader3D::set_materials_shared_by_name(bool share) { g_materials_shared_by_name = share; }

bool Loader3D::get_materials_shared_by_name() { return g_materials_shared_by_name; }

struct Loader3D::Loader3DData {
    std::string loader_name;
    std::string loader_description;
    std::string model_dir;
    std::string resource_dir;
};

Loader3D::Loader3D() : m_loader_data(new Loader3DData) {}

Loader3D::~Loader3D() { delete m_loader_data; }

namespace {

void store(std::string& field, const char* text)
{
    if (text)
        field = text;
}

} // namespace

void Loader3D::set_model_dir(const char* dir) { store(m_loader_data->model_dir, dir); }
const char* Loader3D::get_model_dir() const { return m_loader_data->model_dir.c_str(); }
void Loader3D::set_resource_dir(const char* dir) { store(m_loader_data->resource_dir, dir); }
const char* Loader3D::get_resource_dir() const { return m_loader_data->resource_dir.c_str(); }
void Loader3D::set_loader_name(const char* name) { store(m_loader_data->loader_name, name); }
const char* Loader3D::get_loader_name() const { return m_loader_data->loader_name.c_str(); }
void Loader3D::set_loader_description(const char* description)
{
    store(m_loader_data->loader_description, description);
}
const char* Loader3D::get_loader_description() const { return m_loader_data->loader_description.c_str(); }

// Sets plug-in type, name, description, author and version 0.1.0, plus a build-info string
// formatted from the compiler's build date and time macros into a 128-byte buffer that snprintf
// truncates when longer.
void Loader3D::set_core_loader_identity(const char* name, const char* description)
{
    set_type(PLUGIN_TYPE_LOADER3D);
    set_name(name);
    set_description(description);
    set_author("Arnwick");
    set_version(0, 1, 0);
    char build_info[128] = {};
    std::snprintf(build_info, sizeof(build_info), "BUILD_DATE: [%s] - BUILD_TIME: [%s]", __DATE__, __TIME__);
    set_build_info(build_info);
}

std::string Loader3D::model_path(const char* filename) const
{
    const std::string& dir = m_loader_data->model_dir;
    // An empty directory gives the bare file name, and one ending in '/' gets no second separator,
    // so "models/" and "models" both give "models/a.obj" for "a.obj".
    if (dir.empty() || dir.back() == '/')
        return dir + filename;
    return dir + '/' + filename;
}

} // namespace morva
