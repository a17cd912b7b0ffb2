// SPDX-License-Identifier: MIT
#include "opencl_reference.h"

#include <CL/cl.h>

#include <dlfcn.h>

#include <algorithm>
#include <sstream>

namespace morva_test {

namespace {

// The four entry points are taken from a dlopen handle, so the reference never links against
// OpenCL directly.
struct Api {
    cl_int (*platform_ids)(cl_uint, cl_platform_id*, cl_uint*) = nullptr;
    cl_int (*platform_info)(cl_platform_id, cl_platform_info, size_t, void*, size_t*) = nullptr;
    cl_int (*device_ids)(cl_platform_id, cl_device_type, cl_uint, cl_device_id*, cl_uint*) = nullptr;
    cl_int (*device_info)(cl_device_id, cl_device_info, size_t, void*, size_t*) = nullptr;
};

// `out` is assigned even when the name is absent, and is then null.
template <typename Fn> bool resolve(void* library, const char* name, Fn& out)
{
    out = reinterpret_cast<Fn>(dlsym(library, name));
    return out != nullptr;
}

// Uses the usual two-call pattern: first ask for the size, then fetch into a buffer of that size.
// An error or a size of 0 gives "". Returning c_str() cuts at the first NUL, so the terminator
// counted in the size is dropped, e.g. a reported size of 8 for a 7-letter name gives 7
// characters.
template <typename Info, typename Handle, typename Param>
std::string text(Info info, Handle handle, Param param)
{
    size_t size = 0;
    if (info(handle, param, 0, nullptr, &size) != CL_SUCCESS || size == 0)
        return "";
    std::string value(size, '\0');
    if (info(handle, param, size, value.data(), nullptr) != CL_SUCCESS)
        return "";
    return value.c_str();
}

// The return code is ignored: if the query fails, the value stays zero from its initialisation.
template <typename T, typename Info> T scalar(Info info, cl_device_id device, cl_device_info param)
{
    T value{};
    info(device, param, sizeof(value), &value, nullptr);
    return value;
}

bool resolve_api(void* library, Api& api)
{
    // Short-circuits: it stops at the first name that is not found, leaving the later pointers
    // null.
    return resolve(library, "clGetPlatformIDs", api.platform_ids) &&
           resolve(library, "clGetPlatformInfo", api.platform_info) &&
           resolve(library, "clGetDeviceIDs", api.device_ids) &&
           resolve(library, "clGetDeviceInfo", api.device_info);
}

ReferenceDevice read_device(const Api& api, cl_device_id device)
{
    auto info = api.device_info;
    ReferenceDevice d;
    d.name = text(info, device, CL_DEVICE_NAME);
    d.vendor = text(info, device, CL_DEVICE_VENDOR);
    d.version = text(info, device, CL_DEVICE_VERSION);
    d.driver_version = text(info, device, CL_DRIVER_VERSION);
    d.extensions = text(info, device, CL_DEVICE_EXTENSIONS);
    d.type = scalar<cl_device_type>(info, device, CL_DEVICE_TYPE);
    d.compute_units = scalar<cl_uint>(info, device, CL_DEVICE_MAX_COMPUTE_UNITS);
    d.clock_mhz = scalar<cl_uint>(info, device, CL_DEVICE_MAX_CLOCK_FREQUENCY);
    d.max_samplers = scalar<cl_uint>(info, device, CL_DEVICE_MAX_SAMPLERS);
    d.global_mem_size = scalar<cl_ulong>(info, device, CL_DEVICE_GLOBAL_MEM_SIZE);
    d.local_mem_size = scalar<cl_ulong>(info, device, CL_DEVICE_LOCAL_MEM_SIZE);
    d.image2d[0] = scalar<size_t>(info, device, CL_DEVICE_IMAGE2D_MAX_WIDTH);
    d.image2d[1] = scalar<size_t>(info, device, CL_DEVICE_IMAGE2D_MAX_HEIGHT);
    d.image3d[0] = scalar<size_t>(info, device, CL_DEVICE_IMAGE3D_MAX_WIDTH);
    d.image3d[1] = scalar<size_t>(info, device, CL_DEVICE_IMAGE3D_MAX_HEIGHT);
    d.image3d[2] = scalar<size_t>(info, device, CL_DEVICE_IMAGE3D_MAX_DEPTH);
    return d;
}

ReferencePlatform read_platform(const Api& api, cl_platform_id id)
{
    ReferencePlatform platform;
    platform.vendor = text(api.platform_info, id, CL_PLATFORM_VENDOR);
    platform.name = text(api.platform_info, id, CL_PLATFORM_NAME);
    platform.profile = text(api.platform_info, id, CL_PLATFORM_PROFILE);
    platform.version = text(api.platform_info, id, CL_PLATFORM_VERSION);
    cl_uint count = 0;
    // An error from the count query is not checked; the count then stays 0 and the platform has no
    // devices.
    api.device_ids(id, CL_DEVICE_TYPE_ALL, 0, nullptr, &count);
    std::vector<cl_device_id> devices(count);
    // The second call may lower the count. If it fails, the count becomes 0 and the resize below
    // empties the list.
    if (count > 0 && api.device_ids(id, CL_DEVICE_TYPE_ALL, count, devices.data(), &count) != CL_SUCCESS)
        count = 0;
    // The min keeps the list from growing if the runtime reports more devices than were asked for.
    devices.resize(std::min<size_t>(count, devices.size()));
    for (cl_device_id device : devices)
        platform.devices.push_back(read_device(api, device));
    return platform;
}

bool read_platforms(const Api& api, std::vector<ReferencePlatform>& platforms)
{
    cl_uint count = 0;
    // Only a failed count query is an error; zero platforms gives true with an empty list.
    if (api.platform_ids(0, nullptr, &count) != CL_SUCCESS)
        return false;
    std::vector<cl_platform_id> ids(count);
    if (count > 0 && api.platform_ids(count, ids.data(), nullptr) != CL_SUCCESS)
        return false;
    for (cl_platform_id id : ids)
        platforms.push_back(read_platform(api, id));
    return true;
}

} // namespace

bool read_opencl_reference(std::vector<ReferencePlatform>& platforms, bool keep_loaded)
{
    platforms.clear();
    // RTLD_NODELETE keeps the library mapped after the dlclose below.
    void* library = dlopen("libOpenCL.so.1", RTLD_LAZY | (keep_loaded ? RTLD_NODELETE : 0));
    if (!library)
        return false;
    Api api;
    // On false the vector is still empty, because read_platforms only pushes after both ID queries
    // have succeeded.
    bool ok = resolve_api(library, api) && read_platforms(api, platforms);
    // The function pointers in api are not used after this point.
    dlclose(library);
    return ok;
}

std::vector<std::string> expected_device_extensions(const std::string& list)
{
    std::vector<std::string> names;
    // Splitting on whitespace means leading, repeated or trailing spaces produce no empty names.
    std::istringstream words(list);
    std::string word;
    while (words >> word)
        if (word.size() > 2)
            names.push_back(word.substr(0, 127));
    return names;
}

// Shorter texts come back unchanged.
std::string field_text(const std::string& text) { return text.substr(0, 127); }

} // namespace morva_test
