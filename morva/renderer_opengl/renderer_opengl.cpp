// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/renderer_opengl.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/math/vec.h>
#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/internal/gl_enum_map.h>
#include <morva/renderer_opengl/internal/renderer_opengl_data.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace morva {

namespace {

// Size in bytes of the log message buffer that the constructor allocates. write_renderer_line
// clears and formats into exactly this many bytes, so at most 16383 characters of a message
// survive, plus the terminator.
constexpr int kMessageBufferSize = 16384;
// Capacity of the stack buffer for the build string in the constructor. snprintf cuts anything
// longer to 127 characters.
constexpr int kBuildInfoSize = 128;

// Indexed by RENDERER_CMP_FUNC.
constexpr GLenum kCmpFuncs[] = {GL_NEVER,  GL_LESS,  GL_LEQUAL,   GL_GREATER,
                                GL_GEQUAL, GL_EQUAL, GL_NOTEQUAL, GL_ALWAYS};
// Ties the table length to the last enumerator. If an enumerator is added without a matching
// GLenum, the build fails instead of the lookup reading past the table.
static_assert(std::size(kCmpFuncs) == RENDERER_CMP_FUNC_ALWAYS + 1, "one value per RENDERER_CMP_FUNC");
// One report object per engine enum. It is handed to map_enum together with that enum's table and
// default value.
UnknownEnumReport g_unknown_cmp_func("RENDERER_CMP_FUNC");

// Indexed by RENDERER_BLEND_FACTOR; the engine's order, not OpenGL's.
constexpr GLenum kBlendFactors[] = {GL_ZERO,
                                    GL_ONE,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_ONE_MINUS_SRC_ALPHA,
                                    GL_DST_COLOR,
                                    GL_DST_ALPHA,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_SRC_COLOR};
// The table follows the engine's order, so a new factor must be appended at the same index as its
// enumerator; this assert only catches a length mismatch, not a reordering.
static_assert(std::size(kBlendFactors) == RENDERER_BLEND_FACTOR_ONE_MINUS_SRC_COLOR + 1,
              "one value per RENDERER_BLEND_FACTOR");
// The report handed to map_blend_factor's lookup.
UnknownEnumReport g_unknown_blend_factor("RENDERER_BLEND_FACTOR");

// Indexed by RENDERER_POLYGON_FACE.
constexpr GLenum kPolygonFaces[] = {GL_BACK, GL_FRONT, GL_FRONT_AND_BACK};
// Keeps the face table in step with RENDERER_POLYGON_FACE; BACK is index 0, matching the enum
// order the table comment states.
static_assert(std::size(kPolygonFaces) == RENDERER_POLYGON_FACE_FRONT_AND_BACK + 1,
              "one value per RENDERER_POLYGON_FACE");
// The report handed to map_polygon_face's lookup.
UnknownEnumReport g_unknown_polygon_face("RENDERER_POLYGON_FACE");

// Indexed by RENDERER_POLYGON_MODE.
constexpr GLenum kPolygonModes[] = {GL_POINT, GL_LINE, GL_FILL};
// Keeps the mode table in step with RENDERER_POLYGON_MODE.
static_assert(std::size(kPolygonModes) == RENDERER_POLYGON_MODE_FILL + 1,
              "one value per RENDERER_POLYGON_MODE");
// The report handed to map_polygon_mode's lookup.
UnknownEnumReport g_unknown_polygon_mode("RENDERER_POLYGON_MODE");

// Translates the engine comparison to its GLenum through kCmpFuncs. GL_LESS is the default handed
// to map_enum alongside the report.
GLenum map_cmp_func(RENDERER_CMP_FUNC f)
{
    return map_enum(kCmpFuncs, f, static_cast<GLenum>(GL_LESS), g_unknown_cmp_func);
}

// Same lookup over kBlendFactors, with GL_ONE as the default passed to map_enum.
GLenum map_blend_factor(RENDERER_BLEND_FACTOR f)
{
    return map_enum(kBlendFactors, f, static_cast<GLenum>(GL_ONE), g_unknown_blend_factor);
}

// Same lookup over kPolygonFaces, with GL_FRONT_AND_BACK as the default passed to map_enum.
GLenum map_polygon_face(RENDERER_POLYGON_FACE face)
{
    return map_enum(kPolygonFaces, face, static_cast<GLenum>(GL_FRONT_AND_BACK), g_unknown_polygon_face);
}

// Same lookup over kPolygonModes, with GL_FILL as the default passed to map_enum.
GLenum map_polygon_mode(RENDERER_POLYGON_MODE mode)
{
    return map_enum(kPolygonModes, mode, static_cast<GLenum>(GL_FILL), g_unknown_polygon_mode);
}

// Folds the glEnable/glDisable pair into one call so that boolean state setters can forward their
// flag directly.
void set_capability(GLenum cap, bool on)
{
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

// Formats into the renderer's message buffer (over-long text is cut) and
// logs it tagged "<API> renderer".
void write_renderer_line(LOG_LEVEL level, const char* api_name, char* buffer, const char* fmt, va_list args)
{
    // Clears the whole buffer on every call, so no text from the previous message remains after
    // the new terminator.
    memset(buffer, 0, kMessageBufferSize);
    // vsnprintf consumes the caller's va_list, so each k_log* variant starts and ends its own list
    // around this call.
    vsnprintf(buffer, kMessageBufferSize, fmt, args);
    // With the api name set in the constructor, the tag becomes "OpenGL renderer".
    const std::string tag = std::string(api_name) + " renderer";
    log_text(level, tag.c_str(), buffer);
}

} // namespace

// Reads the driver features lazily and caches them. The flag takes read()'s result, so a failed
// read is retried on the next call. start() and stop() clear the flag, which forces a fresh read
// for each context.
const GlFeatures& renderer_features(RendererOpenGL::RendererOpenGLData* data)
{
    if (!data->features_read)
        data->features_read = data->features.read();
    return data->features;
}

// Only m_gl, m_data and the message buffer are allocated here. The scratch buffers start null with
// size 0, and if calloc fails the message buffer size is recorded as 0.
RendererOpenGL::RendererOpenGL()
    : m_gl(new MORVA_Renderer_OpenGL_Func), m_data(new RendererOpenGLData), m_api_version_major(0),
      m_api_version_minor(0), m_log_entry_points(false), m_scratch_buffer0(nullptr),
      m_scratch_buffer0_size(0), m_scratch_buffer1(nullptr), m_scratch_buffer1_size(0),
      m_max_vertex_attribs(0), m_message_buffer(static_cast<char*>(calloc(kMessageBufferSize, 1))),
      m_message_buffer_size(m_message_buffer ? kMessageBufferSize : 0), m_viewport{0, 0, 0, 0},
      m_forced_usage_vertex(BUFFER_OBJECT_USAGE_DEFAULT), m_forced_usage_index(BUFFER_OBJECT_USAGE_DEFAULT),
      m_forced_usage_shader_storage(BUFFER_OBJECT_USAGE_DEFAULT),
      m_forced_usage_atomic_counter(BUFFER_OBJECT_USAGE_DEFAULT),
      m_forced_usage_uniform(BUFFER_OBJECT_USAGE_DEFAULT)
{
    set_name("morva_plugin_core_opengl");
    set_description("OpenGL renderer (OpenGL 2, 3.x and 4.x supported).");
    set_author("Arnwick");
    set_version(0, 1, 0);
    // Holds the compiler's date and time macros, truncated to kBuildInfoSize.
    char build_info[kBuildInfoSize] = {};
    snprintf(build_info, sizeof(build_info), "BUILD_DATE: [%s] - BUILD_TIME: [%s]", __DATE__, __TIME__);
    set_build_info(build_info);
    set_type(PLUGIN_TYPE_RENDERER);
    set_api_name("OpenGL");
    set_api_type(MORVA_API3D_OPENGL);
}

RendererOpenGL::~RendererOpenGL()
{
    // free accepts null, so scratch buffers that were never allocated need no check.
    free(m_scratch_buffer0);
    free(m_scratch_buffer1);
    free(m_message_buffer);
    delete m_data;
    kill_all_render_windows();
    delete m_gl;
}

int RendererOpenGL::initialize() { return Plugin::initialize(); }

int RendererOpenGL::terminate() { return Plugin::terminate(); }

int RendererOpenGL::start()
{
    // Calling start twice is harmless: a started renderer returns 1 without touching the context
    // again.
    if (m_started)
        return 1;
    Plugin::start();
    update_thread();
    // Marks the cached features stale, because the current context may differ from the one they
    // were read from.
    m_data->features_read = false;
    if (!get_opengl_version(&m_api_version_major, &m_api_version_minor)) {
        // Without a current context nothing can be resolved against the
        // driver nor reset; report it rather than run on an empty state.
        m_started = false;
        k_log_error("start() failed: no current OpenGL context.");
        return 0;
    }
    // The started flag comes from loading the entry points. Feature reading and the state reset
    // below still run when the load fails, and the return value reports that failure.
    m_started = m_gl->init(m_log_entry_points);
    renderer_features(m_data);
    // Brings the driver and both state caches to known defaults once the entry points and features
    // exist.
    reset_render_states();
    return m_started ? 1 : 0;
}

int RendererOpenGL::start_v2(bool log_entry_points)
{
    // The flag is read only by the entry-point load in start(), so on an already started renderer
    // it waits until the next stop/start.
    m_log_entry_points = log_entry_points;
    return start();
}

int RendererOpenGL::stop()
{
    if (!m_started)
        return 1;
    Plugin::stop();
    // Pending deferred state is pushed before m_gl->clear() drops the entry points.
    flush_deferred_states();
    m_gl->clear();
    // Forces the next start() to read the features again.
    m_data->features_read = false;
    return 1;
}

int RendererOpenGL::reset_render_states()
{
    // Without a context nothing reaches the driver: the caches keep what
    // they knew rather than claim a state no driver holds.
    if (!gl_context_current())
        return 0;
    // Flushes pending deferred work before the caches are reinitialised, so none of it is applied
    // on top of the fresh defaults.
    flush_deferred_states();
    m_rasterizer_applied.init();
    m_ctx.init();

    // Each cache field is written together with the matching GL call, so the applied rasterizer
    // record and m_ctx agree with the driver from here on.
    m_rasterizer_applied.msaa_enabled = false;
    glDisable(GL_MULTISAMPLE);
    m_rasterizer_applied.cull_enabled = false;
    glDisable(GL_CULL_FACE);
    m_rasterizer_applied.cull_face = RENDERER_POLYGON_FACE_BACK;
    glCullFace(GL_BACK);
    m_rasterizer_applied.polygon_mode = RENDERER_POLYGON_MODE_FILL;
    m_rasterizer_applied.polygon_mode_face = RENDERER_POLYGON_FACE_FRONT_AND_BACK;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    m_rasterizer_applied.front_face_ccw = true;
    glFrontFace(GL_CCW);
    m_rasterizer_applied.depth_bias_units = 0.0f;
    m_rasterizer_applied.depth_bias_factor = 0.0f;
    glPolygonOffset(0.0f, 0.0f);
    // All three offset modes are disabled, although set_depth_bias_state later toggles only the
    // fill mode.
    glDisable(GL_POLYGON_OFFSET_POINT);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDisable(GL_POLYGON_OFFSET_FILL);

    m_ctx.scissor_test = false;
    glDisable(GL_SCISSOR_TEST);
    m_ctx.depth_test = true;
    glEnable(GL_DEPTH_TEST);
    m_ctx.depth_func = RENDERER_CMP_FUNC_LESS;
    glDepthFunc(GL_LESS);
    m_ctx.depth_write = true;
    glDepthMask(GL_TRUE);
    m_ctx.stencil_test = false;
    glDisable(GL_STENCIL_TEST);
    m_ctx.blend = false;
    glDisable(GL_BLEND);
    m_ctx.blend_src = RENDERER_BLEND_FACTOR_ONE;
    m_ctx.blend_dst = RENDERER_BLEND_FACTOR_ONE;
    glBlendFunc(GL_ONE, GL_ONE);

    // If the query leaves a negative or zero value, the size is clamped to 0. The unit count stays
    // 1 when the driver has no shader objects, since GL_MAX_TEXTURE_IMAGE_UNITS is queried only
    // then.
    GLint max_texture_size = 0;
    GLint unit_count = 1;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size);
    if (renderer_features(m_data).shader_objects())
        glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &unit_count);
    m_ctx.init_texture_units(static_cast<size_t>(max_texture_size > 0 ? max_texture_size : 0),
                             static_cast<size_t>(unit_count > 0 ? unit_count : 0));

    m_ctx.dither = true;
    glEnable(GL_DITHER);
    m_ctx.active_program_name = 0;
    // Unbinds any program only when the entry point was loaded and shader objects are supported;
    // in both cases the cache records program 0.
    if (m_gl->glUseProgram && renderer_features(m_data).shader_objects())
        m_gl->glUseProgram(0);
    // The attribute limit is re-queried on every reset, so it follows the current context.
    m_max_vertex_attribs = get_max_vertex_attribs();
    return 1;
}

void RendererOpenGL::finish_pipeline() { glFinish(); }

void RendererOpenGL::flush_pipeline() { glFlush(); }

// Frame buffer.

void RendererOpenGL::clear_color_buffer(float r, float g, float b, float a)
{
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void RendererOpenGL::clear_color_buffer(const vec4& color)
{
    clear_color_buffer(color.x, color.y, color.z, color.w);
}

void RendererOpenGL::clear_depth_buffer(float depth)
{
    glClearDepth(depth);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void RendererOpenGL::clear_color_depth_buffers(float r, float g, float b, float a, float depth)
{
    glClearColor(r, g, b, a);
    glClearDepth(depth);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RendererOpenGL::clear_color_depth_buffers(const vec4& color, float depth)
{
    clear_color_depth_buffers(color.x, color.y, color.z, color.w, depth);
}

// Sizes an RGBA8 read of the current viewport at 4 bytes per pixel. For example, an 800x600
// viewport gives 1,920,000 bytes. Negative sizes count as 0, and the return value is 0 when bytes
// is null or the area is empty.
int RendererOpenGL::get_color_buffer_size(int* bytes, int* width, int* height)
{
    if (!bytes)
        return 0;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int w = viewport[2] > 0 ? viewport[2] : 0;
    const int h = viewport[3] > 0 ? viewport[3] : 0;
    *bytes = w * h * 4;
    if (width)
        *width = w;
    if (height)
        *height = h;
    return *bytes > 0 ? 1 : 0;
}

// The caller must supply at least the byte count from get_color_buffer_size. A pack alignment of 1
// keeps rows tightly packed at width*4 bytes, so that count matches what glReadPixels writes.
int RendererOpenGL::get_color_buffer(unsigned char* rgba)
{
    if (!rgba)
        return 0;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // An empty viewport reads nothing and returns 0, leaving rgba untouched.
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return 0;
    glReadBuffer(GL_BACK);
    // Reads from window origin (0,0) for the viewport's width and height, not from the viewport's
    // own x and y.
    glReadPixels(0, 0, viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return 1;
}

// Transforms and states.

void RendererOpenGL::set_projection_matrix(mat4& m, bool load_fixed_function)
{
    // The copy is always kept for get_projection_matrix(). The fixed-function stack is loaded only
    // on request and never in a core profile.
    m_ctx.projection_matrix = m;
    if (!load_fixed_function || renderer_features(m_data).core_profile)
        return;
    // Deferred matrices are flushed before switching matrix mode, so they are handled before this
    // load.
    flush_deferred_matrices();
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m.m);
}

mat4& RendererOpenGL::get_projection_matrix() { return m_ctx.projection_matrix; }

void RendererOpenGL::set_view_matrix(mat4& m, bool load_fixed_function)
{
    // Same pattern as the projection matrix, but it loads GL_MODELVIEW.
    m_ctx.view_matrix = m;
    if (!load_fixed_function || renderer_features(m_data).core_profile)
        return;
    flush_deferred_matrices();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m.m);
}

mat4& RendererOpenGL::get_view_matrix() { return m_ctx.view_matrix; }

void RendererOpenGL::set_viewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

void RendererOpenGL::get_viewport(int* x, int* y, int* width, int* height)
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (x)
        *x = viewport[0];
    if (y)
        *y = viewport[1];
    if (width)
        *width = viewport[2];
    if (height)
        *height = viewport[3];
}

// Refreshes the member array from the driver on every call. The returned pointer stays valid as
// long as the renderer, but the next call overwrites its contents.
int* RendererOpenGL::get_viewport_ptr()
{
    glGetIntegerv(GL_VIEWPORT, m_viewport);
    return m_viewport;
}

void RendererOpenGL::set_scissor(int x, int y, int width, int height) { glScissor(x, y, width, height); }

void RendererOpenGL::set_scissor_state(bool on)
{
    m_ctx.scissor_test = on;
    set_capability(GL_SCISSOR_TEST, on);
}

void RendererOpenGL::set_color_buffer_writing_state(bool on)
{
    // Unlike the other state setters, this one records nothing in m_ctx.
    const GLboolean b = on ? GL_TRUE : GL_FALSE;
    glColorMask(b, b, b, b);
}

void RendererOpenGL::set_depth_test_state(bool on)
{
    m_ctx.depth_test = on;
    set_capability(GL_DEPTH_TEST, on);
}

void RendererOpenGL::set_depth_buffer_writing_state(bool on)
{
    m_ctx.depth_write = on;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void RendererOpenGL::set_depth_test_func(RENDERER_CMP_FUNC func)
{
    m_ctx.depth_func = func;
    glDepthFunc(map_cmp_func(func));
}

void RendererOpenGL::set_blend_state(bool on)
{
    m_ctx.blend = on;
    set_capability(GL_BLEND, on);
}

void RendererOpenGL::set_blend_factors(RENDERER_BLEND_FACTOR src, RENDERER_BLEND_FACTOR dst)
{
    m_ctx.blend_src = src;
    m_ctx.blend_dst = dst;
    glBlendFunc(map_blend_factor(src), map_blend_factor(dst));
}

// Goes straight to the driver and bypasses the rasterizer records, so a later
// rasterizer_apply_state() replaces these values with the pending ones.
void RendererOpenGL::set_depth_bias_factors(float factor, float units) { glPolygonOffset(factor, units); }

void RendererOpenGL::set_depth_bias_state(bool on) { set_capability(GL_POLYGON_OFFSET_FILL, on); }

// The rasterizer_set_* calls only fill the pending record. They reach the driver in
// rasterizer_apply_state().
void RendererOpenGL::rasterizer_set_cull_state(bool on) { m_rasterizer_pending.cull_enabled = on; }

void RendererOpenGL::rasterizer_set_cull_face(RENDERER_POLYGON_FACE face)
{
    m_rasterizer_pending.cull_face = face;
}

void RendererOpenGL::rasterizer_set_polygon_mode(RENDERER_POLYGON_FACE face, RENDERER_POLYGON_MODE mode)
{
    m_rasterizer_pending.polygon_mode_face = face;
    m_rasterizer_pending.polygon_mode = mode;
}

void RendererOpenGL::rasterizer_set_msaa_state(bool on) { m_rasterizer_pending.msaa_enabled = on; }

// The exception among the rasterizer setters: besides recording the values, it applies the offset
// at once.
void RendererOpenGL::rasterizer_set_depth_bias(float factor, float units)
{
    m_rasterizer_pending.depth_bias_factor = factor;
    m_rasterizer_pending.depth_bias_units = units;
    glPolygonOffset(factor, units);
}

int RendererOpenGL::rasterizer_apply_state()
{
    // The pending state waits for a context; the applied one stays true.
    if (!gl_context_current())
        return 0;
    // Every pending field is written on each call, whether or not it changed, and the applied
    // record is updated after each matching GL call.
    const Renderer_Rasterizer_State& s = m_rasterizer_pending;
    set_capability(GL_CULL_FACE, s.cull_enabled);
    m_rasterizer_applied.cull_enabled = s.cull_enabled;
    glCullFace(map_polygon_face(s.cull_face));
    m_rasterizer_applied.cull_face = s.cull_face;
    glPolygonMode(map_polygon_face(s.polygon_mode_face), map_polygon_mode(s.polygon_mode));
    m_rasterizer_applied.polygon_mode_face = s.polygon_mode_face;
    m_rasterizer_applied.polygon_mode = s.polygon_mode;
    set_capability(GL_MULTISAMPLE, s.msaa_enabled);
    m_rasterizer_applied.msaa_enabled = s.msaa_enabled;
    glPolygonOffset(s.depth_bias_factor, s.depth_bias_units);
    m_rasterizer_applied.depth_bias_factor = s.depth_bias_factor;
    m_rasterizer_applied.depth_bias_units = s.depth_bias_units;
    return 1;
}

int RendererOpenGL::get_draw_states(RendererDrawStates* states)
{
    if (!states || !gl_context_current())
        return 0;
    // These defaults remain if a query writes nothing. Any cull mode other than front or
    // front-and-back is reported as back.
    GLint face = GL_BACK;
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    GLboolean depth_write = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_write);
    states->cull = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    states->cull_face = face == GL_FRONT            ? RENDERER_POLYGON_FACE_FRONT
                        : face == GL_FRONT_AND_BACK ? RENDERER_POLYGON_FACE_FRONT_AND_BACK
                                                    : RENDERER_POLYGON_FACE_BACK;
    states->depth_test = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    states->depth_write = depth_write == GL_TRUE;
    states->blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    states->scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    return 1;
}

void RendererOpenGL::set_draw_states(const RendererDrawStates& states)
{
    if (!gl_context_current())
        return;
    // The culling goes back into the rasterizer record as well, so that the
    // next rasterizer_apply_state() does not undo it.
    set_capability(GL_CULL_FACE, states.cull);
    glCullFace(map_polygon_face(states.cull_face));
    m_rasterizer_pending.cull_enabled = m_rasterizer_applied.cull_enabled = states.cull;
    m_rasterizer_pending.cull_face = m_rasterizer_applied.cull_face = states.cull_face;
    // These go through the caching setters, so m_ctx follows the driver too.
    set_depth_test_state(states.depth_test);
    set_depth_buffer_writing_state(states.depth_write);
    set_blend_state(states.blend);
    set_scissor_state(states.scissor);
}

// Lines.

void RendererOpenGL::set_line_width(float width)
{
    m_ctx.line_width = width;
    glLineWidth(width);
}

void RendererOpenGL::set_line_stipple(int factor, unsigned short pattern)
{
    // The values are cached in m_ctx before being passed to the fixed-function stipple call.
    m_ctx.line_stipple_factor = factor;
    m_ctx.line_stipple_pattern = pattern;
    glLineStipple(factor, pattern);
}

void RendererOpenGL::render_line(const vec4& p0, const vec4& c0, const vec4& p1, const vec4& c1)
{
    // Deferred state is pushed before immediate-mode drawing starts, so this line is drawn with
    // it.
    flush_deferred_states();
    glBegin(GL_LINES);
    // The colour is set before each vertex, so the two endpoints can differ and the driver
    // interpolates between them.
    glColor4fv(&c0.x);
    glVertex4fv(&p0.x);
    glColor4fv(&c1.x);
    glVertex4fv(&p1.x);
    glEnd();
}

// Log helpers.

void RendererOpenGL::k_log(const char* fmt, ...)
{
    // All four log helpers share m_message_buffer, and each message overwrites the previous one.
    // Without a format string or an allocated buffer, the call does nothing.
    if (!fmt || !m_message_buffer)
        return;
    va_list args;
    va_start(args, fmt);
    write_renderer_line(LOG_LEVEL_INFO, get_api_name(), m_message_buffer, fmt, args);
    va_end(args);
}

void RendererOpenGL::k_log_warning(const char* fmt, ...)
{
    // Same as k_log, at warning level.
    if (!fmt || !m_message_buffer)
        return;
    va_list args;
    va_start(args, fmt);
    write_renderer_line(LOG_LEVEL_WARNING, get_api_name(), m_message_buffer, fmt, args);
    va_end(args);
}

void RendererOpenGL::k_log_error(const char* fmt, ...)
{
    // Same as k_log, at error level; start() uses it to report a missing context.
    if (!fmt || !m_message_buffer)
        return;
    va_list args;
    va_start(args, fmt);
    write_renderer_line(LOG_LEVEL_ERROR, get_api_name(), m_message_buffer, fmt, args);
    va_end(args);
}

void RendererOpenGL::k_log_debug(const char* fmt, ...)
{
    // Same as k_log, at debug level.
    if (!fmt || !m_message_buffer)
        return;
    va_list args;
    va_start(args, fmt);
    write_renderer_line(LOG_LEVEL_DEBUG, get_api_name(), m_message_buffer, fmt, args);
    va_end(args);
}

} // namespace morva
