// SPDX-License-Identifier: MIT
#pragma once

#include "info_writer.h"

namespace morva_info {

// The "gpu" part of the report: opens the X display and a small window of
// its own (or, without a display or when `headless` asks for it, the
// engine's headless window through EGL), has the engine create a
// compatibility and a core-profile context on it, starts the renderer and
// reports vendor, renderer, OpenGL and GLSL versions, profiles, extension
// counts, the limits the renderer queries and which multisampling modes get
// a context. Call between the engine's start and stop. Returns false (after
// writing "available": false) when there is no context.
bool print_gpu_section(InfoWriter& out, bool headless = false);

// The same as a document of its own on standard output.
bool print_gpu_section(bool json, bool headless = false);

} // namespace morva_info
