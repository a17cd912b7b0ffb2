// SPDX-License-Identifier: MIT
#include "opencl_test_support.h"

#include <morva/core/kernel.h>

#include <gtest/gtest.h>

namespace morva_test {

using morva::OpenCLPlugin;

// Returns null when the load fails or the plug-in is not of the OpenCL type. The type is checked
// before the dynamic_cast.
morva::OpenCLPlugin* load_opencl_plugin()
{
    morva::Plugin* plugin = morva::Kernel::get()->load_plugin(MORVA_OPENCL_PLUGIN_FILE, false, false);
    if (!plugin || plugin->get_type() != morva::PLUGIN_TYPE_OPENCL)
        return nullptr;
    return dynamic_cast<OpenCLPlugin*>(plugin);
}

const std::vector<OpenCLQuery>& opencl_queries()
{
    // A function-local static, built on the first call; the returned reference stays valid. Its
    // order is the order in which succeeding_queries lists names.
    static const std::vector<OpenCLQuery> queries = {
        {"get_num_platforms", false,
         [](OpenCLPlugin* cl, unsigned, unsigned) {
             // Only the return code counts; the value written into n is never looked at.
             unsigned int n = 0;
             return cl->get_num_platforms(&n) == 1;
         }},
        {"get_platform_info", false,
         [](OpenCLPlugin* cl, unsigned p, unsigned) {
             // The buffers are left uninitialised because only the return value is checked.
             char a[128], b[128], c[128];
             return cl->get_platform_info(p, a, b, c) == 1;
         }},
        {"get_num_devices", false,
         [](OpenCLPlugin* cl, unsigned p, unsigned) {
             unsigned int n = 0;
             return cl->get_num_devices(p, &n) == 1;
         }},
        {"get_device_info", true,
         [](OpenCLPlugin* cl, unsigned p, unsigned d) {
             char a[128], b[128], c[128], e[128];
             return cl->get_device_info(p, d, a, b, c, e) == 1;
         }},
        {"get_device_type", true,
         [](OpenCLPlugin* cl, unsigned p, unsigned d) {
             morva::COMPUTE_DEVICE_TYPE type;
             return cl->get_device_type(p, d, &type) == 1;
         }},
        {"get_device_compute_units_info", true,
         [](OpenCLPlugin* cl, unsigned p, unsigned d) {
             unsigned int u, c, x;
             return cl->get_device_compute_units_info(p, d, &u, &c, &x) == 1;
         }},
        {"get_device_num_extensions", true,
         [](OpenCLPlugin* cl, unsigned p, unsigned d) { return cl->get_device_num_extensions(p, d) != 0; }},
        {"get_device_extension", true,
         [](OpenCLPlugin* cl, unsigned p, unsigned d) {
             // Index 0 only exists when the device has at least one extension.
             return cl->get_device_extension(p, d, 0) != nullptr;
         }},
        {"get_CL_DEVICE_GLOBAL_MEM_SIZE", true,
         [](OpenCLPlugin* cl, unsigned p, unsigned d) {
             return cl->get_CL_DEVICE_GLOBAL_MEM_SIZE(p, d) != 0;
         }},
        {"get_CL_DEVICE_LOCAL_MEM_SIZE", true,
         [](OpenCLPlugin* cl, unsigned p, unsigned d) {
             return cl->get_CL_DEVICE_LOCAL_MEM_SIZE(p, d) != 0;
         }},
        {"get_CL_DEVICE_IMAGE2D_MAX_size", true,
         [](OpenCLPlugin* cl, unsigned p, unsigned d) {
             unsigned long w, h;
             return cl->get_CL_DEVICE_IMAGE2D_MAX_size(p, d, &w, &h) == 1;
         }},
        {"get_CL_DEVICE_IMAGE3D_MAX_size", true,
         [](OpenCLPlugin* cl, unsigned p, unsigned d) {
             unsigned long w, h, z;
             return cl->get_CL_DEVICE_IMAGE3D_MAX_size(p, d, &w, &h, &z) == 1;
         }},
        {"get_CL_DEVICE_MAX_SAMPLERS", true,
         [](OpenCLPlugin* cl, unsigned p, unsigned d) { return cl->get_CL_DEVICE_MAX_SAMPLERS(p, d) != 0; }},
    };
    return queries;
}

// Names come in table order; an empty result means that no query answered for (p, d).
std::vector<std::string> succeeding_queries(OpenCLPlugin* cl, unsigned int p, unsigned int d)
{
    std::vector<std::string> names;
    for (const OpenCLQuery& query : opencl_queries())
        if (query.call(cl, p, d))
            names.emplace_back(query.name);
    return names;
}

std::vector<std::string> device_extension_names(OpenCLPlugin* cl, unsigned int p, unsigned int d)
{
    std::vector<std::string> names;
    uint64_t count = cl->get_device_num_extensions(p, d);
    for (uint64_t i = 0; i < count; ++i) {
        morva::OpenCLExtension* extension = cl->get_device_extension(p, d, i);
        // A gap before the count records a failure, stops the loop and returns the names read so
        // far.
        if (!extension) {
            ADD_FAILURE() << "extension " << i << " of " << count << " missing";
            break;
        }
        names.emplace_back(extension->name);
    }
    // The index equal to the count must be refused. This is checked even when the count is 0.
    EXPECT_EQ(cl->get_device_extension(p, d, count), nullptr);
    return names;
}

namespace {

// Maps the raw OpenCL type bits: 2 is CL_DEVICE_TYPE_CPU and 4 is CL_DEVICE_TYPE_GPU. Any other
// value, including a combined mask such as 3, is expected as OTHER.
morva::COMPUTE_DEVICE_TYPE expected_type(uint64_t cl_type)
{
    switch (cl_type) {
    case 2:
        return morva::COMPUTE_DEVICE_TYPE_CPU;
    case 4:
        return morva::COMPUTE_DEVICE_TYPE_GPU;
    default:
        return morva::COMPUTE_DEVICE_TYPE_OTHER;
    }
}

void expect_device(OpenCLPlugin* cl, unsigned int p, unsigned int d, const ReferenceDevice& ref)
{
    SCOPED_TRACE("device " + std::to_string(d) + " (" + ref.name + ")");
    // Zero-filled so that each buffer reads as an empty C string even where the plug-in writes
    // nothing.
    char vendor[128] = {}, name[128] = {}, version[128] = {}, driver[128] = {};
    // A failed ASSERT returns only from this helper, so the caller goes on to the next device.
    ASSERT_EQ(cl->get_device_info(p, d, vendor, name, version, driver), 1);
    EXPECT_EQ(vendor, field_text(ref.vendor));
    EXPECT_EQ(name, field_text(ref.name));
    EXPECT_EQ(version, field_text(ref.version));
    EXPECT_EQ(driver, field_text(ref.driver_version));

    morva::COMPUTE_DEVICE_TYPE type{};
    ASSERT_EQ(cl->get_device_type(p, d, &type), 1);
    EXPECT_EQ(type, expected_type(ref.type));

    unsigned int units = 0, clock = 0, product = 0;
    ASSERT_EQ(cl->get_device_compute_units_info(p, d, &units, &clock, &product), 1);
    EXPECT_EQ(units, ref.compute_units);
    EXPECT_EQ(clock, ref.clock_mhz);
    // The product is formed in 64 bits and then cut to 32, so the expected value wraps just as an
    // unsigned int would, e.g. 65536 units at 65536 MHz expects 0.
    EXPECT_EQ(product, static_cast<unsigned int>(uint64_t{ref.compute_units} * ref.clock_mhz));

    // Both lists must match in order, not just as sets.
    EXPECT_EQ(device_extension_names(cl, p, d), expected_device_extensions(ref.extensions));
    EXPECT_EQ(cl->get_CL_DEVICE_GLOBAL_MEM_SIZE(p, d), ref.global_mem_size);
    EXPECT_EQ(cl->get_CL_DEVICE_LOCAL_MEM_SIZE(p, d), ref.local_mem_size);
    unsigned long w = 0, h = 0, z = 0;
    ASSERT_EQ(cl->get_CL_DEVICE_IMAGE2D_MAX_size(p, d, &w, &h), 1);
    EXPECT_EQ(w, ref.image2d[0]);
    EXPECT_EQ(h, ref.image2d[1]);
    ASSERT_EQ(cl->get_CL_DEVICE_IMAGE3D_MAX_size(p, d, &w, &h, &z), 1);
    EXPECT_EQ(w, ref.image3d[0]);
    EXPECT_EQ(h, ref.image3d[1]);
    EXPECT_EQ(z, ref.image3d[2]);
    EXPECT_EQ(cl->get_CL_DEVICE_MAX_SAMPLERS(p, d), ref.max_samplers);
}

} // namespace

void expect_inventory(OpenCLPlugin* cl, const std::vector<ReferencePlatform>& platforms)
{
    unsigned int count = 0;
    // The counts must match exactly, and platforms and devices are then compared by index, so the
    // plug-in must keep the runtime's order.
    ASSERT_EQ(cl->get_num_platforms(&count), 1);
    ASSERT_EQ(count, platforms.size());
    for (unsigned int p = 0; p < count; ++p) {
        const ReferencePlatform& ref = platforms[p];
        SCOPED_TRACE("platform " + std::to_string(p) + " (" + ref.name + ")");
        char vendor[128] = {}, name[128] = {}, version[128] = {};
        ASSERT_EQ(cl->get_platform_info(p, vendor, name, version), 1);
        EXPECT_EQ(vendor, field_text(ref.vendor));
        EXPECT_EQ(name, field_text(ref.name));
        EXPECT_EQ(version, field_text(ref.version));
        unsigned int devices = 0;
        ASSERT_EQ(cl->get_num_devices(p, &devices), 1);
        ASSERT_EQ(devices, ref.devices.size());
        for (unsigned int d = 0; d < devices; ++d)
            expect_device(cl, p, d, ref.devices[d]);
    }
}

std::string plugin_line(OpenCLPlugin* cl, const char* what)
{
    // For example, name "morva_plugin_opencl", id 3 and "start()" give "plugin morva_plugin_opencl
    // (id=3) - start()".
    return "plugin " + std::string(cl->get_name()) + " (id=" + std::to_string(cl->get_id()) + ") - " + what;
}

std::vector<std::string> expected_start_log(OpenCLPlugin* cl, const std::vector<ReferencePlatform>& platforms)
{
    const std::string label = "morva OpenCL plugin - ";
    std::vector<std::string> lines = {
        plugin_line(cl, "initialize()"), plugin_line(cl, "start()"), label + "initializing OpenCL data...",
        label + "found " + std::to_string(platforms.size()) + " OpenCL platform(s)"};
    for (size_t p = 0; p < platforms.size(); ++p) {
        const ReferencePlatform& ref = platforms[p];
        lines.push_back(label + "Platform " + std::to_string(p));
        lines.push_back(label + "- vendor: " + field_text(ref.vendor));
        lines.push_back(label + "- name: " + field_text(ref.name));
        lines.push_back(label + "- profile: " + field_text(ref.profile));
        lines.push_back(label + "- version: " + field_text(ref.version));
        // A platform without devices gets neither the count line nor any device lines.
        if (ref.devices.empty())
            continue;
        lines.push_back(label + "Platform " + std::to_string(p) +
                        " - devices count: " + std::to_string(ref.devices.size()));
        for (size_t d = 0; d < ref.devices.size(); ++d)
            lines.push_back(label + "- Device " + std::to_string(d) +
                            " - name: " + field_text(ref.devices[d].name));
    }
    // The closing line comes once, after every platform.
    lines.push_back(label + "OpenCL data initialized ok.");
    return lines;
}

} // namespace morva_test
