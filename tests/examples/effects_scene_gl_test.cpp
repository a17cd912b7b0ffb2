// SPDX-License-Identifier: MIT
#include "effects/effects_scene.h"
#include "support/gl_fixture.h"

#include <morva/shading/gpu_program_mgr.h>

#include <GL/gl.h>

#include <vector>

using namespace morva_test;

namespace {

constexpr int kSize = 96;

class EffectsSceneGl : public GlTest {
protected:
    GlWindowOptions options() const override
    {
        GlWindowOptions o;
        o.width = kSize;
        o.height = kSize;
        o.profile = GlProfile::core;
        return o;
    }

    void TearDown() override
    {
        scene.destroy(renderer());
        morva::GpuProgramMgr::get()->release_all_resources(renderer(), nullptr);
        GlTest::TearDown();
    }

    effects::EffectsScene scene;
};

// The sparks blend additively over what is behind them: they must leave
// the depth buffer alone, or each faint sprite edge hides the sparks
// drawn after it behind it.
TEST_F(EffectsSceneGl, SparksAddLightWithoutWritingDepth)
{
    ASSERT_TRUE(scene.build(renderer(), kSize, kSize));
    for (int frame = 0; frame < 30; ++frame) {
        scene.animate(frame / 60.0f, 1.0f / 60.0f, 16.0f);
    }
    // Only the fountain: the boxes and the overlay write depth as they should.
    scene.boxes->set_render_state(false, nullptr);
    scene.graph->set_render_state(false, nullptr);
    renderer()->set_viewport(0, 0, kSize, kSize);
    renderer()->set_depth_test_state(true);
    renderer()->clear_color_depth_buffers(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    scene.render(renderer());
    renderer()->finish_pipeline();

    int lit = 0;
    for (const Rgba& p : read_pixels(0, 0, kSize, kSize)) {
        lit += p.r > 40 ? 1 : 0;
    }
    ASSERT_GT(lit, 20) << "the fountain must be in view";
    std::vector<float> depth(kSize * kSize, 0.0f);
    glReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    int written = 0;
    for (float d : depth) {
        written += d < 1.0f ? 1 : 0;
    }
    EXPECT_EQ(written, 0);
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE) << "depth writes are back on for the next frame";
}

} // namespace
