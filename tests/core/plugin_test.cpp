// SPDX-License-Identifier: MIT
#include <morva/core/kernel.h>
#include <morva/core/plugin.h>
#include <morva/core/plugin_mgr.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/log_capture.h"
#include "support/proc_maps.h"
#include "support/temp_dir.h"

using namespace morva;

namespace {

// MORVA_TEST_PLUGIN_DIR is joined directly with the file names, so it must end in '/'.
const std::string kDir = MORVA_TEST_PLUGIN_DIR;
const std::string kGood = kDir + "test_plugin_good.so";
const std::string kNoCreate = kDir + "test_plugin_nocreate.so";
const std::string kNullCreate = kDir + "test_plugin_nullcreate.so";

// A built-in plug-in that reports its own destruction.
class Builtin : public Plugin {
public:
    // Plug-ins default to the 3D-loader type; LookupsByIdIndexAndType passes other types.
    explicit Builtin(bool* destroyed, PLUGIN_TYPE type = PLUGIN_TYPE_LOADER3D) : m_destroyed(destroyed)
    {
        set_name("builtin");
        set_type(type);
    }
    // The flag lets tests see exactly when the last reference destroys the plug-in.
    ~Builtin() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

class PluginMgrTest : public ::testing::Test {
protected:
    // Every plug-in a test left registered is unloaded, so the next test starts with an empty
    // registry.
    void TearDown() override { PluginMgr::get()->unload_all_plugins(); }
    morva_test::LogCapture log;
};

TEST_F(PluginMgrTest, LoadsSharedObjectAndUnloadsItCompletely)
{
    PluginMgr* mgr = PluginMgr::get();
    // count_mappings counts the process mappings that name the library; 0 shows it is not mapped
    // before the load.
    ASSERT_EQ(morva_test::count_mappings("test_plugin_good.so"), 0);
    int id = mgr->load_plugin(kGood.c_str(), false);
    ASSERT_GT(id, 1);
    Plugin* p = mgr->get_plugin(id);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->get_name(), "test_plugin_good");
    EXPECT_EQ(p->get_type(), PLUGIN_TYPE_OPENCL);
    // The version 1.2.3 folds to 1*100 + 2*10 + 3 = 123.
    EXPECT_EQ(p->get_version_major() * 100 + p->get_version_minor() * 10 + p->get_version_patch(), 123);
    EXPECT_EQ(p->get_ref(), 1);
    EXPECT_EQ(kGood, p->get_full_filename());
    EXPECT_NE(p->get_dynlib_handle(), nullptr);
    EXPECT_GT(morva_test::count_mappings("test_plugin_good.so"), 0);

    std::vector<std::string> expected = {
        "morva::Kernel::load_plugin() - dlopen(" + kGood + ")",
        "morva::Kernel::load_plugin() - dlsym ok, morva_create_plugin symbol found.",
        "morva::Kernel::load_plugin() - Plugin (test_plugin_good::" + std::to_string(id) +
            ") loaded ok. Plugin filename: " + kGood};
    // texts() holds the entry texts without marker, compared in order.
    EXPECT_EQ(log.texts(), expected);

    // Same file without reload: same plug-in, nothing opened or logged.
    log.clear();
    // Without reload, the same file returns the same id, and nothing is opened or logged.
    EXPECT_EQ(mgr->load_plugin(kGood.c_str(), false), id);
    EXPECT_TRUE(log.raw().empty());
    EXPECT_EQ(mgr->get_num_plugins(), 1u);

    // The plug-in is initialized and started, so the unload below logs stop() and terminate()
    // before "unloaded.".
    p->initialize();
    p->start();
    log.clear();
    EXPECT_EQ(mgr->unload_plugin(id), 0);
    std::string sid = std::to_string(id);
    expected = {"plugin test_plugin_good (id=" + sid + ") - stop()",
                "plugin test_plugin_good (id=" + sid + ") - terminate()",
                "plugin test_plugin_good (" + sid + ") unloaded."};
    EXPECT_EQ(log.texts(), expected);
    EXPECT_EQ(mgr->get_num_plugins(), 0u);
    // No mapping is left once the only instance is unloaded.
    EXPECT_EQ(morva_test::count_mappings("test_plugin_good.so"), 0);
    // The id is gone, so a second unload returns -1.
    EXPECT_EQ(mgr->unload_plugin(id), -1);
}

TEST_F(PluginMgrTest, ReloadOpensASecondInstance)
{
    PluginMgr* mgr = PluginMgr::get();
    int a = mgr->load_plugin(kGood.c_str(), false);
    // With reload true, a second, separate instance comes from the same file.
    int b = mgr->load_plugin(kGood.c_str(), true);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(mgr->get_plugin(a), mgr->get_plugin(b));
    EXPECT_EQ(mgr->get_num_plugins(), 2u);
    EXPECT_EQ(mgr->unload_plugin(a), 0);
    EXPECT_GT(morva_test::count_mappings("test_plugin_good.so"), 0); // the second open keeps it mapped
    // unload_all_plugins returns how many plug-ins it went through: 1 here, since a was already
    // unloaded.
    EXPECT_EQ(mgr->unload_all_plugins(), 1);
    EXPECT_EQ(morva_test::count_mappings("test_plugin_good.so"), 0);
}

TEST_F(PluginMgrTest, LoadFailuresLeaveNothingOpen)
{
    PluginMgr* mgr = PluginMgr::get();
    morva_test::TempDir dir;
    std::string not_so = dir.file("not_a_library.so");
    morva_test::write_file(not_so, "this is plain text, not an ELF object\n");

    struct Case {
        std::string file;
        // An empty string stands for an entry where only the prefix is checked, because the rest
        // of the text comes from the dynamic loader.
        std::vector<std::string> lines; // marker and text of every entry
    };
    std::vector<Case> cases = {
        {kNoCreate,
         {" <o> morva::Kernel::load_plugin() - dlopen(" + kNoCreate + ")",
          " <*> morva PluginMgr - plugin creation failed for plugin: " + kNoCreate, ""}},
        {kNullCreate,
         {" <o> morva::Kernel::load_plugin() - dlopen(" + kNullCreate + ")",
          " <o> morva::Kernel::load_plugin() - dlsym ok, morva_create_plugin symbol found."}},
        {not_so,
         {" <o> morva::Kernel::load_plugin() - dlopen(" + not_so + ")",
          " <!> morva PluginMgr - unable to load plugin: " + not_so,
          " <!> morva PluginMgr - unable to load plugin: " + not_so, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        log.clear();
        // Every failing file gives -1 and leaves nothing registered or mapped.
        EXPECT_EQ(mgr->load_plugin(c.file.c_str(), false), -1);
        std::vector<std::string> got = log.entries();
        ASSERT_EQ(got.size(), c.lines.size());
        for (size_t i = 0; i < got.size(); ++i) {
            if (c.lines[i].empty()) { // the loader's own message: only its prefix is ours
                EXPECT_TRUE(got[i].rfind(" <o> morva::Kernel::load_plugin() - dl", 0) == 0) << got[i];
                continue;
            }
            EXPECT_EQ(got[i], c.lines[i]);
        }
        // count_mappings is given the base name, the part after the last '/'.
        std::string base = c.file.substr(c.file.rfind('/') + 1);
        EXPECT_EQ(morva_test::count_mappings(base), 0);
    }
    EXPECT_EQ(mgr->get_num_plugins(), 0u);
    // A null name is rejected with -1.
    EXPECT_EQ(mgr->load_plugin(nullptr, false), -1);
}

TEST_F(PluginMgrTest, UnloadDropsOnlyTheRegistryReference)
{
    PluginMgr* mgr = PluginMgr::get();
    bool destroyed = false;
    Builtin* held = new Builtin(&destroyed);
    mgr->insert_plugin(held);
    held->add_ref(); // another holder, as the texture manager holds its codecs
    // The plug-in leaves the registry anyway; 1 means it survived because another reference
    // remains, 0 means it was destroyed.
    EXPECT_EQ(mgr->unload_plugin(held), 1);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(mgr->get_num_plugins(), 0u);
    EXPECT_TRUE(log.contains("plugin builtin (" + std::to_string(held->get_id()) +
                             ") not unloaded: still referenced (1)."));
    EXPECT_EQ(held->release(), 0);
    EXPECT_TRUE(destroyed);

    destroyed = false;
    Builtin* once = new Builtin(&destroyed);
    mgr->insert_plugin(once);
    EXPECT_EQ(mgr->unload_plugin(once), 0);
    EXPECT_TRUE(destroyed);
}

TEST_F(PluginMgrTest, UnloadAllKeepsHeldPluginsAlive)
{
    PluginMgr* mgr = PluginMgr::get();
    bool d1 = false, d2 = false;
    Builtin* a = new Builtin(&d1);
    Builtin* b = new Builtin(&d2);
    mgr->insert_plugin(a);
    mgr->insert_plugin(b);
    b->add_ref();
    // The count of 2 includes the held plug-in, which is removed from the registry but stays alive
    // until its last release.
    EXPECT_EQ(mgr->unload_all_plugins(), 2);
    EXPECT_TRUE(d1);
    EXPECT_FALSE(d2);
    EXPECT_EQ(mgr->get_num_plugins(), 0u);
    EXPECT_TRUE(log.contains("Plugin builtin (" + std::to_string(b->get_id()) +
                             ") not unloaded: still referenced (1)."));
    b->release();
    EXPECT_TRUE(d2);
}

TEST_F(PluginMgrTest, LookupsByIdIndexAndType)
{
    PluginMgr* mgr = PluginMgr::get();
    bool d[3] = {};
    Builtin* loader = new Builtin(&d[0], PLUGIN_TYPE_LOADER3D);
    Builtin* codec = new Builtin(&d[1], PLUGIN_TYPE_IMAGE_CODEC);
    Builtin* loader2 = new Builtin(&d[2], PLUGIN_TYPE_LOADER3D);
    // Null is rejected with 0, and each valid insert returns 1.
    EXPECT_EQ(mgr->insert_plugin(nullptr), 0);
    for (Plugin* p :
         {static_cast<Plugin*>(loader), static_cast<Plugin*>(codec), static_cast<Plugin*>(loader2)})
        EXPECT_EQ(mgr->insert_plugin(p), 1);

    EXPECT_EQ(mgr->get_num_plugins(), 3u);
    // Indexes follow insertion order; 3 and ~0ul are out of range and give nullptr.
    EXPECT_EQ(mgr->get_plugin_by_index(1), codec);
    EXPECT_EQ(mgr->get_plugin_by_index(3), nullptr);
    EXPECT_EQ(mgr->get_plugin_by_index(~0ul), nullptr);
    EXPECT_EQ(mgr->get_plugin(codec->get_id()), codec);
    EXPECT_EQ(mgr->get_plugin(-5), nullptr);
    EXPECT_EQ(mgr->get_num_plugins_by_type(PLUGIN_TYPE_LOADER3D), 2u);
    // The index counts only plug-ins of the given type, so index 1 among the loaders is loader2.
    EXPECT_EQ(mgr->get_plugin_by_type(PLUGIN_TYPE_LOADER3D, 1), loader2);
    EXPECT_EQ(mgr->get_plugin_by_type(PLUGIN_TYPE_LOADER3D, 2), nullptr);
    EXPECT_EQ(mgr->get_plugin_by_type(PLUGIN_TYPE_RENDERER, 0), nullptr);

    // Both loaders are destroyed, and the codec moves to index 0.
    EXPECT_EQ(mgr->unload_plugins_by_type(PLUGIN_TYPE_LOADER3D), 2);
    EXPECT_TRUE(d[0] && d[2] && !d[1]);
    EXPECT_EQ(mgr->get_plugin_by_index(0), codec);
    EXPECT_EQ(mgr->unload_plugin(codec), 0);
    EXPECT_TRUE(d[1]);
}

TEST_F(PluginMgrTest, RemoveAndReferenceCounting)
{
    PluginMgr* mgr = PluginMgr::get();
    bool destroyed = false;
    Builtin* p = new Builtin(&destroyed);
    EXPECT_EQ(mgr->remove_plugin(nullptr), -1);
    p->add_ref();
    // A plug-in not in the registry returns 0 and keeps its count.
    EXPECT_EQ(mgr->remove_plugin(p), 0); // not listed: count unchanged
    EXPECT_EQ(p->get_ref(), 1);
    mgr->insert_plugin(p);
    // Insertion adds the registry's reference, and removal takes it away again, returning 1.
    EXPECT_EQ(p->get_ref(), 2);
    EXPECT_EQ(mgr->remove_plugin(p), 1);
    EXPECT_EQ(p->get_ref(), 1);
    p->dec_ref();
    p->dec_ref(); // never below zero
    // dec_ref stops at zero and does not destroy the plug-in; only release() did that here.
    EXPECT_EQ(p->get_ref(), 0);
    p->add_ref();
    EXPECT_EQ(p->release(), 0);
    EXPECT_TRUE(destroyed);
}

TEST(PluginTest, IdentityFieldsAreBounded)
{
    bool destroyed = false;
    Builtin p(&destroyed);
    p.set_name(std::string(200, 'n').c_str());
    // Strings are cut to a bounded length: 127 characters for the name, 255 for the description
    // and 1023 for the full filename.
    EXPECT_EQ(std::string(p.get_name()), std::string(127, 'n'));
    p.set_description(std::string(300, 'd').c_str());
    EXPECT_EQ(std::string(p.get_description()).size(), 255u);
    p.set_full_filename(std::string(2000, 'f').c_str());
    EXPECT_EQ(std::string(p.get_full_filename()).size(), 1023u);
    p.set_author("a");
    p.set_author(nullptr);
    // A null author leaves the previous value in place.
    EXPECT_STREQ(p.get_author(), "a");
    p.set_build_info("BUILD");
    EXPECT_STREQ(p.get_build_info(), "BUILD");

    Builtin q(&destroyed);
    EXPECT_NE(p.get_id(), q.get_id());
    EXPECT_EQ(p.get_id(), p.getid());
    // The creating thread passes check_thread().
    EXPECT_TRUE(p.check_thread());
    EXPECT_EQ(p.get_thread(), p.get_thread_ptr());
}

TEST(PluginTest, ThreadCheckFollowsUpdate)
{
    bool destroyed = false;
    Builtin p(&destroyed);
    bool other_sees_own = true;
    bool after_update = false;
    std::thread t([&] {
        other_sees_own = p.check_thread();
        p.update_thread();
        after_update = p.check_thread();
    });
    t.join();
    // Another thread fails the check until update_thread() binds the plug-in to it, and after that
    // the creating thread fails instead.
    EXPECT_FALSE(other_sees_own);
    EXPECT_TRUE(after_update);
    EXPECT_FALSE(p.check_thread());
}

TEST(PluginTest, TracesNameTheirPlugin)
{
    morva_test::LogCapture log;
    bool destroyed = false;
    Builtin p(&destroyed);
    p.tracef("value %d", 7);
    p.tracef_warning("w");
    p.tracef_error("e");
    p.tracef_debug("%s", std::string(2000, 'x').c_str());
    // Plug-in traces carry a name-and-id prefix plus the marker of their level.
    std::string prefix = "Plugin(builtin - id:" + std::to_string(p.get_id()) + ") - ";
    std::vector<std::string> e = log.entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0], " < > " + prefix + "value 7");
    EXPECT_EQ(e[1], " <!> " + prefix + "w");
    EXPECT_EQ(e[2], " <*> " + prefix + "e");
    // Formatted debug text is cut to 1023 characters.
    EXPECT_EQ(e[3], " <o> " + prefix + std::string(1023, 'x'));
}

TEST(PluginTest, LifecycleFlagsAndLines)
{
    morva_test::LogCapture log;
    bool destroyed = false;
    Builtin p(&destroyed);
    std::string id = std::to_string(p.get_id());
    // stop() and terminate() before initialize() return 1 and log nothing.
    EXPECT_EQ(p.stop(), 1);
    EXPECT_EQ(p.terminate(), 1);
    EXPECT_TRUE(log.raw().empty());
    p.initialize();
    p.initialize();
    p.start();
    p.start();
    p.stop();
    p.terminate();
    std::vector<std::string> expected = {
        "plugin builtin (id=" + id + ") - initialize()", "plugin builtin (id=" + id + ") - start()",
        "plugin builtin (id=" + id + ") - stop()", "plugin builtin (id=" + id + ") - terminate()"};
    // Repeated initialize() and start() calls log only once each.
    EXPECT_EQ(log.texts(), expected);
}

} // namespace
