// SPDX-License-Identifier: MIT
// The plug-in against the machine's real OpenCL runtime (PoCL), checked
// against direct OpenCL calls made by the test itself.
#include "opencl_test_support.h"

#include "support/build_info_format.h"
#include "support/log_capture.h"
#include "support/proc_maps.h"

#include <morva/core/kernel.h>
#include <morva/core/opencl_plugin.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using namespace morva_test;

namespace {

// Before every test the fixture reads the runtime's own report and loads a fresh plug-in. m_log is
// built with the fixture, before SetUp loads anything.
class OpenCLRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Several tests index platform 0, device 0 directly, so at least one platform with at
        // least one device is required.
        ASSERT_TRUE(read_opencl_reference(m_reference, true)) << "no usable OpenCL runtime";
        ASSERT_FALSE(m_reference.empty());
        ASSERT_FALSE(m_reference[0].devices.empty());
        m_cl = load_opencl_plugin();
        ASSERT_NE(m_cl, nullptr);
    }

    // Unloading all plug-ins, rather than m_cl, still works after a test has unloaded m_cl and
    // loaded the plug-in again, or has left it null.
    void TearDown() override { morva::Kernel::get()->unload_all_plugins(); }

    LogCapture m_log;
    std::vector<ReferencePlatform> m_reference;
    morva::OpenCLPlugin* m_cl = nullptr;
};

TEST_F(OpenCLRuntimeTest, IdentifiesItself)
{
    EXPECT_STREQ(m_cl->get_name(), "morva_plugin_opencl");
    EXPECT_STREQ(m_cl->get_description(), "OpenCL computing plugin (OpenCL 1.1, 1.2).");
    EXPECT_STREQ(m_cl->get_author(), "Arnwick");
    EXPECT_EQ(m_cl->get_version_major(), 0);
    EXPECT_EQ(m_cl->get_version_minor(), 1);
    EXPECT_EQ(m_cl->get_version_patch(), 0);
    EXPECT_EQ(m_cl->get_type(), morva::PLUGIN_TYPE_OPENCL);
    // On failure the build string is printed, to show which part of its format did not match.
    EXPECT_TRUE(morva_test::is_build_info(m_cl->get_build_info())) << m_cl->get_build_info();
}

TEST_F(OpenCLRuntimeTest, StartReadsWhatTheRuntimeReportsAndLogsIt)
{
    m_log.clear();
    // No initialize() call comes first: the expected log begins with "initialize()", so start()
    // initialises the plug-in itself.
    ASSERT_EQ(m_cl->start(), 1);
    EXPECT_EQ(m_log.texts(), expected_start_log(m_cl, m_reference));
    expect_inventory(m_cl, m_reference);
}

// PoCL ends its lists without a space: the last name must not be lost.
TEST_F(OpenCLRuntimeTest, KeepsTheLastDeviceExtension)
{
    const std::string& list = m_reference[0].devices[0].extensions;
    ASSERT_FALSE(list.empty());
    ASSERT_NE(list.back(), ' ') << "this runtime ends its list with a space";
    // Takes the text after the last space, e.g. "cl_khr_fp64 cl_khr_icd" gives "cl_khr_icd". With
    // no space at all, npos + 1 wraps to 0 and the whole list is the one name.
    std::string last = list.substr(list.find_last_of(' ') + 1);
    ASSERT_EQ(m_cl->start(), 1);
    std::vector<std::string> names = device_extension_names(m_cl, 0, 0);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), last);
}

TEST_F(OpenCLRuntimeTest, StopFreesTheInventoryAndStartReadsItAgain)
{
    ASSERT_EQ(m_cl->start(), 1);
    m_log.clear();
    // A second start() still returns 1, but it writes nothing and does not read the runtime again.
    EXPECT_EQ(m_cl->start(), 1) << "second start keeps the first inventory";
    EXPECT_TRUE(m_log.texts().empty());

    EXPECT_EQ(m_cl->stop(), 1);
    EXPECT_EQ(m_log.texts(), std::vector<std::string>{plugin_line(m_cl, "stop()")});
    // After stop() no query answers, and a second stop() still returns 1.
    EXPECT_TRUE(succeeding_queries(m_cl, 0, 0).empty());
    EXPECT_EQ(m_cl->stop(), 1);

    m_log.clear();
    ASSERT_EQ(m_cl->start(), 1);
    EXPECT_EQ(m_log.count("morva OpenCL plugin - initializing OpenCL data..."), 1u);
    // stop() leaves the plug-in initialised, so the restart reads the data once without calling
    // initialize() again.
    EXPECT_EQ(m_log.count("initialize()"), 0u) << "still initialised";
    expect_inventory(m_cl, m_reference);
}

TEST_F(OpenCLRuntimeTest, TerminateAndUnloadCloseThePlugin)
{
    ASSERT_EQ(m_cl->start(), 1);
    ASSERT_GT(count_mappings("plugin_morva_opencl_x64"), 0);
    m_log.clear();
    // Unloading goes through stop() and then terminate(), in that order, as the first two logged
    // lines show.
    EXPECT_EQ(morva::Kernel::get()->unload_plugin(m_cl), 0);
    // Cleared so that nothing later uses the unloaded plug-in.
    m_cl = nullptr;
    std::vector<std::string> texts = m_log.texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_NE(texts[0].find("- stop()"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("- terminate()"), std::string::npos) << texts[1];
    EXPECT_EQ(count_mappings("plugin_morva_opencl_x64"), 0);

    // A fresh load starts over: initialise, read, answer.
    m_cl = load_opencl_plugin();
    ASSERT_NE(m_cl, nullptr);
    ASSERT_EQ(m_cl->start(), 1);
    expect_inventory(m_cl, m_reference);
}

TEST_F(OpenCLRuntimeTest, QueriesFailOutsideTheInventoryWithoutLogging)
{
    unsigned int count = 0;
    // Before start() there is no inventory, so even the platform count is refused with 0.
    EXPECT_EQ(m_cl->get_num_platforms(&count), 0) << "not started";
    EXPECT_TRUE(succeeding_queries(m_cl, 0, 0).empty());

    ASSERT_EQ(m_cl->start(), 1);
    // Once started, every query in the table answers for platform 0, device 0.
    EXPECT_EQ(succeeding_queries(m_cl, 0, 0).size(), opencl_queries().size());

    unsigned int platforms = 0, devices = 0;
    ASSERT_EQ(m_cl->get_num_platforms(&platforms), 1);
    ASSERT_EQ(m_cl->get_num_devices(0, &devices), 1);
    m_log.clear();
    for (const OpenCLQuery& query : opencl_queries()) {
        SCOPED_TRACE(query.name);
        // get_num_platforms takes no index, so only the others are probed with an index one past
        // the last (equal to the count) and with UINT_MAX.
        if (query.name != std::string("get_num_platforms")) {
            EXPECT_FALSE(query.call(m_cl, platforms, 0)) << "platform index = count";
            EXPECT_FALSE(query.call(m_cl, UINT_MAX, 0));
        }
        if (query.takes_device) {
            EXPECT_FALSE(query.call(m_cl, 0, devices)) << "device index = count";
            EXPECT_FALSE(query.call(m_cl, 0, UINT_MAX));
        }
    }
    // An out-of-range extension index is refused too, and none of the refusals above may write a
    // log line.
    EXPECT_EQ(m_cl->get_device_extension(0, 0, ULONG_MAX), nullptr);
    EXPECT_TRUE(m_log.texts().empty());
}

TEST_F(OpenCLRuntimeTest, NullOutputsAreRefusedOrSkipped)
{
    ASSERT_EQ(m_cl->start(), 1);
    const ReferencePlatform& ref = m_reference[0];
    // Single outputs: nothing to answer into.
    EXPECT_EQ(m_cl->get_num_platforms(nullptr), 0);
    EXPECT_EQ(m_cl->get_num_devices(0, nullptr), 0);
    EXPECT_EQ(m_cl->get_device_type(0, 0, nullptr), 0);

    // Several outputs: the null ones are skipped, the others filled.
    char name[128] = {};
    // Only the name buffer is given; the call still succeeds and fills just that one.
    EXPECT_EQ(m_cl->get_platform_info(0, nullptr, name, nullptr), 1);
    EXPECT_EQ(name, field_text(ref.name));
    char driver[128] = {};
    EXPECT_EQ(m_cl->get_device_info(0, 0, nullptr, nullptr, nullptr, driver), 1);
    EXPECT_EQ(driver, field_text(ref.devices[0].driver_version));
    unsigned int clock = 0;
    EXPECT_EQ(m_cl->get_device_compute_units_info(0, 0, nullptr, &clock, nullptr), 1);
    EXPECT_EQ(clock, ref.devices[0].clock_mhz);
    unsigned long height = 0, depth = 0;
    EXPECT_EQ(m_cl->get_CL_DEVICE_IMAGE2D_MAX_size(0, 0, nullptr, &height), 1);
    EXPECT_EQ(height, ref.devices[0].image2d[1]);
    EXPECT_EQ(m_cl->get_CL_DEVICE_IMAGE3D_MAX_size(0, 0, nullptr, nullptr, &depth), 1);
    EXPECT_EQ(depth, ref.devices[0].image3d[2]);
    // Even with every output null, these multi-output queries report success.
    EXPECT_EQ(m_cl->get_platform_info(0, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(m_cl->get_CL_DEVICE_IMAGE3D_MAX_size(0, 0, nullptr, nullptr, nullptr), 1);
}

} // namespace
