// SPDX-License-Identifier: MIT
#include "program_gl_support.h"

#include <morva/geometry/mesh_data.h>

#include <cstring>

using namespace morva;
using namespace morva_test;

namespace {

// Expected centre colours for the cases below. read_pixel results are compared within a tolerance
// of 2.
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

// Uses no vertex inputs: gl_VertexID picks one oversized triangle whose corners (-1,-1), (3,-1)
// and (-1,3) cover the whole [-1, 1] square, so the centre pixel (32, 32) is always drawn.
const char* const kGeometryVertex = R"(
#version 330
const vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }
)";

// Passes the triangle through unchanged but sets the colour to green, so green at the centre
// proves the geometry stage ran.
const char* const kGeometry = R"(
#version 330
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
out vec4 g_color;
void main() {
    for (int i = 0; i < 3; ++i) {
        gl_Position = gl_in[i].gl_Position;
        g_color = vec4(0.0, 1.0, 0.0, 1.0);
        EmitVertex();
    }
    EndPrimitive();
}
)";

const char* const kGeometryPixel = R"(
#version 330
in vec4 g_color;
out vec4 color;
void main() { color = g_color; }
)";

const char* const kTessVertex = R"(
#version 400
const vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }
)";

// Keeps three control points and sets every tessellation level to 2, so the evaluation stage runs
// on the subdivided patch.
const char* const kTessControl = R"(
#version 400
layout(vertices = 3) out;
void main() {
    gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
    gl_TessLevelOuter[0] = 2.0;
    gl_TessLevelOuter[1] = 2.0;
    gl_TessLevelOuter[2] = 2.0;
    gl_TessLevelInner[0] = 2.0;
}
)";

// Re-interpolates the position from the barycentric coordinate and sets blue, so blue at the
// centre proves both tessellation stages ran.
const char* const kTessEval = R"(
#version 400
layout(triangles, equal_spacing, ccw) in;
out vec4 t_color;
void main() {
    gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position +
                  gl_TessCoord.z * gl_in[2].gl_Position;
    t_color = vec4(0.0, 0.0, 1.0, 1.0);
}
)";

const char* const kTessPixel = R"(
#version 400
in vec4 t_color;
out vec4 color;
void main() { color = t_color; }
)";

// The compute case is only compiled, linked and bound; it is never dispatched, since its draws
// flag is false.
const char* const kCompute = R"(
#version 430
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Out { uint values[]; };
void main() { values[gl_GlobalInvocationID.x] = 7u; }
)";

// One stage combination. needs_version follows the shaders' #version lines: 33 for 330, 40 for
// 400, 43 for 430. When draws is false, mode and expected are unused.
struct StageCase {
    const char* label;
    std::vector<StageText> stages;
    GLenum mode;
    bool draws;
    Rgba expected;
    int needs_version;
};

std::vector<StageCase> stage_cases()
{
    // Kept static so the c_str() pointers stored in the returned StageText entries stay valid
    // after this function returns.
    static const std::string red = solid_pixel(1, 0, 0);
    return {
        {"vertex+pixel",
         {{"[Vertex_Shader]", kCoverVertex}, {"[Pixel_Shader]", red.c_str()}},
         GL_TRIANGLES,
         true,
         kRed,
         33},
        {"vertex+geometry+pixel",
         {{"[Vertex_Shader]", kGeometryVertex},
          {"[Geometry_Shader]", kGeometry},
          {"[Pixel_Shader]", kGeometryPixel}},
         GL_TRIANGLES,
         true,
         kGreen,
         33},
        // Sections in file order unlike stage order: the cutter must not care.
        {"vertex+tessellation+pixel",
         {{"[TessEval_Shader]", kTessEval},
          {"[Pixel_Shader]", kTessPixel},
          {"[TessControl_Shader]", kTessControl},
          {"[Vertex_Shader]", kTessVertex}},
         GL_PATCHES,
         true,
         kBlue,
         40},
        {"compute", {{"[Compute_Shader]", kCompute}}, 0, false, Rgba{}, 43},
    };
}

class ProgramStagesTest : public GlProfileTest {};

// Runs each case whose GL version is available. Cases that lack it are collected and reported by
// one skip at the end, so the other cases still run. An ASSERT failure inside the loop ends the
// whole test.
TEST_P(ProgramStagesTest, EveryStageKindCompilesLinksAndRuns)
{
    std::string lacking;
    for (const StageCase& c : stage_cases()) {
        SCOPED_TRACE(c.label);
        const std::string why = missing_gl_version(c.needs_version, c.label);
        if (!why.empty()) {
            lacking += why + "\n";
            continue;
        }
        GpuProgram* program = make_program(renderer(), program_file(c.stages), c.label);
        ASSERT_NE(program, nullptr);
        EXPECT_TRUE(program->is_valid()) << program->get_shader_error_messages();
        GpuProgramData* data = program->get_data_ptr();
        ASSERT_TRUE(program->bind(renderer()));
        EXPECT_TRUE(data->linked);
        EXPECT_EQ(current_program(), data->program_id);
        EXPECT_EQ(renderer()->gpu_program_get_active_program(), data);
        EXPECT_EQ(renderer()->gpu_program_get_validate_status(data), 1);
        EXPECT_EQ(data->renderer_id, renderer()->getid());
        EXPECT_TRUE(data->check_thread());
        if (c.draws) {
            renderer()->clear_color_depth_buffers(0, 0, 0, 1, 1);
            draw_cover(c.mode);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            // The centre pixel is inside every case's cover triangle, so it shows which stage
            // produced the colour.
            EXPECT_TRUE(pixel_near(read_pixel(32, 32), c.expected, 2));
        }
        // Unbinding must clear both the GL current program and the renderer's active-program
        // record.
        EXPECT_TRUE(program->unbind(renderer()));
        EXPECT_EQ(current_program(), 0u);
        EXPECT_EQ(renderer()->gpu_program_get_active_program(), nullptr);
    }
    // The skip comes last so the cases that did run still count.
    if (!lacking.empty())
        GTEST_SKIP() << "the other cases ran; " << lacking;
}

MORVA_INSTANTIATE_GL_PROFILES(ProgramStagesTest);

class ProgramBuildTest : public GlTest {};

const char* const kAttribVertex = R"(
#version 330
in vec4 morva_Position;
in vec3 morva_Normal;
in vec4 morva_Instance_Color;
in vec4 my_uv;
out vec4 v_color;
const vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
void main() {
    // Unset attributes read (0, 0, 0, 1): each term adds nothing, yet keeps
    // the attribute in use.
    gl_Position = vec4(corners[gl_VertexID], 0.0, morva_Position.w);
    v_color = vec4(morva_Normal, 1.0) + step(vec4(1e9), abs(morva_Instance_Color + my_uv));
}
)";

const char* const kPlainVertex = R"(
#version 330
in vec4 my_position;
out vec4 v_color;
const vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
void main() {
    gl_Position = vec4(corners[gl_VertexID], 0.0, my_position.w);
    v_color = vec4(0.0, 1.0, 0.0, 1.0);
}
)";

const char* const kColorPixel = R"(
#version 330
in vec4 v_color;
out vec4 color;
void main() { color = v_color; }
)";

// The program's morva_ inputs must end up at the renderer's fixed slots: position 0, normal 2,
// instance colour 9, and my_uv at 3 once named. Detecting them at bind switches the program to
// generic attributes and clears every pending flag.
TEST_F(ProgramBuildTest, AutomaticAttributesEndAtTheirSlotsAndMakeAGenericProgram)
{
    GpuProgram* program = make_program(
        renderer(), program_file({{"[Vertex_Shader]", kAttribVertex}, {"[Pixel_Shader]", kColorPixel}}),
        "attribs");
    // A host name in a core slot is bound like the built-in ones.
    ASSERT_TRUE(program->set_vertex_attrib_name(3, "my_uv"));
    GpuProgramData* data = program->get_data_ptr();
    EXPECT_FALSE(data->use_generic_vertex_attribs);
    ASSERT_TRUE(program->bind(renderer()));
    const GLuint id = data->program_id;
    EXPECT_EQ(gl().GetAttribLocation(id, "morva_Position"), 0);
    EXPECT_EQ(gl().GetAttribLocation(id, "morva_Normal"), 2);
    EXPECT_EQ(gl().GetAttribLocation(id, "morva_Instance_Color"), 9);
    EXPECT_EQ(gl().GetAttribLocation(id, "my_uv"), 3);
    EXPECT_EQ(renderer()->gpu_program_get_vertex_attrib_location(data, "morva_Normal"), 2);
    EXPECT_TRUE(data->use_generic_vertex_attribs);
    EXPECT_FALSE(data->generic_vertex_attribs_detection_pending);
    EXPECT_FALSE(data->core_vertex_attrib_locations_pending);
    EXPECT_FALSE(data->instancing_vertex_attrib_locations_pending);

    // The normal drives the colour: a constant value on slot 2 must show.
    gl().VertexAttrib4f(2, 0.0f, 1.0f, 0.0f, 1.0f);
    renderer()->clear_color_depth_buffers(0, 0, 0, 1, 1);
    draw_cover();
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kGreen, 2));
}

// Without any morva_ input, the program keeps non-generic attributes, and detection stays pending
// after the bind. my_position only gets some location the linker chooses.
TEST_F(ProgramBuildTest, ProgramWithoutAutomaticAttributesStaysNonGeneric)
{
    GpuProgram* program = make_program(
        renderer(), program_file({{"[Vertex_Shader]", kPlainVertex}, {"[Pixel_Shader]", kColorPixel}}),
        "plain");
    GpuProgramData* data = program->get_data_ptr();
    ASSERT_TRUE(program->bind(renderer()));
    EXPECT_FALSE(data->use_generic_vertex_attribs);
    EXPECT_TRUE(data->generic_vertex_attribs_detection_pending);
    EXPECT_GE(gl().GetAttribLocation(data->program_id, "my_position"), 0);
    renderer()->clear_color_depth_buffers(0, 0, 0, 1, 1);
    draw_cover();
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kGreen, 2));
}

// Compiles, but a program cannot link without the vertex stage's main.
const char* const kNoMainVertex = R"(
#version 330
vec4 helper() { return vec4(1.0); }
)";

// A failed link must leave the program that was bound before it current, both in GL and in the
// renderer's record, and drawing must still give the good program's red.
TEST_F(ProgramBuildTest, FailedLinkLeavesThePreviousProgramActive)
{
    const std::string red = solid_pixel(1, 0, 0);
    GpuProgram* good = make_program(
        renderer(), program_file({{"[Vertex_Shader]", kCoverVertex}, {"[Pixel_Shader]", red.c_str()}}),
        "good");
    GpuProgram* bad = make_program(
        renderer(), program_file({{"[Vertex_Shader]", kNoMainVertex}, {"[Pixel_Shader]", red.c_str()}}),
        "bad");
    ASSERT_TRUE(bad->is_valid()) << "both stages compile; only the link fails";
    ASSERT_TRUE(good->bind(renderer()));

    EXPECT_FALSE(bad->bind(renderer()));
    EXPECT_FALSE(bad->get_data_ptr()->linked);
    ASSERT_NE(bad->get_data_ptr()->get_info_log(), nullptr);
    // The link log is expected to mention the missing main.
    EXPECT_NE(std::strstr(bad->get_data_ptr()->get_info_log(), "main"), nullptr);
    EXPECT_EQ(current_program(), good->get_data_ptr()->program_id);
    EXPECT_EQ(renderer()->gpu_program_get_active_program(), good->get_data_ptr());

    renderer()->clear_color_depth_buffers(0, 0, 0, 1, 1);
    draw_cover();
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kRed, 2));
}

// Reloading the pixel stage must delete the old shader object and leave exactly two attached
// shaders, vertex and new pixel. The next bind relinks, and the draw turns green.
TEST_F(ProgramBuildTest, LoadingAStageAgainReplacesTheOldShader)
{
    const std::string red = solid_pixel(1, 0, 0);
    const std::string green = solid_pixel(0, 1, 0);
    GpuProgram* program = make_program(
        renderer(), program_file({{"[Vertex_Shader]", kCoverVertex}, {"[Pixel_Shader]", red.c_str()}}),
        "reloaded");
    GpuProgramData* data = program->get_data_ptr();
    ASSERT_TRUE(program->bind(renderer()));
    const GLuint old_shader = data->shader_ids[GPU_SHADER_PIXEL];

    ASSERT_TRUE(program->shader_load_from_memory(renderer(), GPU_SHADER_PIXEL, green.c_str(), green.size()));
    EXPECT_FALSE(gl().IsShader(old_shader));
    GLuint attached[8] = {};
    GLsizei count = 0;
    gl().GetAttachedShaders(data->program_id, 8, &count, attached);
    EXPECT_EQ(count, 2);

    ASSERT_TRUE(program->bind(renderer())) << data->get_info_log();
    renderer()->clear_color_depth_buffers(0, 0, 0, 1, 1);
    draw_cover();
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kGreen, 2));
}

const char* const kInstanceVertex = R"(
#version 330
in vec4 morva_Instance_Color;
in vec4 morva_Instance_Misc;
const vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
void main() {
    gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0) + step(vec4(1e9), abs(morva_Instance_Color + morva_Instance_Misc));
}
)";

// Updating instancing locations for a generic mesh binds only slots that have a name, and it marks
// the program unlinked so the next bind relinks it with the new locations. Naming slot 10
// afterwards puts morva_Instance_Misc there at that relink.
TEST_F(ProgramBuildTest, InstancedGenericMeshBindsNamedInstanceSlotsAndSkipsUnnamedOnes)
{
    const std::string red = solid_pixel(1, 0, 0);
    GpuProgram* program = make_program(
        renderer(), program_file({{"[Vertex_Shader]", kInstanceVertex}, {"[Pixel_Shader]", red.c_str()}}),
        "inst");
    GpuProgramData* data = program->get_data_ptr();
    ASSERT_TRUE(program->bind(renderer()));
    MeshData mesh;
    mesh.num_instances = 4;
    mesh.use_generic_vertex_attribs = true;

    // Slot 10 has no name: nothing may be bound for it.
    ASSERT_EQ(data->get_vertex_attrib_name(10), nullptr);
    EXPECT_TRUE(renderer()->gpu_program_update_instancing_vertex_attrib_locations_mesh(data, &mesh));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_FALSE(data->linked);
    ASSERT_TRUE(program->bind(renderer()));
    EXPECT_EQ(gl().GetAttribLocation(data->program_id, "morva_Instance_Color"), 9);

    // Once named, slot 10 is bound like the others at the next link.
    ASSERT_TRUE(program->set_vertex_attrib_name(10, "morva_Instance_Misc"));
    EXPECT_TRUE(renderer()->gpu_program_update_instancing_vertex_attrib_locations_mesh(data, &mesh));
    ASSERT_TRUE(program->bind(renderer()));
    EXPECT_EQ(gl().GetAttribLocation(data->program_id, "morva_Instance_Misc"), 10);
}

// For a non-generic mesh the locations flow the other way: the mesh takes the program's instance
// locations. Without instances the call returns false. Slots with no matching named input stay at
// -1, and the program does not need a relink.
TEST_F(ProgramBuildTest, InstancedClassicMeshTakesTheProgramsInstanceLocations)
{
    const std::string red = solid_pixel(1, 0, 0);
    GpuProgram* program = make_program(
        renderer(), program_file({{"[Vertex_Shader]", kInstanceVertex}, {"[Pixel_Shader]", red.c_str()}}),
        "inst");
    GpuProgramData* data = program->get_data_ptr();
    ASSERT_TRUE(program->bind(renderer()));
    MeshData mesh;
    mesh.use_generic_vertex_attribs = false;
    EXPECT_FALSE(renderer()->gpu_program_update_instancing_vertex_attrib_locations_mesh(data, &mesh));
    mesh.num_instances = 2;
    EXPECT_TRUE(renderer()->gpu_program_update_instancing_vertex_attrib_locations_mesh(data, &mesh));
    EXPECT_EQ(mesh.instance_colors.location, 9);
    EXPECT_EQ(mesh.instance_positions.location, -1);
    EXPECT_EQ(mesh.instance_miscs.location, -1);
    EXPECT_TRUE(data->linked);
}

const char* const kSwizzlePixel = R"(
#version 330
in vec4 v_color;
out vec4 color;
void main() { color = v_color.yxzw; }
)";

// The variable named red holds the swizzling pixel shader: the yxzw swizzle turns the green normal
// (0, 1, 0) into red. A successful update makes a new program object that must be linked again. A
// failed update returns 0, keeps the old shader, records its log, and drawing still gives red.
TEST_F(ProgramBuildTest, UpdatedStageRecreatesTheProgramAndKeepsTheOldOneOnFailure)
{
    const std::string red = kSwizzlePixel;
    GpuProgram* program = make_program(
        renderer(), program_file({{"[Vertex_Shader]", kAttribVertex}, {"[Pixel_Shader]", kColorPixel}}),
        "updated");
    GpuProgramData* data = program->get_data_ptr();
    ASSERT_TRUE(program->bind(renderer()));
    const GLuint first_program = data->program_id;

    ASSERT_EQ(renderer()->gpu_program_update_shader(data, GPU_SHADER_PIXEL, red.c_str(), red.size()), 1);
    EXPECT_NE(data->program_id, first_program);
    EXPECT_FALSE(data->linked);
    ASSERT_TRUE(program->bind(renderer()));
    // The new program object gets the automatic slots too: the normal on
    // slot 2, swizzled, gives red.
    EXPECT_EQ(gl().GetAttribLocation(data->program_id, "morva_Normal"), 2);
    gl().VertexAttrib4f(2, 0.0f, 1.0f, 0.0f, 1.0f);
    renderer()->clear_color_depth_buffers(0, 0, 0, 1, 1);
    draw_cover();
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kRed, 2));

    const GLuint kept = data->shader_ids[GPU_SHADER_PIXEL];
    const char broken[] = "#version 330\nvoid main() { this is not glsl; }\n";
    EXPECT_EQ(renderer()->gpu_program_update_shader(data, GPU_SHADER_PIXEL, broken, std::strlen(broken)), 0);
    EXPECT_EQ(data->shader_ids[GPU_SHADER_PIXEL], kept);
    EXPECT_NE(data->get_shader_info_log(GPU_SHADER_PIXEL), nullptr);
    ASSERT_TRUE(program->bind(renderer()));
    renderer()->clear_color_depth_buffers(0, 0, 0, 1, 1);
    draw_cover();
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kRed, 2));
}

// Loading uses exactly the given length, so the trailing text is ignored. A length of 0 or null
// program data fails. Killing the program clears both ids, and a second kill finds nothing left
// and returns 0.
TEST_F(ProgramBuildTest, StageSourceIsReadUpToItsLengthOnly)
{
    GpuProgram program;
    GpuProgramData* data = program.get_data_ptr();
    // What follows the counted characters is not part of the stage.
    const std::string text = std::string(kCoverVertex) + "@@ not shader text @@";
    EXPECT_EQ(renderer()->gpu_program_load_shader_from_memory(data, GPU_SHADER_VERTEX, text.c_str(),
                                                              std::strlen(kCoverVertex)),
              1);
    EXPECT_NE(data->program_id, 0u);
    EXPECT_NE(data->shader_ids[GPU_SHADER_VERTEX], 0u);
    EXPECT_EQ(renderer()->gpu_program_load_shader_from_memory(data, GPU_SHADER_VERTEX, text.c_str(), 0), 0);
    EXPECT_EQ(renderer()->gpu_program_load_shader_from_memory(nullptr, GPU_SHADER_VERTEX, text.c_str(), 4),
              0);
    EXPECT_EQ(renderer()->gpu_program_kill(data), 1);
    EXPECT_EQ(data->program_id, 0u);
    EXPECT_EQ(data->shader_ids[GPU_SHADER_VERTEX], 0u);
    EXPECT_EQ(renderer()->gpu_program_kill(data), 0);
}

TEST_F(ProgramBuildTest, CompileStatusWithoutAProgram)
{
    const char good[] = "#version 330\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    const char bad[] = "#version 330\nvoid main() { nope(); }\n";
    char log[256];
    // The log is pre-filled with x so that a result missing its terminator or its message would
    // show.
    std::memset(log, 'x', sizeof(log));
    EXPECT_EQ(renderer()->gpu_program_get_shader_compile_status(GPU_SHADER_PIXEL, good, log, sizeof(log)), 1);
    EXPECT_EQ(renderer()->gpu_program_get_shader_compile_status(GPU_SHADER_PIXEL, bad, log, sizeof(log)), 0);
    EXPECT_NE(std::strstr(log, "nope"), nullptr) << log;
    // With a one-byte buffer, only the terminator fits, so the log must come back empty.
    char one[1] = {'x'};
    EXPECT_EQ(renderer()->gpu_program_get_shader_compile_status(GPU_SHADER_PIXEL, bad, one, 1), 0);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(renderer()->gpu_program_get_shader_compile_status(GPU_SHADER_PIXEL, nullptr, log, sizeof(log)),
              0);
}

// Activating null deactivates the program and returns 1. Killing the active program must also
// clear the active record and the GL current program.
TEST_F(ProgramBuildTest, ActivatingNullDeactivatesAndKillingTheActiveProgramForgetsIt)
{
    const std::string red = solid_pixel(1, 0, 0);
    GpuProgram* program = make_program(
        renderer(), program_file({{"[Vertex_Shader]", kCoverVertex}, {"[Pixel_Shader]", red.c_str()}}),
        "null");
    ASSERT_TRUE(program->bind(renderer()));
    EXPECT_EQ(renderer()->gpu_program_activate(nullptr), 1);
    EXPECT_EQ(current_program(), 0u);
    EXPECT_EQ(renderer()->gpu_program_get_active_program(), nullptr);

    ASSERT_TRUE(program->bind(renderer()));
    EXPECT_EQ(renderer()->gpu_program_kill(program->get_data_ptr()), 1);
    EXPECT_EQ(renderer()->gpu_program_get_active_program(), nullptr);
    EXPECT_EQ(current_program(), 0u);
}

} // namespace
