// SPDX-License-Identifier: MIT
#include <morva/core/kernel.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/core/plugin.h>
#include <morva/core/plugin_mgr.h>
#include <morva/core/thread.h>
#include <morva/loaders/loader3d.h>
#include <morva/renderer_opengl/renderer_opengl.h>

#include <sys/utsname.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace morva {

namespace {

// Used in the startup and shutdown log lines and answered by the version and codename getters.
const char* const kProduct = "morva";
const char* const kCodename = "Ombel";
constexpr int kVersionMajor = 0;
constexpr int kVersionMinor = 9;
constexpr int kVersionPatch = 0;
constexpr int kVersionBuild = 0;

} // namespace

// search_path keeps insertion order, which is the order load_plugin tries folders in. Nothing
// shown here sets the osx fields, so the macOS getters answer 0 and empty strings.
struct Kernel::cKernelData {
    std::vector<std::string> search_path;
    std::string platform_name;
    int osx_major = 0;
    int osx_minor = 0;
    int osx_patch = 0;
    std::string osx_codename;
    std::string osx_kern_osrelease;
    std::string linux_sysname;
    std::string linux_release;
    std::string linux_version;
    std::string linux_machine;
};

Kernel::Kernel()
    : m_data(new cKernelData), m_started(false), m_core_loader_3ds(nullptr), m_core_loader_obj(nullptr)
{
}

// Made on the first call (a function-local static's initialisation runs once even when threads
// race) and never deleted, so the returned pointer stays valid for the life of the process.
Kernel* Kernel::get()
{
    static Kernel* instance = new Kernel;
    return instance;
}

// A second call returns 1 without running the hooks again. m_started is set only after the hooks
// have run, so code running inside them still sees is_started() as false.
int Kernel::start()
{
    if (m_started)
        return 1;
    log_line(LOG_LEVEL_DEBUG, nullptr, "%s v%d.%d.%d (codename: %s) is starting up...", kProduct,
             kVersionMajor, kVersionMinor, kVersionPatch, kCodename);
    init_platform_information();
    run_start_hooks();
    log_line(LOG_LEVEL_DEBUG, nullptr, "%s started up ok.", kProduct);
    m_started = true;
    return 1;
}

// Shutdown runs in reverse: stop hooks, then every plug-in unloaded, then the search path emptied,
// and m_started cleared last. On a kernel that was never started it does nothing and returns 1.
int Kernel::stop()
{
    if (!m_started)
        return 1;
    run_stop_hooks();
    unload_all_plugins();
    plugin_search_path_clear();
    log_line(LOG_LEVEL_DEBUG, nullptr, "%s stopped ok.", kProduct);
    m_started = false;
    return 1;
}

int Kernel::get_version_major() const { return kVersionMajor; }
int Kernel::get_version_minor() const { return kVersionMinor; }
int Kernel::get_version_patch() const { return kVersionPatch; }
int Kernel::get_version_build() const { return kVersionBuild; }
const char* Kernel::get_codename() const { return kCodename; }
Renderer* Kernel::get_null_renderer() const { return nullptr; }

void Kernel::init_platform_information()
{
    // The name is set before uname, so a failing uname still leaves "Linux" with empty linux_*
    // strings.
    m_data->platform_name = "Linux";
    struct utsname info;
    if (uname(&info) != 0)
        return;
    m_data->linux_sysname = info.sysname;
    m_data->linux_release = info.release;
    m_data->linux_version = info.version;
    m_data->linux_machine = info.machine;
}

const char* Kernel::get_platform_name() const { return m_data->platform_name.c_str(); }
int Kernel::get_platform_bitness() const { return Is64BitApp() ? 64 : 32; }
const char* Kernel::get_linux_sysname() const { return m_data->linux_sysname.c_str(); }
const char* Kernel::get_linux_release() const { return m_data->linux_release.c_str(); }
const char* Kernel::get_linux_version() const { return m_data->linux_version.c_str(); }
const char* Kernel::get_linux_machine() const { return m_data->linux_machine.c_str(); }

// Each out pointer may be null and is then skipped.
void Kernel::get_osx_version(int* major, int* minor, int* patch) const
{
    if (major)
        *major = m_data->osx_major;
    if (minor)
        *minor = m_data->osx_minor;
    if (patch)
        *patch = m_data->osx_patch;
}

const char* Kernel::get_osx_codename() const { return m_data->osx_codename.c_str(); }
const char* Kernel::get_osx_kern_osrelease() const { return m_data->osx_kern_osrelease.c_str(); }

// No separator is added, and load_plugin joins dir and filename directly: "plugins/" with "a.so"
// gives "plugins/a.so", while "plugins" gives "pluginsa.so". The same folder may be added twice.
int Kernel::plugin_search_path_add_dir(const char* dir)
{
    if (!dir)
        return 0;
    m_data->search_path.emplace_back(dir);
    return 1;
}

// Exact string comparison; only the first of several equal entries is removed, and 0 means it was
// not found.
int Kernel::plugin_search_path_remove_dir(const char* dir)
{
    if (!dir)
        return 0;
    auto& path = m_data->search_path;
    auto it = std::find(path.begin(), path.end(), dir);
    if (it == path.end())
        return 0;
    path.erase(it);
    return 1;
}

int Kernel::plugin_search_path_clear()
{
    m_data->search_path.clear();
    return 1;
}

// Every folder is followed by ';', so "a/" and "b/" give "a/;b/;". The copy is cut to size - 1
// characters and always terminated, still returning 1 when cut; an empty path gives "".
int Kernel::plugin_search_path_get(char* buf, unsigned long size) const
{
    if (!buf || size == 0)
        return 0;
    std::string text;
    for (const std::string& dir : m_data->search_path) {
        text += dir;
        text += ';';
    }
    size_t n = std::min<size_t>(text.size(), size - 1);
    memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return 1;
}

// Without search the name is passed on unchanged. With search each folder is tried in order, the
// plug-in manager is told the current folder before each attempt, and the first id above 0 wins;
// an empty search path or no success gives null. A plug-in loaded here is marked as not a core
// plug-in.
Plugin* Kernel::load_plugin(const char* filename, bool reload, bool search)
{
    if (!filename)
        return nullptr;
    PluginMgr* mgr = PluginMgr::get();
    int id = -1;
    if (!search) {
        id = mgr->load_plugin(filename, reload);
    } else {
        for (const std::string& dir : m_data->search_path) {
            std::string full = dir + filename;
            mgr->set_current_plugin_dir(dir.c_str());
            id = mgr->load_plugin(full.c_str(), reload);
            if (id > 0)
                break;
        }
        if (id <= 0)
            return nullptr;
    }
    Plugin* p = mgr->get_plugin(id);
    if (!p) {
        log_line(LOG_LEVEL_DEBUG, "morva::Kernel", "Plugin (%s) not loaded.", filename);
        return nullptr;
    }
    p->set_core_plugin_state(false);
    log_line(LOG_LEVEL_INFO, nullptr, "%s: %s. By %s", p->get_name(), p->get_description(), p->get_author());
    return p;
}

// The cached core loader pointers are cleared before unloading, so they are not left pointing at a
// plug-in the manager has removed; an unknown id still reaches the manager as a null plug-in.
int Kernel::unload_plugin(int id)
{
    Plugin* p = PluginMgr::get()->get_plugin(id);
    if (p && p == static_cast<Plugin*>(m_core_loader_3ds))
        m_core_loader_3ds = nullptr;
    if (p && p == static_cast<Plugin*>(m_core_loader_obj))
        m_core_loader_obj = nullptr;
    return PluginMgr::get()->unload_plugin(p);
}

int Kernel::unload_plugin(Plugin* plugin)
{
    // A null plug-in gives 0 without asking the manager.
    if (!plugin)
        return 0;
    return unload_plugin(plugin->get_id());
}

int Kernel::unload_all_plugins()
{
    PluginMgr::get()->unload_all_plugins();
    return 1;
}

Plugin* Kernel::get_plugin(int id) { return PluginMgr::get()->get_plugin(id); }

namespace {

// Walks the registry by index so that a plug-in added meanwhile is visited too.
int for_each_plugin(int (Plugin::*op)())
{
    PluginMgr* mgr = PluginMgr::get();
    // Each operation's own result is ignored, so the caller always gets 1.
    for (unsigned long i = 0; i < mgr->get_num_plugins(); ++i)
        (mgr->get_plugin_by_index(i)->*op)();
    return 1;
}

} // namespace

int Kernel::initialize_all_plugins() { return for_each_plugin(&Plugin::initialize); }
int Kernel::start_all_plugins() { return for_each_plugin(&Plugin::start); }
int Kernel::stop_all_plugins() { return for_each_plugin(&Plugin::stop); }
int Kernel::terminate_all_plugins() { return for_each_plugin(&Plugin::terminate); }

int Kernel::insert_core_plugin(Plugin* plugin)
{
    if (!plugin)
        return 0;
    // The manager's answer is not checked: any non-null plug-in gets 1 and the two log lines.
    PluginMgr::get()->insert_plugin(plugin);
    log_line(LOG_LEVEL_DEBUG, nullptr, "Core plugin (%s::%d) loaded ok.", plugin->get_name(),
             plugin->get_id());
    log_line(LOG_LEVEL_DEBUG, nullptr, "%s: %s. By %s", plugin->get_name(), plugin->get_description(),
             plugin->get_author());
    return 1;
}

Renderer* Kernel::load_core_opengl_renderer_plugin(bool create)
{
    // Only the allocation is guarded: a bad_alloc is logged and gives null, and a renderer that
    // was made is registered through insert_core_plugin.
    if (create) {
        RendererOpenGL* renderer = nullptr;
        try {
            renderer = new RendererOpenGL;
        } catch (const std::bad_alloc&) {
            log_line(LOG_LEVEL_ERROR, "morva::Kernel", "OpenGL renderer not created: out of memory.");
            return nullptr;
        }
        insert_core_plugin(renderer);
        return renderer;
    }
    PluginMgr* mgr = PluginMgr::get();
    // Renderers are walked by type index until the manager returns null. One whose core-plugin
    // state is false, such as a plug-in loaded by load_plugin, is skipped.
    for (unsigned long i = 0;; ++i) {
        Plugin* plugin = mgr->get_plugin_by_type(PLUGIN_TYPE_RENDERER, i);
        if (!plugin)
            return nullptr;
        Renderer* renderer = dynamic_cast<Renderer*>(plugin);
        if (renderer && plugin->get_core_plugin_state())
            return renderer;
    }
}

} // namespace morva
