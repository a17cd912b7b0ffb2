// SPDX-License-Identifier: MIT
// The plug-in against our scripted OpenCL runtime (fake/), for machines
// PoCL cannot stand for: several devices or platforms, accelerators,
// odd extension lists, failing or misbehaving runtimes.
#include "opencl_test_support.h"

#include "support/log_capture.h"
#include "support/proc_maps.h"

#include <morva/core/kernel.h>
#include <morva/core/opencl_plugin.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace morva_test;

namespace {

// Each test calls use() before touching the plugin. m_log captures the log lines the plugin
// writes.
class FakeRuntimeTest : public ::testing::Test {
protected:
    // The fake reads its scenario at every call; each test runs in a
    // process of its own.
    void use(const char* scenario)
    {
        // Set before the reference is read and the plugin loaded, since both query the runtime.
        setenv("FAKE_OPENCL_SCENARIO", scenario, 1);
        ASSERT_TRUE(read_opencl_reference(m_reference));
        m_cl = load_opencl_plugin();
        ASSERT_NE(m_cl, nullptr);
    }

    void TearDown() override
    {
        // Unloads every plugin before clearing the scenario, so the next test loads afresh.
        morva::Kernel::get()->unload_all_plugins();
        unsetenv("FAKE_OPENCL_SCENARIO");
    }

    LogCapture m_log;
    std::vector<ReferencePlatform> m_reference;
    morva::OpenCLPlugin* m_cl = nullptr;
};

TEST_F(FakeRuntimeTest, OnePlatformWithTwoDevices)
{
    use("two_devices");
    ASSERT_EQ(m_reference.size(), 1u);
    ASSERT_EQ(m_reference[0].devices.size(), 2u);
    m_log.clear();
    ASSERT_EQ(m_cl->start(), 1);
    const std::string label = "morva OpenCL plugin - ";
    std::vector<std::string> expected = {
        plugin_line(m_cl, "initialize()"),
        plugin_line(m_cl, "start()"),
        label + "initializing OpenCL data...",
        label + "found 1 OpenCL platform(s)",
        label + "Platform 0",
        label + "- vendor: Fake Vendor",
        label + "- name: Fake Platform",
        label + "- profile: FULL_PROFILE",
        label + "- version: OpenCL 1.2 Fake",
        label + "Platform 0 - devices count: 2",
        label + "- Device 0 - name: Fake GPU",
        label + "- Device 1 - name: Fake CPU",
        label + "OpenCL data initialized ok.",
    };
    EXPECT_EQ(m_log.texts(), expected);
    expect_inventory(m_cl, m_reference);
    // The trailing space of the second device's list yields no empty name.
    EXPECT_EQ(device_extension_names(m_cl, 0, 0),
              (std::vector<std::string>{"cl_khr_fp64", "cl_khr_gl_sharing"}));
    EXPECT_EQ(device_extension_names(m_cl, 0, 1), std::vector<std::string>{"cl_khr_fp16"});
}

TEST_F(FakeRuntimeTest, DeviceTypes)
{
    struct Case {
        const char* scenario;
        unsigned int device;
        morva::COMPUTE_DEVICE_TYPE type;
    };
    // Accelerators map to COMPUTE_DEVICE_TYPE_OTHER. Each pass unloads the plugin so use() loads a
    // fresh one for the next scenario.
    for (const Case& c : {Case{"two_devices", 0, morva::COMPUTE_DEVICE_TYPE_GPU},
                          Case{"two_devices", 1, morva::COMPUTE_DEVICE_TYPE_CPU},
                          Case{"accelerator", 0, morva::COMPUTE_DEVICE_TYPE_OTHER}}) {
        SCOPED_TRACE(std::string(c.scenario) + " device " + std::to_string(c.device));
        use(c.scenario);
        ASSERT_EQ(m_cl->start(), 1);
        morva::COMPUTE_DEVICE_TYPE type{};
        EXPECT_EQ(m_cl->get_device_type(0, c.device, &type), 1);
        EXPECT_EQ(type, c.type);
        morva::Kernel::get()->unload_plugin(m_cl);
    }
}

TEST_F(FakeRuntimeTest, DeviceExtensionLists)
{
    use("ext_split");
    ASSERT_EQ(m_cl->start(), 1);
    // The 200-character token keeps 127 characters ("cl_long_" plus 119 x). The "abc" after two
    // spaces survives because three characters meet the minimum.
    const std::vector<std::vector<std::string>> expected = {
        {"cl_khr_icd1", "cl_khr_fp64_abcde"}, // list ending with a space
        {"cl_khr_icd1", "cl_khr_fp64_abcde"}, // the same without it
        {"cl_khr_icd1"},                      // a short last token
        {"cl_long_" + std::string(119, 'x'), "abc"},
        {},
        {"cl_only"},
    };
    unsigned int devices = 0;
    ASSERT_EQ(m_cl->get_num_devices(0, &devices), 1);
    ASSERT_EQ(devices, expected.size());
    for (unsigned int d = 0; d < devices; ++d) {
        SCOPED_TRACE("device " + std::to_string(d));
        EXPECT_EQ(device_extension_names(m_cl, 0, d), expected[d]);
    }
    // Device 4 has an empty list, so even index 0 has no extension.
    EXPECT_EQ(m_cl->get_device_extension(0, 4, 0), nullptr);
}

TEST_F(FakeRuntimeTest, PlatformWithoutDevices)
{
    use("two_platforms");
    m_log.clear();
    ASSERT_EQ(m_cl->start(), 1);
    EXPECT_EQ(m_log.texts(), expected_start_log(m_cl, m_reference));
    expect_inventory(m_cl, m_reference);
    // Preset to 99 so the check proves the call writes 0.
    unsigned int devices = 99;
    EXPECT_EQ(m_cl->get_num_devices(1, &devices), 1);
    EXPECT_EQ(devices, 0u);
    EXPECT_EQ(succeeding_queries(m_cl, 1, 0),
              (std::vector<std::string>{"get_num_platforms", "get_platform_info", "get_num_devices"}));
}

TEST_F(FakeRuntimeTest, FailingPlatformQueryStopsStart)
{
    // Loads the plugin without reading the reference first. start() returns 0, and the log stops
    // after the initializing line.
    setenv("FAKE_OPENCL_SCENARIO", "platform_ids_fail", 1);
    m_cl = load_opencl_plugin();
    ASSERT_NE(m_cl, nullptr);
    m_log.clear();
    EXPECT_EQ(m_cl->start(), 0);
    std::vector<std::string> expected = {plugin_line(m_cl, "initialize()"), plugin_line(m_cl, "start()"),
                                         "morva OpenCL plugin - initializing OpenCL data..."};
    EXPECT_EQ(m_log.texts(), expected);
    EXPECT_TRUE(succeeding_queries(m_cl, 0, 0).empty());
    unsigned int count = 0;
    // After a failed start, even the platform count is refused.
    EXPECT_EQ(m_cl->get_num_platforms(&count), 0);
}

// A runtime may report more devices in the second call than in the first
// (one appeared in between); only the room given is read.
TEST_F(FakeRuntimeTest, DeviceCountGrowingBetweenCalls)
{
    use("device_count_grows");
    ASSERT_EQ(m_cl->start(), 1);
    unsigned int devices = 0;
    // The plugin keeps the first count, 1, and reads only that many handles, so no "- Device 1"
    // line is logged.
    ASSERT_EQ(m_cl->get_num_devices(0, &devices), 1);
    EXPECT_EQ(devices, 1u);
    char name[128] = {};
    ASSERT_EQ(m_cl->get_device_info(0, 0, nullptr, name, nullptr, nullptr), 1);
    EXPECT_STREQ(name, "Fake GPU");
    EXPECT_EQ(m_log.count("- Device 1"), 0u);
}

// No platform at all, yet a successful answer: started with nothing, and
// the empty inventory is still freed (the sanitizer build checks).
TEST_F(FakeRuntimeTest, NoPlatforms)
{
    use("no_platforms");
    ASSERT_EQ(m_cl->start(), 1);
    EXPECT_TRUE(m_log.contains("morva OpenCL plugin - found 0 OpenCL platform(s)"));
    unsigned int count = 99;
    EXPECT_EQ(m_cl->get_num_platforms(&count), 1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(succeeding_queries(m_cl, 0, 0), std::vector<std::string>{"get_num_platforms"});
    EXPECT_EQ(m_cl->stop(), 1);
}

TEST_F(FakeRuntimeTest, TerminateClosesTheRuntimeLibrary)
{
    use("two_devices");
    // Counts mappings of the runtime's directory. Zero before start shows the library is opened by
    // start(), and zero after terminate() shows it is closed. A second terminate() still returns
    // 1.
    ASSERT_EQ(count_mappings(MORVA_FAKE_OPENCL_DIR), 0);
    ASSERT_EQ(m_cl->start(), 1);
    EXPECT_GT(count_mappings(MORVA_FAKE_OPENCL_DIR), 0);
    EXPECT_EQ(m_cl->stop(), 1);
    EXPECT_EQ(m_cl->terminate(), 1);
    EXPECT_EQ(count_mappings(MORVA_FAKE_OPENCL_DIR), 0);
    EXPECT_EQ(m_cl->terminate(), 1);

    // start() initialises on demand after a terminate.
    ASSERT_EQ(m_cl->start(), 1);
    expect_inventory(m_cl, m_reference);
    morva::Kernel::get()->unload_plugin(m_cl);
    EXPECT_EQ(count_mappings(MORVA_FAKE_OPENCL_DIR), 0);
    // Unloading also unmaps the plugin's own library.
    EXPECT_EQ(count_mappings("plugin_morva_opencl_x64"), 0);
}

} // namespace
