// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/plugin.h>

#include <cstdint>

namespace morva {

enum COMPUTE_DEVICE_TYPE : int32_t {
    COMPUTE_DEVICE_TYPE_GPU = 1,
    COMPUTE_DEVICE_TYPE_CPU = 2,
    COMPUTE_DEVICE_TYPE_OTHER = 4,
};

// One extension name of an OpenCL platform or device, NUL-terminated.
struct MORVA_API OpenCLExtension {
    char name[128];
};

// Family of compute plug-ins that report the OpenCL platforms and devices
// of the machine. p is a platform index, d a device index within it; every
// query fails (0 or null) before start() and for indices out of range.
class MORVA_API OpenCLPlugin : public Plugin {
public:
    OpenCLPlugin();
    ~OpenCLPlugin() override;

    virtual int get_num_platforms(unsigned int* count) = 0;
    virtual int get_platform_info(unsigned int p, char* vendor, char* name, char* version) = 0;
    virtual int get_num_devices(unsigned int p, unsigned int* count) = 0;
    virtual int get_device_info(unsigned int p, unsigned int d, char* vendor, char* name, char* version,
                                char* driver_version) = 0;
    virtual int get_device_type(unsigned int p, unsigned int d, COMPUTE_DEVICE_TYPE* type) = 0;
    virtual int get_device_compute_units_info(unsigned int p, unsigned int d, unsigned int* units,
                                              unsigned int* clock_mhz, unsigned int* units_x_clock) = 0;
    virtual uint64_t get_device_num_extensions(unsigned int p, unsigned int d) = 0;
    // The extension stays owned by the plug-in and is valid until stop().
    virtual OpenCLExtension* get_device_extension(unsigned int p, unsigned int d, unsigned long i) = 0;
    virtual uint64_t get_CL_DEVICE_GLOBAL_MEM_SIZE(unsigned int p, unsigned int d) = 0;
    virtual uint64_t get_CL_DEVICE_LOCAL_MEM_SIZE(unsigned int p, unsigned int d) = 0;
    virtual int get_CL_DEVICE_IMAGE2D_MAX_size(unsigned int p, unsigned int d, unsigned long* width,
                                               unsigned long* height) = 0;
    virtual int get_CL_DEVICE_IMAGE3D_MAX_size(unsigned int p, unsigned int d, unsigned long* width,
                                               unsigned long* height, unsigned long* depth) = 0;
    virtual uint64_t get_CL_DEVICE_MAX_SAMPLERS(unsigned int p, unsigned int d) = 0;
};

} // namespace morva
