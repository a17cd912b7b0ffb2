// SPDX-License-Identifier: MIT
#pragma once

#include "opencl_extension_list.h"

#include <CL/cl.h>

#include <cstdint>

namespace morva {

// Width of every text field in both structs, terminator included, so each holds up to 127
// characters.
constexpr size_t kOpenCLTextSize = 128;

// Cached properties of one OpenCL device.
struct cOpenCLDeviceCaps {
    cOpenCLDeviceCaps() = default;
    ~cOpenCLDeviceCaps();
    // Copying is deleted because the object owns the extension objects its list points to, and two
    // copies would delete them twice.
    cOpenCLDeviceCaps(const cOpenCLDeviceCaps&) = delete;
    cOpenCLDeviceCaps& operator=(const cOpenCLDeviceCaps&) = delete;

    char name[kOpenCLTextSize] = {};
    // The raw device type bit field as the runtime reports it; only an exact CPU or GPU value maps
    // to those kinds, and anything else becomes OTHER.
    uint64_t type = 0;
    char vendor[kOpenCLTextSize] = {};
    char version[kOpenCLTextSize] = {};
    char driver_version[kOpenCLTextSize] = {};
    char profile[kOpenCLTextSize] = {};
    uint32_t vendor_id = 0;
    uint32_t compute_units = 0;
    uint32_t clock_frequency = 0;
    // compute_units times clock_frequency, computed in 64 bits after both are read.
    uint64_t compute_units_x_clock = 0;
    uint32_t work_item_dimensions = 0;
    // Three entries, so the query that fills it writes at most 24 bytes.
    uint64_t work_item_sizes[3] = {};
    uint64_t work_group_size = 0;
    uint32_t address_bits = 0;
    uint64_t max_mem_alloc_size = 0;
    uint64_t global_mem_size = 0;
    uint64_t max_parameter_size = 0;
    uint32_t global_mem_cacheline_size = 0;
    uint64_t global_mem_cache_size = 0;
    uint32_t error_correction_support = 0;
    // Holds "Local" when the runtime reports CL_LOCAL, otherwise "Global".
    char local_mem_type[kOpenCLTextSize] = {};
    uint64_t local_mem_size = 0;
    uint64_t max_constant_buffer_size = 0;
    uint64_t queue_properties = 0;
    uint32_t image_support = 0;
    uint32_t max_read_image_args = 0;
    uint32_t max_write_image_args = 0;
    uint64_t image2d_max_width = 0;
    uint64_t image2d_max_height = 0;
    uint64_t image3d_max_width = 0;
    uint64_t image3d_max_height = 0;
    uint64_t image3d_max_depth = 0;
    uint32_t max_samplers = 0;
    OpenCLExtensionList extensions;
};

// Cached properties of one OpenCL platform and of its devices.
struct cOpenCLPlatformCaps {
    cOpenCLPlatformCaps() = default;
    ~cOpenCLPlatformCaps();
    // Copying is deleted because the platform owns `devices` and the extension objects, which
    // `release` and the destructor free.
    cOpenCLPlatformCaps(const cOpenCLPlatformCaps&) = delete;
    cOpenCLPlatformCaps& operator=(const cOpenCLPlatformCaps&) = delete;

    // Frees the extensions of the platform and of its devices, then the
    // devices themselves.
    void release();

    char name[kOpenCLTextSize] = {};
    char version[kOpenCLTextSize] = {};
    char profile[kOpenCLTextSize] = {};
    char vendor[kOpenCLTextSize] = {};
    OpenCLExtensionList extensions;
    // Set only when the vendor query succeeded; otherwise it stays null.
    cl_platform_id id = nullptr;
    // Array of `device_count` entries made with new[]; null when the platform reported no devices.
    cOpenCLDeviceCaps* devices = nullptr;
    uint64_t device_count = 0;
};

// Copies at most 127 characters of `source` into a zero-filled text field.
void copy_caps_text(char (&field)[kOpenCLTextSize], const char* source);

} // namespace morva
