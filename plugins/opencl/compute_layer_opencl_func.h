// SPDX-License-Identifier: MIT
#pragma once

#include <CL/cl.h>

namespace morva {

using clGetPlatformIDs_fn = cl_int (*)(cl_uint, cl_platform_id*, cl_uint*);
using clGetPlatformInfo_fn = cl_int (*)(cl_platform_id, cl_platform_info, size_t, void*, size_t*);
using clGetDeviceIDs_fn = cl_int (*)(cl_platform_id, cl_device_type, cl_uint, cl_device_id*, cl_uint*);
using clGetDeviceInfo_fn = cl_int (*)(cl_device_id, cl_device_info, size_t, void*, size_t*);

// The four OpenCL entry points the plug-in needs, looked up by name in the
// runtime library so that the plug-in neither links against OpenCL nor
// fails to load where it is missing.
struct ComputeLayerOpenCLFunc {
    bool initialized = false;
    void* library = nullptr;
    clGetPlatformIDs_fn get_platform_ids = nullptr;
    clGetPlatformInfo_fn get_platform_info = nullptr;
    clGetDeviceIDs_fn get_device_ids = nullptr;
    clGetDeviceInfo_fn get_device_info = nullptr;

    // 1 once all four entry points are found in `library`, 0 otherwise.
    int init();
    void clear();
};

} // namespace morva
