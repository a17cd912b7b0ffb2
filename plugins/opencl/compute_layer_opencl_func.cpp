// SPDX-License-Identifier: MIT
#include "compute_layer_opencl_func.h"

#include <dlfcn.h>

namespace morva {

namespace {

// Looks up `symbol` in the open library and stores the address cast to the pointer type of `out`;
// true only when the symbol was found.
template <typename Fn> bool resolve(void* library, const char* symbol, Fn& out)
{
    out = reinterpret_cast<Fn>(dlsym(library, symbol));
    return out != nullptr;
}

} // namespace

int ComputeLayerOpenCLFunc::init()
{
    if (initialized)
        return 1;
    if (!library)
        return 0;
    // Each lookup runs before `&& all` is tested, so all four names are looked up even after one
    // is missing, and the result is true only when every one was found.
    bool all = resolve(library, "clGetPlatformIDs", get_platform_ids);
    all = resolve(library, "clGetPlatformInfo", get_platform_info) && all;
    all = resolve(library, "clGetDeviceIDs", get_device_ids) && all;
    all = resolve(library, "clGetDeviceInfo", get_device_info) && all;
    initialized = all;
    return all ? 1 : 0;
}

// Leaves `library` untouched; the caller closes the handle itself after this.
void ComputeLayerOpenCLFunc::clear()
{
    initialized = false;
    get_platform_ids = nullptr;
    get_platform_info = nullptr;
    get_device_ids = nullptr;
    get_device_info = nullptr;
}

} // namespace morva
