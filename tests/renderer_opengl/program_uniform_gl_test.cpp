// SPDX-License-Identifier: MIT
#include "program_gl_support.h"

#include <morva/geometry/mesh_data.h>

#include <cstring>
#include <functional>

using namespace morva;
using namespace morva_test;

namespace {

class ProgramUniformTest : public GlTest {
protected:
    // Every program in this fixture pairs the full-window vertex stage with the given pixel stage.
    GpuProgram* make(const char* pixel, const char* name)
    {
        return make_program(
            renderer(), program_file({{"[Vertex_Shader]", kCoverVertex}, {"[Pixel_Shader]", pixel}}), name);
    }

    // The buffer holds 16 floats so a whole mat4 fits. Slots filled with -99 show any value GL did
    // not write. A location that fails the lookup is reported and not read, so only the sentinels
    // come back. The result is cut down to n values.
    static std::vector<float> floats(GpuProgramData* data, const char* name, int n)
    {
        std::vector<float> out(16, -99.0f);
        const GLint at = gl().GetUniformLocation(data->program_id, name);
        EXPECT_GE(at, 0) << name;
        if (at >= 0)
            gl().GetUniformfv(data->program_id, at, out.data());
        out.resize(static_cast<size_t>(n));
        return out;
    }

    static std::vector<int> ints(GpuProgramData* data, const char* name, int n)
    {
        // Four ints are enough for ivec4. Unwritten slots keep -99.
        std::vector<GLint> out(4, -99);
        const GLint at = gl().GetUniformLocation(data->program_id, name);
        EXPECT_GE(at, 0) << name;
        if (at >= 0)
            gl().GetUniformiv(data->program_id, at, out.data());
        out.resize(static_cast<size_t>(n));
        return out;
    }

    static std::vector<unsigned> uints(GpuProgramData* data, const char* name, int n)
    {
        // Four uints are enough for uvec4. Unwritten slots keep 99.
        std::vector<GLuint> out(4, 99);
        const GLint at = gl().GetUniformLocation(data->program_id, name);
        EXPECT_GE(at, 0) << name;
        if (at >= 0)
            gl().GetUniformuiv(data->program_id, at, out.data());
        out.resize(static_cast<size_t>(n));
        return out;
    }
};

// Every uniform is used in main(). Without that, the linker could drop a uniform, and its location
// would be -1.
const char* const kRecordedPixel = R"(
#version 330
uniform float u_f;
uniform vec4 u_v4;
uniform int u_i;
uniform ivec2 u_i2;
uniform uint u_u;
uniform mat4 u_m;
uniform mat3 u_m3;
uniform float u_fa[3];
uniform vec3 u_v3a[2];
uniform ivec3 u_ia[2];
out vec4 color;
void main() {
    color = vec4(u_f) + u_v4 + vec4(float(u_i + u_i2.x + u_i2.y) + float(u_u)) + u_m[0] + vec4(u_m3[2], 0.0) +
            vec4(u_fa[0] + u_fa[1] + u_fa[2]) + vec4(u_v3a[0] + u_v3a[1], 0.0) + vec4(vec3(u_ia[0] + u_ia[1]), 0.0);
}
)";

TEST_F(ProgramUniformTest, RecordedUniformsReachTheProgramOnBindAndOnlyWhenDirty)
{
    GpuProgram* program = make(kRecordedPixel, "recorded");
    ASSERT_TRUE(program->is_valid());
    GpuProgramData* data = program->get_data_ptr();
    // m holds 0, 0.5, 1, …, 7.5, so each element differs from the others and a transposed or
    // shifted upload would show.
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = float(i) * 0.5f;
    float m3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    float fa[3] = {0.125f, 0.25f, 0.5f};
    vec3 v3a[2] = {{1, 2, 3}, {4, 5, 6}};
    int ia[6] = {1, 2, 3, -4, -5, -6};
    // With a null renderer, the setters only record the value on the program. The value reaches GL
    // when the program is bound.
    ASSERT_TRUE(program->set_uniform_1f(nullptr, "u_f", 0.75f));
    ASSERT_TRUE(program->set_uniform_4f(nullptr, "u_v4", 1, 2, 3, 4));
    ASSERT_TRUE(program->set_uniform_1i(nullptr, "u_i", -7));
    ASSERT_TRUE(program->set_uniform_2i(nullptr, "u_i2", 5, 6));
    // 4000000000 is above INT_MAX, so only a true unsigned upload reads back unchanged.
    ASSERT_TRUE(program->set_uniform_1ui(nullptr, "u_u", 4000000000u));
    ASSERT_TRUE(program->set_uniform_4x4fv(nullptr, "u_m", m, 1));
    ASSERT_TRUE(program->set_uniform_3x3fv(nullptr, "u_m3", m3, 1));
    ASSERT_TRUE(program->set_uniform_1fv(nullptr, "u_fa", fa, 3));
    ASSERT_TRUE(program->set_uniform_3fv(nullptr, "u_v3a", v3a, 2));
    ASSERT_TRUE(program->set_uniform_3iv(nullptr, "u_ia", ia, 2));
    // A name the shader lacks is still recorded, and the call returns true. After binding, its
    // location is -1.
    ASSERT_TRUE(program->set_uniform_1f(nullptr, "u_absent", 1.0f));
    double md[16] = {};
    ASSERT_TRUE(data->set_uniform_4x4d("u_m", md));

    ASSERT_TRUE(program->bind(renderer()));
    EXPECT_EQ(floats(data, "u_f", 1), std::vector<float>({0.75f}));
    EXPECT_EQ(floats(data, "u_v4", 4), std::vector<float>({1, 2, 3, 4}));
    EXPECT_EQ(ints(data, "u_i", 1), std::vector<int>({-7}));
    EXPECT_EQ(ints(data, "u_i2", 2), std::vector<int>({5, 6}));
    EXPECT_EQ(uints(data, "u_u", 1), std::vector<unsigned>({4000000000u}));
    EXPECT_EQ(floats(data, "u_m", 16), std::vector<float>(m, m + 16));
    EXPECT_EQ(floats(data, "u_m3", 9), std::vector<float>(m3, m3 + 9));
    // The location of "u_fa[2]" reads only the third element, which is 0.5.
    EXPECT_EQ(floats(data, "u_fa[2]", 1), std::vector<float>({0.5f}));
    EXPECT_EQ(floats(data, "u_v3a[1]", 3), std::vector<float>({4, 5, 6}));
    EXPECT_EQ(ints(data, "u_ia[1]", 3), std::vector<int>({-4, -5, -6}));

    GpuProgramUniform** list = data->get_uniforms_list();
    // The loop stops at the count or at the first null entry, whichever comes first.
    for (int i = 0; i < data->get_num_uniforms() && list[i]; ++i) {
        SCOPED_TRACE(list[i]->name);
        // Binding sent every recorded value and cleared its dirty flag.
        EXPECT_FALSE(list[i]->dirty);
        if (std::strcmp(list[i]->name, "u_absent") == 0)
            EXPECT_EQ(list[i]->location, -1);
        else
            EXPECT_GE(list[i]->location, 0);
    }

    // Clean values are not sent again: a value set behind the record's back stays.
    const int at = renderer()->gpu_program_get_uniform_location(data, "u_f");
    // This sets the value by location straight on the bound program, without touching the record.
    // The record for u_f stays clean, so the next bind does not resend 0.75, and 9.0 is still
    // there.
    renderer()->gpu_program_set_uniform_1f_loc(at, 9.0f);
    ASSERT_TRUE(program->bind(renderer()));
    EXPECT_EQ(floats(data, "u_f", 1), std::vector<float>({9.0f}));
    // Setting the value again marks the record dirty, so the next bind sends 0.5.
    ASSERT_TRUE(program->set_uniform_1f(nullptr, "u_f", 0.5f));
    ASSERT_TRUE(program->bind(renderer()));
    EXPECT_EQ(floats(data, "u_f", 1), std::vector<float>({0.5f}));

    // A relink resets the program's uniforms: the recorded ones come back.
    MeshData mesh;
    mesh.num_instances = 1;
    ASSERT_TRUE(renderer()->gpu_program_update_instancing_vertex_attrib_locations_mesh(data, &mesh));
    ASSERT_TRUE(program->bind(renderer()));
    EXPECT_EQ(floats(data, "u_f", 1), std::vector<float>({0.5f}));
    EXPECT_EQ(ints(data, "u_i2", 2), std::vector<int>({5, 6}));
}

const char* const kWithoutLate = R"(
#version 330
uniform float u_early;
out vec4 color;
void main() { color = vec4(u_early); }
)";

const char* const kWithLate = R"(
#version 330
uniform float u_early;
uniform float u_late;
out vec4 color;
void main() { color = vec4(u_early + u_late); }
)";

// Locations are remembered between binds, "not in this program" included;
// a uniform the program gains when it is linked again must still be found.
TEST_F(ProgramUniformTest, UniformGainedOnRelinkIsFound)
{
    GpuProgram* program = make(kWithoutLate, "late");
    ASSERT_TRUE(program->is_valid());
    GpuProgramData* data = program->get_data_ptr();
    ASSERT_TRUE(program->set_uniform_1f(nullptr, "u_early", 0.25f));
    // u_late is absent from kWithoutLate, but it is recorded anyway.
    ASSERT_TRUE(program->set_uniform_1f(nullptr, "u_late", 0.5f));
    ASSERT_TRUE(program->bind(renderer()));
    // The second bind reuses the cached lookup result, including u_late's -1.
    ASSERT_TRUE(program->bind(renderer()));
    EXPECT_EQ(data->find_uniform("u_late")->location, -1);

    // Recorded after the others were located: looked up on the next bind.
    ASSERT_TRUE(program->set_uniform_1f(nullptr, "u_newcomer", 1.0f));
    ASSERT_TRUE(program->bind(renderer()));
    // located is true while location stays -1: the lookup was done, and "not in this program" is
    // the cached answer.
    EXPECT_EQ(data->find_uniform("u_newcomer")->location, -1);
    EXPECT_TRUE(data->find_uniform("u_newcomer")->located);

    // Relinked through a stage update (a new program object) and through a
    // stage reload (the same object linked again).
    ASSERT_EQ(
        renderer()->gpu_program_update_shader(data, GPU_SHADER_PIXEL, kWithLate, std::strlen(kWithLate)), 1);
    // gpu_program_update_shader returned 1, and the program now uses a new program object. Its
    // cached -1 for u_late must be dropped, so the recorded 0.5 reaches the new uniform.
    ASSERT_TRUE(program->bind(renderer()));
    EXPECT_EQ(floats(data, "u_late", 1), std::vector<float>({0.5f}));
    EXPECT_EQ(floats(data, "u_early", 1), std::vector<float>({0.25f}));

    // Reloading a stage links the same object again. Without u_late, its location goes back to -1.
    ASSERT_TRUE(program->shader_load_from_memory(renderer(), GPU_SHADER_PIXEL, kWithoutLate,
                                                 std::strlen(kWithoutLate)));
    ASSERT_TRUE(program->bind(renderer()));
    EXPECT_EQ(data->find_uniform("u_late")->location, -1);
    ASSERT_TRUE(
        program->shader_load_from_memory(renderer(), GPU_SHADER_PIXEL, kWithLate, std::strlen(kWithLate)));
    // The value is set after the reload; the next bind looks the name up again and sends 0.75.
    ASSERT_TRUE(program->set_uniform_1f(nullptr, "u_late", 0.75f));
    ASSERT_TRUE(program->bind(renderer()));
    EXPECT_EQ(floats(data, "u_late", 1), std::vector<float>({0.75f}));
}

// Double uniforms need GLSL 4.00: a context without it gets the program
// without them, and their rows of the setter table are skipped.
constexpr int kDoubleVersion = 40;

// The double uniforms are compiled only when setter_pixel puts "#define WITH_DOUBLES" before this
// body.
const char* const kSetterPixelBody = R"(
uniform int i1; uniform ivec2 i2; uniform ivec3 i3; uniform ivec4 i4;
uniform uint u1; uniform uvec2 u2; uniform uvec3 u3; uniform uvec4 u4;
uniform float f1; uniform vec2 f2; uniform vec3 f3; uniform vec4 f4;
uniform int ia[2]; uniform ivec2 i2a[2]; uniform ivec3 i3a[2]; uniform ivec4 i4a[2];
uniform float fa[2]; uniform vec2 f2a[2]; uniform vec3 f3a[2]; uniform vec4 f4a[2];
uniform mat3 m3; uniform mat4 m4;
#ifdef WITH_DOUBLES
uniform double d1; uniform dvec2 d2; uniform dvec3 d3; uniform dvec4 d4;
uniform double da[2]; uniform dvec4 d4a[2];
uniform dmat4 dm;
#endif
out vec4 color;
void main() {
    ivec4 i = ivec4(i1) + ivec4(i2, 0, 0) + ivec4(i3, 0) + i4 + ivec4(ia[0] + ia[1]) + ivec4(i2a[0] + i2a[1], 0, 0) +
              ivec4(i3a[0] + i3a[1], 0) + i4a[0] + i4a[1];
    uvec4 u = uvec4(u1) + uvec4(u2, 0u, 0u) + uvec4(u3, 0u) + u4;
    vec4 f = vec4(f1) + vec4(f2, 0.0, 0.0) + vec4(f3, 0.0) + f4 + vec4(fa[0] + fa[1]) + vec4(f2a[0] + f2a[1], 0.0, 0.0) +
             vec4(f3a[0] + f3a[1], 0.0) + f4a[0] + f4a[1] + vec4(m3[1], 0.0) + m4[3];
    color = vec4(i) + vec4(u) + f;
#ifdef WITH_DOUBLES
    dvec4 d = dvec4(d1) + dvec4(d2, 0.0, 0.0) + dvec4(d3, 0.0) + d4 + dvec4(da[0] + da[1]) + d4a[0] + d4a[1] + dm[1];
    color += vec4(d);
#endif
}
)";

std::string setter_pixel()
{
    // missing_gl_version returns an empty string when the context meets the version, and a reason
    // when it does not.
    const bool doubles = missing_gl_version(kDoubleVersion, "double uniforms").empty();
    return std::string(doubles ? "#version 400\n#define WITH_DOUBLES\n" : "#version 330\n") +
           kSetterPixelBody;
}

// Selects which glGetUniform variant read_back uses.
enum READ { READ_FLOAT, READ_INT, READ_UINT, READ_DOUBLE };

struct SetterCase {
    // Runs the case's setter on the bound program.
    const char* label;
    std::function<void(RendererOpenGL*, GpuProgramData*)> set;
    // The uniform, or the array element, to read back. It can differ from the name the setter
    // uses, for example "ia[1]" for "ia".
    const char* read_name;
    READ read;
    // The expected values, in the order GL returns them. Their count is how many values are
    // compared.
    std::vector<double> expected;
    int needs_version = 0; // major * 10 + minor; 0: whatever the setter program needs
};

std::vector<SetterCase> by_name_cases()
{
    // The arrays are static, so the capture-free lambdas can use them after this function returns.
    // For an N-component array with a count of 2, element [1] starts at index N. For example, 3iv
    // reads i3a[1] = iv[3..5] = {4, 5, 6}.
    static int iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    static float fv[8] = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f};
    static vec2 v2[2] = {{1, 2}, {3, 4}};
    static vec3 v3[2] = {{1, 2, 3}, {4, 5, 6}};
    static vec4 v4[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    static float m3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    static float m4[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // 1dv reads da[1] = dv[1] = 2. 4dv reads d4a[1] = dv[4..7] = {5, 6, 7, 8}.
    static double dv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    using R = RendererOpenGL;
    using D = GpuProgramData;
    return {
        {"1i", [](R* r, D* d) { r->gpu_program_set_uniform_1i(d, "i1", -3); }, "i1", READ_INT, {-3}},
        {"2i", [](R* r, D* d) { r->gpu_program_set_uniform_2i(d, "i2", 1, 2); }, "i2", READ_INT, {1, 2}},
        {"3i",
         [](R* r, D* d) { r->gpu_program_set_uniform_3i(d, "i3", 1, 2, 3); },
         "i3",
         READ_INT,
         {1, 2, 3}},
        {"4i",
         [](R* r, D* d) { r->gpu_program_set_uniform_4i(d, "i4", 1, 2, 3, 4); },
         "i4",
         READ_INT,
         {1, 2, 3, 4}},
        {"1ui", [](R* r, D* d) { r->gpu_program_set_uniform_1ui(d, "u1", 7u); }, "u1", READ_UINT, {7}},
        {"2ui", [](R* r, D* d) { r->gpu_program_set_uniform_2ui(d, "u2", 7u, 8u); }, "u2", READ_UINT, {7, 8}},
        {"3ui",
         [](R* r, D* d) { r->gpu_program_set_uniform_3ui(d, "u3", 7u, 8u, 9u); },
         "u3",
         READ_UINT,
         {7, 8, 9}},
        {"4ui",
         [](R* r, D* d) { r->gpu_program_set_uniform_4ui(d, "u4", 7u, 8u, 9u, 10u); },
         "u4",
         READ_UINT,
         {7, 8, 9, 10}},
        {"1f", [](R* r, D* d) { r->gpu_program_set_uniform_1f(d, "f1", 0.25f); }, "f1", READ_FLOAT, {0.25}},
        {"2f",
         [](R* r, D* d) { r->gpu_program_set_uniform_2f(d, "f2", 0.25f, 0.5f); },
         "f2",
         READ_FLOAT,
         {0.25, 0.5}},
        {"3f",
         [](R* r, D* d) { r->gpu_program_set_uniform_3f(d, "f3", 0.25f, 0.5f, 1.f); },
         "f3",
         READ_FLOAT,
         {0.25, 0.5, 1}},
        {"4f",
         [](R* r, D* d) { r->gpu_program_set_uniform_4f(d, "f4", 0.25f, 0.5f, 1.f, 2.f); },
         "f4",
         READ_FLOAT,
         {0.25, 0.5, 1, 2}},
        {"1iv", [](R* r, D* d) { r->gpu_program_set_uniform_1iv(d, "ia", iv, 2); }, "ia[1]", READ_INT, {2}},
        {"2iv",
         [](R* r, D* d) { r->gpu_program_set_uniform_2iv(d, "i2a", iv, 2); },
         "i2a[1]",
         READ_INT,
         {3, 4}},
        {"3iv",
         [](R* r, D* d) { r->gpu_program_set_uniform_3iv(d, "i3a", iv, 2); },
         "i3a[1]",
         READ_INT,
         {4, 5, 6}},
        {"4iv",
         [](R* r, D* d) { r->gpu_program_set_uniform_4iv(d, "i4a", iv, 2); },
         "i4a[1]",
         READ_INT,
         {5, 6, 7, 8}},
        {"1fv",
         [](R* r, D* d) { r->gpu_program_set_uniform_1fv(d, "fa", fv, 2); },
         "fa[1]",
         READ_FLOAT,
         {1.5}},
        {"2fv",
         [](R* r, D* d) { r->gpu_program_set_uniform_2fv(d, "f2a", v2, 2); },
         "f2a[1]",
         READ_FLOAT,
         {3, 4}},
        {"3fv",
         [](R* r, D* d) { r->gpu_program_set_uniform_3fv(d, "f3a", v3, 2); },
         "f3a[1]",
         READ_FLOAT,
         {4, 5, 6}},
        {"4fv",
         [](R* r, D* d) { r->gpu_program_set_uniform_4fv(d, "f4a", v4, 2); },
         "f4a[1]",
         READ_FLOAT,
         {5, 6, 7, 8}},
        {"3x3fv",
         [](R* r, D* d) { r->gpu_program_set_uniform_3x3fv(d, "m3", m3, 1); },
         "m3",
         READ_FLOAT,
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"4x4fv",
         [](R* r, D* d) { r->gpu_program_set_uniform_4x4fv(d, "m4", m4, 1); },
         "m4",
         READ_FLOAT,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"1d",
         [](R* r, D* d) { r->gpu_program_set_uniform_1d(d, "d1", 0.125); },
         "d1",
         READ_DOUBLE,
         {0.125},
         kDoubleVersion},
        {"2d",
         [](R* r, D* d) { r->gpu_program_set_uniform_2d(d, "d2", 1, 2); },
         "d2",
         READ_DOUBLE,
         {1, 2},
         kDoubleVersion},
        {"3d",
         [](R* r, D* d) { r->gpu_program_set_uniform_3d(d, "d3", 1, 2, 3); },
         "d3",
         READ_DOUBLE,
         {1, 2, 3},
         kDoubleVersion},
        {"1dv",
         [](R* r, D* d) { r->gpu_program_set_uniform_1dv(d, "da", dv, 2); },
         "da[1]",
         READ_DOUBLE,
         {2},
         kDoubleVersion},
        {"4dv",
         [](R* r, D* d) { r->gpu_program_set_uniform_4dv(d, "d4a", dv, 2); },
         "d4a[1]",
         READ_DOUBLE,
         {5, 6, 7, 8},
         kDoubleVersion},
    };
}

std::vector<SetterCase> by_location_cases()
{
    static vec4 v4[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    static float m3[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    static float m4[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    using R = RendererOpenGL;
    using D = GpuProgramData;
    // The location is looked up anew each time a setter runs, through the renderer, on the data of
    // the bound program.
    auto at = [](R* r, D* d, const char* name) { return r->gpu_program_get_uniform_location(d, name); };
    // None of these rows sets needs_version, so each one runs on any context that built the setter
    // program.
    return {
        {"1i_loc",
         [at](R* r, D* d) { r->gpu_program_set_uniform_1i_loc(at(r, d, "i1"), 11); },
         "i1",
         READ_INT,
         {11}},
        {"2i_loc",
         [at](R* r, D* d) { r->gpu_program_set_uniform_2i_loc(at(r, d, "i2"), 11, 12); },
         "i2",
         READ_INT,
         {11, 12}},
        {"3i_loc",
         [at](R* r, D* d) { r->gpu_program_set_uniform_3i_loc(at(r, d, "i3"), 11, 12, 13); },
         "i3",
         READ_INT,
         {11, 12, 13}},
        {"4i_loc",
         [at](R* r, D* d) { r->gpu_program_set_uniform_4i_loc(at(r, d, "i4"), 11, 12, 13, 14); },
         "i4",
         READ_INT,
         {11, 12, 13, 14}},
        {"1f_loc",
         [at](R* r, D* d) { r->gpu_program_set_uniform_1f_loc(at(r, d, "f1"), 1.25f); },
         "f1",
         READ_FLOAT,
         {1.25}},
        {"2f_loc",
         [at](R* r, D* d) { r->gpu_program_set_uniform_2f_loc(at(r, d, "f2"), 1.25f, 2.5f); },
         "f2",
         READ_FLOAT,
         {1.25, 2.5}},
        {"3f by location",
         [at](R* r, D* d) { r->gpu_program_set_uniform_3f(at(r, d, "f3"), 1.25f, 2.5f, 5.f); },
         "f3",
         READ_FLOAT,
         {1.25, 2.5, 5}},
        {"4f_loc",
         [at](R* r, D* d) { r->gpu_program_set_uniform_4f_loc(at(r, d, "f4"), 1.25f, 2.5f, 5.f, 10.f); },
         "f4",
         READ_FLOAT,
         {1.25, 2.5, 5, 10}},
        {"4fv_loc",
         [at](R* r, D* d) { r->gpu_program_set_uniform_4fv_loc(at(r, d, "f4a"), v4, 2); },
         "f4a[1]",
         READ_FLOAT,
         {5, 6, 7, 8}},
        {"3x3fv_loc",
         [at](R* r, D* d) { r->gpu_program_set_uniform_3x3fv_loc(at(r, d, "m3"), m3, 1); },
         "m3",
         READ_FLOAT,
         {9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"4x4fv_loc",
         [at](R* r, D* d) { r->gpu_program_set_uniform_4x4fv_loc(at(r, d, "m4"), m4, 1); },
         "m4",
         READ_FLOAT,
         {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
}

std::vector<double> read_back(GpuProgramData* data, const SetterCase& c)
{
    // n is the number of expected values. Only that many of the read values are compared.
    const int n = static_cast<int>(c.expected.size());
    const GLint at = gl().GetUniformLocation(data->program_id, c.read_name);
    EXPECT_GE(at, 0) << c.read_name;
    std::vector<double> out;
    if (c.read == READ_FLOAT) {
        // 16 floats hold a mat4. Float and double reads use 16 slots; int and uint reads use 4,
        // enough for a four-component vector.
        std::vector<float> v(16, -99.0f);
        gl().GetUniformfv(data->program_id, at, v.data());
        out.assign(v.begin(), v.begin() + n);
    } else if (c.read == READ_INT) {
        std::vector<GLint> v(4, -99);
        gl().GetUniformiv(data->program_id, at, v.data());
        out.assign(v.begin(), v.begin() + n);
    } else if (c.read == READ_UINT) {
        std::vector<GLuint> v(4, 99);
        gl().GetUniformuiv(data->program_id, at, v.data());
        out.assign(v.begin(), v.begin() + n);
    } else {
        std::vector<double> v(16, -99.0);
        gl().GetUniformdv(data->program_id, at, v.data());
        out.assign(v.begin(), v.begin() + n);
    }
    return out;
}

// Runs the rows the context can run; returns why the others were left out.
std::string check_setters(RendererOpenGL* renderer, GpuProgram* program, const std::vector<SetterCase>& cases)
{
    GpuProgramData* data = program->get_data_ptr();
    // These setters act on the program that is currently bound, so it is bound before any of them
    // run.
    EXPECT_TRUE(program->bind(renderer));
    std::string lacking;
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A row the context cannot run is skipped and its reason is collected, so the other rows
        // still run.
        const std::string why = missing_gl_version(c.needs_version, c.label);
        if (!why.empty()) {
            lacking += why + "\n";
            continue;
        }
        c.set(renderer, data);
        // Each setter must leave no GL error behind, or a later row could be blamed for it.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(read_back(data, c), c.expected);
    }
    return lacking;
}

TEST_F(ProgramUniformTest, NameSettersSetTheBoundProgram)
{
    GpuProgram* program = make(setter_pixel().c_str(), "by_name");
    ASSERT_TRUE(program->is_valid()) << program->get_shader_error_messages();
    const std::string lacking = check_setters(renderer(), program, by_name_cases());
    // The test is marked skipped only after every runnable row has been checked.
    if (!lacking.empty())
        GTEST_SKIP() << "the other setters ran; " << lacking;
}

TEST_F(ProgramUniformTest, LocationSettersSetTheBoundProgram)
{
    GpuProgram* program = make(setter_pixel().c_str(), "by_location");
    ASSERT_TRUE(program->is_valid()) << program->get_shader_error_messages();
    // Location rows need no extra version, so none should be left out.
    EXPECT_EQ(check_setters(renderer(), program, by_location_cases()), "");
}

TEST_F(ProgramUniformTest, SettersIgnoreMissingNamesAndNullArguments)
{
    GpuProgram* program = make(setter_pixel().c_str(), "ignored");
    GpuProgramData* data = program->get_data_ptr();
    ASSERT_TRUE(program->bind(renderer()));
    // f1 gets 3.0 first. Each call below it must leave that value unchanged and raise no GL error.
    renderer()->gpu_program_set_uniform_1f(data, "f1", 3.0f);
    renderer()->gpu_program_set_uniform_1f(data, "no_such_uniform", 1.0f);
    renderer()->gpu_program_set_uniform_1f(nullptr, "f1", 1.0f);
    renderer()->gpu_program_set_uniform_1f(data, nullptr, 1.0f);
    // Null value arrays, null program data, null names, unknown names and location -1 must all be
    // ignored.
    renderer()->gpu_program_set_uniform_4fv(data, "f4a", nullptr, 2);
    renderer()->gpu_program_set_uniform_4x4fv_loc(renderer()->gpu_program_get_uniform_location(data, "m4"),
                                                  nullptr, 1);
    renderer()->gpu_program_set_uniform_ui64_loc(-1, 5);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // read_back uses only read_name, read and expected, so the setter can be null here.
    SetterCase f1{"f1", nullptr, "f1", READ_FLOAT, {3.0}};
    EXPECT_EQ(read_back(data, f1), f1.expected);
    EXPECT_EQ(renderer()->gpu_program_get_uniform_location(data, "no_such_uniform"), -1);
    // A null program gives location -1.
    EXPECT_EQ(renderer()->gpu_program_get_uniform_location(nullptr, "f1"), -1);
}

TEST_F(ProgramUniformTest, RecordedDoubleMatricesAreNeverSentButRecordedDoublesAre)
{
    const std::string lacking = missing_gl_version(kDoubleVersion, "double uniforms");
    if (!lacking.empty())
        GTEST_SKIP() << lacking;
    GpuProgram* program = make(setter_pixel().c_str(), "doubles");
    ASSERT_TRUE(program->is_valid()) << program->get_shader_error_messages();
    GpuProgramData* data = program->get_data_ptr();
    double dm[16];
    for (int i = 0; i < 16; ++i)
        dm[i] = i + 1;
    ASSERT_TRUE(data->set_uniform_4x4d("dm", dm));
    ASSERT_TRUE(program->set_uniform_4d(nullptr, "d4", 1.5, 2.5, 3.5, 4.5));
    ASSERT_TRUE(program->bind(renderer()));
    GpuProgramUniform* recorded = data->find_uniform("dm");
    ASSERT_NE(recorded, nullptr);
    // The record counts as clean after the bind, even though nothing was sent for it.
    EXPECT_FALSE(recorded->dirty);

    double value[16] = {};
    const GLuint id = data->program_id;
    gl().GetUniformdv(id, gl().GetUniformLocation(id, "dm"), value);
    EXPECT_EQ(std::vector<double>(value, value + 16), std::vector<double>(16, 0.0));
    gl().GetUniformdv(id, gl().GetUniformLocation(id, "d4"), value);
    // A recorded dvec4, by contrast, does reach the program.
    EXPECT_EQ(std::vector<double>(value, value + 4), std::vector<double>({1.5, 2.5, 3.5, 4.5}));
}

// Each invocation writes base + 3 × its global index. A group has 4 invocations.
const char* const kCounterCompute = R"(
#version 430
layout(local_size_x = 4) in;
layout(std430, binding = 0) buffer Out { uint values[]; };
uniform uint base;
void main() { values[gl_GlobalInvocationID.x] = base + gl_GlobalInvocationID.x * 3u; }
)";

TEST_F(ProgramUniformTest, ComputeProgramDispatchedThroughTheEngineWritesAStorageBuffer)
{
    const std::string lacking = missing_gl_version(43, "compute");
    if (!lacking.empty())
        GTEST_SKIP() << lacking;
    // 16 elements, filled by 4 groups of 4 invocations.
    const int kCount = 16;
    GLuint buffer = 0;
    gl().GenBuffers(1, &buffer);
    gl().BindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
    std::vector<GLuint> zeros(kCount, 0);
    gl().BufferData(GL_SHADER_STORAGE_BUFFER, kCount * sizeof(GLuint), zeros.data(), GL_DYNAMIC_COPY);
    // Binding point 0 matches the shader's layout(binding = 0).
    gl().BindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer);

    GpuProgram* program =
        make_program(renderer(), program_file({{"[Compute_Shader]", kCounterCompute}}), "counter");
    ASSERT_TRUE(program->is_valid()) << program->get_shader_error_messages();
    ASSERT_TRUE(program->set_uniform_1ui(nullptr, "base", 100u));
    ASSERT_TRUE(program->bind(renderer()));
    // 16 / 4 = 4 groups along x, one invocation for each element.
    ASSERT_TRUE(program->run_compute(renderer(), kCount / 4, 1, 1));
    // The barrier makes the shader's writes visible to the buffer read that follows.
    gl().MemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);

    std::vector<GLuint> values(kCount, 0);
    gl().GetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, kCount * sizeof(GLuint), values.data());
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(values[i], 100u + 3u * i) << "element " << i;
    // Running with null program data returns 0.
    EXPECT_EQ(renderer()->gpu_program_run_compute(nullptr, 1, 1, 1), 0);
    gl().DeleteBuffers(1, &buffer);
}

} // namespace
