// SPDX-License-Identifier: MIT
#include <morva/shading/gpu_program.h>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gpu_program_test_renderer.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

using namespace morva;
using morva_test::LogCapture;
using morva_test::RecordingRenderer;
using morva_test::TempDir;

namespace {

using StageTexts = std::map<int, std::string>;

// Runs cut_sections over the text and maps each present section's type to its offset and length
// substring. A negative return fails the calling test through EXPECT_GE.
StageTexts cut(const std::string& text)
{
    GpuProgramSection sections[kGpuShaderTypeCount];
    EXPECT_GE(GpuProgram::cut_sections(text.data(), text.size(), sections), 0);
    StageTexts out;
    for (int type = 0; type < kGpuShaderTypeCount; ++type) {
        if (sections[type].present) {
            out[type] = text.substr(sections[type].offset, sections[type].length);
        }
    }
    return out;
}

std::vector<int> stage_types(const RecordingRenderer& renderer)
{
    std::vector<int> types;
    for (const RecordingRenderer::Stage& stage : renderer.stages) {
        types.push_back(stage.type);
    }
    return types;
}

// Memory whose last readable byte is followed by an unmapped page: any
// read past a text placed at its end faults in every build.
class GuardedBuffer {
public:
    // Rounds the text up to whole pages, adds one more page, and makes that last page unreadable.
    // The text is placed so that its last byte sits just before the guard. With a 4096-byte page
    // and 43 bytes of text, the mapping is 8192 bytes and the text starts at 4053.
    explicit GuardedBuffer(const std::string& text)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        m_size = ((text.size() + page - 1) / page + 1) * page;
        m_base = static_cast<char*>(
            mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(m_base, MAP_FAILED);
        EXPECT_EQ(mprotect(m_base + m_size - page, page, PROT_NONE), 0);
        m_text = m_base + m_size - page - text.size();
        // No terminator is written: a reader that looks for one reads into the guard page and
        // faults.
        std::memcpy(m_text, text.data(), text.size());
    }
    // Unmaps the whole mapping, guard page included.
    ~GuardedBuffer() { munmap(m_base, m_size); }
    const char* text() const { return m_text; }

private:
    // Start of the mapping.
    char* m_base = nullptr;
    // Mapping size in bytes, guard page included.
    size_t m_size = 0;
    // First byte of the copied text, which ends where the guard page begins.
    char* m_text = nullptr;
};

// Stage texts that tests compare byte for byte with what the renderer and the stored copies hold.
const char kVs[] = "\nvoid main() { gl_Position = vec4(0.0); }\n";
const char kPs[] = "\nvoid main() { }\n";

} // namespace

// Each case pairs a text with the type-to-text map the cutter must produce. Text before the first
// marker is dropped, and a marker of an already-seen or unknown type stays as text. Markers are
// case-sensitive and may appear anywhere in a line. CRLF and zero bytes are kept as plain bytes.
TEST(GpuProgramCutter, CutsSectionsByTheirMarkers)
{
    struct Case {
        const char* what;
        std::string text;
        StageTexts expected;
    };
    const std::vector<Case> cases = {
        {"every marker, in stage order",
         "[Vertex_Shader]v[Pixel_Shader]p[Geometry_Shader]g[TessControl_Shader]c[TessEval_Shader]e"
         "[Compute_Shader]k",
         {{0, "v"}, {1, "p"}, {2, "g"}, {3, "c"}, {4, "e"}, {5, "k"}}},
        {"pixel before vertex", "[Pixel_Shader]\np\n[Vertex_Shader]\nv\n", {{1, "\np\n"}, {0, "\nv\n"}}},
        {"text before the first marker is dropped", "#version 330\n// x\n[Compute_Shader] k", {{5, " k"}}},
        {"a repeated marker stays in the preceding section",
         "[Vertex_Shader]a[Pixel_Shader]b[Vertex_Shader]c",
         {{0, "a"}, {1, "b[Vertex_Shader]c"}}},
        {"CRLF lines are kept as they are",
         "[Vertex_Shader]\r\nv;\r\n[Pixel_Shader]\r\np;\r\n",
         {{0, "\r\nv;\r\n"}, {1, "\r\np;\r\n"}}},
        {"markers anywhere in a line", "x [Vertex_Shader] v // [Pixel_Shader] p", {{0, " v // "}, {1, " p"}}},
        {"markers are case-sensitive", "[vertex_shader]v[Pixel_Shader]p", {{1, "p"}}},
        {"a marker with no text", "[Vertex_Shader][Pixel_Shader]", {{0, ""}, {1, ""}}},
        {"no marker", "void main() {}", {}},
        {"an unknown marker is text", "[Vertex_Shader]a[Hull_Shader]b", {{0, "a[Hull_Shader]b"}}},
        {"zero bytes are plain bytes",
         std::string("[Vertex_Shader]a\0b", 18) + "[Pixel_Shader]c",
         {{0, std::string("a\0b", 3)}, {1, "c"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cut(c.text), c.expected) << c.what;
    }
}

// The text ends in a partial marker right at the guard page, so any read past its length faults.
// Two sections are found.
TEST(GpuProgramCutter, ReadsNothingPastTheLength)
{
    const std::string text = "[Vertex_Shader]v[Pixel_Shader]p[Compute_Sha";
    GuardedBuffer buffer(text);
    GpuProgramSection sections[kGpuShaderTypeCount];
    EXPECT_EQ(GpuProgram::cut_sections(buffer.text(), text.size(), sections), 2);
    // The pixel section runs to the end of the text, so it includes the partial "[Compute_Sha".
    EXPECT_EQ(sections[GPU_SHADER_PIXEL].length, text.size() - sections[GPU_SHADER_PIXEL].offset);
    // A null text or a null section array returns -1.
    EXPECT_EQ(GpuProgram::cut_sections(nullptr, 3, sections), -1);
    EXPECT_EQ(GpuProgram::cut_sections(text.data(), text.size(), nullptr), -1);
}

// Each case names the stage types the renderer must receive and the log line expected. A null log
// means the load must produce no log at all.
TEST(GpuProgramLoad, LoadsThePresentStagesInStageOrderOrExplainsTheRefusal)
{
    struct Case {
        const char* what;
        std::string text;
        bool loads;
        std::vector<int> stages;
        const char* log;
    };
    // All six markers in reverse stage order, which still load as types 0 to 5.
    const std::string six = "[Compute_Shader]k[TessEval_Shader]e[TessControl_Shader]c[Geometry_Shader]g"
                            "[Pixel_Shader]p[Vertex_Shader]v";
    const std::vector<Case> cases = {
        {"vertex and pixel",
         std::string("[Vertex_Shader]") + kVs + "[Pixel_Shader]" + kPs,
         true,
         {0, 1},
         nullptr},
        {"all six stages, loaded in stage order", six, true, {0, 1, 2, 3, 4, 5}, nullptr},
        {"compute alone", "[Compute_Shader] void main() {}", true, {5}, nullptr},
        {"a file's terminating zero", std::string("[Compute_Shader] k\n") + '\0', true, {5}, nullptr},
        {"vertex and geometry only",
         "[Vertex_Shader]v[Geometry_Shader]g",
         false,
         {},
         "GPU program prog - stages found: Vertex, Geometry; a program needs a compute stage or both a "
         "vertex "
         "and a pixel stage."},
        {"pixel only", "[Pixel_Shader]p", false, {}, "stages found: Pixel;"},
        {"empty text", "", false, {}, "GPU program prog - empty program text."},
        {"only zero bytes", std::string(16, '\0'), false, {}, "GPU program prog - empty program text."},
        {"no marker", "void main() {}", false, {}, "GPU program prog - no stage marker found"},
        {"unknown marker",
         "[Fragment_Shader] void main() {}",
         false,
         {},
         "GPU program prog - unknown marker [Fragment_Shader] ignored."},
        {"marker with no text",
         "[Vertex_Shader] \r\n\t[Pixel_Shader]p",
         false,
         {},
         "GPU program prog - Vertex section is empty."},
        {"zero byte inside a section",
         std::string("[Vertex_Shader]v\0v", 18) + "[Pixel_Shader]p",
         false,
         {},
         "GPU program prog - Vertex section holds a zero byte at offset 16: not a program text."},
    };
    // Each case gets a fresh log capture, renderer and program, so nothing carries over between
    // cases.
    for (const Case& c : cases) {
        LogCapture capture;
        RecordingRenderer renderer;
        GpuProgram program;
        program.set_name("prog");
        EXPECT_EQ(program.load_from_memory(&renderer, c.text.data(), c.text.size()), c.loads) << c.what;
        EXPECT_EQ(stage_types(renderer), c.stages) << c.what;
        if (c.log) {
            EXPECT_TRUE(capture.contains(c.log)) << c.what;
        } else {
            EXPECT_TRUE(capture.texts().empty()) << c.what;
        }
    }
}

// The text has a preamble and puts pixel before vertex. The renderer still gets vertex first, each
// stage gets exactly its section text with a terminator, and the program keeps copies.
TEST(GpuProgramLoad, HandsEachStageItsOwnTextAndKeepsACopy)
{
    RecordingRenderer renderer;
    GpuProgram program;
    const std::string text = std::string("#version 330\n[Pixel_Shader]") + kPs + "[Vertex_Shader]" + kVs;
    ASSERT_TRUE(program.load_from_memory(&renderer, text.data(), text.size()));
    ASSERT_EQ(renderer.stages.size(), 2u);
    EXPECT_EQ(renderer.stages[0].text, kVs);
    EXPECT_EQ(renderer.stages[1].text, kPs);
    EXPECT_TRUE(renderer.stages[0].terminated && renderer.stages[1].terminated);
    EXPECT_STREQ(program.get_shader_source_code(GPU_SHADER_VERTEX), kVs);
    EXPECT_STREQ(program.get_shader_source_code(GPU_SHADER_PIXEL), kPs);
    EXPECT_EQ(program.get_shader_source_code(GPU_SHADER_GEOMETRY), nullptr);
    EXPECT_TRUE(program.get_data_ptr()->is_shader_loaded(GPU_SHADER_VERTEX));
    EXPECT_EQ(program.get_renderer_id(), renderer.getid());
}

// Texts end at the guard page, so reading past the given length would fault.
TEST(GpuProgramLoad, HonoursTheLengthOfUnterminatedText)
{
    RecordingRenderer renderer;
    GpuProgram program;
    const std::string stage = "void main() { }";
    GuardedBuffer single(stage);
    // The 15-character stage reaches the renderer whole and terminated, so the renderer sees a
    // copy rather than the buffer itself.
    ASSERT_TRUE(program.shader_load_from_memory(&renderer, GPU_SHADER_VERTEX, single.text(), stage.size()));
    EXPECT_EQ(renderer.stages.back().text, stage);
    EXPECT_TRUE(renderer.stages.back().terminated);

    // A shorter length cuts the text; the stored copy holds only that part.
    ASSERT_TRUE(program.shader_load_from_memory(&renderer, GPU_SHADER_PIXEL, single.text(), 11));
    EXPECT_EQ(renderer.stages.back().text, "void main()");
    EXPECT_STREQ(program.get_shader_source_code(GPU_SHADER_PIXEL), "void main()");

    const std::string file = std::string("[Vertex_Shader]") + kVs + "[Pixel_Shader]" + kPs;
    GuardedBuffer whole(file);
    renderer.stages.clear();
    // A whole program at the guard edge loads; its last section, pixel, arrives intact with
    // nothing after it in memory.
    ASSERT_TRUE(program.load_from_memory(&renderer, whole.text(), file.size()));
    ASSERT_EQ(renderer.stages.size(), 2u);
    EXPECT_EQ(renderer.stages[1].text, kPs);
}

// The fixed seed 1234 makes the 50 rounds of 1 to 65536 random bytes repeat on every run. Each
// round is refused with at least one log line, and no stage reaches the renderer.
TEST(GpuProgramLoad, SurvivesBinaryGarbage)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 50; ++round) {
        LogCapture capture;
        std::string bytes(1 + random() % 65536, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random());
        }
        RecordingRenderer renderer;
        GpuProgram program;
        EXPECT_FALSE(program.load_from_memory(&renderer, bytes.data(), bytes.size()));
        EXPECT_TRUE(renderer.stages.empty());
        EXPECT_FALSE(capture.texts().empty());
    }
    // Garbage around real markers reaches no renderer either.
    LogCapture capture;
    RecordingRenderer renderer;
    GpuProgram program;
    // Length 19: the 15-byte marker plus 0x01, 0x02, a zero and 0xff. The zero in the vertex
    // section refuses the whole program before any stage is handed over.
    const std::string bytes = std::string("[Vertex_Shader]\x01\x02\0\xff", 19) + "[Pixel_Shader]\xfe\xfd";
    EXPECT_FALSE(program.load_from_memory(&renderer, bytes.data(), bytes.size()));
    EXPECT_TRUE(renderer.stages.empty());
    EXPECT_TRUE(capture.contains("Vertex section holds a zero byte"));
}

// More than 4 MiB of text is over the 1048576-byte limit shown in the logs. It is refused by the
// memory, file and single-stage loaders, each logging the full byte count, and nothing reaches the
// renderer.
TEST(GpuProgramLoad, RefusesTextsOfSeveralMegabytes)
{
    LogCapture capture;
    TempDir dir;
    std::string text = std::string("[Vertex_Shader]") + kVs + "[Pixel_Shader]" + kPs;
    text += "//" + std::string(4 * 1024 * 1024, 'x') + "\n";
    morva_test::write_file(dir.file("big.glsl"), text);
    RecordingRenderer renderer;
    GpuProgram program;
    program.set_name("big");
    EXPECT_FALSE(program.load_from_memory(&renderer, text.data(), text.size()));
    const std::string size = std::to_string(text.size());
    EXPECT_TRUE(capture.contains("GPU program big - program text of " + size +
                                 " bytes, more than the 1048576 bytes"));
    EXPECT_FALSE(program.load_from_file(&renderer, dir.file("big.glsl").c_str()));
    EXPECT_TRUE(
        capture.contains("big.glsl: " + size + " bytes, more than the 1048576 bytes a program may have."));
    EXPECT_FALSE(program.shader_load_from_memory(&renderer, GPU_SHADER_PIXEL, text.data(), text.size()));
    EXPECT_TRUE(capture.contains("GPU program big - Pixel shader: " + size + " bytes"));
    EXPECT_TRUE(renderer.stages.empty());
}

// Whole-program files and single-stage files load. A stage file may be loaded as any type; here a
// vertex text goes in as geometry.
TEST(GpuProgramLoad, ReadsProgramFiles)
{
    LogCapture capture;
    TempDir dir;
    RecordingRenderer renderer;
    GpuProgram program;
    program.set_name("file");
    morva_test::write_file(dir.file("ok.glsl"),
                           std::string("[Vertex_Shader]") + kVs + "[Pixel_Shader]" + kPs);
    morva_test::write_file(dir.file("empty.glsl"), "");
    morva_test::write_file(dir.file("stage.vs"), kVs);

    EXPECT_TRUE(program.load_from_file(&renderer, dir.file("ok.glsl").c_str()));
    EXPECT_STREQ(program.get_shader_source_code(GPU_SHADER_PIXEL), kPs);
    EXPECT_TRUE(program.shader_load_from_file(&renderer, GPU_SHADER_GEOMETRY, dir.file("stage.vs").c_str()));
    EXPECT_STREQ(program.get_shader_source_code(GPU_SHADER_GEOMETRY), kVs);
    EXPECT_TRUE(capture.texts().empty());

    // An empty file logs "empty program text" for a whole program and "empty source" for a stage.
    EXPECT_FALSE(program.load_from_file(&renderer, dir.file("empty.glsl").c_str()));
    EXPECT_TRUE(capture.contains("GPU program file - empty program text."));
    EXPECT_FALSE(program.shader_load_from_file(&renderer, GPU_SHADER_PIXEL, dir.file("empty.glsl").c_str()));
    EXPECT_TRUE(capture.contains("GPU program file - Pixel shader: empty source."));

    // A missing file, a null path and a null renderer each fail without any log line.
    capture.clear();
    EXPECT_FALSE(program.load_from_file(&renderer, dir.file("missing.glsl").c_str()));
    EXPECT_FALSE(program.load_from_file(&renderer, nullptr));
    EXPECT_FALSE(program.load_from_file(nullptr, dir.file("ok.glsl").c_str()));
    EXPECT_TRUE(capture.texts().empty());
    // Only the three accepted stages reached the renderer: vertex, pixel and geometry.
    EXPECT_EQ(renderer.stages.size(), 3u);
}

// A refused stage is not marked loaded, and its text is not kept. The renderer's log is reported
// with the program and stage names and also collected in the error messages.
TEST(GpuProgramLoad, ReportsEachRefusedStageWithItsOwnLog)
{
    LogCapture capture;
    RecordingRenderer renderer;
    GpuProgram program;
    program.set_name("prog");
    const std::string text =
        std::string("[Vertex_Shader]") + kVs + "[Pixel_Shader]" + kPs + "[Compute_Shader] void main() {}";
    renderer.refused = {GPU_SHADER_PIXEL};
    renderer.refusal_log = "0:1(1): error: first";
    EXPECT_FALSE(program.load_from_memory(&renderer, text.data(), text.size()));
    // Loading stops at the first refused stage.
    EXPECT_EQ(stage_types(renderer), (std::vector<int>{0, 1}));
    EXPECT_FALSE(program.get_data_ptr()->is_shader_loaded(GPU_SHADER_PIXEL));
    EXPECT_EQ(program.get_shader_source_code(GPU_SHADER_PIXEL), nullptr);
    EXPECT_TRUE(capture.contains("GPU program prog - Pixel shader: 0:1(1): error: first"));
    // Error messages start with a newline before each stage entry.
    EXPECT_STREQ(program.get_shader_error_messages(), "\nPixel shader error: 0:1(1): error: first");

    renderer.refusal_log = "0:2(1): error: second";
    EXPECT_FALSE(program.shader_load_from_memory(&renderer, GPU_SHADER_PIXEL, kPs, sizeof(kPs)));
    EXPECT_TRUE(capture.contains("GPU program prog - Pixel shader: 0:2(1): error: second"));
    // Each refusal logs only its own renderer log; the first is not repeated.
    EXPECT_EQ(capture.count("error: first"), 1u);

    // A refusal without a log does not repeat the previous one.
    renderer.refusal_log.clear();
    EXPECT_FALSE(program.shader_load_from_memory(&renderer, GPU_SHADER_PIXEL, kPs, sizeof(kPs)));
    EXPECT_TRUE(capture.contains("GPU program prog - Pixel shader: refused by the renderer."));
    EXPECT_EQ(capture.count("error: second"), 1u);
    // An empty renderer log gives a generic line and leaves the error messages empty.
    EXPECT_STREQ(program.get_shader_error_messages(), "");

    renderer.refused.clear();
    EXPECT_TRUE(program.shader_load_from_memory(&renderer, GPU_SHADER_PIXEL, kPs, sizeof(kPs)));
    EXPECT_TRUE(program.get_data_ptr()->is_shader_loaded(GPU_SHADER_PIXEL));
}

// Null renderer, null text, zero length and type 8 or -1 are each refused before any stage is
// handed to the renderer.
TEST(GpuProgramLoad, RefusesBadArgumentsWithoutTouchingTheRenderer)
{
    RecordingRenderer renderer;
    GpuProgram program;
    const std::string text = std::string("[Vertex_Shader]") + kVs + "[Pixel_Shader]" + kPs;
    EXPECT_FALSE(program.load_from_memory(nullptr, text.data(), text.size()));
    EXPECT_FALSE(program.load_from_memory(&renderer, nullptr, 4));
    EXPECT_FALSE(program.shader_load_from_memory(&renderer, GPU_SHADER_VERTEX, kVs, 0));
    EXPECT_FALSE(program.shader_load_from_memory(&renderer, GPU_SHADER_VERTEX, nullptr, 4));
    EXPECT_FALSE(program.shader_load_from_memory(nullptr, GPU_SHADER_VERTEX, kVs, 4));
    EXPECT_FALSE(program.shader_load_from_memory(&renderer, static_cast<GPU_SHADER_TYPE>(8), kVs, 4));
    EXPECT_FALSE(program.shader_load_from_memory(&renderer, static_cast<GPU_SHADER_TYPE>(-1), kVs, 4));
    EXPECT_TRUE(renderer.stages.empty());
}

// With a renderer, a uniform is sent at once and not recorded. With null, it is recorded and
// marked dirty. bind and unbind activate the program's data and then null.
TEST(GpuProgramUniforms, GoToTheRendererOrAreRecorded)
{
    RecordingRenderer renderer;
    GpuProgram program;
    EXPECT_TRUE(program.set_uniform_4f(&renderer, "tint", 1.0f, 2.0f, 3.0f, 4.0f));
    ASSERT_EQ(renderer.calls.size(), 1u);
    EXPECT_EQ(renderer.calls[0], "4f tint 1.000000 2.000000 3.000000 4.000000");
    EXPECT_EQ(program.get_data_ptr()->find_uniform("tint"), nullptr);

    EXPECT_TRUE(program.set_uniform_4f(nullptr, "tint", 5.0f, 6.0f, 7.0f, 8.0f));
    const GpuProgramUniform* tint = program.get_data_ptr()->find_uniform("tint");
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->type, GPU_SHADER_UNIFORM_4F);
    EXPECT_TRUE(tint->dirty);
    EXPECT_EQ(tint->value_f.w, 8.0f);

    float matrix[16] = {};
    matrix[15] = 2.0f;
    // A count of 3 is recorded as one 4X4F value with count 0, not as an array kind.
    EXPECT_TRUE(program.set_uniform_4x4fv(nullptr, "m", matrix, 3));
    const GpuProgramUniform* m = program.get_data_ptr()->find_uniform("m");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, GPU_SHADER_UNIFORM_4X4F);
    EXPECT_EQ(m->value_mat4.m[15], 2.0f);
    EXPECT_EQ(m->count, 0);

    // Null names, null arrays and count 0 are refused; the renderer still has only its first call.
    EXPECT_FALSE(program.set_uniform_4f(&renderer, nullptr, 1, 2, 3, 4));
    EXPECT_FALSE(program.set_uniform_1fv(&renderer, "a", nullptr, 2));
    EXPECT_FALSE(program.set_uniform_4x4fv(nullptr, "m2", matrix, 0));
    EXPECT_EQ(renderer.calls.size(), 1u);

    EXPECT_TRUE(program.bind(&renderer));
    EXPECT_TRUE(program.unbind(&renderer));
    EXPECT_EQ(renderer.activated, (std::vector<GpuProgramData*>{program.get_data_ptr(), nullptr}));
    EXPECT_FALSE(program.bind(nullptr));
    // Without a renderer, locations are -1.
    EXPECT_EQ(program.get_uniform_location(nullptr, "tint"), -1);
    EXPECT_EQ(program.get_vertex_attrib_location(nullptr, "morva_Position"), -1);
}

// ub_set_value_ui64 writes 8-byte words only while a block is initialised and mapped, and only
// inside its mapped size.
TEST(GpuProgramUniformBuffer, WritesOnlyInsideTheMappedBlock)
{
    LogCapture capture;
    RecordingRenderer renderer;
    GpuProgram program;
    program.set_name("ubo");
    EXPECT_FALSE(program.ub_set_value_ui64(&renderer, 0, 1));
    EXPECT_FALSE(program.ub_init(nullptr, "Block"));
    EXPECT_FALSE(program.ub_init(&renderer, nullptr));
    EXPECT_EQ(program.get_data_ptr()->get_uniform_buffer(), nullptr);

    ASSERT_TRUE(program.ub_init(&renderer, "Block"));
    UniformBufferData* ub = program.get_data_ptr()->get_uniform_buffer();
    ASSERT_NE(ub, nullptr);
    EXPECT_STREQ(ub->block_name, "Block");
    EXPECT_FALSE(program.ub_set_value_ui64(&renderer, 0, 1));

    // Mapping returns the renderer's storage directly.
    EXPECT_EQ(program.ub_map(&renderer), renderer.storage);
    const unsigned long long value = 0x0102030405060708ull;
    // Word 7 covers bytes 56 to 63 of the 64 mapped bytes.
    EXPECT_TRUE(program.ub_set_value_ui64(&renderer, 7, value));
    EXPECT_EQ(std::memcmp(renderer.storage + 56, &value, sizeof(value)), 0);
    // Word 8 would start at byte 64 and is refused; the largest size_t index is refused as well.
    EXPECT_FALSE(program.ub_set_value_ui64(&renderer, 8, value));
    EXPECT_FALSE(program.ub_set_value_ui64(&renderer, ~size_t(0), value));
    for (int i = 64; i < 128; ++i) {
        ASSERT_EQ(renderer.storage[i], 0) << i;
    }
    EXPECT_TRUE(
        capture.contains("GPU program ubo - uniform block Block: word 8 lies past the 64 mapped bytes."));

    // With a 12-byte block, word 0 (bytes 0 to 7) fits, while word 1 (bytes 8 to 15) runs past 12
    // and is refused.
    renderer.block_size = 12;
    ASSERT_TRUE(program.ub_init(&renderer, "Small"));
    EXPECT_TRUE(program.ub_set_value_ui64(&renderer, 0, value));
    EXPECT_FALSE(program.ub_set_value_ui64(&renderer, 1, value));

    EXPECT_TRUE(program.ub_bind_base(&renderer, 3));
    EXPECT_EQ(renderer.bind_base_points, (std::vector<unsigned int>{3}));
    EXPECT_TRUE(program.ub_unmap(&renderer));
    // After unmapping, writes are refused.
    EXPECT_FALSE(program.ub_set_value_ui64(&renderer, 0, value));
    EXPECT_TRUE(program.ub_cleanup(&renderer));
    EXPECT_EQ(renderer.ub_kills, 1);
    EXPECT_EQ(program.get_data_ptr()->get_uniform_buffer(), nullptr);
    // A second clean-up has no buffer left and returns false.
    EXPECT_FALSE(program.ub_cleanup(&renderer));
}

// cleanup() unmaps and destroys the uniform block, destroys the renderer program, and drops the
// stage texts and automatic uniform names, but keeps the node. The releases after it are counted
// separately.
TEST(GpuProgramRelease, FreesRendererObjectsAndTexts)
{
    RecordingRenderer renderer;
    auto* program = new GpuProgram;
    EXPECT_EQ(program->get_type(), NODE_TYPE_GPU_PROGRAM);
    EXPECT_TRUE(program->is_type_of(NODE_TYPE_RESOURCE));
    ASSERT_TRUE(program->shader_load_from_memory(&renderer, GPU_SHADER_COMPUTE, "void main() {}", 14));
    ASSERT_TRUE(program->ub_init(&renderer, "Block"));
    ASSERT_NE(program->ub_map(&renderer), nullptr);
    // The extra references keep the node alive through the releases below.
    program->add_ref();
    program->add_ref();

    // A clean-up keeps the node but drops the GPU side and the texts.
    EXPECT_EQ(program->cleanup(&renderer, nullptr), 1);
    EXPECT_EQ(renderer.unmaps, 1);
    EXPECT_EQ(renderer.ub_kills, 1);
    EXPECT_EQ(renderer.kills, 1);
    EXPECT_EQ(program->get_shader_source_code(GPU_SHADER_COMPUTE), nullptr);
    EXPECT_EQ(program->get_model_matrix_uniform_name(), nullptr);

    EXPECT_EQ(program->release(nullptr, nullptr), 1);
    // This release, given the renderer, returns 0 and brings the renderer's kill count to 2.
    EXPECT_EQ(program->release(&renderer, nullptr), 0);
    EXPECT_EQ(renderer.kills, 2);
}
