// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/plugin.h>

namespace morva {

// Process-wide registry of plug-ins, built in or loaded from shared objects.
class MORVA_API PluginMgr {
public:
    static PluginMgr* get();

    int insert_plugin(Plugin* plugin);
    int remove_plugin(Plugin* plugin);

    void set_current_plugin_dir(const char* dir);
    const char* get_current_plugin_dir() const;

    // Returns the new (or already loaded) plug-in's id, or -1.
    int load_plugin(const char* filename, bool reload);

    int unload_plugin(Plugin* plugin);
    int unload_plugin(int id);
    int unload_plugins_by_type(PLUGIN_TYPE type);
    int unload_all_plugins();

    unsigned long get_num_plugins() const;
    Plugin* get_plugin_by_index(unsigned long index) const;
    Plugin* get_plugin(int id) const;
    unsigned long get_num_plugins_by_type(PLUGIN_TYPE type) const;
    Plugin* get_plugin_by_type(PLUGIN_TYPE type, unsigned long index) const;

    struct PluginsMgrData;

private:
    PluginMgr();
    PluginsMgrData* m_data;
};

} // namespace morva
