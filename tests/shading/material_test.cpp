// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/bmp_file.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <morva/shading/gpu_program.h>
#include <morva/shading/image_codec_stb.h>
#include <morva/shading/material.h>
#include <morva/shading/material_mgr.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace morva;

namespace {

// The texture manager with the stb codec registered, stopped afterwards.
class MaterialFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImageCodecStb* codec = new ImageCodecStb;
        ASSERT_TRUE(TextureMgr::get()->register_image_codec_plugin(codec));
        morva_test::write_bmp(dir.path() + "/a.bmp", 1, 1, 255, 0, 0);
        morva_test::write_bmp(dir.path() + "/b.bmp", 3, 1, 0, 255, 0);
    }
    void TearDown() override { TextureMgr::get()->stop(nullptr); }

    morva_test::TempDir dir;
};

} // namespace

// set_ambient and set_specular take four floats while set_diffuse takes a vec4; both forms must
// store the same four components, so each getter is checked against exactly what was set.
TEST(Material, DefaultsAndColourSetters)
{
    Material m;
    EXPECT_TRUE(m.is_type_of(NODE_TYPE_MATERIAL));
    EXPECT_EQ(m.get_ambient(), vec4(0.5f, 0.5f, 0.6f, 1.0f));
    EXPECT_EQ(m.get_diffuse(), vec4(0.8f, 0.8f, 0.9f, 1.0f));
    EXPECT_EQ(m.get_specular(), vec4(0.9f, 0.9f, 0.9f, 1.0f));
    EXPECT_FLOAT_EQ(m.get_shininess(), 16.0f);
    EXPECT_FLOAT_EQ(m.get_opacity(), 1.0f);
    EXPECT_FALSE(m.get_use_fixed_material_colors_state());
    m.set_ambient(0.1f, 0.2f, 0.3f, 0.4f);
    m.set_diffuse(vec4(1, 0, 0, 1));
    m.set_specular(0, 0, 1, 1);
    EXPECT_EQ(m.get_ambient(), vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(m.get_diffuse(), vec4(1, 0, 0, 1));
    EXPECT_EQ(m.get_specular(), vec4(0, 0, 1, 1));
}

// The test takes its own reference on every object right after new, so each count starts at 1.
// Anything the material holds shows up as a second reference.
TEST(Material, TexturesAndProgramAreHeldByReference)
{
    Texture* t1 = new Texture;
    Texture* t2 = new Texture;
    GpuProgram* p = new GpuProgram;
    t1->add_ref();
    t2->add_ref();
    p->add_ref();
    Material* m = new Material;
    m->add_ref();
    // A null texture is refused with false and adds nothing, so the count below is still 2 after
    // two real adds.
    EXPECT_FALSE(m->add_texture(nullptr));
    EXPECT_TRUE(m->add_texture(t1));
    EXPECT_TRUE(m->add_texture(t2));
    m->set_gpu_program(p);
    EXPECT_EQ(t1->get_ref(), 2);
    EXPECT_EQ(p->get_ref(), 2);
    EXPECT_EQ(m->get_num_textures(), 2u);
    EXPECT_EQ(m->get_texture_by_index(1), t2);
    // Index 2 is one past the end of two textures and gives nullptr rather than failing.
    EXPECT_EQ(m->get_texture_by_index(2), nullptr);
    EXPECT_EQ(m->get_texture(t2->get_id()), t2);
    // An id the material does not hold is reported with false and leaves the list untouched.
    EXPECT_FALSE(m->remove_texture(-12345));
    // Removal by id drops the material's reference (t1 goes from 2 to 1) and shifts later entries
    // down, so t2 moves from index 1 to index 0.
    EXPECT_TRUE(m->remove_texture(t1->get_id()));
    EXPECT_EQ(t1->get_ref(), 1);
    EXPECT_EQ(m->get_texture_by_index(0), t2);
    // This release takes the material's count from 1 to 0, and its clean-up gives back its
    // references: t2 goes from 2 to 1 and p from 2 to 1.
    m->release(nullptr, nullptr); // clean-up drops program and textures
    EXPECT_EQ(t2->get_ref(), 1);
    EXPECT_EQ(p->get_ref(), 1);
    t1->release(nullptr, nullptr);
    t2->release(nullptr, nullptr);
    p->release(nullptr, nullptr);
}

// MaterialMgr is a process-wide singleton, and start and stop both report success as 1.
TEST(MaterialMgr, CreatesNamedRegisteredMaterialsAndReleasesThemOnStop)
{
    MaterialMgr* mgr = MaterialMgr::get();
    EXPECT_EQ(mgr->start(nullptr), 1);
    // create_material registers the material under its name, so get_resource("brass") must return
    // the same pointer.
    Material* m = mgr->create_material("brass");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->get_name(), "brass");
    EXPECT_EQ(mgr->get_resource("brass"), m);
    EXPECT_FALSE(mgr->add_material(nullptr));
    // The test takes no reference on extra, so after stop it must not touch extra again.
    Material* extra = new Material;
    EXPECT_TRUE(mgr->add_material(extra));
    EXPECT_EQ(mgr->get_num_resources(), 2u);
    // The extra reference keeps m alive across stop: stop removes all of the manager's entries and
    // drops their references, leaving m at 1 for the test to release.
    m->add_ref();
    EXPECT_EQ(mgr->stop(nullptr), 1);
    EXPECT_EQ(mgr->get_num_resources(), 0u);
    EXPECT_EQ(m->get_ref(), 1);
    m->release(nullptr, nullptr);
}

// Queued names are loaded in queue order. A file that fails to load is logged and skipped, but the
// rest are still loaded and the call still returns true.
TEST_F(MaterialFiles, DeferredNamesLoadInOrderAndFailuresAreSkipped)
{
    morva_test::LogCapture log;
    Material* m = new Material;
    m->add_ref();
    // Only null is refused: "missing.bmp" is queued like any other name because files are looked
    // up only when the queue is processed.
    EXPECT_FALSE(m->async_loading_add_texture_filename(nullptr));
    EXPECT_TRUE(m->async_loading_add_texture_filename("missing.bmp"));
    EXPECT_TRUE(m->async_loading_add_texture_filename("b.bmp"));
    EXPECT_TRUE(m->async_loading_add_texture_filename("a.bmp"));
    EXPECT_EQ(m->async_loading_get_num_texture_filenames(), 3u);
    EXPECT_STREQ(m->async_loading_get_texture_filename(1), "b.bmp");
    // Index 3 is one past the three queued names and gives nullptr.
    EXPECT_EQ(m->async_loading_get_texture_filename(3), nullptr);

    // The trailing slash is needed because the directory and the name are joined with nothing
    // between them (see the next test).
    const std::string d = dir.path() + "/";
    EXPECT_TRUE(
        m->async_loading_process_all_texture_filenames(nullptr, d.c_str(), PIXEL_FORMAT_UNKNOWN, false));
    // Processing empties the queue whether or not each name loaded.
    EXPECT_EQ(m->async_loading_get_num_texture_filenames(), 0u);
    ASSERT_EQ(m->get_num_textures(), 2u);
    // Log numbers count queued names, while texture indices count only loaded ones. b.bmp is queue
    // entry 1 but texture 0 because missing.bmp (entry 0) added nothing.
    EXPECT_EQ(m->get_texture_by_index(0)->get_width(), 3u); // b.bmp, the first that loaded
    EXPECT_EQ(m->get_texture_by_index(1)->get_width(), 1u);

    const std::string prefix = "morva::Material::async_loading_process_all_texture_filenames() - ";
    EXPECT_TRUE(log.contains(prefix + "loading texture 0 with filename: " + d + "missing.bmp"));
    EXPECT_TRUE(log.contains(prefix + "texture 0 (" + d + "missing.bmp) NOT loaded."));
    EXPECT_TRUE(log.contains(prefix + "texture 1 (" + d + "b.bmp) loaded ok."));
    EXPECT_TRUE(log.contains(prefix + "texture 2 (" + d + "a.bmp) loaded ok."));
    m->release(nullptr, nullptr);
}

TEST_F(MaterialFiles, DirectoryIsJoinedWithoutASeparator)
{
    morva_test::LogCapture log;
    Material m;
    m.async_loading_add_texture_filename("a.bmp");
    // "<dir>" + "a.bmp" names no file: nothing is added.
    m.async_loading_process_all_texture_filenames(nullptr, dir.path().c_str(), PIXEL_FORMAT_UNKNOWN, false);
    // The directory and the name are joined with no separator between them, so the failed name in
    // the log below is the two glued together.
    EXPECT_EQ(m.get_num_textures(), 0u);
    EXPECT_TRUE(log.contains("morva::Material::async_loading_process_all_texture_filenames() - texture 0 (" +
                             dir.path() + "a.bmp) NOT loaded."));
    // Without a directory the name is used as it stands.
    const std::string full = dir.path() + "/a.bmp";
    // Passing a null directory makes the full path the whole name.
    m.async_loading_add_texture_filename(full.c_str());
    m.async_loading_process_all_texture_filenames(nullptr, nullptr, PIXEL_FORMAT_UNKNOWN, false);
    EXPECT_EQ(m.get_num_textures(), 1u);
    m.remove_all_textures();
}

// Model files made on case-blind systems name "B.BMP" or "Maps/B.bmp" what
// is stored as "b.bmp": when no file has the exact name, one that differs
// only in case is taken, also along a subdirectory.
TEST_F(MaterialFiles, NamesDifferingOnlyInCaseFindTheirFile)
{
    // The subdirectory is lower case on disk, while the queued names below spell it in upper case.
    ASSERT_EQ(mkdir((dir.path() + "/maps").c_str(), 0755), 0);
    morva_test::write_bmp(dir.path() + "/maps/c.bmp", 2, 1, 0, 0, 255);
    Material m;
    // These names trace to: "B.BMP" finds b.bmp (width 3), "MAPS/C.Bmp" finds maps/c.bmp (width
    // 2), "b.bmp" matches exactly (width 3), and "nothing.bmp" has no match and is skipped. That
    // gives three textures with widths 3, 2, 3.
    for (const char* name : {"B.BMP", "MAPS/C.Bmp", "b.bmp", "nothing.bmp"})
        m.async_loading_add_texture_filename(name);
    const std::string d = dir.path() + "/";
    m.async_loading_process_all_texture_filenames(nullptr, d.c_str(), PIXEL_FORMAT_UNKNOWN, false);
    ASSERT_EQ(m.get_num_textures(), 3u);
    EXPECT_EQ(m.get_texture_by_index(0)->get_width(), 3u);
    EXPECT_EQ(m.get_texture_by_index(1)->get_width(), 2u);
    EXPECT_EQ(m.get_texture_by_index(2)->get_width(), 3u);
    m.remove_all_textures();
}

TEST_F(MaterialFiles, LoadTextureAppliesTheRequestedFormat)
{
    Material m;
    // A missing file gives nullptr and adds nothing, so index 0 below is the later successful
    // load.
    EXPECT_EQ(m.load_texture(nullptr, (dir.path() + "/none.bmp").c_str(), PIXEL_FORMAT_UNKNOWN, false),
              nullptr);
    Texture* t = m.load_texture(nullptr, (dir.path() + "/b.bmp").c_str(), PIXEL_FORMAT_RGBA_U8, false);
    ASSERT_NE(t, nullptr);
    // The loaded texture takes the pixel format requested in the call, not whatever the bitmap's
    // own format is.
    EXPECT_EQ(t->get_pixel_format(), PIXEL_FORMAT_RGBA_U8);
    EXPECT_EQ(m.get_texture_by_index(0), t);
    m.remove_all_textures();
}
