// SPDX-License-Identifier: MIT
#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_mgr.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu_program_test_renderer.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

using namespace morva;
using morva_test::LogCapture;
using morva_test::RecordingRenderer;

namespace {

// A vertex and a pixel section. sizeof counts the terminating zero, which the loader accepts after
// the last section.
const char kProgram[] = "[Vertex_Shader] void main() {}\n[Pixel_Shader] void main() {}\n";

// Stage types in the order the renderer received them.
std::vector<int> stage_types(const RecordingRenderer& renderer)
{
    std::vector<int> types;
    for (const RecordingRenderer::Stage& stage : renderer.stages) {
        types.push_back(stage.type);
    }
    return types;
}

} // namespace

// get() returns the same manager each time, so its registry carries over between tests. Each test
// therefore ends with stop(nullptr).
TEST(GpuProgramMgr, CreatesNamesAndRegistersPrograms)
{
    GpuProgramMgr* mgr = GpuProgramMgr::get();
    ASSERT_EQ(mgr, GpuProgramMgr::get());
    EXPECT_EQ(mgr->start(nullptr), 1);

    // The created program carries its name and one reference, and it can be found by both name and
    // id.
    GpuProgram* a = mgr->create_gpu_program("a");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->get_name(), "a");
    EXPECT_EQ(a->get_ref(), 1);
    EXPECT_EQ(mgr->get_resource("a"), a);
    EXPECT_EQ(mgr->get_resource(a->get_id()), a);

    // A caller-made program can be added. Adding it twice succeeds but leaves one entry and one
    // reference, and adding null returns 0.
    auto* b = new GpuProgram;
    b->set_name("b");
    EXPECT_EQ(mgr->add_gpu_program(b), 1);
    EXPECT_EQ(mgr->add_gpu_program(b), 1);
    EXPECT_EQ(b->get_ref(), 1);
    EXPECT_EQ(mgr->add_gpu_program(nullptr), 0);
    EXPECT_EQ(mgr->get_num_resources(), 2u);

    // Stopping releases the manager's references: a program held elsewhere
    // survives with one reference less.
    a->add_ref();
    // stop(nullptr) drops every entry. `a` held an extra reference, so it survives with 1 until
    // the release below.
    EXPECT_EQ(mgr->stop(nullptr), 1);
    EXPECT_EQ(mgr->get_num_resources(), 0u);
    EXPECT_EQ(a->get_ref(), 1);
    a->release(nullptr, nullptr);
}

TEST(GpuProgramMgr, StopWithARendererKeepsProgramsOfOtherRenderers)
{
    RecordingRenderer mine;
    RecordingRenderer other;
    GpuProgramMgr* mgr = GpuProgramMgr::get();
    // Both are loaded from memory with two different renderers; plain has no renderer.
    GpuProgram* own = mgr->create_gpu_program_from_memory(&mine, kProgram, sizeof(kProgram), "own");
    GpuProgram* foreign = mgr->create_gpu_program_from_memory(&other, kProgram, sizeof(kProgram), "foreign");
    GpuProgram* plain = mgr->create_gpu_program("plain");
    ASSERT_TRUE(own && foreign && plain);
    // A program loaded from memory records the id of the renderer that loaded it.
    EXPECT_EQ(own->get_renderer_id(), mine.getid());

    // Stopping with `mine` leaves only the program of `other`; `mine` records two kills, `other`
    // none.
    EXPECT_EQ(mgr->stop(&mine), 1);
    EXPECT_EQ(mgr->get_num_resources(), 1u);
    EXPECT_EQ(mgr->get_resource("foreign"), foreign);
    EXPECT_EQ(mine.kills, 2);
    EXPECT_EQ(other.kills, 0);
    mgr->stop(nullptr);
    EXPECT_EQ(mgr->get_num_resources(), 0u);
}

// The from-file and from-memory creators always register the program, even when loading fails.
// is_valid() tells whether it loaded.
TEST(GpuProgramMgr, ProgramsFromFilesAndMemoryCarryTheirValidity)
{
    LogCapture capture;
    morva_test::TempDir dir;
    morva_test::write_file(dir.file("ok.glsl"), kProgram);
    RecordingRenderer renderer;
    GpuProgramMgr* mgr = GpuProgramMgr::get();

    GpuProgram* from_file = mgr->create_gpu_program_from_file(&renderer, dir.file("ok.glsl").c_str(), "file");
    ASSERT_NE(from_file, nullptr);
    EXPECT_TRUE(from_file->is_valid());
    // Vertex (0) then pixel (1).
    EXPECT_EQ(stage_types(renderer), (std::vector<int>{0, 1}));

    const char bad[] = "[Vertex_Shader] void main() {}\n";
    // Excludes the terminator. With only a vertex section the program is invalid, and the log
    // lists the stages found.
    GpuProgram* from_memory = mgr->create_gpu_program_from_memory(&renderer, bad, sizeof(bad) - 1, "half");
    ASSERT_NE(from_memory, nullptr);
    EXPECT_FALSE(from_memory->is_valid());
    EXPECT_TRUE(capture.contains("GPU program half - stages found: Vertex;"));

    // A missing file still gives a registered, invalid program.
    GpuProgram* missing =
        mgr->create_gpu_program_from_file(&renderer, dir.file("none.glsl").c_str(), "missing");
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->is_valid());
    EXPECT_EQ(mgr->get_num_resources(), 3u);
    EXPECT_EQ(mgr->get_resource("missing"), missing);

    // A null program is refused.
    EXPECT_FALSE(mgr->init_gpu_program_from_memory(&renderer, nullptr, kProgram, sizeof(kProgram), "x"));
    mgr->stop(nullptr);
}

// Every stage text given is tried even after a refusal, and each refusal is logged in two forms.
// Texts of accepted stages are kept.
TEST(GpuProgramMgr, StageTextsAreAllTriedAndEachFailureIsReported)
{
    LogCapture capture;
    RecordingRenderer renderer;
    renderer.refused = {GPU_SHADER_VERTEX, GPU_SHADER_PIXEL};
    renderer.refusal_log = "syntax error";
    GpuProgramMgr* mgr = GpuProgramMgr::get();

    GpuProgram* program =
        mgr->create_gpu_program_from_shaders(&renderer, "vs", "ps", "gs", "tcs", "tes", nullptr, "stages");
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->is_valid());
    // Order of attempts: vertex (0), tessellation control (3), tessellation evaluation (4),
    // geometry (2), pixel (1).
    EXPECT_EQ(stage_types(renderer), (std::vector<int>{0, 3, 4, 2, 1}));
    EXPECT_TRUE(capture.contains("GPU program stages - Vertex shader error: syntax error"));
    EXPECT_TRUE(capture.contains("GPU program stages - Pixel shader error: syntax error"));
    EXPECT_TRUE(capture.contains("GPU program stages - Vertex shader: syntax error"));
    EXPECT_STREQ(program->get_shader_source_code(GPU_SHADER_GEOMETRY), "gs");
    EXPECT_EQ(mgr->get_resource("stages"), program);

    renderer.refused.clear();
    // A compute text alone makes a valid program.
    GpuProgram* compute = mgr->create_gpu_program_from_shaders(&renderer, nullptr, nullptr, nullptr, nullptr,
                                                               nullptr, "cs", "cs");
    EXPECT_TRUE(compute->is_valid());

    // No text at all gives an invalid program and a log line; a null renderer also gives an
    // invalid program.
    GpuProgram* nothing = mgr->create_gpu_program_from_shaders(&renderer, nullptr, nullptr, nullptr, nullptr,
                                                               nullptr, nullptr, "no");
    EXPECT_FALSE(nothing->is_valid());
    EXPECT_TRUE(capture.contains("GPU program no - no shader text given."));

    GpuProgram* unrendered =
        mgr->create_gpu_program_from_shaders(nullptr, "vs", "ps", nullptr, nullptr, nullptr, nullptr, "off");
    EXPECT_FALSE(unrendered->is_valid());
    // All four programs are registered: stages, cs, no and off.
    EXPECT_EQ(mgr->get_num_resources(), 4u);
    mgr->stop(nullptr);
}

// An effect text goes to the renderer as a single D3D effect stage, unchanged. Its refusal is
// logged in two forms, and a null text still registers an invalid program.
TEST(GpuProgramMgr, EffectTextsLoadAsOneStage)
{
    LogCapture capture;
    RecordingRenderer renderer;
    renderer.refused = {GPU_SHADER_D3D_EFFECT};
    renderer.refusal_log = "no effects here";
    GpuProgramMgr* mgr = GpuProgramMgr::get();

    GpuProgram* effect = mgr->create_gpu_program_from_effect(&renderer, "technique11 t {}", "fx");
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->is_valid());
    ASSERT_EQ(renderer.stages.size(), 1u);
    EXPECT_EQ(renderer.stages[0].type, GPU_SHADER_D3D_EFFECT);
    EXPECT_EQ(renderer.stages[0].text, "technique11 t {}");
    EXPECT_TRUE(capture.contains("GPU program fx - D3D effect error: no effects here"));
    EXPECT_TRUE(capture.contains("GPU program fx - Direct3D effect shader: no effects here"));

    GpuProgram* none = mgr->create_gpu_program_from_effect(&renderer, nullptr, "none");
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->is_valid());
    EXPECT_EQ(mgr->get_resource("none"), none);
    EXPECT_TRUE(capture.contains("GPU program none - no effect text given."));
    mgr->stop(nullptr);
}
