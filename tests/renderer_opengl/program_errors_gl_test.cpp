// SPDX-License-Identifier: MIT
#include "program_gl_support.h"

#include "support/log_capture.h"

#include <morva/renderer_opengl/internal/renderer_opengl_program_diagnostics.h>

#include <cstring>

using namespace morva;
using namespace morva_test;

namespace {

// --- reading driver logs ------------------------------------------------------

struct LogLinesCase {
    const char* label;
    const char* log;
    std::vector<int> lines;
};

class ShaderLogLinesTest : public ::testing::TestWithParam<LogLinesCase> {};

TEST_P(ShaderLogLinesTest, FindsTheLinesOfErrorEntries)
{
    // shader_log_error_lines reads every log line that reports an error and returns the line
    // numbers. The "mesa" row shows the result comes back in ascending order (3 before 12),
    // although the log names 12 first. The "repeated_once" row shows a line that is named twice is
    // listed once.
    EXPECT_EQ(shader_log_error_lines(GetParam().log), GetParam().lines);
}

// The rows cover three log shapes: "source:line(column)", "ERROR: source:line:" and
// "source(line)". Warning entries and entries that give no line number add nothing. A number too
// large for an int is expected to come back as the fixed value 100000001 rather than wrapping. A
// null log gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Forms, ShaderLogLinesTest,
    ::testing::Values(
        LogLinesCase{"mesa", "0:12(5): error: `x' undeclared\n0:3(1): error: syntax error\n", {3, 12}},
        LogLinesCase{
            "error_prefix", "ERROR: 0:7: 'x' : undeclared identifier\nERROR: 1 compilation errors.", {7}},
        LogLinesCase{"parenthesis", "0(4) : error C1008: undefined variable \"x\"", {4}},
        LogLinesCase{"warnings_skipped", "0:2(1): warning: unused\n0:9(3): error: bad\n", {9}},
        LogLinesCase{"repeated_once", "0:5(1): error: a\n0:5(9): error: b\n", {5}},
        LogLinesCase{"no_lines", "error: linking failed\n", {}},
        LogLinesCase{"huge_number_clamped", "0:99999999999999999999(1): error: x\n", {100000001}},
        LogLinesCase{"null", nullptr, {}}),
    [](const ::testing::TestParamInfo<LogLinesCase>& info) { return std::string(info.param.label); });

// Each quoted line is a seven-character field: a ">" marker or a space, then the number
// right-aligned, then " | " and the text. A named line is shown with one neighbour above it and
// one below it.
TEST(ShaderSourceExcerpt, QuotesTheNamedLinesWithTheirNeighbours)
{
    const char source[] = "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\n";
    EXPECT_EQ(shader_source_excerpt(source, std::strlen(source), {3}),
              "      2 | two\n>     3 | three\n      4 | four\n");
    // The first and last lines have one neighbour; far-apart lines are
    // separated, neighbouring ones share their context.
    EXPECT_EQ(shader_source_excerpt(source, std::strlen(source), {1, 8}),
              ">     1 | one\n      2 | two\n  ...\n      7 | seven\n>     8 | eight\n");
    EXPECT_EQ(shader_source_excerpt(source, std::strlen(source), {4, 5}),
              "      3 | three\n>     4 | four\n>     5 | five\n      6 | six\n");
    EXPECT_EQ(shader_source_excerpt(source, std::strlen(source), {9}), "");
    // A null source gives an empty excerpt, even when a line is named.
    EXPECT_EQ(shader_source_excerpt(nullptr, 0, {1}), "");
    // Only the counted characters are quoted.
    EXPECT_EQ(shader_source_excerpt(source, 7, {2}), "      1 | one\n>     2 | two\n");
}

TEST(ShaderSourceExcerpt, CutsOverlongLines)
{
    const std::string source = "short\n" + std::string(1000, 'x') + "\n";
    const std::string excerpt = shader_source_excerpt(source.c_str(), source.size(), {2});
    // The long line is cut to 160 characters and then " ...". The next check proves that no run of
    // 161 characters survives.
    EXPECT_NE(excerpt.find(std::string(160, 'x') + " ...\n"), std::string::npos);
    EXPECT_EQ(excerpt.find(std::string(161, 'x')), std::string::npos);
}

// The stage words are matched without regard to case: "Vertex" and "fragment" are both found.
// "fragment shader" maps to GPU_SHADER_PIXEL.
TEST(LinkLogStage, NamesTheOneStageTheLogBlames)
{
    EXPECT_EQ(link_log_stage("error: fragment shader input `v' has no matching output"), GPU_SHADER_PIXEL);
    EXPECT_EQ(link_log_stage("error: Vertex shader does not write gl_Position"), GPU_SHADER_VERTEX);
    EXPECT_EQ(link_log_stage("error: tessellation evaluation shader lacks a layout"), GPU_SHADER_TESS_EVAL);
    // When the log names two stages, no single stage is blamed, so the result is -1. A log with no
    // stage name gives -1 too, and so does a null log.
    EXPECT_EQ(link_log_stage("error: vertex shader and fragment shader disagree"), -1);
    EXPECT_EQ(link_log_stage("error: out of memory"), -1);
    EXPECT_EQ(link_log_stage(nullptr), -1);
}

// --- what the host's log shows ----------------------------------------------------

class ProgramErrorLogTest : public GlTest {};

// Line 1 of the section is the rest of the marker's line.
const char* const kBrokenPixel = "\n"
                                 "#version 330\n"
                                 "out vec4 color;\n"
                                 "uniform float k;\n"
                                 "void main() {\n"
                                 "    color = vec4(undeclared_thing);\n"
                                 "}\n";

TEST_F(ProgramErrorLogTest, CompileFailureNamesProgramStageDriverTextAndSourceLines)
{
    LogCapture log;
    GpuProgram* program = make_program(
        renderer(), program_file({{"[Vertex_Shader]", kCoverVertex}, {"[Pixel_Shader]", kBrokenPixel}}),
        "broken_ps");
    ASSERT_NE(program, nullptr);
    // A compile failure still gives back a program object, but that program is not valid.
    EXPECT_FALSE(program->is_valid());
    // The driver's compile log is kept for each stage in the program data.
    const char* driver = program->get_data_ptr()->get_shader_info_log(GPU_SHADER_PIXEL);
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(std::strstr(driver, "undeclared_thing"), nullptr) << driver;
    // Trailing newlines are trimmed so the search below still matches when the report puts more
    // text straight after the driver's log.
    std::string driver_text = driver;
    while (!driver_text.empty() && driver_text.back() == '\n')
        driver_text.pop_back();

    // The compile failure is reported exactly once.
    EXPECT_EQ(log.count("GPU program broken_ps - Pixel shader failed to compile:"), 1u);
    // The front end's own warning is still there.
    EXPECT_TRUE(log.contains("GPU program broken_ps - Pixel shader: "));
    // If several messages match, the last one is the one kept.
    std::string report;
    for (const std::string& t : log.texts()) {
        if (t.find("Pixel shader failed to compile") != std::string::npos)
            report = t;
    }
    EXPECT_NE(report.find(driver_text), std::string::npos) << report;
    EXPECT_NE(report.find("      5 | void main() {\n"), std::string::npos) << report;
    EXPECT_NE(report.find(">     6 |     color = vec4(undeclared_thing);\n"), std::string::npos) << report;
    EXPECT_NE(report.find("      7 | }"), std::string::npos) << report;
    EXPECT_EQ(report.find("uniform float k;"), std::string::npos) << report;
}

// The vertex text has no main(). It still compiles, so the program is valid, but linking fails.
const char* const kNoMainVertex = R"(
#version 330
vec4 helper_without_main() { return vec4(1.0); }
)";

const char* const kPlainPixel = R"(
#version 330
out vec4 color;
void main() { color = vec4(1.0); }
)";

TEST_F(ProgramErrorLogTest, LinkFailureIsReportedOnceWithStageAndDriverText)
{
    LogCapture log;
    GpuProgram* program = make_program(
        renderer(), program_file({{"[Vertex_Shader]", kNoMainVertex}, {"[Pixel_Shader]", kPlainPixel}}),
        "unlinkable");
    // Compiling succeeded, so the program counts as valid. The link failure only shows up when the
    // program is bound.
    ASSERT_TRUE(program->is_valid());
    EXPECT_FALSE(program->bind(renderer()));
    EXPECT_FALSE(program->bind(renderer()));
    EXPECT_FALSE(program->bind(renderer()));
    // The link log is the program's own info log, not a per-stage log.
    const char* driver = program->get_data_ptr()->get_info_log();
    ASSERT_NE(driver, nullptr);
    std::string driver_text = driver;
    while (!driver_text.empty() && driver_text.back() == '\n')
        driver_text.pop_back();

    EXPECT_EQ(log.count("GPU program unlinkable - link failed"), 1u);
    std::string report;
    for (const std::string& t : log.texts()) {
        if (t.find("GPU program unlinkable - link failed") != std::string::npos)
            report = t;
    }
    // The report names the stage that the link log blames, here the Vertex stage.
    EXPECT_NE(report.find("link failed in the Vertex stage"), std::string::npos) << report;
    EXPECT_NE(report.find(driver_text), std::string::npos) << report;
}

TEST_F(ProgramErrorLogTest, StageTheContextCannotBuildIsRefusedWithAReason)
{
    LogCapture log;
    // The program is built directly, not through the manager, so only this one stage load is
    // exercised.
    GpuProgram program;
    program.set_name("effect");
    const char text[] = "technique T {}";
    // sizeof(text) - 1 leaves out the terminating zero. A Direct3D effect stage is refused, and
    // the call returns false.
    EXPECT_FALSE(program.shader_load_from_memory(renderer(), GPU_SHADER_D3D_EFFECT, text, sizeof(text) - 1));
    // Even when the stage is refused, a per-stage info log is left behind that holds the reason.
    EXPECT_NE(program.get_data_ptr()->get_shader_info_log(GPU_SHADER_D3D_EFFECT), nullptr);
    EXPECT_TRUE(
        log.contains("GPU program effect - this OpenGL context cannot build a Direct3D effect shader"));
}

} // namespace
