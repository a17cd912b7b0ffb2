// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/renderer_opengl.h>

#include <morva/geometry/mesh_data.h>
#include <morva/geometry/polyline_data.h>
#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/internal/gl_enum_map.h>
#include <morva/renderer_opengl/internal/renderer_opengl_data.h>
#include <morva/renderer_opengl/internal/renderer_opengl_program_diagnostics.h>
#include <morva/scene/node.h>
#include <morva/shading/gpu_program_data.h>
#include <morva/shading/internal/automatic_names.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace morva {

namespace {

// Compiles GLSL shader stages into OpenGL program objects for GpuProgramData records, links them,
// makes them current or not, and resolves the vertex attribute locations that meshes and polylines
// draw through. The usual path is this: load_shader_from_memory creates the program object if
// needed and then compiles and attaches one stage; activate links the program, binds the automatic
// attribute slots, and links again if binding unlinked it; then it makes the program current and
// sends uniforms. The record's linked flag, its two pending flags, shader_ids and
// fixed_matrix_stages carry state between calls. The renderer's m_ctx caches which program is
// active or deferred. The reported_link_failures set keeps each failing program id from being
// logged more than once, until a success, a recreate or a kill clears it.
constexpr int kFirstCoreSlot = 0;
constexpr int kLastCoreSlot = 5;
// Slots 0 to 5 are the core automatic attributes and slots 6 to 10 the instancing ones; the five
// instancing slots line up, in order, with the five instance arrays of a mesh.
constexpr int kFirstInstancingSlot = 6;
constexpr int kLastInstancingSlot = 10;
// The loops over this count cover the six stages from vertex to compute, which are the
// kShaderStages entries with a real GL enum.
constexpr int kNumProgramStages = 6;
// "morva_Attrib" and any index a mesh can have.
constexpr size_t kUserAttribNameSize = 48;

using GlFunc = MORVA_Renderer_OpenGL_Func;

// Every entry point the program operations call; a stopped renderer has
// none of them, and a driver without GLSL offers no shader objects at all.
bool shader_api_ready(const GlFunc& gl, RendererOpenGL::RendererOpenGLData* data)
{
    // Every one of these pointers must be non-null; glValidateProgram and glDispatchCompute are
    // optional and are checked only by the calls that use them.
    const bool entry_points = gl.glCreateProgram && gl.glDeleteProgram && gl.glIsProgram &&
                              gl.glCreateShader && gl.glDeleteShader && gl.glShaderSource &&
                              gl.glCompileShader && gl.glGetShaderiv && gl.glGetShaderInfoLog &&
                              gl.glAttachShader && gl.glDetachShader && gl.glLinkProgram &&
                              gl.glGetProgramiv && gl.glGetProgramInfoLog && gl.glUseProgram &&
                              gl.glGetAttribLocation && gl.glBindAttribLocation && gl.glGetUniformLocation;
    // Entry points alone are not enough: the context's feature bits must also report shader
    // objects.
    return entry_points && renderer_features(data).shader_objects();
}

// Indexed by GPU_SHADER_TYPE; value 6 is unused and the D3D effect has no OpenGL stage.
constexpr GLenum kShaderStages[] = {GL_VERTEX_SHADER,
                                    GL_FRAGMENT_SHADER,
                                    GL_GEOMETRY_SHADER,
                                    GL_TESS_CONTROL_SHADER,
                                    GL_TESS_EVALUATION_SHADER,
                                    GL_COMPUTE_SHADER,
                                    0,
                                    0};
// Adding a GPU_SHADER_TYPE value without a row here stops the build rather than reading past the
// table.
static_assert(std::size(kShaderStages) == kGpuShaderTypeCount, "one stage per GPU_SHADER_TYPE");
UnknownEnumReport g_unknown_shader_type("GPU_SHADER_TYPE");

// Gives 0, the fallback passed to map_enum, for types without a stage; get_shader_compile_status
// rejects a type whose mapping is 0.
GLenum gl_shader_type(GPU_SHADER_TYPE type)
{
    return map_enum(kShaderStages, type, static_cast<GLenum>(0), g_unknown_shader_type);
}

// Vertex and pixel stages are always allowed; the other stages depend on the context's feature
// bits, and any other value is refused.
bool stage_supported(const GlFeatures& features, GPU_SHADER_TYPE type)
{
    switch (type) {
    case GPU_SHADER_VERTEX:
    case GPU_SHADER_PIXEL:
        return true;
    case GPU_SHADER_GEOMETRY:
        return features.geometry_shaders();
    case GPU_SHADER_TESS_CONTROL:
    case GPU_SHADER_TESS_EVAL:
        return features.tessellation_shaders();
    case GPU_SHADER_COMPUTE:
        return features.compute_shaders();
    default:
        return false;
    }
}

// Gives true only for 0 to kGpuShaderTypeCount-1, which keeps the public entry points from
// indexing shader_ids out of range.
bool stage_index(GPU_SHADER_TYPE type) { return type >= 0 && type < kGpuShaderTypeCount; }

// Zero-fills the buffer before each read; a longer log replaces it by one of
// the log's length plus `spare` bytes. Null when there is nothing to read or
// no memory.
template <class Read> const char* read_info_log(char*& buffer, int& size, GLint length, int spare, Read read)
{
    // A length of 0 or less means the driver has no log to give.
    if (length < 1)
        return nullptr;
    // The buffer only grows and is kept across calls. For example, with size 0, length 100 and
    // spare 2, it becomes 102 bytes and size 102; a later log of 80 reuses it.
    if (length > size) {
        char* grown = static_cast<char*>(std::calloc(static_cast<size_t>(length) + spare, 1));
        if (!grown)
            return nullptr;
        std::free(buffer);
        buffer = grown;
        size = length + spare;
    }
    // The whole buffer is cleared, not just `length` bytes, so no tail of an earlier, longer log
    // survives and the text is always terminated.
    std::memset(buffer, 0, static_cast<size_t>(size));
    // The full capacity is passed; GL writes at most capacity-1 characters plus the terminator.
    read(static_cast<GLsizei>(size), buffer);
    return buffer;
}

const char* program_name(const GpuProgramData* data)
{
    // A record with no owner, or an owner with an empty name, is shown with a placeholder.
    const char* name = data->owner ? data->owner->get_name() : nullptr;
    return name && *name ? name : "(unnamed)";
}

std::string trimmed(const char* text)
{
    std::string out = text ? text : "";
    // Trailing newlines, carriage returns and spaces are stripped so the report does not end in
    // blank lines. Text that is empty or null becomes a placeholder.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out.empty() ? std::string("(the driver gave no message)") : out;
}

std::string attached_stage_names(const GpuProgramData* data)
{
    std::string names;
    // Only the six GL stages are listed, comma-separated; for example, a vertex and a pixel stage
    // give their two names joined by ", ".
    for (int type = 0; type < kNumProgramStages; ++type) {
        if (!data->shader_ids[type])
            continue;
        names += names.empty() ? "" : ", ";
        names += gpu_shader_type_name(static_cast<GPU_SHADER_TYPE>(type));
    }
    return names.empty() ? std::string("none") : names;
}

std::string with_excerpt(const char* log, const char* source, size_t length)
{
    std::string text = trimmed(log);
    // Whatever excerpt shader_source_excerpt builds from the source and the lines taken from the
    // log goes on its own line under the message.
    const std::string excerpt = shader_source_excerpt(source, length, shader_log_error_lines(log));
    if (!excerpt.empty())
        text += "\n" + excerpt;
    // This removes a trailing newline that the excerpt may bring, so the logged report ends on
    // text.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

const char* read_shader_log(const GlFunc& gl, GLuint shader, char*& buffer, int& size)
{
    GLint length = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // Shader logs get 2 spare bytes past the reported length when the buffer grows.
    return read_info_log(buffer, size, length, 2, [&](GLsizei capacity, char* out) {
        gl.glGetShaderInfoLog(shader, capacity, nullptr, out);
    });
}

// A stage this context cannot build gets a log of its own, so the host sees
// why rather than a bare failure.
int refuse_stage(RendererOpenGL& renderer, GpuProgramData* data, GPU_SHADER_TYPE type)
{
    const char* stage = gpu_shader_type_name(type);
    char text[160];
    // snprintf truncates to the 160-byte buffer. A type whose name is empty is shown as
    // "stage-less" with its number.
    std::snprintf(text, sizeof(text), "this OpenGL context cannot build a %s shader (type %d).",
                  *stage ? stage : "stage-less", static_cast<int>(type));
    // The stage's own log receives the message, so the host can read it as it would a compiler
    // log.
    data->set_shader_info_log(type, text, std::strlen(text));
    renderer.k_log_error("GPU program %s - %s", program_name(data), text);
    // Callers return this 0 directly as their failure result.
    return 0;
}

void report_compile_failure(RendererOpenGL& renderer, GpuProgramData* data, GPU_SHADER_TYPE type,
                            const char* log, const char* source, size_t length)
{
    // Only a non-empty driver log replaces the stage's stored log, but the error line is always
    // written, with a placeholder when there is no message.
    if (log && *log)
        data->set_shader_info_log(type, log, std::strlen(log));
    const std::string report = with_excerpt(log, source, length);
    renderer.k_log_error("GPU program %s - %s shader failed to compile:\n%s", program_name(data),
                         gpu_shader_type_name(type), report.c_str());
}

void report_link_failure(RendererOpenGL& renderer, GpuProgramData* data, const char* log)
{
    // A negative result means the log names no stage, so the report lists the attached stages
    // instead of showing an excerpt.
    const int stage = link_log_stage(log);
    if (stage < 0) {
        renderer.k_log_error("GPU program %s - link failed (stages %s):\n%s", program_name(data),
                             attached_stage_names(data).c_str(), trimmed(log).c_str());
        return;
    }
    const GPU_SHADER_TYPE type = static_cast<GPU_SHADER_TYPE>(stage);
    // The excerpt comes from the stored source of the stage the log names; a null source gives an
    // excerpt length of 0.
    const char* source = data->get_shader_source_code(type);
    const std::string report = with_excerpt(log, source, source ? std::strlen(source) : 0);
    renderer.k_log_error("GPU program %s - link failed in the %s stage:\n%s", program_name(data),
                         gpu_shader_type_name(type), report.c_str());
}

} // namespace

// --- building -------------------------------------------------------------

namespace {

// Holds references to the renderer and its entry points, so it is made on the stack inside each
// call and must not outlive that call.
class ProgramBuilder {
public:
    ProgramBuilder(RendererOpenGL& renderer, const GlFunc& gl) : m_renderer(renderer), m_gl(gl) {}

    // A new program object for the record. Attribute names are bound per
    // program object, so a new one needs them bound again.
    void create_program(GpuProgramData* data)
    {
        // The creating thread and the renderer's id are recorded with the new id.
        data->program_id = m_gl.glCreateProgram();
        data->update_thread();
        data->renderer_id = m_renderer.getid();
        data->linked = false;
        // Both pending flags make the next activate bind the automatic attribute slots on this new
        // object.
        data->core_vertex_attrib_locations_pending = true;
        data->instancing_vertex_attrib_locations_pending = true;
    }

    // Does nothing for an empty stage. It detaches only when a program exists, then deletes the
    // shader, clears the stage's id, marks the record unlinked and clears the stage's matrix bit.
    void drop_stage(GpuProgramData* data, GPU_SHADER_TYPE type)
    {
        const GLuint old = data->shader_ids[type];
        if (!old)
            return;
        if (data->program_id)
            m_gl.glDetachShader(data->program_id, old);
        m_gl.glDeleteShader(old);
        data->shader_ids[type] = 0;
        data->linked = false;
        // fixed_matrix_stages holds one bit per stage type index.
        data->fixed_matrix_stages &= ~(1u << type);
    }

    // Compiles exactly `length` characters; 0 when no shader of the type
    // could be made, else the shader (compiled or not).
    GLuint compile(GPU_SHADER_TYPE type, const char* source, size_t length)
    {
        // Returns 0 when the driver makes no shader object.
        const GLuint shader = m_gl.glCreateShader(gl_shader_type(type));
        if (!shader)
            return 0;
        // The explicit length means the source need not be NUL-terminated; callers reject lengths
        // over INT_MAX, so this cast keeps the value.
        const GLint counted = static_cast<GLint>(length);
        m_gl.glShaderSource(shader, 1, &source, &counted);
        m_gl.glCompileShader(shader);
        return shader;
    }

    bool compiled(GLuint shader)
    {
        GLint status = GL_FALSE;
        m_gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
        // Anything but GL_TRUE counts as failure, including a status left at GL_FALSE by a call
        // that did nothing.
        return status == GL_TRUE;
    }

private:
    RendererOpenGL& m_renderer;
    const GlFunc& m_gl;
};

// Binds the name of one automatic attribute slot when the program has it.
// The first one found marks the program as a generic-attribute program.
void bind_auto_attrib_slot(RendererOpenGL& renderer, GpuProgramData* data, int slot)
{
    const char* name = data->get_vertex_attrib_name(slot);
    // glGetAttribLocation answers only for a linked program that uses the name, so a slot whose
    // name the shaders do not use is skipped.
    if (!name || renderer.gpu_program_get_vertex_attrib_location(data, name) < 0)
        return;
    renderer.gpu_program_bind_vertex_attrib_location(data, name, slot);
    // A bound location takes effect only at the next link, so the record is marked unlinked to
    // force one.
    data->linked = false;
    // This is a one-time detection: the first bound slot sets generic mode, and if no slot is ever
    // bound the detection stays pending.
    if (data->generic_vertex_attribs_detection_pending) {
        data->use_generic_vertex_attribs = true;
        data->generic_vertex_attribs_detection_pending = false;
    }
}

// Whether a stage reads the fixed-function matrices (compatibility GLSL),
// so that its draws need them loaded. A name inside a comment counts too:
// that only costs a matrix load.
void note_fixed_matrix_reads(GpuProgramData* data, GPU_SHADER_TYPE type, const char* source, size_t length)
{
    // Scanning stops at the first NUL within `length`.
    const std::string_view text(source, strnlen(source, length));
    bool reads = false;
    for (const char* name :
         {"gl_ModelView", "gl_Projection", "gl_NormalMatrix", "gl_NormalScale", "ftransform"})
        reads = reads || text.find(name) != std::string_view::npos;
    if (reads)
        data->fixed_matrix_stages |= 1u << type;
    else
        data->fixed_matrix_stages &= ~(1u << type);
}

// A relink resets every uniform of the program and may move them: what was
// recorded must be looked up and sent again.
void forget_uniform_locations(GpuProgramData* data)
{
    GpuProgramUniform** list = data->get_uniforms_list();
    // The walk stops at the count, at a null list or at the first null entry.
    for (int i = 0; list && i < data->get_num_uniforms() && list[i]; ++i) {
        list[i]->location = -1;
        list[i]->located = false;
        list[i]->dirty = true;
    }
    data->uniform_locations_resolved = false;
}

} // namespace

// Returns 1 when the compiled stage is attached and 0 on any refusal or failure. The stage's
// shader is always replaced, never added to.
int RendererOpenGL::gpu_program_load_shader_from_memory(GpuProgramData* data, GPU_SHADER_TYPE type,
                                                        const char* source, size_t length)
{
    if (!data || !source || length == 0 || !stage_index(type))
        return 0;
    // The length must fit the GLint handed to glShaderSource.
    if (length > static_cast<size_t>(INT_MAX) || !shader_api_ready(*m_gl, m_data))
        return 0;
    const GlFunc& gl = *m_gl;
    ProgramBuilder builder(*this, gl);
    // An id the driver no longer knows as a program gets a fresh program object, with its pending
    // flags set.
    if (!data->program_id || !gl.glIsProgram(data->program_id))
        builder.create_program(data);
    // A stage loaded twice must not leave its first shader attached: the
    // two would collide at link time.
    builder.drop_stage(data, type);
    // Because the drop happened first, a refused or failed stage leaves that stage empty rather
    // than keeping the earlier shader.
    if (!stage_supported(renderer_features(m_data), type))
        return refuse_stage(*this, data, type);
    const GLuint shader = builder.compile(type, source, length);
    if (!shader)
        return refuse_stage(*this, data, type);
    if (!builder.compiled(shader)) {
        // The compile log uses scratch buffer 0, which is shared with get_shader_compile_status.
        const char* log = read_shader_log(gl, shader, m_scratch_buffer0, m_scratch_buffer0_size);
        report_compile_failure(*this, data, type, log, source, length);
        // A shader that fails to compile is deleted at once and never attached.
        gl.glDeleteShader(shader);
        return 0;
    }
    gl.glAttachShader(data->program_id, shader);
    data->shader_ids[type] = shader;
    data->linked = false;
    // The matrix-read bit is updated only for shaders that compiled.
    note_fixed_matrix_reads(data, type, source, length);
    return 1;
}

// Unlike loading, the current shader stays in place until the new source compiles; a failed
// compile leaves the program as it was.
int RendererOpenGL::gpu_program_update_shader(GpuProgramData* data, GPU_SHADER_TYPE type, const char* source,
                                              size_t length)
{
    if (!data || !source || length == 0 || !stage_index(type))
        return 0;
    if (length > static_cast<size_t>(INT_MAX) || !shader_api_ready(*m_gl, m_data))
        return 0;
    const GlFunc& gl = *m_gl;
    // Nothing built yet: there is no program to recreate, only a stage to load.
    if (!data->program_id || !gl.glIsProgram(data->program_id))
        return gpu_program_load_shader_from_memory(data, type, source, length);
    if (!stage_supported(renderer_features(m_data), type))
        return refuse_stage(*this, data, type);
    ProgramBuilder builder(*this, gl);
    const GLuint shader = builder.compile(type, source, length);
    if (!shader)
        return refuse_stage(*this, data, type);
    if (!builder.compiled(shader)) {
        const char* log = read_shader_log(gl, shader, m_scratch_buffer0, m_scratch_buffer0_size);
        report_compile_failure(*this, data, type, log, source, length);
        gl.glDeleteShader(shader);
        return 0;
    }
    // The old shader is detached and deleted. The new one is not attached here, because the
    // recreate below attaches every stage to a fresh program object.
    builder.drop_stage(data, type);
    data->shader_ids[type] = shader;
    note_fixed_matrix_reads(data, type, source, length);
    // The result is 1 once the program is rebuilt; it is still unlinked until the next link or
    // activate.
    return gpu_program_recreate_program(data);
}

// Replaces the program object with a new one that carries the same attached shaders; the shaders
// themselves are kept.
int RendererOpenGL::gpu_program_recreate_program(GpuProgramData* data)
{
    if (!data || !data->program_id || !shader_api_ready(*m_gl, m_data))
        return 0;
    const GlFunc& gl = *m_gl;
    // The failure entry goes before the id is deleted, so a failing link of the rebuilt program is
    // reported afresh.
    m_data->reported_link_failures.erase(data->program_id);
    gl.glDeleteProgram(data->program_id);
    ProgramBuilder(*this, gl).create_program(data);
    // Every non-empty stage among the six is attached to the new object.
    for (int type = 0; type < kNumProgramStages; ++type) {
        if (data->shader_ids[type])
            gl.glAttachShader(data->program_id, data->shader_ids[type]);
    }
    // Uniforms are forgotten here; the cached user attribute locations are cleared at the next
    // successful link.
    forget_uniform_locations(data);
    return 1;
}

int RendererOpenGL::gpu_program_link(GpuProgramData* data)
{
    if (!data)
        return 0;
    // Once linked, the program is not linked again until something marks it unlinked.
    if (data->linked)
        return 1;
    if (!data->program_id || !shader_api_ready(*m_gl, m_data))
        return 0;
    const GlFunc& gl = *m_gl;
    gl.glLinkProgram(data->program_id);
    GLint status = GL_FALSE;
    gl.glGetProgramiv(data->program_id, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) {
        // A success clears the failure entry, so a later failure gets logged again. Uniform and
        // user attribute locations may move at a link, so both are looked up again.
        data->linked = true;
        m_data->reported_link_failures.erase(data->program_id);
        forget_uniform_locations(data);
        data->user_attrib_locations.clear();
        return 1;
    }
    GLint length = 0;
    gl.glGetProgramiv(data->program_id, GL_INFO_LOG_LENGTH, &length);
    // The id is copied for the lambda that reads the log.
    const GLuint program = data->program_id;
    const char* log =
        read_info_log(m_scratch_buffer1, m_scratch_buffer1_size, length, 1, [&](GLsizei capacity, char* out) {
            gl.glGetProgramInfoLog(program, capacity, nullptr, out);
        });
    if (log && *log)
        data->set_info_log(log, std::strlen(log));
    // insert succeeds only the first time for an id, so repeated failed links of the same program
    // log one report.
    if (m_data->reported_link_failures.insert(program).second)
        report_link_failure(*this, data, log);
    return 0;
}

int RendererOpenGL::gpu_program_get_validate_status(GpuProgramData* data)
{
    // A driver without glValidateProgram gives 0, as an invalid program does.
    if (!data || !data->program_id || !shader_api_ready(*m_gl, m_data) || !m_gl->glValidateProgram)
        return 0;
    m_gl->glValidateProgram(data->program_id);
    GLint status = GL_FALSE;
    m_gl->glGetProgramiv(data->program_id, GL_VALIDATE_STATUS, &status);
    return status == GL_TRUE ? 1 : 0;
}

// Compiles a throwaway shader that is tied to no record, and reads the source up to its
// terminator. On failure the log is copied, truncated, into the caller's buffer.
int RendererOpenGL::gpu_program_get_shader_compile_status(GPU_SHADER_TYPE type, const char* source, char* log,
                                                          size_t log_size)
{
    if (!source || !shader_api_ready(*m_gl, m_data) || !gl_shader_type(type))
        return 0;
    const GlFunc& gl = *m_gl;
    const GLuint shader = gl.glCreateShader(gl_shader_type(type));
    if (!shader)
        return 0;
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    ProgramBuilder builder(*this, gl);
    const bool ok = builder.compiled(shader);
    if (!ok && log && log_size > 0) {
        const char* text = read_shader_log(gl, shader, m_scratch_buffer0, m_scratch_buffer0_size);
        // At most log_size-1 characters are copied; for example, a 300-character log into 128
        // bytes copies 127 and terminates at log[127].
        const size_t copied = text ? std::min(std::strlen(text), log_size - 1) : 0;
        if (copied)
            std::memcpy(log, text, copied);
        log[copied] = '\0';
    }
    // On success the caller's log buffer is left untouched.
    gl.glDeleteShader(shader);
    return ok ? 1 : 0;
}

int RendererOpenGL::gpu_program_kill(GpuProgramData* data)
{
    if (!data || !data->program_id || !shader_api_ready(*m_gl, m_data))
        return 0;
    const GlFunc& gl = *m_gl;
    // Each stage is detached before deletion, and its id is cleared so a later load starts from an
    // empty stage.
    for (int type = 0; type < kGpuShaderTypeCount; ++type) {
        if (!data->shader_ids[type])
            continue;
        gl.glDetachShader(data->program_id, data->shader_ids[type]);
        gl.glDeleteShader(data->shader_ids[type]);
        data->shader_ids[type] = 0;
    }
    data->fixed_matrix_stages = 0;
    // A deferred deactivation that names this program is settled before the program is deleted.
    if (m_ctx.deferred_program_name == data->program_id)
        flush_deferred_program();
    // The record may be about to go: the cache must not keep pointing at it.
    if (m_ctx.active_program == data)
        gpu_program_deactivate(data);
    // Clearing the failure entry lets a future program reusing the id have its failures reported.
    m_data->reported_link_failures.erase(data->program_id);
    gl.glDeleteProgram(data->program_id);
    data->program_id = 0;
    data->linked = false;
    return 1;
}

// --- activation -----------------------------------------------------------

int RendererOpenGL::gpu_program_activate(GpuProgramData* data)
{
    // A null record deactivates whatever program is current.
    if (!data)
        return gpu_program_deactivate(data);
    // Once linked with its attribute slots bound, a program only has to be
    // made current.
    const bool built = data->linked && !data->core_vertex_attrib_locations_pending &&
                       !data->instancing_vertex_attrib_locations_pending;
    // The order is link, bind slots, link again. Binding a slot marks the program unlinked, so the
    // second link applies the bindings; if no slot was bound, it returns at once.
    if (!built) {
        if (!gpu_program_link(data))
            return 0;
        gpu_program_update_core_vertex_attrib_locations(data);
        gpu_program_update_instancing_vertex_attrib_locations(data);
        if (!gpu_program_link(data))
            return 0;
    }
    // The cache names this program as active, and no deferred deactivation is left pending.
    m_ctx.active_program_name = data->program_id;
    m_ctx.active_program = data;
    m_ctx.deferred_program_name = 0;
    // Asking the driver which program is current costs less than making one
    // current, even the same: a program the host made current in the
    // meantime is still replaced.
    if (!still_bound(GL_CURRENT_PROGRAM, data->program_id))
        m_gl->glUseProgram(data->program_id);
    // Uniforms are sent on every activation, not only on a rebuild.
    gpu_program_bind_uniforms(data);
    return 1;
}

// Returns 0 when no context is current, even though the cache has been cleared.
int RendererOpenGL::gpu_program_deactivate(GpuProgramData*)
{
    m_ctx.active_program_name = 0;
    m_ctx.active_program = nullptr;
    m_ctx.deferred_program_name = 0;
    // The cache forgets the program either way (its record may be going);
    // only a current context makes the driver forget it too.
    if (!gl_context_current())
        return 0;
    // glUseProgram is optional here because this path also runs after the renderer's entry points
    // are gone.
    if (m_gl->glUseProgram)
        m_gl->glUseProgram(0);
    return 1;
}

// Rather than calling glUseProgram(0) between draws, this leaves the driver's program current and
// records its name as deferred. With nothing active, or no glUseProgram, it deactivates fully.
int RendererOpenGL::gpu_program_deactivate_between_draws(GpuProgramData* data)
{
    const unsigned int left = m_ctx.active_program_name;
    if (!left || !m_gl->glUseProgram)
        return gpu_program_deactivate(data);
    m_ctx.active_program_name = 0;
    m_ctx.active_program = nullptr;
    m_ctx.deferred_program_name = left;
    return 1;
}

GpuProgramData* RendererOpenGL::gpu_program_get_active_program()
{
    // Any deferred deactivation is settled before the cached record is returned.
    flush_deferred_program();
    return m_ctx.active_program;
}

// Does not make the program current itself: it sends this record's uniforms and dispatches
// whatever program the driver has current.
int RendererOpenGL::gpu_program_run_compute(GpuProgramData* data, unsigned int x, unsigned int y,
                                            unsigned int z)
{
    if (!data || !shader_api_ready(*m_gl, m_data))
        return 0;
    if (!renderer_features(m_data).compute_shaders() || !m_gl->glDispatchCompute)
        return 0;
    gpu_program_bind_uniforms(data);
    m_gl->glDispatchCompute(x, y, z);
    return 1;
}

// --- attributes -----------------------------------------------------------

int RendererOpenGL::gpu_program_get_vertex_attrib_location(GpuProgramData* data, const char* name)
{
    if (!data || !name || !data->program_id || !shader_api_ready(*m_gl, m_data))
        return -1;
    // The driver's -1 means the name is not an active attribute.
    return m_gl->glGetAttribLocation(data->program_id, name);
}

int RendererOpenGL::gpu_program_bind_vertex_attrib_location(GpuProgramData* data, const char* name, int index)
{
    if (!data || !name || !data->program_id || index < 0 || !shader_api_ready(*m_gl, m_data))
        return 0;
    // A binding takes effect only at the program's next link.
    m_gl->glBindAttribLocation(data->program_id, static_cast<GLuint>(index), name);
    return 1;
}

int RendererOpenGL::gpu_program_update_core_vertex_attrib_locations(GpuProgramData* data)
{
    if (!data)
        return 0;
    // A record whose slots are already bound gets 1 without any work.
    if (!data->core_vertex_attrib_locations_pending)
        return 1;
    for (int slot = kFirstCoreSlot; slot <= kLastCoreSlot; ++slot)
        bind_auto_attrib_slot(*this, data, slot);
    // The flag is cleared even when no slot was bound, so unused slots are not probed again before
    // a new program object.
    data->core_vertex_attrib_locations_pending = false;
    return 1;
}

int RendererOpenGL::gpu_program_update_instancing_vertex_attrib_locations(GpuProgramData* data)
{
    if (!data)
        return 0;
    if (!data->instancing_vertex_attrib_locations_pending)
        return 1;
    for (int slot = kFirstInstancingSlot; slot <= kLastInstancingSlot; ++slot)
        bind_auto_attrib_slot(*this, data, slot);
    data->instancing_vertex_attrib_locations_pending = false;
    return 1;
}

bool RendererOpenGL::gpu_program_update_instancing_vertex_attrib_locations_mesh(GpuProgramData* data,
                                                                                MeshData* mesh)
{
    // Returns false for a null argument or a mesh with no instances.
    if (!data || !mesh || mesh->num_instances == 0)
        return false;
    if (mesh->use_generic_vertex_attribs) {
        // Generic meshes get every named instancing slot bound, and the program is marked unlinked
        // so the next link applies them.
        for (int slot = kFirstInstancingSlot; slot <= kLastInstancingSlot; ++slot) {
            const char* name = data->get_vertex_attrib_name(slot);
            // Slot 10 has no name by default.
            if (name)
                gpu_program_bind_vertex_attrib_location(data, name, slot);
        }
        data->linked = false;
        return true;
    }
    VertexAttribArray* arrays[] = {&mesh->instance_positions, &mesh->instance_rotations,
                                   &mesh->instance_scales, &mesh->instance_colors, &mesh->instance_miscs};
    // Otherwise, each of the five instance arrays takes the location of its slot's name, from 6
    // up, or -1 when the slot has no name.
    for (int i = 0; i < kLastInstancingSlot - kFirstInstancingSlot + 1; ++i) {
        const char* name = data->get_vertex_attrib_name(kFirstInstancingSlot + i);
        arrays[i]->location = name ? gpu_program_get_vertex_attrib_location(data, name) : -1;
    }
    return true;
}

namespace {

// The location of "morva_Attrib<index>" in the program as last linked. A
// link places attributes once: the name is built and looked up on the
// first draw that asks, not on every draw. An answer given without a
// current context (the driver's nothing) is not kept.
int user_attrib_location(RendererOpenGL& renderer, GpuProgramData* data, size_t index)
{
    std::vector<int>& known = data->user_attrib_locations;
    // The cache answers only while the program is linked and only for an index already asked.
    if (data->linked && index < known.size() && known[index] != GpuProgramData::kUserAttribNotAsked)
        return known[index];
    char name[kUserAttribNameSize];
    // The name is the prefix followed by the decimal index; for example, index 3 gives the prefix
    // then "3".
    std::snprintf(name, sizeof(name), "%s%zu", kUserAttribPrefix, index);
    const int location = renderer.gpu_program_get_vertex_attrib_location(data, name);
    if (data->linked && gl_context_current()) {
        if (known.size() <= index)
            known.resize(index + 1, GpuProgramData::kUserAttribNotAsked);
        known[index] = location;
    }
    return location;
}

// User attribute arrays i take the locations of "morva_Attrib<i>";
// `moved` tells whether any location is not what it was.
int update_user_attrib_locations(RendererOpenGL& renderer, GpuProgramData* data, VertexAttribArray* arrays,
                                 size_t count, bool present, bool* moved = nullptr)
{
    if (!data || !arrays || count == 0)
        return 0;
    // When no user attributes are present, this succeeds without touching the arrays.
    if (!present)
        return 1;
    for (size_t i = 0; i < count; ++i) {
        const int location = user_attrib_location(renderer, data, i);
        // Moved is set when a location differs from the one the array held before.
        if (moved && location != arrays[i].location)
            *moved = true;
        arrays[i].location = location;
    }
    return 1;
}

} // namespace

int RendererOpenGL::gpu_program_update_user_vertex_attrib_locations_mesh(GpuProgramData* data, MeshData* mesh)
{
    if (!mesh)
        return 0;
    bool moved = false;
    // Only the mesh version tracks moved locations, because only a mesh has a vertex array object
    // that depends on them.
    const int updated = update_user_attrib_locations(*this, data, mesh->user_attribs, mesh->num_user_attribs,
                                                     mesh->user_attribs_present, &moved);
    // The mesh's vertex array object records the attribute pointers at the
    // locations of the program it was made for: a program that reads them
    // elsewhere needs one made again.
    if (moved && mesh->vertex_array_id && gl_context_current())
        mesh_drop_vertex_array(mesh);
    return updated;
}

int RendererOpenGL::gpu_program_update_user_vertex_attrib_locations_polyline(GpuProgramData* data,
                                                                             PolylineData* polyline)
{
    if (!polyline)
        return 0;
    // Polylines get locations refreshed in place; they have no vertex array object to rebuild.
    return update_user_attrib_locations(*this, data, polyline->user_attribs, polyline->num_user_attribs,
                                        polyline->user_attribs_present);
}

} // namespace morva
