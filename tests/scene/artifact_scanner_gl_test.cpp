// SPDX-License-Identifier: MIT
#include "support/gl_fixture.h"

#include <morva/renderer_opengl/render_target.h>
#include <morva/scene/artifact_scanner.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

#include <GL/gl.h>

using namespace morva;
using namespace morva_test;

namespace {

class ArtifactScannerGl : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // After a fatal failure in the base SetUp no scanner is made, and the null check in
        // TearDown then skips its cleanup.
        if (HasFatalFailure()) {
            return;
        }
        // The fixture takes a reference on the scanner, which TearDown gives back with release
        // after cleanup.
        scanner = new ArtifactScanner;
        scanner->add_ref();
    }

    void TearDown() override
    {
        if (scanner) {
            scanner->cleanup(renderer(), nullptr);
            scanner->release(renderer(), nullptr);
        }
        renderer()->kill_all_render_targets();
        // Textures made by the tests through the manager are released here, after the render
        // targets are destroyed.
        TextureMgr::get()->release_all_textures(renderer(), nullptr);
        GlTest::TearDown();
    }

    // One fixed colour, so two calls give the same frame and only the deliberate changes differ.
    void draw_frame() { renderer()->clear_color_buffer(0.2f, 0.4f, 0.6f, 1.0f); }

    // The frame with one pixel in another colour.
    void draw_frame_with_pixel(int x, int y)
    {
        draw_frame();
        glEnable(GL_SCISSOR_TEST);
        // The scissor box limits the clear to the one pixel (x, y), which becomes red.
        glScissor(x, y, 1, 1);
        renderer()->clear_color_buffer(1.0f, 0.0f, 0.0f, 1.0f);
        glDisable(GL_SCISSOR_TEST);
    }

    ArtifactScanner* scanner = nullptr;
};

TEST_F(ArtifactScannerGl, IdenticalFramesFindNothing)
{
    EXPECT_EQ(scanner->get_type(), NODE_TYPE_ARTIFACT_SCANNER);
    for (int frame = 0; frame < 3; ++frame) {
        draw_frame();
        // The first run records the frame as the reference, and the later identical frames count
        // 0.
        ASSERT_EQ(scanner->run(renderer(), false), 1);
        EXPECT_EQ(scanner->get_number_of_artifacts(), 0);
    }
    EXPECT_EQ(scanner->get_total_number_of_artifacts(), 0);
    EXPECT_EQ(scanner->get_max_number_of_artifacts(), 0);
}

struct ChangedPixelCase {
    int x;
    bool half;
    int expected;
};

class ArtifactScannerChangedPixel : public ArtifactScannerGl,
                                    public ::testing::WithParamInterface<ChangedPixelCase> {};

// The first run records the reference frame, and the second compares a frame that has one red
// pixel at (x, 7).
TEST_P(ArtifactScannerChangedPixel, CountsThePixelWhenItsIndexIsVisited)
{
    // The width is even, so the column decides the parity of the linear index.
    const ChangedPixelCase& c = GetParam();
    draw_frame();
    ASSERT_EQ(scanner->run(renderer(), c.half), 1);
    // In the 64-wide window, pixel (x, 7) has linear index 7*64 + x, e.g. 452 for x = 4 and 453
    // for x = 5, whose parity is that of x.
    draw_frame_with_pixel(c.x, 7);
    ASSERT_EQ(scanner->run(renderer(), c.half), 1);
    EXPECT_EQ(scanner->get_number_of_artifacts(), c.expected);
    EXPECT_EQ(scanner->get_total_number_of_artifacts(), c.expected);
    EXPECT_EQ(scanner->get_max_number_of_artifacts(), c.expected);
}

// Half mode visits only even indices, so only x = 5 with half is missed (0); full mode finds
// either pixel once.
INSTANTIATE_TEST_SUITE_P(Pixels, ArtifactScannerChangedPixel,
                         ::testing::Values(ChangedPixelCase{4, false, 1}, ChangedPixelCase{5, false, 1},
                                           ChangedPixelCase{4, true, 1}, ChangedPixelCase{5, true, 0}),
                         [](const ::testing::TestParamInfo<ChangedPixelCase>& info) {
                             // The parity of x names the index parity, which holds because the
                             // width is even.
                             return std::string(info.param.half ? "Half" : "Full") +
                                    (info.param.x % 2 ? "OddIndex" : "EvenIndex");
                         });

TEST_F(ArtifactScannerGl, WithoutReferenceNothingIsCompared)
{
    Texture* texture = TextureMgr::get()->create_texture_2d(64, 64, PIXEL_FORMAT_RGBA_U8);
    ASSERT_NE(texture, nullptr);
    // Before any run there is no reference, so the comparison returns -1 and reports no artifact.
    EXPECT_EQ(scanner->find_artifacts(texture, false), -1);
    EXPECT_FALSE(scanner->is_there_artifact(texture, false));
    draw_frame();
    ASSERT_EQ(scanner->run(renderer(), false), 1);
    EXPECT_EQ(scanner->find_artifacts(nullptr, false), -1);
    // Another size than the reference's is not compared either.
    Texture* small = TextureMgr::get()->create_texture_2d(8, 8, PIXEL_FORMAT_RGBA_U8);
    // A texture of another size than the reference is not compared: -1 again.
    EXPECT_EQ(scanner->find_artifacts(small, false), -1);
    EXPECT_FALSE(scanner->is_there_artifact(small, false));
    // The zero-filled texture differs from the frame everywhere.
    EXPECT_EQ(scanner->find_artifacts(texture, false), 64 * 64);
    // Half mode visits every second index, 4096 / 2 = 2048 of the differing pixels.
    EXPECT_EQ(scanner->find_artifacts(texture, true), 64 * 32);
    EXPECT_TRUE(scanner->is_there_artifact(texture, true));
}

TEST_F(ArtifactScannerGl, CountersAccumulateAndResetTakesANewReference)
{
    draw_frame();
    scanner->run(renderer(), false);
    draw_frame_with_pixel(1, 1);
    // Each run compares against the first frame, not the one before it: this run finds 1 pixel.
    scanner->run(renderer(), false);
    glEnable(GL_SCISSOR_TEST);
    glScissor(10, 10, 2, 2);
    renderer()->clear_color_buffer(0.0f, 1.0f, 0.0f, 1.0f);
    glDisable(GL_SCISSOR_TEST);
    // Pixel (1,1) is still red and the 2x2 block adds 4, so this run finds 5; total 1 + 5 = 6, max
    // 5.
    scanner->run(renderer(), false);
    EXPECT_EQ(scanner->get_number_of_artifacts(), 5);
    EXPECT_EQ(scanner->get_total_number_of_artifacts(), 6);
    EXPECT_EQ(scanner->get_max_number_of_artifacts(), 5);

    // The changed frame becomes the reference: drawing it again finds nothing.
    scanner->reset_ref_texture();
    EXPECT_EQ(scanner->get_number_of_artifacts(), 0);
    ASSERT_EQ(scanner->run(renderer(), false), 1);
    ASSERT_EQ(scanner->run(renderer(), false), 1);
    EXPECT_EQ(scanner->get_number_of_artifacts(), 0);
    // Reset clears only the current count; the total stays 6 from before.
    EXPECT_EQ(scanner->get_total_number_of_artifacts(), 6);

    // Updating the reference clears the total and the maximum; the plain frame after it counts 0,
    // so the next run takes it as the reference rather than comparing it to the changed one.
    scanner->update_ref_texture();
    EXPECT_EQ(scanner->get_total_number_of_artifacts(), 0);
    EXPECT_EQ(scanner->get_max_number_of_artifacts(), 0);
    draw_frame();
    ASSERT_EQ(scanner->run(renderer(), false), 1);
    EXPECT_EQ(scanner->get_number_of_artifacts(), 0);
}

TEST_F(ArtifactScannerGl, CaptureOfAnotherSizeBecomesTheNewReference)
{
    draw_frame();
    ASSERT_EQ(scanner->run(renderer(), false), 1);
    // From the 64 x 64 window to a 32 x 16 target.
    RenderTarget* target = renderer()->create_render_target();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->create_target(32, 16, PIXEL_FORMAT_RGBA_U8, false, false, true, 0));
    // The target is cleared to the window frame's colour, after the leading 0.
    target->clear_color_buffer(0, 0.2f, 0.4f, 0.6f, 1.0f);
    scanner->set_render_target(target);
    // The 32x16 capture cannot be compared with the 64x64 reference, so it becomes the new
    // reference with 0 artifacts.
    ASSERT_EQ(scanner->run(renderer(), false), 1);
    EXPECT_EQ(scanner->get_number_of_artifacts(), 0);
    ASSERT_EQ(target->activate(), 1);
    // Drawing into the target needs its 32x16 viewport; the window's viewport is set back at the
    // end of the test.
    glViewport(0, 0, 32, 16);
    glEnable(GL_SCISSOR_TEST);
    glScissor(3, 3, 1, 1);
    renderer()->clear_color_buffer(1.0f, 0.0f, 0.0f, 1.0f);
    glDisable(GL_SCISSOR_TEST);
    target->deactivate();
    ASSERT_EQ(scanner->run(renderer(), false), 1);
    EXPECT_EQ(scanner->get_number_of_artifacts(), 1);
    EXPECT_EQ(scanner->get_total_number_of_artifacts(), 1);
    renderer()->set_viewport(0, 0, 64, 64);
}

TEST_F(ArtifactScannerGl, ComparesTheWholeFrameWhateverTheViewport)
{
    draw_frame();
    ASSERT_EQ(scanner->run(renderer(), false), 1);
    // A helper drawing into a corner leaves a small viewport behind; the
    // next frame differs everywhere.
    renderer()->set_viewport(0, 0, 16, 16);
    renderer()->clear_color_buffer(1.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_EQ(scanner->run(renderer(), false), 1);
    EXPECT_EQ(scanner->get_number_of_artifacts(), 64 * 64);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The scanner must read the whole window and still leave the 16x16 viewport it found.
    EXPECT_EQ(viewport[2], 16) << "the host's viewport is put back";
    EXPECT_EQ(viewport[3], 16);
    renderer()->set_viewport(0, 0, 64, 64);
}

TEST_F(ArtifactScannerGl, ReadsTheRenderTargetWhenGiven)
{
    RenderTarget* target = renderer()->create_render_target();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->create_target(16, 8, PIXEL_FORMAT_RGBA_U8, false, false, true, 0));
    scanner->set_render_target(target);
    target->clear_color_buffer(0, 0.0f, 0.0f, 1.0f, 1.0f);
    // The window's frame is not what is read.
    draw_frame_with_pixel(2, 2);
    ASSERT_EQ(scanner->run(renderer(), false), 1);
    draw_frame_with_pixel(3, 3);
    ASSERT_EQ(scanner->run(renderer(), false), 1);
    EXPECT_EQ(scanner->get_number_of_artifacts(), 0);

    ASSERT_EQ(target->activate(), 1);
    glViewport(0, 0, 16, 8);
    glEnable(GL_SCISSOR_TEST);
    // A 3x1 white strip at the start of row 0 covers indices 0, 1 and 2: full mode counts 3, half
    // mode only the even 0 and 2, so 2.
    glScissor(0, 0, 3, 1);
    renderer()->clear_color_buffer(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_SCISSOR_TEST);
    target->deactivate();
    ASSERT_EQ(scanner->run(renderer(), false), 1);
    EXPECT_EQ(scanner->get_number_of_artifacts(), 3);
    ASSERT_EQ(scanner->run(renderer(), true), 1);
    EXPECT_EQ(scanner->get_number_of_artifacts(), 2);
}

} // namespace
