// SPDX-License-Identifier: MIT
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <morva/core/kernel.h>
#include <morva/core/plugin_mgr.h>
#include <morva/shading/image_codec_stb.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

// Decoded through the stb codec as a 512 by 512 texture with three 8-bit channels, as the JPEG
// test below asserts.
const char* const kJpeg = "/usr/share/glmark2/textures/terrain-grasslight-512.jpg";
const char* const kPng = "/usr/share/glmark2/textures/crate-base.png";

// A codec that decodes nothing, to see which codecs the manager asks.
class CountingCodec : public ImageCodec {
public:
    // The image-codec plugin type is what lets register_all_image_codec_plugins pick this codec
    // out of the plugin manager, so the registry test counts it among its two codecs.
    CountingCodec()
    {
        set_name("counting");
        set_type(PLUGIN_TYPE_IMAGE_CODEC);
    }
    // Each attempt is counted and then fails, so the manager has to move on to its next codec;
    // calls shows how many decodes reached this one.
    bool load_image_from_file(Image*, const char*, bool) override
    {
        ++calls;
        return false;
    }
    bool load_image_from_memory(Image*, unsigned char*, unsigned long, bool) override
    {
        ++calls;
        return false;
    }
    bool save_image_to_file(Image*, const char*) override { return false; }
    bool free_image_resources(Image*) override { return false; }
    int calls = 0;
};

// An stb codec held by the test (one reference) and registered with the
// texture manager; the manager is stopped at the end.
class TextureMgrTest : public ::testing::Test {
protected:
    // The test takes its own reference before registering. Once stop gives back the manager's
    // references, the codec is still alive with a count of one, which TearDown checks before it
    // drops that last reference.
    void SetUp() override
    {
        codec = new ImageCodecStb;
        codec->add_ref();
        mgr = TextureMgr::get();
        mgr->start(nullptr);
        ASSERT_TRUE(mgr->register_image_codec_plugin(codec));
    }
    void TearDown() override
    {
        // stop must give back every reference the manager took. A leaked or extra release shows up
        // as a count other than one.
        mgr->stop(nullptr);
        EXPECT_EQ(codec->get_ref(), 1);
        codec->release();
    }

    ImageCodecStb* codec = nullptr;
    TextureMgr* mgr = nullptr;
};

std::string bytes_of_file(const char* path) { return read_file(path); }

} // namespace

// Runs without the fixture on the singleton. A null codec is refused, and with no plugins inserted
// the walk registers nothing.
TEST(TextureMgrRegistryTest, RegistrationTakesReferencesAndStopGivesThemBack)
{
    TextureMgr* mgr = TextureMgr::get();
    EXPECT_FALSE(mgr->register_image_codec_plugin(nullptr));
    EXPECT_EQ(mgr->register_all_image_codec_plugins(), 0);

    // insert_plugin leaves each codec at one reference, held by the plugin manager.
    CountingCodec* counting = new CountingCodec;
    ImageCodecStb* stb = new ImageCodecStb;
    PluginMgr::get()->insert_plugin(counting);
    PluginMgr::get()->insert_plugin(stb);
    ASSERT_EQ(counting->get_ref(), 1);
    ASSERT_EQ(stb->get_ref(), 1);

    // Each listed entry adds one reference. stb ends at 3: one from the plugin manager, one from
    // the list and one as default.
    EXPECT_EQ(mgr->register_all_image_codec_plugins(), 2);
    EXPECT_EQ(counting->get_ref(), 2);
    // The first codec named "stb" becomes the default and is held twice.
    EXPECT_EQ(stb->get_ref(), 3);
    EXPECT_EQ(mgr->get_default_image_codec(), stb);
    EXPECT_EQ(mgr->get_num_image_codecs(), 2u);

    // No duplicate check: a second walk lists both again.
    EXPECT_EQ(mgr->register_all_image_codec_plugins(), 2);
    EXPECT_EQ(mgr->get_num_image_codecs(), 4u);
    // 3 + 1 for the second list entry. The default is not taken again, so the second walk adds
    // only the list reference.
    EXPECT_EQ(stb->get_ref(), 4);

    // stop drops both list entries and the default. stb goes 4 − 3 = 1 and counting goes 2 − 1 =
    // 1, leaving only the plugin manager's hold.
    EXPECT_EQ(mgr->stop(nullptr), 1);
    EXPECT_EQ(mgr->get_num_image_codecs(), 0u);
    EXPECT_EQ(mgr->get_default_image_codec(), nullptr);
    EXPECT_EQ(counting->get_ref(), 1);
    EXPECT_EQ(stb->get_ref(), 1);
    // Drops the plugin manager's references so both codecs go away, and leaves no plugins for
    // later tests.
    PluginMgr::get()->unload_all_plugins();
}

TEST_F(TextureMgrTest, JpegFileBecomesAnOwned2DTextureAndReleaseLeavesNothing)
{
    Texture* texture = mgr->create_texture_2d_from_file(kJpeg, false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->get_type(), kTextureType2D);
    EXPECT_EQ(texture->get_width(), 512u);
    EXPECT_EQ(texture->get_height(), 512u);
    // Three 8-bit channels, as a JPEG carries no alpha.
    EXPECT_EQ(texture->get_pixel_format(), PIXEL_FORMAT_RGB_U8);
    // The decoder's buffer went back to the codec: the texture owns a copy,
    // so it may be edited.
    EXPECT_TRUE(texture->get_image_ptr()->has_owned_u8_pixels());
    EXPECT_EQ(texture->get_image_ptr()->get_shared_u8_ptr(), nullptr);
    // The edit succeeds because the pixels belong to the texture rather than to the codec.
    EXPECT_TRUE(texture->set_texel_2d(1, 1, vec4(1, 2, 3, 4)));
    EXPECT_EQ(mgr->get_num_resources(), 1u);
    // Records the codec that produced the last successful decode.
    EXPECT_EQ(mgr->get_last_image_codec(), codec);

    // Returns true and removes the texture from the manager's resources. A null texture below is
    // refused with false.
    EXPECT_TRUE(mgr->release_texture(nullptr, texture, nullptr));
    EXPECT_EQ(mgr->get_num_resources(), 0u);
    EXPECT_FALSE(mgr->release_texture(nullptr, nullptr, nullptr));
}

TEST_F(TextureMgrTest, BadFilesFailWithALogLineAndLeaveNoTexture)
{
    // Collects log output so each failure can be checked for a line naming its file.
    LogCapture log;
    TempDir dir;
    const std::string png = bytes_of_file(kPng);
    // The file must be over 100 bytes so that every cut below really shortens it. The 40-byte copy
    // keeps the 8-byte PNG signature and the 25-byte IHDR chunk but no image data.
    ASSERT_GT(png.size(), 100u);
    write_file(dir.file("empty.png"), "");
    write_file(dir.file("truncated.png"), png.substr(0, png.size() / 3));
    write_file(dir.file("header_only.png"), png.substr(0, 40));
    std::string corrupt = png;
    // Flips bits in every seventh byte from offset 60 on (60, 67, 74, …). The header stays
    // readable while the data after it is damaged.
    for (size_t i = 60; i < corrupt.size(); i += 7)
        corrupt[i] = char(corrupt[i] ^ 0x5a);
    write_file(dir.file("corrupt.png"), corrupt);
    // A .jpg name over plain text, so the extension alone cannot make it decode.
    write_file(dir.file("text.jpg"), "this is not a picture at all");

    // missing.png is never written, so it covers a file that cannot be opened.
    const std::vector<std::string> paths = {dir.file("missing.png"),   dir.file("empty.png"),
                                            dir.file("truncated.png"), dir.file("header_only.png"),
                                            dir.file("corrupt.png"),   dir.file("text.jpg")};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // Cleared per path so that contains() only sees lines from this attempt.
        log.clear();
        EXPECT_EQ(mgr->create_texture_2d_from_file(path.c_str(), false), nullptr);
        EXPECT_EQ(mgr->get_num_resources(), 0u);
        EXPECT_TRUE(log.contains(path)) << "no log line names the file";
    }
    // Bad input without a file: a null path, 4 bytes that decode as nothing, a null buffer with a
    // nonzero size, and a zero size.
    EXPECT_EQ(mgr->create_texture_2d_from_file(nullptr, false), nullptr);
    unsigned char junk[4] = {1, 2, 3, 4};
    EXPECT_EQ(mgr->create_texture_2d_from_memory(junk, sizeof(junk), false), nullptr);
    EXPECT_EQ(mgr->create_texture_2d_from_memory(nullptr, 10, false), nullptr);
    EXPECT_EQ(mgr->create_texture_2d_from_memory(junk, 0, false), nullptr);
    EXPECT_EQ(mgr->get_num_resources(), 0u);
}

TEST_F(TextureMgrTest, MemoryDecodeAndTheLastCodecGoesFirst)
{
    // The test holds one reference of its own, released at the end.
    CountingCodec* counting = new CountingCodec;
    counting->add_ref();
    // Also removes the fixture's stb codec. counting is then registered first and stb second, so a
    // fresh decode tries counting before stb.
    mgr->unregister_all_image_codec_plugins();
    ASSERT_TRUE(mgr->register_image_codec_plugin(counting));
    ASSERT_TRUE(mgr->register_image_codec_plugin(codec));

    std::string png = bytes_of_file(kPng);
    Texture* first =
        mgr->create_texture_2d_from_memory(reinterpret_cast<unsigned char*>(&png[0]), png.size(), false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_type(), kTextureType2D);
    EXPECT_GT(first->get_width(), 0u);
    // counting was asked once and failed, then stb decoded the data and became the last codec.
    EXPECT_EQ(counting->calls, 1);
    EXPECT_EQ(mgr->get_last_image_codec(), codec);

    // The same file again decodes again, into another texture, with the
    // remembered codec alone.
    Texture* second = mgr->create_texture_2d_from_file(kPng, false);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(counting->calls, 1);
    EXPECT_EQ(mgr->get_num_resources(), 2u);

    // Stopping here is followed by TearDown's own stop, which then finds nothing left to release.
    mgr->stop(nullptr);
    EXPECT_EQ(mgr->get_num_resources(), 0u);
    EXPECT_EQ(counting->get_ref(), 1);
    counting->release();
}

TEST_F(TextureMgrTest, CubeMapStopsAtTheFirstFaceThatFails)
{
    const char* const good[6] = {kJpeg, kJpeg, kJpeg, kJpeg, kJpeg, kJpeg};
    Texture* cube = mgr->create_texture_cube_from_files(good, false);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->get_type(), kTextureTypeCube);
    // A cube's size is the face width, 512 for these JPEG faces.
    EXPECT_EQ(cube->get_cubemap_size(), 512u);
    for (int face = 0; face < 6; ++face)
        EXPECT_TRUE(cube->get_cubemap_image_ptr(CUBEMAP_FACE(face))->has_owned_u8_pixels()) << face;

    Texture* partial = mgr->create_texture();
    // Lets the failed cube creation below be checked for leaving no extra resource behind.
    const unsigned long before = mgr->get_num_resources();
    // Faces load in the order +X, −X, +Y, −Y and so on. The third file fails, so +X (JPEG) and −X
    // (PNG) keep their pixels while +Y and −Y stay empty, yet the texture has already become a
    // cube.
    EXPECT_FALSE(mgr->load_texture_cube_from_files(partial, kJpeg, kPng, "/nonexistent/face.png", kJpeg,
                                                   kJpeg, kJpeg, false));
    EXPECT_EQ(partial->get_type(), kTextureTypeCube);
    EXPECT_EQ(partial->get_cubemap_image_ptr(CUBEMAP_FACE_POSITIVE_X)->get_width(), 512u);
    EXPECT_GT(partial->get_cubemap_image_ptr(CUBEMAP_FACE_NEGATIVE_X)->get_width(), 0u);
    EXPECT_EQ(partial->get_cubemap_image_ptr(CUBEMAP_FACE_POSITIVE_Y)->get_width(), 0u);
    EXPECT_EQ(partial->get_cubemap_image_ptr(CUBEMAP_FACE_NEGATIVE_Y)->get_width(), 0u);

    const char* const broken[6] = {kJpeg, kJpeg, "/nonexistent/face.png", kJpeg, kJpeg, kJpeg};
    // The creating form discards the half-built cube and returns null, leaving the resource count
    // unchanged.
    EXPECT_EQ(mgr->create_texture_cube_from_files(broken, false), nullptr);
    EXPECT_EQ(mgr->get_num_resources(), before);
    // Faces run from 0 to 5, so index 6 is refused.
    EXPECT_FALSE(mgr->load_cubemap_face_from_file(partial, CUBEMAP_FACE(6), kJpeg, false));
}

TEST_F(TextureMgrTest, SharedRecordsLiveUntilTheLastTextureLetsGo)
{
    Texture* a = mgr->create_texture_2d(4, 4, PIXEL_FORMAT_RGBA_U8);
    Texture* b = mgr->create_texture();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    TextureData* record = a->get_data_ptr();
    // b now points at a's record, which holds two references.
    b->share_texture_data(nullptr, a);
    EXPECT_EQ(b->get_data_ptr(), record);
    EXPECT_EQ(record->get_ref(), 2);
    EXPECT_EQ(b->get_width(), 4u);

    // Releasing a drops only its reference. The record stays alive and editable through b.
    mgr->release_texture(nullptr, a, nullptr);
    EXPECT_EQ(record->get_ref(), 1);
    EXPECT_EQ(b->get_pixel_format(), PIXEL_FORMAT_RGBA_U8);
    EXPECT_TRUE(b->set_texel_2d(3, 3, vec4(9, 9, 9, 9)));
    // Index (3 * 4 + 3) * 4 = 60: row 3, column 3 of a 4-wide image, 4 bytes per RGBA texel, red
    // channel.
    EXPECT_EQ(b->get_pixmap_u8_ptr()[(3 * 4 + 3) * 4], 9);
    mgr->release_texture(nullptr, b, nullptr);
    // The last reference goes with b, so nothing is left.
    EXPECT_EQ(mgr->get_num_resources(), 0u);
}

TEST_F(TextureMgrTest, PixelChangesMarkTheRecordAndFailuresDoNot)
{
    Texture* t = mgr->create_texture_2d(3, 2, PIXEL_FORMAT_RGB_U8);
    TextureData* record = t->get_data_ptr();
    // Cleared so that only the calls below can set it.
    record->pixels_changed = false;
    // A 3 by 2 texture has rows 0 and 1, so y = 2 is out of range. The failure leaves the flag
    // untouched.
    EXPECT_FALSE(t->set_texel_2d(2, 2, vec4(1, 1, 1, 1)));
    EXPECT_FALSE(record->pixels_changed);
    EXPECT_TRUE(t->set_texel_2d(2, 1, vec4(1, 2, 3, 0)));
    EXPECT_TRUE(record->pixels_changed);
    record->pixels_changed = false;
    // Flipping succeeds without marking the record.
    EXPECT_TRUE(t->flip_vertical());
    EXPECT_FALSE(record->pixels_changed);
    EXPECT_TRUE(t->update_pixel_format(PIXEL_FORMAT_RGBA_U8));
    EXPECT_TRUE(record->pixels_changed);

    // A texture without a decodable source or with a refused format still
    // comes back from the sized creators.
    Texture* refused = mgr->create_texture_2d(2, 2, PIXEL_FORMAT_RGBA_F16);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->get_width(), 0u);
}

TEST_F(TextureMgrTest, WrittenTextureDecodesToItsPixels)
{
    TempDir dir;
    Texture* t = mgr->create_texture_2d(16, 8, PIXEL_FORMAT_RGB_U8);
    // The left eight columns are reddish and the right eight are bluish.
    for (uint64_t y = 0; y < 8; ++y)
        for (uint64_t x = 0; x < 16; ++x)
            t->set_texel_2d(x, y, x < 8 ? vec4(200, 30, 30, 0) : vec4(20, 40, 220, 0));
    const std::string path = dir.file("out.jpg");
    // JPEG is lossy, hence the tolerance of 12 on the values read back.
    ASSERT_TRUE(mgr->write_texture_2d_to_file(t, path.c_str()));

    Image decoded;
    ASSERT_TRUE(codec->load_image_from_file(&decoded, path.c_str(), false));
    ASSERT_EQ(decoded.get_width(), 16u);
    const unsigned char* px = decoded.get_u8_ptr();
    // (4 * 16 + 2) * 3 = 198: row 4, column 2 (left half), red channel, written as 200.
    EXPECT_NEAR(px[(4 * 16 + 2) * 3 + 0], 200, 12);
    // (4 * 16 + 13) * 3 + 2 = 233: row 4, column 13 (right half), blue channel, written as 220.
    EXPECT_NEAR(px[(4 * 16 + 13) * 3 + 2], 220, 12);
    // The decoded buffer is the codec's, so the codec frees it.
    codec->free_image_resources(&decoded);

    Texture* cube = mgr->create_texture_cube(4, PIXEL_FORMAT_RGB_U8);
    // The 2D writer refuses a cube texture.
    EXPECT_FALSE(mgr->write_texture_2d_to_file(cube, dir.file("cube.jpg").c_str()));
}

TEST(KernelTextureTest, TexturesFromANullTargetAreNull)
{
    EXPECT_EQ(Kernel::get()->create_color_texture_from_render_target(nullptr, 0), nullptr);
    EXPECT_EQ(Kernel::get()->create_depth_texture_from_render_target(nullptr), nullptr);
    EXPECT_EQ(TextureMgr::get()->create_color_texture_from_render_target(nullptr, 0), nullptr);
    // Null targets leave no resource behind.
    EXPECT_EQ(TextureMgr::get()->get_num_resources(), 0u);
}
