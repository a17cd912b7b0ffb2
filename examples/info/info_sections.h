// SPDX-License-Identifier: MIT
#pragma once

#include "info_writer.h"

namespace morva_info {

// One function per part of the report, called in order between the
// engine's start and stop.
void print_engine_section(InfoWriter& out);
// Returns false when the OpenCL plug-in itself could not be loaded.
bool print_opencl_section(InfoWriter& out);

} // namespace morva_info
