// SPDX-License-Identifier: MIT
#include <morva/core/plugin_mgr.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace morva {

// Each listed plug-in holds one reference taken by insert_plugin; the directory is only stored and
// handed back.
struct PluginMgr::PluginsMgrData {
    std::vector<Plugin*> plugins;
    std::string current_dir;
};

PluginMgr::PluginMgr() : m_data(new PluginsMgrData) {}

PluginMgr* PluginMgr::get()
{
    // Built on first call and never deleted, so it stays usable while other objects are destroyed
    // at exit.
    static PluginMgr* instance = new PluginMgr;
    return instance;
}

// No duplicate check: inserting the same plug-in twice lists it twice and adds two references.
int PluginMgr::insert_plugin(Plugin* plugin)
{
    if (!plugin)
        return 0;
    plugin->add_ref();
    m_data->plugins.push_back(plugin);
    return 1;
}

// Matches by id; returns -1 for null, 0 when not listed, 1 when removed. The reference is dropped
// with dec_ref, not release, so reaching 0 here does not destroy the plug-in.
int PluginMgr::remove_plugin(Plugin* plugin)
{
    if (!plugin)
        return -1;
    auto& list = m_data->plugins;
    auto it =
        std::find_if(list.begin(), list.end(), [&](Plugin* p) { return p->get_id() == plugin->get_id(); });
    if (it == list.end())
        return 0;
    plugin->dec_ref();
    list.erase(it);
    return 1;
}

// A null directory is stored as the empty string.
void PluginMgr::set_current_plugin_dir(const char* dir) { m_data->current_dir = dir ? dir : ""; }

// The pointer stays valid until the next set_current_plugin_dir.
const char* PluginMgr::get_current_plugin_dir() const { return m_data->current_dir.c_str(); }

namespace {

void report_dlopen_failure(const char* filename)
{
    log_line(LOG_LEVEL_WARNING, "morva PluginMgr", "unable to load plugin: %s", filename);
    // dlerror returns the pending message once and clears it, so it is read right after the failed
    // dlopen.
    const char* err = dlerror();
    if (!err)
        return;
    log_line(LOG_LEVEL_WARNING, "morva PluginMgr", "unable to load plugin: %s", filename);
    log_line(LOG_LEVEL_DEBUG, "morva::Kernel::load_plugin()", "dlerror: %s", err);
}

void report_missing_create(const char* filename)
{
    log_line(LOG_LEVEL_ERROR, "morva PluginMgr", "plugin creation failed for plugin: %s", filename);
    const char* err = dlerror();
    // A symbol found with a null value leaves no error text, hence the fixed message.
    if (err)
        log_line(LOG_LEVEL_DEBUG, "morva::Kernel::load_plugin()", "dlsym error: %s", err);
    else
        log_text(LOG_LEVEL_DEBUG, "morva::Kernel::load_plugin()",
                 "dlsym error on morva_create_plugin symbol");
}

// Stops, terminates and releases one plug-in; name and id are kept first
// because the release may destroy it.
int shut_down_and_release(Plugin* plugin, const char* still_referenced_format)
{
    // Copied before release, because a release to 0 may destroy the plug-in and its name buffer.
    std::string name = plugin->get_name();
    int id = plugin->get_id();
    plugin->stop();
    plugin->terminate();
    int r = plugin->release();
    // release returns 0 when the plug-in was destroyed and the remaining count otherwise.
    if (r < 1)
        log_line(LOG_LEVEL_DEBUG, nullptr, "plugin %s (%d) unloaded.", name.c_str(), id);
    else
        log_line(LOG_LEVEL_DEBUG, nullptr, still_referenced_format, name.c_str(), id, r);
    return r;
}

} // namespace

int PluginMgr::load_plugin(const char* filename, bool reload)
{
    if (!filename)
        return -1;
    // Without reload an already listed file returns the existing id without opening the library
    // again; the 1023-character compare matches the longest filename a plug-in can store. With
    // reload a second instance is created and listed beside the first.
    if (!reload) {
        for (Plugin* p : m_data->plugins)
            if (strncmp(p->get_full_filename(), filename, 1023) == 0)
                return p->get_id();
    }
    log_line(LOG_LEVEL_DEBUG, "morva::Kernel::load_plugin()", "dlopen(%s)", filename);
    // RTLD_LAZY resolves the library's functions on first call, so an unresolved function shows up
    // only when it is called.
    void* handle = dlopen(filename, RTLD_LAZY);
    if (!handle) {
        report_dlopen_failure(filename);
        return -1;
    }
    dlerror();
    // The earlier dlerror() call clears stale errors, so report_missing_create reads this lookup's
    // error.
    void* sym = dlsym(handle, "morva_create_plugin");
    if (!sym) {
        report_missing_create(filename);
        dlclose(handle);
        return -1;
    }
    log_text(LOG_LEVEL_DEBUG, "morva::Kernel::load_plugin()", "dlsym ok, morva_create_plugin symbol found.");
    Plugin* plugin = reinterpret_cast<morva_create_plugin_fn>(sym)();
    // A null from the create entry closes the library again and reports -1.
    if (!plugin) {
        dlclose(handle);
        return -1;
    }
    // The handle is set before registration so that the final release destroys the object through
    // the library.
    plugin->set_dynlib_handle(handle);
    // insert_plugin takes the registry's reference.
    insert_plugin(plugin);
    // The filename is stored after registration; the duplicate check in later load_plugin calls
    // reads it.
    plugin->set_full_filename(filename);
    log_line(LOG_LEVEL_DEBUG, "morva::Kernel::load_plugin()",
             "Plugin (%s::%d) loaded ok. Plugin filename: %s", plugin->get_name(), plugin->get_id(),
             filename);
    return plugin->get_id();
}

int PluginMgr::unload_plugin(Plugin* plugin)
{
    if (!plugin)
        return -1;
    int id = plugin->get_id();
    // Take the plug-in out of the list without touching its count: the one
    // release below gives back the registry's reference, and only that one,
    // so a holder elsewhere (the texture manager's codecs) keeps it alive.
    auto& list = m_data->plugins;
    auto it = std::find_if(list.begin(), list.end(), [&](Plugin* p) { return p->get_id() == id; });
    if (it != list.end())
        list.erase(it);
    // Returns the count left after the release, 0 when the plug-in was destroyed.
    return shut_down_and_release(plugin, "plugin %s (%d) not unloaded: still referenced (%d).");
}

int PluginMgr::unload_plugin(int id)
{
    // An id that is not listed gives -1.
    Plugin* plugin = get_plugin(id);
    if (!plugin)
        return -1;
    return unload_plugin(plugin);
}

int PluginMgr::unload_plugins_by_type(PLUGIN_TYPE type)
{
    // Collected first, because unload_plugin erases from the list that would otherwise be
    // iterated.
    std::vector<Plugin*> matching;
    for (Plugin* p : m_data->plugins)
        if (p->get_type() == type)
            matching.push_back(p);
    for (Plugin* p : matching)
        unload_plugin(p);
    // Counts every matching plug-in, including those still referenced elsewhere after their
    // release.
    return static_cast<int>(matching.size());
}

int PluginMgr::unload_all_plugins()
{
    // Work on a copy: a plug-in's stop or destructor may consult the registry.
    std::vector<Plugin*> list;
    // The swap empties the registry before any stop runs, so lookups from inside a plug-in find
    // nothing.
    list.swap(m_data->plugins);
    int count = 0;
    for (Plugin* p : list) {
        shut_down_and_release(p, "Plugin %s (%d) not unloaded: still referenced (%d).");
        ++count;
    }
    // Counts every plug-in handled, whether or not it was destroyed.
    return count;
}

unsigned long PluginMgr::get_num_plugins() const { return m_data->plugins.size(); }

Plugin* PluginMgr::get_plugin_by_index(unsigned long index) const
{
    if (index >= m_data->plugins.size())
        return nullptr;
    return m_data->plugins[index];
}

Plugin* PluginMgr::get_plugin(int id) const
{
    for (Plugin* p : m_data->plugins)
        if (p->get_id() == id)
            return p;
    return nullptr;
}

unsigned long PluginMgr::get_num_plugins_by_type(PLUGIN_TYPE type) const
{
    return static_cast<unsigned long>(std::count_if(m_data->plugins.begin(), m_data->plugins.end(),
                                                    [&](Plugin* p) { return p->get_type() == type; }));
}

// The index counts only plug-ins of that type: for [renderer, codec, renderer], renderer index 1
// gives the third entry.
Plugin* PluginMgr::get_plugin_by_type(PLUGIN_TYPE type, unsigned long index) const
{
    unsigned long n = 0;
    for (Plugin* p : m_data->plugins) {
        if (p->get_type() != type)
            continue;
        if (n == index)
            return p;
        ++n;
    }
    return nullptr;
}

} // namespace morva
