// SPDX-License-Identifier: MIT
// The plug-in against a runtime library that lacks clGetDeviceInfo.
#include "opencl_test_support.h"

#include "support/log_capture.h"
#include "support/proc_maps.h"

#include <morva/core/kernel.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace morva_test;

// First it checks with dlopen and dlsym that the libOpenCL.so.1 found by the search path exports
// clGetPlatformIDs but not clGetDeviceInfo, so a failure can only come from the one absent entry
// point. Unlike a library that will not open, this failure writes no "morva OpenCL plugin" reason
// line, only the call line and the failure line.
TEST(OpenCLMissingEntryPoint, InitializeFailsWithOneLine)
{
    void* library = dlopen("libOpenCL.so.1", RTLD_LAZY);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(dlsym(library, "clGetDeviceInfo"), nullptr) << "the wrong library is found";
    EXPECT_NE(dlsym(library, "clGetPlatformIDs"), nullptr);
    dlclose(library);

    LogCapture log;
    morva::OpenCLPlugin* cl = load_opencl_plugin();
    ASSERT_NE(cl, nullptr);
    // Drops the lines written while loading, so the comparison sees only what initialize() writes.
    log.clear();
    EXPECT_EQ(cl->initialize(), 0);
    EXPECT_EQ(log.entries(), (std::vector<std::string>{" <o> " + plugin_line(cl, "initialize()"),
                                                       " <*> " + plugin_line(cl, "initialize() failed.")}));
    EXPECT_EQ(cl->start(), 0);
    EXPECT_TRUE(succeeding_queries(cl, 0, 0).empty());
    EXPECT_EQ(log.count("morva OpenCL plugin"), 0u);
    morva::Kernel::get()->unload_plugin(cl);
    // No mapping of the plug-in's file may remain once it is unloaded.
    EXPECT_EQ(count_mappings("plugin_morva_opencl_x64"), 0);
}

TEST(OpenCLMissingEntryPoint, RetriedInitializeHoldsOneHandle)
{
    morva::OpenCLPlugin* cl = load_opencl_plugin();
    ASSERT_NE(cl, nullptr);
    // The fake library must not be mapped yet, so the later mapping counts reflect only handles
    // taken during this test.
    ASSERT_EQ(count_mappings(MORVA_FAKE_OPENCL_DIR), 0);
    EXPECT_EQ(cl->initialize(), 0);
    // The second call is the retry: it must not open the library a second time.
    EXPECT_EQ(cl->initialize(), 0);
    EXPECT_EQ(cl->start(), 0);
    // The failed initialisations leave the library open. Beside one handle
    // of our own, the plug-in may hold one: closing two must unload it.
    void* library = dlopen("libOpenCL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << "the plug-in keeps no handle";
    dlclose(library);
    EXPECT_GT(count_mappings(MORVA_FAKE_OPENCL_DIR), 0) << "the plug-in's own handle is gone";
    dlclose(library);
    EXPECT_EQ(count_mappings(MORVA_FAKE_OPENCL_DIR), 0) << "the plug-in opened the library more than once";
    morva::Kernel::get()->unload_plugin(cl);
}
