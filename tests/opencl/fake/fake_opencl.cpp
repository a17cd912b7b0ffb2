// SPDX-License-Identifier: MIT
// A stand-in for the system's OpenCL runtime, for tests that need
// platforms and devices PoCL cannot give. The scenario is chosen per
// process with FAKE_OPENCL_SCENARIO and read at every call.
#include "fake_opencl.h"

#include <cstdlib>
#include <cstring>

namespace {

// One device record. Each field answers one clGetDeviceInfo query, and the record's own address
// serves as its cl_device_id. extensions is the raw space-separated list.
struct FakeDevice {
    const char* name;
    const char* vendor;
    const char* version;
    const char* driver_version;
    const char* profile;
    cl_device_type type;
    cl_uint vendor_id;
    cl_uint compute_units;
    cl_uint clock_mhz;
    size_t work_item_sizes[3];
    size_t work_group_size;
    cl_ulong global_mem_size;
    cl_device_local_mem_type local_mem_type;
    cl_ulong local_mem_size;
    size_t image2d[2];
    size_t image3d[3];
    cl_uint max_samplers;
    const char* extensions;
};

// One platform record, whose address serves as its cl_platform_id. devices points at device_count
// records.
struct FakePlatform {
    const char* vendor;
    const char* name;
    const char* profile;
    const char* version;
    const char* extensions;
    const FakeDevice* devices;
    cl_uint device_count;
    // Devices the first count query reports, when fewer than exist.
    cl_uint first_reported_devices;
};

// platform_ids_result other than CL_SUCCESS makes clGetPlatformIDs return it before anything else
// is checked.
struct FakeScenario {
    const char* name;
    const FakePlatform* platforms;
    cl_uint platform_count;
    cl_int platform_ids_result;
};

// The two devices differ in type, profile and local memory type. The second list ends with a
// space.
const FakeDevice kGpuAndCpu[] = {
    {"Fake GPU",
     "Fake Vendor",
     "OpenCL 1.2 GPU",
     "1.0.7",
     "FULL_PROFILE",
     CL_DEVICE_TYPE_GPU,
     0x1002,
     24,
     1500,
     {1024, 1024, 64},
     1024,
     8ull << 30,
     CL_LOCAL,
     64 << 10,
     {16384, 8192},
     {2048, 1024, 512},
     32,
     "cl_khr_fp64 cl_khr_gl_sharing"},
    {"Fake CPU",
     "Fake Vendor",
     "OpenCL 1.1 CPU",
     "2.3.4",
     "EMBEDDED_PROFILE",
     CL_DEVICE_TYPE_CPU,
     0x8086,
     8,
     3000,
     {4096, 4096, 4096},
     4096,
     16ull << 30,
     CL_GLOBAL,
     32 << 10,
     {8192, 4096},
     {1024, 512, 256},
     16,
     "cl_khr_fp16 "},
};

// image3d and max_samplers are zero, so CL_DEVICE_IMAGE_SUPPORT reads false for this device.
const FakeDevice kAccelerator[] = {
    {"Fake Accelerator",
     "Fake Vendor",
     "OpenCL 1.2 ACC",
     "0.9",
     "FULL_PROFILE",
     CL_DEVICE_TYPE_ACCELERATOR,
     0x10,
     4,
     800,
     {64, 64, 64},
     64,
     1ull << 30,
     CL_LOCAL,
     16 << 10,
     {4096, 4096},
     {0, 0, 0},
     0,
     "cl_fake_accel "},
};

// Its first token, 200 characters, is longer than the 127 a name keeps.
const char kLongTokenExtensions[] =
    "cl_long_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx  "
    "abc";

// Every numeric field is 1, so devices built here differ only in their extension list.
constexpr FakeDevice split_device(const char* extensions)
{
    return {"Split",
            "Fake Vendor",
            "OpenCL 1.2",
            "1",
            "FULL_PROFILE",
            CL_DEVICE_TYPE_GPU,
            1,
            1,
            1,
            {1, 1, 1},
            1,
            1,
            CL_LOCAL,
            1,
            {1, 1},
            {1, 1, 1},
            1,
            extensions};
}

// The order matters: tests read these by index. The lists are: trailing space, no trailing space,
// short last token, long first token then two spaces, empty, and a single token.
const FakeDevice kSplitDevices[] = {
    split_device("cl_khr_icd1 ab cl_khr_fp64_abcde "),
    split_device("cl_khr_icd1 ab cl_khr_fp64_abcde"),
    split_device("cl_khr_icd1 ab"),
    split_device(kLongTokenExtensions),
    split_device(""),
    split_device("cl_only"),
};

// Copies of the records, so these devices get handles distinct from the kGpuAndCpu entries.
const FakeDevice kGrowingDevices[] = {kGpuAndCpu[0], kGpuAndCpu[1], kAccelerator[0]};

const FakePlatform kOnePlatform[] = {
    {"Fake Vendor", "Fake Platform", "FULL_PROFILE", "OpenCL 1.2 Fake", "cl_khr_icd cl_fake_platform",
     kGpuAndCpu, 2, 2},
};

// The second platform has no devices, so clGetDeviceIDs answers CL_DEVICE_NOT_FOUND for it.
const FakePlatform kTwoPlatforms[] = {
    kOnePlatform[0],
    {"Second Vendor", "Empty Platform", "EMBEDDED_PROFILE", "OpenCL 1.1 Empty", "", nullptr, 0, 0},
};

const FakePlatform kAcceleratorPlatform[] = {
    {"Fake Vendor", "Accelerator Platform", "FULL_PROFILE", "OpenCL 1.2 Fake", "cl_khr_icd ", kAccelerator, 1,
     1},
};

const FakePlatform kSplitPlatform[] = {
    {"Fake Vendor", "Split Platform", "FULL_PROFILE", "OpenCL 1.2 Fake", "cl_khr_icd1 ab cl_khr_fp64_abcde ",
     kSplitDevices, 6, 6},
};

// Three devices exist, but a count-only query reports 1, and a query with a buffer reports all 3.
const FakePlatform kGrowingPlatform[] = {
    {"Fake Vendor", "Growing Platform", "FULL_PROFILE", "OpenCL 1.2 Fake", "cl_khr_icd", kGrowingDevices, 3,
     1},
};

// The names are matched exactly against FAKE_OPENCL_SCENARIO.
const FakeScenario kScenarios[] = {
    {"two_devices", kOnePlatform, 1, CL_SUCCESS},
    {"two_platforms", kTwoPlatforms, 2, CL_SUCCESS},
    {"accelerator", kAcceleratorPlatform, 1, CL_SUCCESS},
    {"ext_split", kSplitPlatform, 1, CL_SUCCESS},
    {"device_count_grows", kGrowingPlatform, 1, CL_SUCCESS},
    {"no_platforms", nullptr, 0, CL_SUCCESS},
    {"platform_ids_fail", nullptr, 0, -1001},
};

// Reads the environment on every call. An unset or unknown name falls back to the first entry,
// two_devices.
const FakeScenario& scenario()
{
    const char* wanted = getenv("FAKE_OPENCL_SCENARIO");
    for (const FakeScenario& s : kScenarios)
        if (wanted && strcmp(wanted, s.name) == 0)
            return s;
    return kScenarios[0];
}

// Handles are the addresses of the records themselves; anything else is
// refused as the real runtime would.
const FakePlatform* find_platform(cl_platform_id id)
{
    // Only the current scenario's platforms are searched, so a handle from another scenario is
    // refused.
    const FakeScenario& s = scenario();
    for (cl_uint i = 0; i < s.platform_count; ++i)
        if (id == reinterpret_cast<cl_platform_id>(const_cast<FakePlatform*>(&s.platforms[i])))
            return &s.platforms[i];
    return nullptr;
}

// Walks every device of every platform in the current scenario. It returns null for an unknown
// handle, and fake_device_info turns that into CL_INVALID_DEVICE.
const FakeDevice* find_device(cl_device_id id)
{
    const FakeScenario& s = scenario();
    for (cl_uint i = 0; i < s.platform_count; ++i)
        for (cl_uint j = 0; j < s.platforms[i].device_count; ++j)
            if (id == reinterpret_cast<cl_device_id>(const_cast<FakeDevice*>(&s.platforms[i].devices[j])))
                return &s.platforms[i].devices[j];
    return nullptr;
}

// Follows the OpenCL query convention. With value null, only the needed length is reported. A
// buffer smaller than length fails with nothing written. For example, "Fake GPU" needs 9 bytes, so
// size 8 fails.
cl_int answer(const void* data, size_t length, size_t size, void* value, size_t* size_ret)
{
    if (value && size < length)
        return CL_INVALID_VALUE;
    if (value)
        memcpy(value, data, length);
    if (size_ret)
        *size_ret = length;
    return CL_SUCCESS;
}

cl_int answer_text(const char* text, size_t size, void* value, size_t* size_ret)
{
    // The length includes the terminating NUL.
    return answer(text, strlen(text) + 1, size, value, size_ret);
}

// Every property the scenarios do not script is plainly zero.
cl_int answer_zero(size_t size, void* value, size_t* size_ret)
{
    // Fills the caller's whole buffer, whatever its size, and reports that same size back. Any
    // scalar read of an unscripted property therefore yields zero.
    if (value)
        memset(value, 0, size);
    if (size_ret)
        *size_ret = size;
    return CL_SUCCESS;
}

// Chooses the text path in fake_device_info. A parameter listed here but missing from
// device_text_info's cases gets CL_INVALID_VALUE, not zero.
bool is_text_param(cl_device_info param)
{
    return param == CL_DEVICE_NAME || param == CL_DEVICE_VENDOR || param == CL_DEVICE_VERSION ||
           param == CL_DRIVER_VERSION || param == CL_DEVICE_PROFILE || param == CL_DEVICE_EXTENSIONS;
}

// data is taken by value so its address is a local copy. Callers name T so the byte count matches
// the OpenCL type, e.g. cl_bool rather than bool.
template <typename T> cl_int answer_value(T data, size_t size, void* value, size_t* size_ret)
{
    return answer(&data, sizeof(data), size, value, size_ret);
}

cl_int device_text_info(const FakeDevice& d, cl_device_info param, size_t size, void* value, size_t* size_ret)
{
    switch (param) {
    case CL_DEVICE_NAME:
        return answer_text(d.name, size, value, size_ret);
    case CL_DEVICE_VENDOR:
        return answer_text(d.vendor, size, value, size_ret);
    case CL_DEVICE_VERSION:
        return answer_text(d.version, size, value, size_ret);
    case CL_DRIVER_VERSION:
        return answer_text(d.driver_version, size, value, size_ret);
    case CL_DEVICE_PROFILE:
        return answer_text(d.profile, size, value, size_ret);
    case CL_DEVICE_EXTENSIONS:
        return answer_text(d.extensions, size, value, size_ret);
    default:
        return CL_INVALID_VALUE;
    }
}

cl_int device_scalar_info(const FakeDevice& d, cl_device_info param, size_t size, void* value,
                          size_t* size_ret)
{
    switch (param) {
    case CL_DEVICE_TYPE:
        return answer_value<cl_device_type>(d.type, size, value, size_ret);
    case CL_DEVICE_VENDOR_ID:
        return answer_value<cl_uint>(d.vendor_id, size, value, size_ret);
    case CL_DEVICE_MAX_COMPUTE_UNITS:
        return answer_value<cl_uint>(d.compute_units, size, value, size_ret);
    case CL_DEVICE_MAX_CLOCK_FREQUENCY:
        return answer_value<cl_uint>(d.clock_mhz, size, value, size_ret);
    case CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS:
        // Always three dimensions, matching the length of work_item_sizes.
        return answer_value<cl_uint>(3, size, value, size_ret);
    case CL_DEVICE_MAX_WORK_ITEM_SIZES:
        // Returns all three size_t entries at once, so the buffer must hold three.
        return answer(d.work_item_sizes, sizeof(d.work_item_sizes), size, value, size_ret);
    case CL_DEVICE_MAX_WORK_GROUP_SIZE:
        return answer_value<size_t>(d.work_group_size, size, value, size_ret);
    case CL_DEVICE_GLOBAL_MEM_SIZE:
        return answer_value<cl_ulong>(d.global_mem_size, size, value, size_ret);
    case CL_DEVICE_LOCAL_MEM_TYPE:
        return answer_value<cl_device_local_mem_type>(d.local_mem_type, size, value, size_ret);
    case CL_DEVICE_LOCAL_MEM_SIZE:
        return answer_value<cl_ulong>(d.local_mem_size, size, value, size_ret);
    case CL_DEVICE_IMAGE2D_MAX_WIDTH:
        return answer_value<size_t>(d.image2d[0], size, value, size_ret);
    case CL_DEVICE_IMAGE2D_MAX_HEIGHT:
        return answer_value<size_t>(d.image2d[1], size, value, size_ret);
    case CL_DEVICE_IMAGE3D_MAX_WIDTH:
        return answer_value<size_t>(d.image3d[0], size, value, size_ret);
    case CL_DEVICE_IMAGE3D_MAX_HEIGHT:
        return answer_value<size_t>(d.image3d[1], size, value, size_ret);
    case CL_DEVICE_IMAGE3D_MAX_DEPTH:
        return answer_value<size_t>(d.image3d[2], size, value, size_ret);
    case CL_DEVICE_MAX_SAMPLERS:
        return answer_value<cl_uint>(d.max_samplers, size, value, size_ret);
    case CL_DEVICE_IMAGE_SUPPORT:
        // Image support follows the sampler count, so the accelerator with 0 samplers reports
        // CL_FALSE.
        return answer_value<cl_bool>(d.max_samplers > 0, size, value, size_ret);
    default:
        // Unscripted parameters succeed with zeros instead of failing.
        return answer_zero(size, value, size_ret);
    }
}

} // namespace

extern "C" {

cl_int clGetPlatformIDs(cl_uint num_entries, cl_platform_id* platforms, cl_uint* num_platforms)
{
    const FakeScenario& s = scenario();
    // A scripted failure wins over argument checks, so nothing is written in that scenario.
    if (s.platform_ids_result != CL_SUCCESS)
        return s.platform_ids_result;
    // Rejects a buffer with zero room, and a call that asks for neither handles nor count.
    if ((num_entries == 0 && platforms) || (!platforms && !num_platforms))
        return CL_INVALID_VALUE;
    // Writes at most num_entries handles, fewer if the scenario has fewer platforms. num_platforms
    // always gets the full count.
    for (cl_uint i = 0; platforms && i < num_entries && i < s.platform_count; ++i)
        platforms[i] = reinterpret_cast<cl_platform_id>(const_cast<FakePlatform*>(&s.platforms[i]));
    if (num_platforms)
        *num_platforms = s.platform_count;
    return CL_SUCCESS;
}

cl_int clGetPlatformInfo(cl_platform_id id, cl_platform_info param, size_t size, void* value,
                         size_t* size_ret)
{
    const FakePlatform* p = find_platform(id);
    if (!p)
        return CL_INVALID_PLATFORM;
    switch (param) {
    case CL_PLATFORM_VENDOR:
        return answer_text(p->vendor, size, value, size_ret);
    case CL_PLATFORM_NAME:
        return answer_text(p->name, size, value, size_ret);
    case CL_PLATFORM_PROFILE:
        return answer_text(p->profile, size, value, size_ret);
    case CL_PLATFORM_VERSION:
        return answer_text(p->version, size, value, size_ret);
    case CL_PLATFORM_EXTENSIONS:
        return answer_text(p->extensions, size, value, size_ret);
    default:
        return CL_INVALID_VALUE;
    }
}

cl_int clGetDeviceIDs(cl_platform_id id, cl_device_type type, cl_uint num_entries, cl_device_id* devices,
                      cl_uint* num_devices)
{
    const FakePlatform* p = find_platform(id);
    if (!p)
        return CL_INVALID_PLATFORM;
    // Only CL_DEVICE_TYPE_ALL is accepted; any narrower type is refused.
    if (type != CL_DEVICE_TYPE_ALL || (num_entries == 0 && devices) || (!devices && !num_devices))
        return CL_INVALID_VALUE;
    // Checked before any output is written, so num_devices keeps its old value for an empty
    // platform.
    if (p->device_count == 0)
        return CL_DEVICE_NOT_FOUND;
    for (cl_uint i = 0; devices && i < num_entries && i < p->device_count; ++i)
        devices[i] = reinterpret_cast<cl_device_id>(const_cast<FakeDevice*>(&p->devices[i]));
    if (num_devices)
        *num_devices = devices ? p->device_count : p->first_reported_devices;
    return CL_SUCCESS;
}

} // extern "C"

// Validates the handle, then dispatches to the text or the scalar answers.
cl_int fake_device_info(cl_device_id id, cl_device_info param, size_t size, void* value, size_t* size_ret)
{
    const FakeDevice* d = find_device(id);
    if (!d)
        return CL_INVALID_DEVICE;
    if (is_text_param(param))
        return device_text_info(*d, param, size, value, size_ret);
    return device_scalar_info(*d, param, size, value, size_ret);
}
