// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/opencl_plugin.h>

#include <cstddef>
#include <vector>

namespace morva {

// Owned extension objects, in the order the runtime lists them.
using OpenCLExtensionList = std::vector<OpenCLExtension*>;

// Appends one extension per space-separated token of `text` whose length
// is at least `min_length`; each name is cut to 127 characters. The final
// token counts as well when it is not empty: some runtimes end the list
// with a space, others (PoCL) do not. May throw std::bad_alloc.
void split_extensions(const char* text, size_t min_length, OpenCLExtensionList& out);

void clear_extensions(OpenCLExtensionList& list);

} // namespace morva
