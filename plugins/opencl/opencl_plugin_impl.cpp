// SPDX-License-Identifier: MIT
#include "opencl_plugin_impl.h"

#include "opencl_caps.h"

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace morva {

namespace {

// Label that tags every line written through the k_log family.
const char* const kLogLabel = "morva OpenCL plugin";
// Name of the runtime library that initialize opens with dlopen.
const char* const kLibraryName = "libOpenCL.so.1";
// Capacity of m_log_buffer; vsnprintf cuts longer lines to 4095 characters.
constexpr size_t kLogBufferSize = 4096;
// Size of the scratch buffer for platform and device text queries.
constexpr size_t kQueryBufferSize = 1024;
// Device lists carry a few stray short tokens (separators, version
// fragments) that are no extension names.
constexpr size_t kPlatformMinExtension = 0;
// A device token such as "ab" is dropped, while the platform list keeps every token.
constexpr size_t kDeviceMinExtension = 3;

// Copies the text with its terminator, so a non-null `out` needs room for up to 128 bytes, the
// widest a caps text field holds. A null `out` is skipped.
void copy_out(char* out, const char* text)
{
    if (out)
        memcpy(out, text, strlen(text) + 1);
}

// Lets callers pass null for any value they do not want.
template <typename T> void store(T* out, T value)
{
    if (out)
        *out = value;
}

// Compares for equality, so a type with more than one bit set, such as CPU together with DEFAULT,
// maps to OTHER.
COMPUTE_DEVICE_TYPE compute_device_type(uint64_t cl_type)
{
    if (cl_type == CL_DEVICE_TYPE_CPU)
        return COMPUTE_DEVICE_TYPE_CPU;
    if (cl_type == CL_DEVICE_TYPE_GPU)
        return COMPUTE_DEVICE_TYPE_GPU;
    return COMPUTE_DEVICE_TYPE_OTHER;
}

} // namespace

struct OpenCLPluginImpl::ComputeLayerOpenCLData {};

OpenCLPluginImpl::OpenCLPluginImpl()
    : m_data(new ComputeLayerOpenCLData), m_cl_initialized(false), m_cl_started(false), m_log_buffer(nullptr),
      m_platforms(nullptr), m_num_platforms(0), m_library(nullptr), m_library_loaded(false)
{
    // The destructor does not run when a constructor throws, so m_data, already allocated in the
    // initializer list, is freed here before the exception goes on.
    try {
        m_log_buffer = new char[kLogBufferSize]();
    } catch (...) {
        delete m_data;
        throw;
    }
    char build_info[128];
    // snprintf cuts the text to the 128-byte buffer if it is longer.
    snprintf(build_info, sizeof(build_info), "BUILD_DATE: [%s] - BUILD_TIME: [%s]", __DATE__, __TIME__);
    set_name("morva_plugin_opencl");
    set_description("OpenCL computing plugin (OpenCL 1.1, 1.2).");
    set_author("Arnwick");
    set_version(0, 1, 0);
    set_build_info(build_info);
    set_type(PLUGIN_TYPE_OPENCL);
}

// The registry stops and terminates a plug-in before releasing it; what
// is freed here is only what a plug-in stopped with no platforms, or
// never stopped, still holds.
OpenCLPluginImpl::~OpenCLPluginImpl()
{
    // free_inventory is a no-op when no inventory is held, so it serves both the stopped and
    // never-started cases.
    free_inventory();
    delete[] m_log_buffer;
    delete m_data;
}

int OpenCLPluginImpl::initialize()
{
    // A successful initialisation is kept; a failed one can be retried, as start does.
    if (m_cl_initialized)
        return 1;
    log_line(LOG_LEVEL_DEBUG, nullptr, "plugin %s (id=%d) - initialize()", get_name(), get_id());
    // Assumed true, then cleared below if dlopen gives no handle.
    m_library_loaded = true;
    // A failed initialisation may have left the library open (an entry
    // point was missing): a retry works on that handle rather than taking
    // a second one that nothing would ever close.
    if (!m_library)
        m_library = dlopen(kLibraryName, RTLD_LAZY);
    if (!m_library) {
        m_library_loaded = false;
        k_log_error("OpenCL compute layer plugin - unable to load libOpenCL.so.");
    }
    // The handle may be null here; in that case init is not called and m_cl_initialized stays
    // false.
    m_func.library = m_library;
    if (m_library_loaded)
        m_cl_initialized = m_func.init() == 1;
    if (!m_cl_initialized)
        log_line(LOG_LEVEL_ERROR, nullptr, "plugin %s (id=%d) - initialize() failed.", get_name(), get_id());
    return m_cl_initialized ? 1 : 0;
}

int OpenCLPluginImpl::terminate()
{
    // Returns 1 when there is nothing to undo.
    if (!m_cl_initialized)
        return 1;
    log_line(LOG_LEVEL_DEBUG, nullptr, "plugin %s (id=%d) - terminate()", get_name(), get_id());
    // The function pointers are cleared before dlclose, so none is left pointing into the unloaded
    // library.
    m_func.clear();
    m_func.library = nullptr;
    dlclose(m_library);
    m_library = nullptr;
    m_library_loaded = false;
    m_cl_initialized = false;
    return 1;
}

int OpenCLPluginImpl::start()
{
    // A second start returns 1 without reading the runtime again.
    if (m_cl_started)
        return 1;
    // Initialises on demand, so start works without an earlier initialize.
    if (!m_cl_initialized && initialize() != 1)
        return 0;
    log_line(LOG_LEVEL_DEBUG, nullptr, "plugin %s (id=%d) - start()", get_name(), get_id());
    if (!m_func.initialized) {
        k_log_error("OpenCL function pointers not initialized. Call initialize() before.");
        return 0;
    }
    k_log("initializing OpenCL data...");
    // Any bad_alloc from the platform array, a device array or an extension list lands here.
    // free_inventory then frees whatever part was built, and m_cl_started stays false.
    try {
        return build_inventory();
    } catch (const std::bad_alloc&) {
        free_inventory();
        k_log_error("out of memory while reading the OpenCL platforms and devices.");
        return 0;
    }
}

int OpenCLPluginImpl::stop()
{
    if (!m_cl_started)
        return 1;
    log_line(LOG_LEVEL_DEBUG, nullptr, "plugin %s (id=%d) - stop()", get_name(), get_id());
    // With no platforms it returns before clearing m_cl_started, so the flag stays true.
    // platform_at still rejects every index because m_num_platforms is 0.
    if (m_num_platforms == 0)
        return 1;
    free_inventory();
    m_cl_started = false;
    return 1;
}

int OpenCLPluginImpl::build_inventory()
{
    cl_uint count = 0;
    // First of two calls: asks only for the count. A failure returns 0 with nothing allocated.
    if (m_func.get_platform_ids(0, nullptr, &count) != CL_SUCCESS)
        return 0;
    // A count of 0 still allocates a valid empty array and ends with m_cl_started set, so
    // get_num_platforms reports 0.
    m_platforms = new cOpenCLPlatformCaps[count];
    m_num_platforms = count;
    k_log("found %zu OpenCL platform(s)", static_cast<size_t>(count));
    // Zero-filled, so any id the second call does not fill stays null.
    std::vector<cl_platform_id> ids(count, nullptr);
    if (count > 0)
        m_func.get_platform_ids(count, ids.data(), nullptr);
    // One scratch buffer, reused by the text queries of every platform.
    std::vector<char> buffer(kQueryBufferSize, 0);
    for (size_t i = 0; i < count; ++i)
        read_platform(i, ids[i], buffer.data());
    k_log("OpenCL data initialized ok.");
    m_cl_started = true;
    return 1;
}

void OpenCLPluginImpl::read_platform(size_t index, cl_platform_id id, char* buffer)
{
    cOpenCLPlatformCaps& platform = m_platforms[index];
    // One byte short of the buffer, so that the text stays terminated
    // whatever the runtime writes.
    auto query = [&](cl_platform_info param, char(&field)[kOpenCLTextSize]) {
        if (m_func.get_platform_info(id, param, kQueryBufferSize - 1, buffer, nullptr) != CL_SUCCESS)
            return false;
        copy_caps_text(field, buffer);
        return true;
    };
    // A failed query returns before copying, so the field keeps its zero fill rather than the
    // previous platform's text left in the shared buffer. The platform id is kept only when the
    // vendor read succeeds.
    if (query(CL_PLATFORM_VENDOR, platform.vendor))
        platform.id = id;
    query(CL_PLATFORM_NAME, platform.name);
    query(CL_PLATFORM_PROFILE, platform.profile);
    query(CL_PLATFORM_VERSION, platform.version);
    k_log("Platform %zu", index);
    k_log("- vendor: %s", platform.vendor);
    k_log("- name: %s", platform.name);
    k_log("- profile: %s", platform.profile);
    k_log("- version: %s", platform.version);
    // Extensions are read before devices; both go into the platform entry that platform_at later
    // returns.
    read_platform_extensions(platform, id);
    read_devices(index, platform, id);
}

void OpenCLPluginImpl::read_platform_extensions(cOpenCLPlatformCaps& platform, cl_platform_id id)
{
    size_t size = 0;
    // Size query first; if it fails, `size` stays 0 and no extensions are recorded.
    m_func.get_platform_info(id, CL_PLATFORM_EXTENSIONS, 0, nullptr, &size);
    if (size == 0)
        return;
    // One byte larger than the reported size and zero-filled, so split_extensions always sees a
    // terminated string.
    std::vector<char> text(size + 1, 0);
    if (m_func.get_platform_info(id, CL_PLATFORM_EXTENSIONS, size, text.data(), nullptr) == CL_SUCCESS)
        split_extensions(text.data(), kPlatformMinExtension, platform.extensions);
}

void OpenCLPluginImpl::read_devices(size_t index, cOpenCLPlatformCaps& platform, cl_platform_id id)
{
    cl_uint count = 0;
    // If this count query fails, `count` stays 0 and the platform is left with no devices.
    m_func.get_device_ids(id, CL_DEVICE_TYPE_ALL, 0, nullptr, &count);
    if (count == 0)
        return;
    k_log("Platform %zu - devices count: %zu", index, static_cast<size_t>(count));
    // Allocated before the id query. If that query fails, device_count still says `count`, with
    // every entry default-filled.
    platform.devices = new cOpenCLDeviceCaps[count];
    platform.device_count = count;
    std::vector<cl_device_id> ids(count, nullptr);
    cl_uint reported = count;
    if (m_func.get_device_ids(id, CL_DEVICE_TYPE_ALL, count, ids.data(), &reported) != CL_SUCCESS)
        return;
    // The runtime reports every device it has, which may be more than
    // the room it was given if one appeared between the two calls.
    cl_uint filled = std::min(count, reported);
    // Entries past `filled` keep their defaults.
    for (size_t j = 0; j < filled; ++j)
        read_device(j, platform.devices[j], ids[j]);
}

void OpenCLPluginImpl::read_device(size_t index, cOpenCLDeviceCaps& device, cl_device_id id)
{
    read_device_texts(index, device, id);
    read_device_scalars(device, id);
    read_device_extensions(device, id);
}

// The buffer is zeroed once and shared by the five queries. copy_caps_text keeps at most the first
// 127 characters of each result.
void OpenCLPluginImpl::read_device_texts(size_t index, cOpenCLDeviceCaps& device, cl_device_id id)
{
    char buffer[kQueryBufferSize] = {};
    auto query = [&](cl_device_info param, char(&field)[kOpenCLTextSize]) {
        m_func.get_device_info(id, param, sizeof(buffer), buffer, nullptr);
        copy_caps_text(field, buffer);
    };
    query(CL_DEVICE_NAME, device.name);
    k_log("- Device %zu - name: %s", index, device.name);
    query(CL_DEVICE_VENDOR, device.vendor);
    query(CL_DRIVER_VERSION, device.driver_version);
    query(CL_DEVICE_PROFILE, device.profile);
    query(CL_DEVICE_VERSION, device.version);
}

void OpenCLPluginImpl::read_device_scalars(cOpenCLDeviceCaps& device, cl_device_id id)
{
    // Generic lambda: it passes sizeof(field) as the size, so each call writes at most the width
    // of the field it fills.
    auto query = [&](cl_device_info param, auto& field) {
        m_func.get_device_info(id, param, sizeof(field), &field, nullptr);
    };
    query(CL_DEVICE_TYPE, device.type);
    query(CL_DEVICE_VENDOR_ID, device.vendor_id);
    query(CL_DEVICE_MAX_COMPUTE_UNITS, device.compute_units);
    query(CL_DEVICE_MAX_CLOCK_FREQUENCY, device.clock_frequency);
    // Computed in 64 bits after both reads; for example, 64 units at 1500 MHz gives 96000.
    device.compute_units_x_clock = static_cast<uint64_t>(device.compute_units) * device.clock_frequency;
    query(CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS, device.work_item_dimensions);
    query(CL_DEVICE_MAX_WORK_ITEM_SIZES, device.work_item_sizes);
    query(CL_DEVICE_MAX_WORK_GROUP_SIZE, device.work_group_size);
    query(CL_DEVICE_ADDRESS_BITS, device.address_bits);
    query(CL_DEVICE_MAX_MEM_ALLOC_SIZE, device.max_mem_alloc_size);
    query(CL_DEVICE_GLOBAL_MEM_SIZE, device.global_mem_size);
    query(CL_DEVICE_MAX_PARAMETER_SIZE, device.max_parameter_size);
    query(CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE, device.global_mem_cacheline_size);
    query(CL_DEVICE_GLOBAL_MEM_CACHE_SIZE, device.global_mem_cache_size);
    query(CL_DEVICE_ERROR_CORRECTION_SUPPORT, device.error_correction_support);
    // Read into a 32-bit temporary and turned into text. Any value other than CL_LOCAL, including
    // the 0 a failed query leaves, becomes "Global".
    uint32_t local_mem_type = 0;
    query(CL_DEVICE_LOCAL_MEM_TYPE, local_mem_type);
    copy_caps_text(device.local_mem_type, local_mem_type == CL_LOCAL ? "Local" : "Global");
    query(CL_DEVICE_LOCAL_MEM_SIZE, device.local_mem_size);
    query(CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE, device.max_constant_buffer_size);
    query(CL_DEVICE_QUEUE_PROPERTIES, device.queue_properties);
    query(CL_DEVICE_IMAGE_SUPPORT, device.image_support);
    query(CL_DEVICE_MAX_READ_IMAGE_ARGS, device.max_read_image_args);
    query(CL_DEVICE_MAX_WRITE_IMAGE_ARGS, device.max_write_image_args);
    query(CL_DEVICE_IMAGE2D_MAX_WIDTH, device.image2d_max_width);
    query(CL_DEVICE_IMAGE2D_MAX_HEIGHT, device.image2d_max_height);
    query(CL_DEVICE_IMAGE3D_MAX_WIDTH, device.image3d_max_width);
    query(CL_DEVICE_IMAGE3D_MAX_HEIGHT, device.image3d_max_height);
    query(CL_DEVICE_IMAGE3D_MAX_DEPTH, device.image3d_max_depth);
    query(CL_DEVICE_MAX_SAMPLERS, device.max_samplers);
}

// Same two-step read as the platform extensions, but tokens shorter than kDeviceMinExtension are
// dropped.
void OpenCLPluginImpl::read_device_extensions(cOpenCLDeviceCaps& device, cl_device_id id)
{
    size_t size = 0;
    m_func.get_device_info(id, CL_DEVICE_EXTENSIONS, 0, nullptr, &size);
    if (size == 0)
        return;
    std::vector<char> text(size + 1, 0);
    if (m_func.get_device_info(id, CL_DEVICE_EXTENSIONS, size, text.data(), nullptr) == CL_SUCCESS)
        split_extensions(text.data(), kDeviceMinExtension, device.extensions);
}

void OpenCLPluginImpl::free_inventory()
{
    // delete[] runs each platform's destructor, which frees its devices and every extension list.
    // Resetting the pointer and count makes a later call delete nothing.
    delete[] m_platforms;
    m_platforms = nullptr;
    m_num_platforms = 0;
}

// Every getter below goes through this, so all of them return 0 or null before start or when the
// index is out of range.
const cOpenCLPlatformCaps* OpenCLPluginImpl::platform_at(unsigned int p) const
{
    if (!m_cl_started || p >= m_num_platforms)
        return nullptr;
    return &m_platforms[p];
}

// Returns a non-const device even from this const method, because `devices` points to non-const
// storage.
cOpenCLDeviceCaps* OpenCLPluginImpl::device_at(unsigned int p, unsigned int d) const
{
    const cOpenCLPlatformCaps* platform = platform_at(p);
    if (!platform || d >= platform->device_count)
        return nullptr;
    return &platform->devices[d];
}

int OpenCLPluginImpl::get_num_platforms(unsigned int* count)
{
    // Reports the count only after a successful start, and only into a non-null `count`.
    if (!m_cl_started || !count)
        return 0;
    *count = static_cast<unsigned int>(m_num_platforms);
    return 1;
}

// Each non-null buffer is written in full by copy_out, so it needs room for 128 bytes.
int OpenCLPluginImpl::get_platform_info(unsigned int p, char* vendor, char* name, char* version)
{
    const cOpenCLPlatformCaps* platform = platform_at(p);
    if (!platform)
        return 0;
    copy_out(vendor, platform->vendor);
    copy_out(name, platform->name);
    copy_out(version, platform->version);
    return 1;
}

int OpenCLPluginImpl::get_num_devices(unsigned int p, unsigned int* count)
{
    const cOpenCLPlatformCaps* platform = platform_at(p);
    if (!platform || !count)
        return 0;
    *count = static_cast<unsigned int>(platform->device_count);
    return 1;
}

int OpenCLPluginImpl::get_device_info(unsigned int p, unsigned int d, char* vendor, char* name, char* version,
                                      char* driver_version)
{
    const cOpenCLDeviceCaps* device = device_at(p, d);
    if (!device)
        return 0;
    copy_out(vendor, device->vendor);
    copy_out(name, device->name);
    copy_out(version, device->version);
    copy_out(driver_version, device->driver_version);
    return 1;
}

int OpenCLPluginImpl::get_device_type(unsigned int p, unsigned int d, COMPUTE_DEVICE_TYPE* type)
{
    const cOpenCLDeviceCaps* device = device_at(p, d);
    if (!device || !type)
        return 0;
    *type = compute_device_type(device->type);
    return 1;
}

int OpenCLPluginImpl::get_device_compute_units_info(unsigned int p, unsigned int d, unsigned int* units,
                                                    unsigned int* clock_mhz, unsigned int* units_x_clock)
{
    const cOpenCLDeviceCaps* device = device_at(p, d);
    if (!device)
        return 0;
    store(units, device->compute_units);
    store(clock_mhz, device->clock_frequency);
    // The 64-bit product is cut to unsigned int here.
    store(units_x_clock, static_cast<unsigned int>(device->compute_units_x_clock));
    return 1;
}

uint64_t OpenCLPluginImpl::get_device_num_extensions(unsigned int p, unsigned int d)
{
    const cOpenCLDeviceCaps* device = device_at(p, d);
    // Returns 0 both for a device with no extensions and for an invalid index.
    return device ? device->extensions.size() : 0;
}

OpenCLExtension* OpenCLPluginImpl::get_device_extension(unsigned int p, unsigned int d, unsigned long i)
{
    const cOpenCLDeviceCaps* device = device_at(p, d);
    if (!device || i >= device->extensions.size())
        return nullptr;
    // The object stays owned by the plug-in and lives until the inventory is freed by stop, a
    // failed start or destruction.
    return device->extensions[i];
}

uint64_t OpenCLPluginImpl::get_CL_DEVICE_GLOBAL_MEM_SIZE(unsigned int p, unsigned int d)
{
    const cOpenCLDeviceCaps* device = device_at(p, d);
    // Returns 0 for an invalid index as well as for a device that reports 0.
    return device ? device->global_mem_size : 0;
}

uint64_t OpenCLPluginImpl::get_CL_DEVICE_LOCAL_MEM_SIZE(unsigned int p, unsigned int d)
{
    const cOpenCLDeviceCaps* device = device_at(p, d);
    return device ? device->local_mem_size : 0;
}

int OpenCLPluginImpl::get_CL_DEVICE_IMAGE2D_MAX_size(unsigned int p, unsigned int d, unsigned long* width,
                                                     unsigned long* height)
{
    const cOpenCLDeviceCaps* device = device_at(p, d);
    if (!device)
        return 0;
    // The explicit argument stops deduction from conflicting between the unsigned long pointer and
    // the uint64_t field.
    store<unsigned long>(width, device->image2d_max_width);
    store<unsigned long>(height, device->image2d_max_height);
    return 1;
}

int OpenCLPluginImpl::get_CL_DEVICE_IMAGE3D_MAX_size(unsigned int p, unsigned int d, unsigned long* width,
                                                     unsigned long* height, unsigned long* depth)
{
    const cOpenCLDeviceCaps* device = device_at(p, d);
    if (!device)
        return 0;
    store<unsigned long>(width, device->image3d_max_width);
    store<unsigned long>(height, device->image3d_max_height);
    store<unsigned long>(depth, device->image3d_max_depth);
    return 1;
}

uint64_t OpenCLPluginImpl::get_CL_DEVICE_MAX_SAMPLERS(unsigned int p, unsigned int d)
{
    const cOpenCLDeviceCaps* device = device_at(p, d);
    return device ? device->max_samplers : 0;
}

namespace {

// Formats into the plug-in's shared buffer (over-long text is cut) and logs
// it tagged with the plug-in's label.
void write_log_line(LOG_LEVEL level, char* buffer, const char* fmt, va_list args)
{
    if (!fmt || !buffer)
        return;
    // vsnprintf cuts long output to fit the 4096-byte buffer and always terminates it.
    vsnprintf(buffer, kLogBufferSize, fmt, args);
    log_text(level, kLogLabel, buffer);
}

} // namespace

// All four log methods format into the same m_log_buffer, so calls on one instance must not
// overlap.
void OpenCLPluginImpl::k_log(const char* fmt, ...)
{
    va_list args;
    // The va_list is passed on once and ended here, after write_log_line has used it.
    va_start(args, fmt);
    write_log_line(LOG_LEVEL_INFO, m_log_buffer, fmt, args);
    va_end(args);
}

void OpenCLPluginImpl::k_log_warning(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    write_log_line(LOG_LEVEL_WARNING, m_log_buffer, fmt, args);
    va_end(args);
}

void OpenCLPluginImpl::k_log_error(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    write_log_line(LOG_LEVEL_ERROR, m_log_buffer, fmt, args);
    va_end(args);
}

void OpenCLPluginImpl::k_log_debug(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    write_log_line(LOG_LEVEL_DEBUG, m_log_buffer, fmt, args);
    va_end(args);
}

} // namespace morva
