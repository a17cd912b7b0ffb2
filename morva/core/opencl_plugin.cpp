// SPDX-License-Identifier: MIT
#include <morva/core/opencl_plugin.h>

namespace morva {

// Defined here so that the family's type information lives in the engine
// library and is shared by every plug-in object built on it.
OpenCLPlugin::OpenCLPlugin() = default;

OpenCLPlugin::~OpenCLPlugin() = default;

} // namespace morva
