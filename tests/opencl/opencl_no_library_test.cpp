// SPDX-License-Identifier: MIT
// The plug-in where "libOpenCL.so.1" cannot be opened. The system's ICD
// loader sits in a folder the dynamic loader always searches, so the test
// runs with a folder first in the search path whose libOpenCL.so.1 is no
// shared object: the name resolves to it and dlopen fails, as it does
// where no OpenCL is installed.
#include "opencl_test_support.h"

#include "support/log_capture.h"
#include "support/proc_maps.h"

#include <morva/core/kernel.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace morva_test;

TEST(OpenCLNoLibrary, InitializeAndStartFailAndSayWhy)
{
    void* library = dlopen("libOpenCL.so.1", RTLD_LAZY);
    if (library)
        dlclose(library);
    ASSERT_EQ(library, nullptr) << "libOpenCL.so.1 opens in this environment";

    LogCapture log;
    morva::OpenCLPlugin* cl = load_opencl_plugin();
    ASSERT_NE(cl, nullptr);
    log.clear();
    EXPECT_EQ(cl->initialize(), 0);
    std::vector<std::string> expected = {
        " <o> " + plugin_line(cl, "initialize()"),
        " <*> morva OpenCL plugin - OpenCL compute layer plugin - unable to load libOpenCL.so.",
        " <*> " + plugin_line(cl, "initialize() failed."),
    };
    EXPECT_EQ(log.entries(), expected);

    log.clear();
    EXPECT_EQ(cl->start(), 0);
    EXPECT_EQ(log.entries(), expected) << "start() tries to initialise again";
    EXPECT_TRUE(succeeding_queries(cl, 0, 0).empty());
    EXPECT_EQ(cl->stop(), 1);
    EXPECT_EQ(cl->terminate(), 1);
    morva::Kernel::get()->unload_plugin(cl);
    EXPECT_EQ(count_mappings("plugin_morva_opencl_x64"), 0);
}
