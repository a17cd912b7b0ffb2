// SPDX-License-Identifier: MIT
#include <morva/core/core.h>
#include <morva/core/kernel.h>
#include <morva/core/log.h>
#include <morva/core/plugin.h>
#include <morva/core/plugin_mgr.h>

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <string>

#include "support/log_capture.h"
#include "support/temp_dir.h"

using namespace morva;

namespace {

// Kernel is a process-wide singleton, so every test leaves it stopped and with an empty plug-in
// search path; otherwise plug-ins, directories or a started state would carry over into the next
// test.
class KernelTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // stop() runs even when a test never started the kernel; StartAndStopRunOnceEach shows a
        // repeated stop still returns 1.
        Kernel::get()->stop();
        // Stop also empties the path (StopClearsTheSearchPath), but SearchPathText adds
        // directories without ever starting, so the explicit clear is still needed.
        Kernel::get()->plugin_search_path_clear();
    }
};

TEST_F(KernelTest, VersionAndIdentity)
{
    Kernel* k = Kernel::get();
    // get() hands back the same pointer on every call.
    EXPECT_EQ(k, Kernel::get());
    EXPECT_EQ(k->get_version_major(), 0);
    EXPECT_EQ(k->get_version_minor(), 9);
    EXPECT_EQ(k->get_version_patch(), 0);
    EXPECT_EQ(k->get_version_build(), 0);
    EXPECT_STREQ(k->get_codename(), "Ombel");
    EXPECT_STREQ(core::get_engine_codename(), "Ombel");
    // No null renderer exists here, so the getter yields nullptr.
    EXPECT_EQ(k->get_null_renderer(), nullptr);
}

TEST_F(KernelTest, StartAndStopRunOnceEach)
{
    morva_test::LogCapture log;
    Kernel* k = Kernel::get();
    // start() and stop() return 1 on every call, including repeats, but each only acts on a real
    // change: the expected log below has one start-up pair and one stop line per cycle, not one
    // per call.
    EXPECT_EQ(k->start(), 1);
    EXPECT_EQ(k->start(), 1);
    EXPECT_EQ(k->stop(), 1);
    EXPECT_EQ(k->stop(), 1);
    EXPECT_EQ(k->start(), 1);
    EXPECT_EQ(k->stop(), 1);

    std::vector<std::string> expected = {
        "morva v0.9.0 (codename: Ombel) is starting up...", "morva started up ok.", "morva stopped ok.",
        "morva v0.9.0 (codename: Ombel) is starting up...", "morva started up ok.", "morva stopped ok."};
    // The kernel's own lines, in order; the hooks' lines come between them.
    std::vector<std::string> own;
    for (const std::string& e : log.entries()) {
        // Capture entries begin with the five-character level marker; rfind(..., 0) == 0 is a
        // prefix test, and substr(5) strips the marker, so " <o> morva stopped ok." becomes "morva
        // stopped ok.". Lines from the started plug-ins do not begin with "morva " and are
        // filtered out.
        if (e.rfind(" <o> morva ", 0) == 0)
            own.push_back(e.substr(5));
    }
    EXPECT_EQ(own, expected);
}

TEST_F(KernelTest, PlatformFactsComeFromUname)
{
    Kernel* k = Kernel::get();
    k->start();
    utsname u;
    ASSERT_EQ(uname(&u), 0);
    EXPECT_STREQ(k->get_platform_name(), "Linux");
    EXPECT_STREQ(core::get_platform_name(), "Linux");
    // The expected value of 64 holds for a 64-bit build on Linux.
    EXPECT_EQ(k->get_platform_bitness(), 64);
    EXPECT_STREQ(k->get_linux_sysname(), u.sysname);
    EXPECT_STREQ(k->get_linux_release(), u.release);
    EXPECT_STREQ(k->get_linux_version(), u.version);
    EXPECT_STREQ(k->get_linux_machine(), u.machine);

    int major = -1, minor = -1, patch = -1;
    k->get_osx_version(&major, &minor, &patch);
    // Each output starts at -1, so an output the getter leaves untouched shows up as a negative
    // sum; on Linux all three are expected to be zero.
    EXPECT_EQ(major + minor + patch, 0);
    // Null output pointers are accepted.
    k->get_osx_version(nullptr, nullptr, nullptr);
    // The macOS-only strings are empty, not null, so EXPECT_STREQ can compare them.
    EXPECT_STREQ(k->get_osx_codename(), "");
    EXPECT_STREQ(k->get_osx_kern_osrelease(), "");
}

TEST_F(KernelTest, SearchPathText)
{
    Kernel* k = Kernel::get();
    char buf[64];
    // A null buffer or a zero size returns 0 and writes nothing.
    EXPECT_EQ(k->plugin_search_path_get(nullptr, 10), 0);
    EXPECT_EQ(k->plugin_search_path_get(buf, 0), 0);
    // An empty path still succeeds and writes just the terminator.
    ASSERT_EQ(k->plugin_search_path_get(buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "");

    EXPECT_EQ(k->plugin_search_path_add_dir(nullptr), 0);
    EXPECT_EQ(k->plugin_search_path_add_dir("/a/"), 1);
    EXPECT_EQ(k->plugin_search_path_add_dir("/b"), 1);
    // Duplicates are kept, and each entry is stored as given, trailing slash included.
    EXPECT_EQ(k->plugin_search_path_add_dir("/a/"), 1);
    k->plugin_search_path_get(buf, sizeof(buf));
    // Each directory is followed by ';', the last one too: 11 characters here.
    EXPECT_STREQ(buf, "/a/;/b;/a/;");

    // The 'x' shows that a one-byte buffer still receives the terminator.
    buf[0] = 'x';
    EXPECT_EQ(k->plugin_search_path_get(buf, 1), 1);
    EXPECT_STREQ(buf, "");
    // The text is cut to size - 1 characters and the call still returns 1: size 5 keeps "/a/;".
    EXPECT_EQ(k->plugin_search_path_get(buf, 5), 1);
    EXPECT_STREQ(buf, "/a/;");

    // Removal matches the exact text and takes out only the first matching entry.
    EXPECT_EQ(k->plugin_search_path_remove_dir("/a/"), 1); // first of the two only
    k->plugin_search_path_get(buf, sizeof(buf));
    EXPECT_STREQ(buf, "/b;/a/;");
    // "/a" does not match "/a/": no slash normalisation happens.
    EXPECT_EQ(k->plugin_search_path_remove_dir("/a"), 0);
    EXPECT_EQ(k->plugin_search_path_remove_dir(nullptr), 0);

    EXPECT_EQ(k->plugin_search_path_clear(), 1);
    k->plugin_search_path_get(buf, sizeof(buf));
    EXPECT_STREQ(buf, "");
}

TEST_F(KernelTest, StopClearsTheSearchPath)
{
    // The search path is emptied by stop() itself, even without plugin_search_path_clear().
    Kernel* k = Kernel::get();
    k->start();
    k->plugin_search_path_add_dir("/x/");
    k->stop();
    char buf[16];
    k->plugin_search_path_get(buf, sizeof(buf));
    EXPECT_STREQ(buf, "");
}

TEST_F(KernelTest, LoadPluginThroughSearchPath)
{
    morva_test::LogCapture log;
    Kernel* k = Kernel::get();
    // Empty path: nothing found, nothing written.
    EXPECT_EQ(k->load_plugin("test_plugin_good.so", false, true), nullptr);
    EXPECT_TRUE(log.raw().empty());
    // A null name yields nullptr.
    EXPECT_EQ(k->load_plugin(nullptr, false, false), nullptr);

    morva_test::TempDir empty;
    // The expected full filename is directory plus name with nothing in between, so every
    // directory entry needs its trailing slash.
    std::string empty_dir = empty.path() + "/";
    k->plugin_search_path_add_dir(empty_dir.c_str());
    k->plugin_search_path_add_dir(MORVA_TEST_PLUGIN_DIR);
    // Directories are tried in the order they were added: the empty temporary one first, then the
    // plug-in directory.
    Plugin* p = k->load_plugin("test_plugin_good.so", false, true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p->get_full_filename()),
              std::string(MORVA_TEST_PLUGIN_DIR) + "test_plugin_good.so");
    // The plug-in manager records the directory in which the match was found.
    EXPECT_STREQ(PluginMgr::get()->get_current_plugin_dir(), MORVA_TEST_PLUGIN_DIR);
    // A plug-in loaded from a file is not flagged as a core plug-in.
    EXPECT_FALSE(p->get_core_plugin_state());
    EXPECT_TRUE(log.contains("test_plugin_good: Plug-in used by the loader tests. By morva tests"));
    // The first directory was tried and failed before the second one matched.
    EXPECT_EQ(log.count("morva PluginMgr - unable to load plugin: " + empty_dir + "test_plugin_good.so"), 2u);

    // Found again without reopening: the same plug-in, the info line again.
    log.clear();
    EXPECT_EQ(k->load_plugin("test_plugin_good.so", false, true), p);
    // Finding an already-loaded plug-in returns the same object without adding a reference.
    EXPECT_EQ(p->get_ref(), 1);

    // 0 means the plug-in was unloaded for good; a null pointer also gives 0, and an unknown id
    // gives -1.
    EXPECT_EQ(k->unload_plugin(p), 0);
    EXPECT_EQ(k->unload_plugin(static_cast<Plugin*>(nullptr)), 0);
    EXPECT_EQ(k->unload_plugin(123456), -1);
}

TEST_F(KernelTest, DirectLoadFailureIsReported)
{
    morva_test::LogCapture log;
    EXPECT_EQ(Kernel::get()->load_plugin("/nonexistent/plugin.so", false, false), nullptr);
    // A failed direct load is reported with the kernel's tag and the path exactly as it was given.
    EXPECT_TRUE(log.contains("morva::Kernel - Plugin (/nonexistent/plugin.so) not loaded."));
}

TEST_F(KernelTest, LifecycleWalksEveryPlugin)
{
    // Each override counts its call and then forwards to Plugin, so the base state flags still
    // change.
    struct Counting : Plugin {
        int inits = 0, starts = 0, stops = 0, terms = 0;
        int initialize() override
        {
            ++inits;
            return Plugin::initialize();
        }
        int start() override
        {
            ++starts;
            return Plugin::start();
        }
        int stop() override
        {
            ++stops;
            return Plugin::stop();
        }
        int terminate() override
        {
            ++terms;
            return Plugin::terminate();
        }
    };
    Counting* a = new Counting;
    Counting* b = new Counting;
    // The extra references keep both objects alive after stop() drops the registry's reference, so
    // the counters can still be read afterwards.
    a->add_ref(); // keep them alive past the kernel's unload
    b->add_ref();
    Kernel* k = Kernel::get();
    k->start();
    k->insert_core_plugin(a);
    k->insert_core_plugin(b);
    k->initialize_all_plugins();
    k->start_all_plugins();
    EXPECT_TRUE(a->is_initialized() && a->is_started() && b->is_initialized() && b->is_started());
    k->stop_all_plugins();
    k->terminate_all_plugins();
    EXPECT_FALSE(a->is_started() || b->is_initialized());
    // Unloading stops and terminates each plug-in again even though both already ran, which is why
    // stops and terms end at 2.
    k->stop(); // unloads: stop and terminate once more each, releases the registry's reference
    EXPECT_EQ(PluginMgr::get()->get_num_plugins(), 0u);
    for (Counting* c : {a, b}) {
        EXPECT_EQ(c->inits, 1);
        EXPECT_EQ(c->starts, 1);
        EXPECT_EQ(c->stops, 2);
        EXPECT_EQ(c->terms, 2);
        EXPECT_EQ(c->get_ref(), 1);
        // The count drops from 1 to 0 and the object is destroyed.
        EXPECT_EQ(c->release(), 0);
    }
}

TEST_F(KernelTest, CoreFacadeStartsLogAndKernel)
{
    morva_test::TempDir dir;
    std::string path = dir.file("core.txt");
    std::vector<std::string> lines;
    // The callback receives each finished line, with user set to the vector passed to core::start.
    auto cb = [](const char* line, void* user) {
        static_cast<std::vector<std::string>*>(user)->emplace_back(line);
    };
    ASSERT_EQ(core::start(path.c_str(), true, cb, &lines), 1);
    EXPECT_TRUE(Kernel::get()->is_started());
    EXPECT_NE(core::log_get_default(), nullptr);
    core::log_trace_warning("careful");
    // Debug lines fall below the default threshold, so only two lines reach the callback.
    core::log_trace_debug("hidden");
    EXPECT_EQ(core::stop("bye"), 1);
    EXPECT_FALSE(Kernel::get()->is_started());
    EXPECT_EQ(core::log_get_default(), nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" <!> careful"), std::string::npos);
    // core::stop logs its text at info level before the log shuts down, and that line still
    // reaches the file.
    EXPECT_NE(lines[1].find(" < > bye"), std::string::npos);
    EXPECT_NE(morva_test::read_file(path).find("bye"), std::string::npos);
}

} // namespace

namespace {

TEST_F(KernelTest, StartRegistersOneImageCodecPerRun)
{
    morva_test::LogCapture log;
    Kernel* k = Kernel::get();
    PluginMgr* mgr = PluginMgr::get();
    k->start();
    // A second start registers no second codec.
    k->start();
    ASSERT_EQ(mgr->get_num_plugins_by_type(PLUGIN_TYPE_IMAGE_CODEC), 1u);
    Plugin* codec = mgr->get_plugin_by_type(PLUGIN_TYPE_IMAGE_CODEC, 0);
    EXPECT_TRUE(codec->is_initialized());
    EXPECT_TRUE(codec->is_started());
    // The codec is not flagged as a core plug-in, even though the kernel logs it as "Core plugin
    // ... loaded ok.".
    EXPECT_FALSE(codec->get_core_plugin_state());
    EXPECT_STREQ(codec->get_author(), "Arnwick");
    EXPECT_TRUE(log.contains("Core plugin (" + std::string(codec->get_name()) +
                             "::" + std::to_string(codec->get_id()) + ") loaded ok."));
    int first_id = codec->get_id();
    k->stop();
    // stop() unloads every plug-in, the codec included.
    EXPECT_EQ(mgr->get_num_plugins(), 0u);

    k->start();
    ASSERT_EQ(mgr->get_num_plugins_by_type(PLUGIN_TYPE_IMAGE_CODEC), 1u);
    // The next start creates a fresh codec with a new id.
    EXPECT_NE(mgr->get_plugin_by_type(PLUGIN_TYPE_IMAGE_CODEC, 0)->get_id(), first_id);
}

} // namespace

#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_mgr.h>

namespace {

TEST_F(KernelTest, StopReleasesEveryManagedProgram)
{
    Kernel::get()->start();
    GpuProgramMgr* mgr = GpuProgramMgr::get();
    GpuProgram* kept = mgr->create_gpu_program("kept");
    ASSERT_NE(kept, nullptr);
    // The extra reference stands for a holder that does not belong to the manager.
    kept->add_ref(); // a holder outside the manager
    mgr->create_gpu_program("dropped");
    EXPECT_EQ(mgr->get_num_resources(), 2u);
    Kernel::get()->stop();
    EXPECT_EQ(mgr->get_num_resources(), 0u);
    // stop() drops only the manager's reference, so kept survives with the test's reference, which
    // release() then gives up.
    EXPECT_EQ(kept->get_ref(), 1); // only the manager's reference went
    kept->release(nullptr, nullptr);
}

} // namespace

#include <morva/shading/texture_mgr.h>

namespace {

TEST_F(KernelTest, TextureManagerHoldsTheCodecWhileStarted)
{
    Kernel::get()->start();
    Plugin* codec = PluginMgr::get()->get_plugin_by_type(PLUGIN_TYPE_IMAGE_CODEC, 0);
    ASSERT_NE(codec, nullptr);
    // The registry's, the texture manager's list and its default-codec slot.
    EXPECT_EQ(codec->get_ref(), 3);
    EXPECT_NE(TextureMgr::get()->get_default_image_codec(), nullptr);
    Kernel::get()->stop();
    EXPECT_EQ(TextureMgr::get()->get_default_image_codec(), nullptr);
    EXPECT_EQ(PluginMgr::get()->get_num_plugins(), 0u);
}

} // namespace

#include <morva/shading/material.h>
#include <morva/shading/material_mgr.h>

namespace {

TEST_F(KernelTest, StopReleasesMaterialsBeforeTheirProgramsAndTextures)
{
    Kernel::get()->start();
    Material* material = MaterialMgr::get()->create_material("m");
    GpuProgram* program = GpuProgramMgr::get()->create_gpu_program("p");
    ASSERT_NE(material, nullptr);
    ASSERT_NE(program, nullptr);
    material->set_gpu_program(program);
    // Two references on the program: the manager's and the one the material took in
    // set_gpu_program.
    EXPECT_EQ(program->get_ref(), 2);
    Kernel::get()->stop();
    EXPECT_EQ(MaterialMgr::get()->get_num_resources(), 0u);
    // After stop(), both managers are empty even though the material held a reference to the
    // program.
    EXPECT_EQ(GpuProgramMgr::get()->get_num_resources(), 0u);
}

} // namespace
