// SPDX-License-Identifier: MIT
#pragma once

#include "compute_layer_opencl_func.h"

#include <morva/core/opencl_plugin.h>

#include <cstdint>

namespace morva {

// Only declared here; the member stores only a pointer to them, and the implementation file
// includes their definitions.
struct cOpenCLPlatformCaps;
struct cOpenCLDeviceCaps;

// Inventory of the OpenCL platforms and devices of the machine, read once
// per start() from the system's OpenCL runtime.
class OpenCLPluginImpl : public OpenCLPlugin {
public:
    OpenCLPluginImpl();
    ~OpenCLPluginImpl() override;

    int initialize() override;
    int terminate() override;
    int start() override;
    int stop() override;

    int get_num_platforms(unsigned int* count) override;
    int get_platform_info(unsigned int p, char* vendor, char* name, char* version) override;
    int get_num_devices(unsigned int p, unsigned int* count) override;
    int get_device_info(unsigned int p, unsigned int d, char* vendor, char* name, char* version,
                        char* driver_version) override;
    int get_device_type(unsigned int p, unsigned int d, COMPUTE_DEVICE_TYPE* type) override;
    int get_device_compute_units_info(unsigned int p, unsigned int d, unsigned int* units,
                                      unsigned int* clock_mhz, unsigned int* units_x_clock) override;
    uint64_t get_device_num_extensions(unsigned int p, unsigned int d) override;
    OpenCLExtension* get_device_extension(unsigned int p, unsigned int d, unsigned long i) override;
    uint64_t get_CL_DEVICE_GLOBAL_MEM_SIZE(unsigned int p, unsigned int d) override;
    uint64_t get_CL_DEVICE_LOCAL_MEM_SIZE(unsigned int p, unsigned int d) override;
    int get_CL_DEVICE_IMAGE2D_MAX_size(unsigned int p, unsigned int d, unsigned long* width,
                                       unsigned long* height) override;
    int get_CL_DEVICE_IMAGE3D_MAX_size(unsigned int p, unsigned int d, unsigned long* width,
                                       unsigned long* height, unsigned long* depth) override;
    uint64_t get_CL_DEVICE_MAX_SAMPLERS(unsigned int p, unsigned int d) override;

    void k_log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void k_log_warning(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void k_log_error(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void k_log_debug(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Defined as an empty struct in the implementation file; m_data is its only instance.
    struct ComputeLayerOpenCLData;

private:
    // Reads every platform and device into m_platforms and sets m_cl_started. Returns 0 if the
    // platform count cannot be read, and may throw std::bad_alloc, which start catches.
    int build_inventory();
    // Fills m_platforms[index], its extensions and its devices; `buffer` must hold
    // kQueryBufferSize bytes.
    void read_platform(size_t index, cl_platform_id id, char* buffer);
    void read_platform_extensions(cOpenCLPlatformCaps& platform, cl_platform_id id);
    void read_devices(size_t index, cOpenCLPlatformCaps& platform, cl_platform_id id);
    void read_device(size_t index, cOpenCLDeviceCaps& device, cl_device_id id);
    void read_device_texts(size_t index, cOpenCLDeviceCaps& device, cl_device_id id);
    void read_device_scalars(cOpenCLDeviceCaps& device, cl_device_id id);
    void read_device_extensions(cOpenCLDeviceCaps& device, cl_device_id id);
    // Deletes m_platforms with everything under it and zeroes the count; a later call deletes
    // nothing.
    void free_inventory();
    // Null unless started and `p` is below m_num_platforms; device_at also checks `d` against the
    // platform's device_count.
    const cOpenCLPlatformCaps* platform_at(unsigned int p) const;
    cOpenCLDeviceCaps* device_at(unsigned int p, unsigned int d) const;

    // Allocated in the constructor and deleted in the destructor.
    ComputeLayerOpenCLData* m_data;
    // True only after m_func found all four entry points; terminate clears it.
    bool m_cl_initialized;
    // Set by build_inventory. stop clears it only when platforms were read.
    bool m_cl_started;
    // Entry points looked up in m_library; terminate clears them before the handle is closed.
    ComputeLayerOpenCLFunc m_func;
    // Buffer of kLogBufferSize bytes that every log line is formatted into.
    char* m_log_buffer;
    // Array of m_num_platforms entries, owned; freed by free_inventory.
    cOpenCLPlatformCaps* m_platforms;
    uint64_t m_num_platforms;
    // dlopen handle. A failed initialize keeps it so a retry reuses it; terminate closes it.
    void* m_library;
    // Set when initialize obtains a handle; cleared when dlopen fails and by terminate.
    bool m_library_loaded;
};

} // namespace morva
