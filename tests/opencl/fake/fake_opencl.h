// SPDX-License-Identifier: MIT
#pragma once

#include <CL/cl.h>

// Shared by the entry points of the fake OpenCL runtime.
cl_int fake_device_info(cl_device_id device, cl_device_info param, size_t size, void* value,
                        size_t* size_ret);
