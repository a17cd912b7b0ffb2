// SPDX-License-Identifier: MIT
// clGetDeviceInfo lives apart so that a variant of the fake runtime can
// be built without it.
#include "fake_opencl.h"

extern "C" cl_int clGetDeviceInfo(cl_device_id device, cl_device_info param, size_t size, void* value,
                                  size_t* size_ret)
{
    return fake_device_info(device, param, size, value, size_ret);
}
