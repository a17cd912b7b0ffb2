// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/plugin.h>

namespace morva {

// Plug-in families that this engine declares for outside plug-ins but
// neither implements nor calls; they carry only the Plugin operations.
class MORVA_API Audio : public Plugin {
public:
    Audio() = default;
};

class MORVA_API GpuMonitor : public Plugin {
public:
    GpuMonitor() = default;
};

class MORVA_API SimpleVideo : public Plugin {
public:
    SimpleVideo() = default;
};

} // namespace morva
