// SPDX-License-Identifier: MIT
#include "demo/frame.h"
#include "demo/scene.h"
#include "support/gl_fixture.h"
#include "support/image_compare.h"

#include <morva/shading/image_codec_stb.h>
#include <morva/shading/texture_mgr.h>

#include <X11/Xlib.h>

#include <cstdlib>

using namespace morva_test;

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 270;

// The demo's window settings (compatibility profile, 4x MSAA) at half its size.
class DemoScene : public GlTest {
protected:
    GlWindowOptions options() const override
    {
        GlWindowOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.msaa = "4X MSAA";
        return o;
    }

    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        static bool glut_ready = false;
        if (!glut_ready) {
            demo::init_glut(DisplayString(static_cast<Display*>(gl_test_display())), "test_examples_gl");
            glut_ready = true;
        }
        // The engine's start gives the demo this codec.
        ASSERT_TRUE(morva::TextureMgr::get()->register_image_codec_plugin(new morva::ImageCodecStb));
        ASSERT_TRUE(scene.build(renderer(), MORVA_DEMO_DATA_DIR, kWidth, kHeight));
        font.set_viewport_info(0, 0, kWidth, kHeight);
        renderer()->set_depth_test_state(true);
    }

    void TearDown() override
    {
        scene.destroy(renderer());
        // Releases the scene's textures and the codec.
        morva::TextureMgr::get()->stop(renderer());
        GlTest::TearDown();
    }

    RgbaImage still_frame(float seconds)
    {
        demo::draw_frame(scene, renderer(), window(), font, seconds, demo::still_overlay(seconds));
        return read_framebuffer(0, 0, kWidth, kHeight);
    }

    demo::Scene scene;
    morva::Font font;
};

// Another driver build may round a multisampled edge or a filtered texel
// differently, by some tens of steps on a few pixels. A missing glyph, a shape turned
// or moved, a texture or light gone wrong changes pixels by far more, or
// shifts the whole picture's mean.
const ImageThresholds kThresholds{48, 0.5};

TEST_F(DemoScene, StillFrameLooksLikeItsReferenceImage)
{
    const RgbaImage picture = still_frame(1.5f);
    EXPECT_TRUE(matches_reference("demo_scene", picture, kThresholds));
    if (getenv("MORVA_REFRESH_REFERENCES"))
        return;

    // The moment decides the pose: a quarter second on, the shapes have
    // turned and the light has moved far enough for the comparison to see.
    EXPECT_FALSE(matches_reference("demo_scene", still_frame(1.75f), kThresholds));
}

} // namespace
