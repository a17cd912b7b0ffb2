// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morva_test {

struct ReferenceDevice {
    std::string name, vendor, version, driver_version, extensions;
    uint64_t type = 0;
    uint32_t compute_units = 0, clock_mhz = 0, max_samplers = 0;
    uint64_t global_mem_size = 0, local_mem_size = 0;
    uint64_t image2d[2] = {}, image3d[3] = {};
};

struct ReferencePlatform {
    std::string vendor, name, profile, version;
    std::vector<ReferenceDevice> devices;
};

// Reads what the OpenCL runtime that "libOpenCL.so.1" resolves to
// reports, with direct calls independent of the plug-in, and closes the
// library again. False when the library, one of its four entry points or
// the platform list is missing. With `keep_loaded` the library stays in
// the process: the system's ICD loader keeps memory until exit, which the
// leak checker can attribute (and the suppressions name) only while the
// library is still mapped.
bool read_opencl_reference(std::vector<ReferencePlatform>& platforms, bool keep_loaded = false);

// The device extension names the plug-in should keep: tokens longer than
// two characters, each cut to 127.
std::vector<std::string> expected_device_extensions(const std::string& list);

// The first 127 characters, as a 128-byte text field keeps them.
std::string field_text(const std::string& text);

} // namespace morva_test
