// SPDX-License-Identifier: MIT
#pragma once

#include "opencl_reference.h"

#include <morva/core/opencl_plugin.h>

#include <functional>
#include <string>
#include <vector>

namespace morva_test {

// Loads the plug-in through the kernel, by its full path in the build tree.
morva::OpenCLPlugin* load_opencl_plugin();

// Every query of the plug-in, called with valid outputs; `call` reports
// whether the query answered with success (1, non-zero or non-null).
struct OpenCLQuery {
    const char* name;
    bool takes_device;
    std::function<bool(morva::OpenCLPlugin*, unsigned int p, unsigned int d)> call;
};
const std::vector<OpenCLQuery>& opencl_queries();

// Names of the queries that answered with success for (p, d).
std::vector<std::string> succeeding_queries(morva::OpenCLPlugin* cl, unsigned int p, unsigned int d);

// Compares the answer of every query with what the runtime reported.
void expect_inventory(morva::OpenCLPlugin* cl, const std::vector<ReferencePlatform>& platforms);

// The lines a first start() writes, from "initialize()" to "initialized ok.".
std::vector<std::string> expected_start_log(morva::OpenCLPlugin* cl,
                                            const std::vector<ReferencePlatform>& platforms);

std::string plugin_line(morva::OpenCLPlugin* cl, const char* what);

std::vector<std::string> device_extension_names(morva::OpenCLPlugin* cl, unsigned int p, unsigned int d);

} // namespace morva_test
