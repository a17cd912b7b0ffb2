// SPDX-License-Identifier: MIT
// The headless window's failures that the system's EGL decides: no EGL
// library at all, and a driver that refuses the context. This executable
// puts its own dlopen in front of the C library's, so that "libEGL.so.1"
// is missing, or is a stand-in that refuses contexts
// (egl_refusing_driver.cpp). EGL is opened once per process, so each case
// runs in a process of its own (a death-test child).
#include "support/log_capture.h"

#include <morva/core/kernel.h>
#include <morva/core/plugin_mgr.h>
#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/window/render_window.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {

enum class Egl { system, missing, refusing };
Egl g_egl = Egl::system;

} // namespace

extern "C" void* dlopen(const char* file, int flags) noexcept
{
    using Open = void* (*)(const char*, int);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    if (file && strcmp(file, "libEGL.so.1") == 0) {
        if (g_egl == Egl::missing)
            return nullptr;
        if (g_egl == Egl::refusing)
            return real(MORVA_TEST_REFUSING_EGL, flags);
    }
    return real(file, flags);
}

namespace {

using namespace morva;

// In the child: a headless window's initialize, which must fail with
// exactly one line at warning level or above, that line being `expected`
// (an error); and the renderer then must not start. Exits 0 when all holds,
// printing what did not otherwise.
[[noreturn]] void expect_one_failure_line(const std::string& expected)
{
    bool ok = true;
    {
        morva_test::LogCapture log;
        Renderer* renderer = Kernel::get()->load_core_opengl_renderer_plugin(true);
        RenderWindow* window = renderer ? renderer->create_headless_render_window() : nullptr;
        RenderWindow_ExtraData extra;
        extra.core_profile = true;
        if (!window || window->initialize(nullptr, nullptr, 32, 32, "Off", nullptr, &extra) != 0) {
            fprintf(stderr, "initialize did not fail\n");
            ok = false;
        }
        size_t lines = 0;
        for (const std::string& entry : log.entries()) {
            if (entry.rfind(" <*> ", 0) != 0 && entry.rfind(" <!> ", 0) != 0)
                continue;
            ++lines;
            if (entry.rfind(" <*> " + expected, 0) != 0) {
                fprintf(stderr, "unexpected line: %s\n", entry.c_str());
                ok = false;
            }
        }
        if (lines != 1) {
            fprintf(stderr, "%zu warning or error lines, not 1\n", lines);
            ok = false;
        }
        if (window && (window->apply_context(true) != 0 || window->display_framebuffer() != 0)) {
            fprintf(stderr, "the failed window acts as if it had a context\n");
            ok = false;
        }
        if (renderer && renderer->start() != 0) {
            fprintf(stderr, "the renderer started without a context\n");
            ok = false;
        }
        if (renderer)
            PluginMgr::get()->unload_plugin(renderer);
    }
    fflush(stderr);
    _exit(ok ? 0 : 1);
}

class HeadlessEglFaultTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(HeadlessEglFaultTest, NoEglLibraryFailsWithOneLine)
{
    EXPECT_EXIT(
        {
            g_egl = Egl::missing;
            expect_one_failure_line(
                "morva::RenderWindowEGL - initialize() - no EGL: libEGL.so.1 could not be "
                "opened (");
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(HeadlessEglFaultTest, RefusedContextFailsWithOneLine)
{
    EXPECT_EXIT(
        {
            g_egl = Egl::refusing;
            setenv("MORVA_TEST_EGL_REFUSE", "all", 1);
            expect_one_failure_line("morva::RenderWindowEGL - initialize() - the driver refused an OpenGL "
                                    "context (EGL_BAD_MATCH, 0x3009).");
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(HeadlessEglFaultTest, RefusedProfileContextFailsWithOneLine)
{
    EXPECT_EXIT(
        {
            g_egl = Egl::refusing;
            setenv("MORVA_TEST_EGL_REFUSE", "versioned", 1);
            expect_one_failure_line("morva::RenderWindowEGL - initialize() - the driver refused an OpenGL ");
        },
        ::testing::ExitedWithCode(0), "");
}

// The same stand-in that refuses nothing gives a working window: the
// faults above are the refusals, not the stand-in.
TEST_F(HeadlessEglFaultTest, StandInThatRefusesNothingWorks)
{
    EXPECT_EXIT(
        {
            g_egl = Egl::refusing;
            unsetenv("MORVA_TEST_EGL_REFUSE");
            Renderer* renderer = Kernel::get()->load_core_opengl_renderer_plugin(true);
            RenderWindow* window = renderer->create_headless_render_window();
            const bool ok = window->initialize(nullptr, nullptr, 32, 32, "Off", nullptr, nullptr) == 1 &&
                            renderer->start() == 1;
            PluginMgr::get()->unload_plugin(renderer);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// A host that never asks for a headless window loads no EGL: the engine
// does not link it, and its X11 window and renderer do not open it.
TEST(HeadlessEglLoading, HostWithoutAHeadlessWindowLoadsNoEgl)
{
    EXPECT_EXIT(
        {
            Renderer* renderer = Kernel::get()->load_core_opengl_renderer_plugin(true);
            RenderWindow* window = renderer->create_render_window();
            renderer->initialize();
            const bool loaded_before = dlopen("libEGL.so.1", RTLD_NOW | RTLD_NOLOAD) != nullptr;
            // Asking for a headless window is what opens it.
            RenderWindow* headless = renderer->create_headless_render_window();
            headless->initialize(nullptr, nullptr, 8, 8, "Off", nullptr, nullptr);
            const bool loaded_after = dlopen("libEGL.so.1", RTLD_NOW | RTLD_NOLOAD) != nullptr;
            const bool ok = window && !loaded_before && loaded_after;
            PluginMgr::get()->unload_plugin(renderer);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
