// SPDX-License-Identifier: MIT
// The two symbols through which the engine creates and destroys this
// plug-in; they are the only ones the shared object exports.
#include "opencl_plugin_impl.h"

extern "C" __attribute__((visibility("default"))) morva::Plugin* morva_create_plugin()
{
    try {
        return new morva::OpenCLPluginImpl;
    } catch (...) {
        return nullptr;
    }
}

extern "C" __attribute__((visibility("default"))) int morva_destroy_plugin(morva::Plugin* plugin)
{
    if (!plugin)
        return 0;
    delete plugin;
    return 1;
}
