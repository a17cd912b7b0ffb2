// SPDX-License-Identifier: MIT
#include "mesh_gl_support.h"

#include <morva/geometry/mesh_data_32.h>
#include <morva/geometry/mesh_data_64.h>
#include <morva/geometry/mesh_data_physx_cloth.h>

#include <cmath>
#include <vector>

using namespace morva;

namespace morva_test {

namespace {

// Builds the GLSL text for one stage of the show program. The core profile gets #version 150 with
// in/out, the compatibility profile #version 120 with attribute/varying. The fragment stage only
// passes v_color on as opaque colour. The vertex stage's pick() chooses the input named by the
// `which` uniform, and main() maps it into the colour through the same 0.75/0.25 formula that
// shade() uses.
std::string program_source(GlProfile profile, bool client_arrays, bool vertex)
{
    const bool core = profile == GlProfile::core;
    // A compatibility fragment stage receives v_color as a varying, not as an attribute, so
    // `vertex` decides the keyword only outside the core profile.
    const std::string in = core ? "in " : (vertex ? "attribute " : "varying ");
    const std::string out = core ? "out " : "varying ";
    std::string s = core ? "#version 150\n" : "#version 120\n";
    if (!vertex) {
        s += in + "vec3 v_color;\n";
        s += core ? "out vec4 frag;\nvoid main() { frag = vec4(v_color, 1.0); }\n"
                  : "void main() { gl_FragColor = vec4(v_color, 1.0); }\n";
        return s;
    }
    // Index i in both tables is the same vertex input: 0 position, 1 colour, 2 normal, 3 uv0, 4
    // uv1. The constructor binds names[i] to generic location i, so which == 2 reads a2 or
    // gl_Normal.
    const char* names[] = {"a0", "a1", "a2", "a3", "a4"};
    // gl_Normal is a vec3, so it is widened with w = 1.0 to match the vec4 return type of pick().
    const char* fixed[] = {"gl_Vertex", "gl_Color", "vec4(gl_Normal, 1.0)", "gl_MultiTexCoord0",
                           "gl_MultiTexCoord1"};
    // In client-array mode a0 to a4 are not declared at all, because the fixed-function inputs
    // take their place.
    if (!client_arrays) {
        for (const char* name : names) {
            s += in + "vec4 " + name + ";\n";
        }
    }
    s += in + "vec4 a5;\n" + in + "vec4 a_inst;\n" + in + "vec4 a_user;\n";
    s += "uniform int which;\n" + out + "vec3 v_color;\n";
    const char* const* input = client_arrays ? fixed : names;
    s += "vec4 pick() {\n";
    for (int i = 1; i <= 4; ++i) {
        s += "  if (which == " + std::to_string(i) + ") return " + input[i] + ";\n";
    }
    // Any `which` outside 1 to 5 falls through to a_user, and SHOW_USER is 7, so that is how the
    // user attribute is shown.
    s += "  if (which == 5) return a5;\n  return a_user;\n}\n";
    s += "void main() {\n  v_color = pick().xyz * 0.75 + 0.25;\n";
    // The position is offset by a_inst. With no array enabled on that location, it reads OpenGL's
    // current generic value, whose default xyz is zero, so the position stays unchanged.
    s += std::string("  gl_Position = vec4(") + input[0] + ".xyz + a_inst.xyz, 1.0);\n}\n";
    return s;
}

// Compiles one shader from source. On failure it appends the driver log followed by the full
// source to *error. It returns the shader name whether or not compilation succeeded, so the caller
// must check *error.
unsigned int compile(GLenum type, const std::string& source, std::string* error)
{
    auto create = gl_proc_as<PFNGLCREATESHADERPROC>("glCreateShader");
    auto set_source = gl_proc_as<PFNGLSHADERSOURCEPROC>("glShaderSource");
    auto compile_shader = gl_proc_as<PFNGLCOMPILESHADERPROC>("glCompileShader");
    auto get_iv = gl_proc_as<PFNGLGETSHADERIVPROC>("glGetShaderiv");
    auto get_log = gl_proc_as<PFNGLGETSHADERINFOLOGPROC>("glGetShaderInfoLog");
    const unsigned int shader = create(type);
    const char* text = source.c_str();
    set_source(shader, 1, &text, nullptr);
    compile_shader(shader);
    GLint ok = 0;
    get_iv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The buffer is zero-filled and its size is passed to the driver, so the log stays
        // terminated; anything past 2047 characters is cut off.
        char log[2048] = {};
        get_log(shader, sizeof(log), nullptr, log);
        *error += log + std::string("\n") + source;
    }
    return shader;
}

} // namespace

// Compiles both stages, binds the attribute locations, links, and leaves the program current. On
// any compile or link failure m_program stays 0, so ok() is false and error() holds the log.
ShowProgram::ShowProgram(GlProfile profile, bool client_arrays)
{
    const unsigned int vs = compile(GL_VERTEX_SHADER, program_source(profile, client_arrays, true), &m_error);
    const unsigned int fs =
        compile(GL_FRAGMENT_SHADER, program_source(profile, client_arrays, false), &m_error);
    // Both stages are compiled before this check, so a failure in either one leaves both logs in
    // m_error.
    if (!m_error.empty()) {
        return;
    }
    const unsigned int program = gl_proc_as<PFNGLCREATEPROGRAMPROC>("glCreateProgram")();
    auto attach = gl_proc_as<PFNGLATTACHSHADERPROC>("glAttachShader");
    auto bind = gl_proc_as<PFNGLBINDATTRIBLOCATIONPROC>("glBindAttribLocation");
    // Attribute locations are bound after attaching and before linking, because
    // glBindAttribLocation only takes effect at the next link.
    attach(program, vs);
    attach(program, fs);
    if (!client_arrays) {
        const char* names[] = {"a0", "a1", "a2", "a3", "a4"};
        for (unsigned int i = 0; i < 5; ++i) {
            bind(program, i, names[i]);
        }
    }
    bind(program, 5, "a5");
    // These locations must match what the meshes use: fill_two_triangles puts user attribute 0 on
    // kUserLocation, which is 12.
    bind(program, kInstanceLocation, "a_inst");
    bind(program, kUserLocation, "a_user");
    gl_proc_as<PFNGLLINKPROGRAMPROC>("glLinkProgram")(program);
    GLint linked = 0;
    gl_proc_as<PFNGLGETPROGRAMIVPROC>("glGetProgramiv")(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[2048] = {};
        gl_proc_as<PFNGLGETPROGRAMINFOLOGPROC>("glGetProgramInfoLog")(program, sizeof(log), nullptr, log);
        m_error = log;
        return;
    }
    m_program = program;
    // The location is kept for show(). It is read only after a successful link.
    m_which = gl_proc_as<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation")(program, "which");
    gl_proc_as<PFNGLUSEPROGRAMPROC>("glUseProgram")(program);
}

// Clears the current program first, then deletes it. Nothing is done when the link failed.
ShowProgram::~ShowProgram()
{
    if (m_program) {
        gl_proc_as<PFNGLUSEPROGRAMPROC>("glUseProgram")(0);
        gl_proc_as<PFNGLDELETEPROGRAMPROC>("glDeleteProgram")(m_program);
    }
}

// glUniform1i writes to the current program, so this relies on the constructor having made this
// program current.
void ShowProgram::show(Shown what)
{
    gl_proc_as<PFNGLUNIFORM1IPROC>("glUniform1i")(m_which, static_cast<int>(what));
}

// Mirrors the shader's v_color formula for each channel. For example, c = 0 gives lround(63.75) =
// 64, c = 0.2 gives 0.4 × 255 = 102, and c = 1 gives 255.
Rgba shade(const vec4& v)
{
    auto channel = [](float c) { return static_cast<uint8_t>(std::lround((c * 0.75f + 0.25f) * 255.0f)); };
    return Rgba{channel(v.x), channel(v.y), channel(v.z), 255};
}

namespace {

// Goes through GL_COPY_READ_BUFFER so the array and element bindings the renderer relies on are
// left alone. It unbinds afterwards. It returns -1 if the query does not write a value.
GLint buffer_parameter(unsigned int name, GLenum which)
{
    auto bind = gl_proc_as<PFNGLBINDBUFFERPROC>("glBindBuffer");
    GLint value = -1;
    bind(GL_COPY_READ_BUFFER, name);
    gl_proc_as<PFNGLGETBUFFERPARAMETERIVPROC>("glGetBufferParameteriv")(GL_COPY_READ_BUFFER, which, &value);
    bind(GL_COPY_READ_BUFFER, 0);
    return value;
}

} // namespace

int buffer_size(unsigned int name) { return buffer_parameter(name, GL_BUFFER_SIZE); }

int buffer_usage(unsigned int name) { return buffer_parameter(name, GL_BUFFER_USAGE); }

bool is_buffer(unsigned int name) { return gl_proc_as<PFNGLISBUFFERPROC>("glIsBuffer")(name) == GL_TRUE; }

std::string buffer_bytes(unsigned int name, size_t offset, size_t size)
{
    // The string is pre-sized so glGetBufferSubData can copy exactly `size` bytes straight into
    // it.
    std::string bytes(size, '\0');
    auto bind = gl_proc_as<PFNGLBINDBUFFERPROC>("glBindBuffer");
    bind(GL_COPY_READ_BUFFER, name);
    gl_proc_as<PFNGLGETBUFFERSUBDATAPROC>("glGetBufferSubData")(
        GL_COPY_READ_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), &bytes[0]);
    bind(GL_COPY_READ_BUFFER, 0);
    return bytes;
}

// Each known format gets its matching MeshData subclass. Any other value gets the base MeshData,
// and format_name below follows the same mapping.
std::unique_ptr<MeshData> make_mesh_data(VERTEX_FORMAT format)
{
    switch (format) {
    case VERTEX_FORMAT_64:
        return std::unique_ptr<MeshData>(new MeshData_64);
    case VERTEX_FORMAT_32:
        return std::unique_ptr<MeshData>(new MeshData_32);
    case VERTEX_FORMAT_PHYSX_CLOTH:
        return std::unique_ptr<MeshData>(new MeshData_PhysXCloth);
    default:
        return std::unique_ptr<MeshData>(new MeshData);
    }
}

const char* format_name(VERTEX_FORMAT format)
{
    switch (format) {
    case VERTEX_FORMAT_64:
        return "MeshData_64";
    case VERTEX_FORMAT_32:
        return "MeshData_32";
    case VERTEX_FORMAT_PHYSX_CLOTH:
        return "MeshData_PhysXCloth";
    default:
        return "MeshData";
    }
}

// Maps NDC [-1, 1] onto the 64-pixel axis by truncation. For example, -0.9 gives 3.2, so pixel 3,
// and 0.1 gives 35.2, so pixel 35.
int px(float ndc) { return static_cast<int>((ndc + 1.0f) * 32.0f); }

// Triangle 0 spans pixels 3 to 28 on both axes, with its right angle at (3, 3). Triangle 1 spans
// 35 to 60, with its right angle at (60, 35), so it covers the points where y ≤ x. (52, 42) meets
// that, while (42, 52) lies past the diagonal and (32, 32) lies in the gap between the two
// triangles.
const Probe kInsideTriangle0 = {10, 10};
const Probe kInsideTriangle1 = {52, 42};
const Probe kOutside[3] = {{10, 52}, {42, 52}, {32, 32}};

namespace {

const vec3 kTrianglePositions[2][3] = {{vec3(-0.9f, -0.9f, 0), vec3(-0.1f, -0.9f, 0), vec3(-0.9f, -0.1f, 0)},
                                       {vec3(0.1f, 0.1f, 0), vec3(0.9f, 0.1f, 0), vec3(0.9f, 0.9f, 0)}};

// Per triangle, distinct for every attribute so that reading one from
// another's place shows.
const vec4 kColor[2] = {vec4(1.0f, 0.2f, 0.4f, 1), vec4(0.2f, 0.6f, 1.0f, 1)};
const vec3 kNormal[2] = {vec3(0.4f, 1.0f, 0.2f), vec3(0.8f, 0.4f, 0.6f)};
const vec4 kUv0[2] = {vec4(0.6f, 0.8f, 0.2f, 1), vec4(1.0f, 0.4f, 0.8f, 1)};
const vec4 kUv1[2] = {vec4(0.2f, 0.2f, 1.0f, 1), vec4(0.8f, 1.0f, 0.4f, 1)};
const vec4 kTangent[2] = {vec4(0.6f, 0.2f, 0.8f, 1), vec4(0.4f, 0.8f, 1.0f, 1)};
const vec4 kUser[2] = {vec4(1.0f, 0.6f, 0.6f, 1), vec4(0.6f, 1.0f, 0.2f, 1)};

} // namespace

// Six vertices, three per triangle, each given its triangle's flat values. Vertex index v = t × 3
// + k, so triangle 1's last vertex is 5. The user array is placed on kUserLocation so that
// ShowProgram's a_user reads it.
void fill_two_triangles(MeshData& data, bool separate, bool force_32bit)
{
    data.separate_arrays = separate;
    data.alloc_vertex_data_v2(6, 1);
    data.set_user_attrib_location(0, kUserLocation);
    for (unsigned long t = 0; t < 2; ++t) {
        for (unsigned long k = 0; k < 3; ++k) {
            const unsigned long v = t * 3 + k;
            data.set_position(v, kTrianglePositions[t][k]);
            data.set_color(v, kColor[t]);
            data.set_normal(v, kNormal[t]);
            data.set_uv0(v, kUv0[t]);
            data.set_uv1(v, kUv1[t]);
            data.set_tangent(v, kTangent[t]);
            data.set_user_attrib(0, v, kUser[t]);
        }
    }
    // force_32bit is handed to the face allocation, and the two faces index the vertices in order.
    data.alloc_face_data(2, force_32bit);
    data.set_face(0, 0, 1, 2);
    data.set_face(1, 3, 4, 5);
}

// Reads back what the mesh stored, through get_vertex_v2. Every Shown value other than the five
// core attributes returns user attribute 0 of that vertex.
vec4 stored_value(MeshData& data, Shown what, unsigned long vertex)
{
    const Vertex v = data.get_vertex_v2(vertex);
    switch (what) {
    case SHOW_COLOR:
        return v.color;
    case SHOW_NORMAL:
        return v.normal;
    case SHOW_UV0:
        return v.uv0;
    case SHOW_UV1:
        return v.uv1;
    case SHOW_TANGENT:
        return v.tangent;
    default:
        return data.get_user_attrib(0, vertex);
    }
}

// Clears to black with depth 1, then runs prepare, draw and finish. It returns nonzero only when
// both prepare and finish succeed. The draw runs even if prepare failed, and its own result is not
// checked.
int draw_frame(RendererOpenGL* renderer, MeshData& data)
{
    renderer->clear_color_depth_buffers(0, 0, 0, 1, 1);
    const int prepared = renderer->vertex_buffer_prepare(&data);
    renderer->vertex_buffer_draw(&data);
    const int finished = renderer->vertex_buffer_finish(&data);
    return prepared && finished;
}

} // namespace morva_test
