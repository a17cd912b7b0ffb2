// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/render_target_opengl.h>

#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/internal/gl_errors.h>
#include <morva/renderer_opengl/internal/gl_features.h>
#include <morva/renderer_opengl/internal/renderer_opengl_texture_formats.h>
#include <morva/renderer_opengl/renderer_opengl_state.h>

#include <algorithm>
#include <cstdio>

namespace morva {

namespace {

// Deleting a texture unbinds it from every unit of the context.
void forget_texture(RendererOpenGLCtx* ctx, unsigned int texture)
{
    // Zero names no texture, and without a context there is no record of bindings to update.
    if (!ctx || texture == 0)
        return;
    for (TextureUnit& unit : ctx->texture_units) {
        if (unit.texture == texture)
            unit.texture = 0;
    }
}

// The context record is cleared using the name before the handle is zeroed, and a zero handle
// returns at once, so a second call deletes nothing.
void delete_texture(RendererOpenGLCtx* ctx, unsigned int* texture)
{
    if (*texture == 0)
        return;
    glDeleteTextures(1, texture);
    forget_texture(ctx, *texture);
    *texture = 0;
}

} // namespace

// Starts with no GL objects and m_gl null, so every create, use and kill call returns 0 until m_gl
// is set. m_api3d becomes 1 where the base constructor leaves 0.
RenderTargetOpenGL::RenderTargetOpenGL()
    : m_fbo(0), m_color_renderbuffers{}, m_color_renderbuffer_count(0),
      m_depth_renderbuffer(0), m_color_textures{}, m_color_texture_count(0), m_first_color_texture(0),
      m_color_filter(GL_NEAREST), m_color_wrap(GL_CLAMP), m_color_internal_format(GL_RGBA),
      m_color_format(GL_RGBA), m_color_type(GL_UNSIGNED_BYTE), m_depth_texture(0), m_depth_filter(GL_NEAREST),
      m_depth_wrap(GL_CLAMP), m_gl(nullptr), m_ctx(nullptr), m_rectangle(false), m_target(0)
{
    m_api3d = 1;
}

RenderTargetOpenGL::~RenderTargetOpenGL() = default;

// Used for the colour wrap when clamping is asked for, and always for the depth wrap.
unsigned int RenderTargetOpenGL::clamp_mode() const
{
    // Core profiles dropped GL_CLAMP; asking for it there only raises an error.
    return current_context_is_core() ? GL_CLAMP_TO_EDGE : GL_CLAMP;
}

// m_target is 0 before any create and after a renderbuffer create, so texture calls then use
// GL_TEXTURE_2D.
unsigned int RenderTargetOpenGL::texture_target() const { return m_target ? m_target : GL_TEXTURE_2D; }

// For our targets the type follows the target the textures were made on: a rectangle target
// reports the rectangle type, and a renderbuffer target, with m_target 0, reports 2D. Any other
// RenderTarget is judged only by its sample count.
int32_t render_target_texture_type(const RenderTarget* rt)
{
    if (!rt)
        return kTextureType2D;
    if (const auto* ours = dynamic_cast<const RenderTargetOpenGL*>(rt))
        return gl_texture_type_of_target(ours->texture_target());
    return rt->get_samples() < 1 ? kTextureType2D : kTextureType2DMultisample;
}

unsigned int RenderTargetOpenGL::get_color_tex_id_opengl(size_t index)
{
    // An index past the colour textures gives the first one rather than failing. With two
    // textures, index 3 returns m_color_textures[0]; with none it returns 0.
    return index < m_color_texture_count ? m_color_textures[index] : m_first_color_texture;
}

// --- creation -------------------------------------------------------------

int RenderTargetOpenGL::create_target(int width, int height, PIXEL_FORMAT format, bool, bool linear_filtering,
                                      bool clamp, int samples)
{
    // Asks for one colour target; the unnamed bool is dropped.
    return create_target_v2(width, height, format, 1, false, linear_filtering, clamp, samples);
}

int RenderTargetOpenGL::create_target_v2(int width, int height, PIXEL_FORMAT format, size_t num_color_targets,
                                         bool, bool linear_filtering, bool clamp, int samples)
{
    if (!m_gl)
        return 0;
    // A negative sample count becomes 0; any positive count picks the multisampled target.
    m_samples = std::max(samples, 0);
    m_rectangle = false;
    const unsigned int target = m_samples > 0 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    return _create_target(target, width, height, format, num_color_targets, linear_filtering, clamp,
                          m_samples);
}

int RenderTargetOpenGL::create_target_rect(int width, int height, PIXEL_FORMAT format, bool,
                                           bool linear_filtering, bool clamp, int samples)
{
    // Asks for one colour target; the sample argument of the rect forms is never used.
    return create_target_rect_v2(width, height, format, 1, false, linear_filtering, clamp, samples);
}

int RenderTargetOpenGL::create_target_rect_v2(int width, int height, PIXEL_FORMAT format,
                                              size_t num_color_targets, bool, bool linear_filtering,
                                              bool clamp, int)
{
    if (!m_gl)
        return 0;
    m_rectangle = true;
    // Rectangle textures have no multisampled form; a count left from an
    // earlier multisampled create would send reads, resizes and binds down
    // the multisampled paths.
    m_samples = 0;
    return _create_target(GL_TEXTURE_RECTANGLE, width, height, format, num_color_targets, linear_filtering,
                          clamp, 0);
}

void RenderTargetOpenGL::set_sampling(unsigned int target, unsigned int filter, unsigned int wrap)
{
    // Multisampled textures have no sampler state.
    if (target == GL_TEXTURE_2D_MULTISAMPLE)
        return;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(filter));
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(filter));
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(wrap));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(wrap));
}

// Gives storage only, with no pixels, at the current m_width and m_height and with the recorded
// format. store_storage calls it again on resize, so the size fields must already hold the new
// size.
void RenderTargetOpenGL::store_color_texture(unsigned int target, unsigned int texture)
{
    glBindTexture(target, texture);
    if (target == GL_TEXTURE_2D_MULTISAMPLE) {
        // The multisampled form takes the sample count and no format or type; fixed sample
        // locations are off.
        m_gl->glTexImage2DMultisample(target, m_samples, m_color_internal_format, m_width, m_height,
                                      GL_FALSE);
        return;
    }
    glTexImage2D(target, 0, GLint(m_color_internal_format), m_width, m_height, 0, m_color_format,
                 m_color_type, nullptr);
}

void RenderTargetOpenGL::store_depth_texture(unsigned int target, unsigned int texture)
{
    glBindTexture(target, texture);
    if (target == GL_TEXTURE_2D_MULTISAMPLE) {
        // Depth storage is always 24-bit, whatever colour format the target has.
        m_gl->glTexImage2DMultisample(target, m_samples, GL_DEPTH_COMPONENT24, m_width, m_height, GL_FALSE);
        return;
    }
    glTexImage2D(target, 0, GL_DEPTH_COMPONENT24, m_width, m_height, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
}

void RenderTargetOpenGL::make_color_texture(unsigned int target, size_t index, unsigned int filter,
                                            unsigned int wrap)
{
    // Leaves the new texture bound on the active unit; the caller unbinds it afterwards.
    glGenTextures(1, &m_color_textures[index]);
    glBindTexture(target, m_color_textures[index]);
    if (target == GL_TEXTURE_2D_MULTISAMPLE) {
        glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
    }
    store_color_texture(target, m_color_textures[index]);
    set_sampling(target, filter, wrap);
}

void RenderTargetOpenGL::make_depth_texture(unsigned int target, unsigned int filter)
{
    m_depth_filter = filter;
    // Depth always clamps, whatever colour wrap the caller asked for.
    m_depth_wrap = clamp_mode();
    glGenTextures(1, &m_depth_texture);
    glBindTexture(target, m_depth_texture);
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
    set_sampling(target, m_depth_filter, m_depth_wrap);
    store_depth_texture(target, m_depth_texture);
}

// Checks the framebuffer that is bound now, so callers bind it first. A failure appends a line
// with the origin and the status in hexadecimal to m_error, which keeps its earlier lines.
bool RenderTargetOpenGL::check_complete(const char* origin)
{
    const GLenum status = m_gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE)
        return true;
    char line[160];
    std::snprintf(line, sizeof(line), "%s - FBO creation error: %.4X", origin, status);
    m_error += line;
    m_error += "\r\n";
    return false;
}

// Creation and resize bind textures on unit 0 and then unbind them; this keeps the context's
// record of unit 0 in step.
void RenderTargetOpenGL::forget_unit0()
{
    if (m_ctx && !m_ctx->texture_units.empty())
        m_ctx->texture_units[0].texture = 0;
}

int RenderTargetOpenGL::_create_target(unsigned int target, int width, int height, PIXEL_FORMAT format,
                                       size_t count, bool linear_filtering, bool clamp, int samples)
{
    // When the size or the needed entry points fail these checks, nothing is changed and the old
    // target stays as it was.
    if (width <= 0 || height <= 0 || !m_gl->glGenFramebuffers || !m_gl->glFramebufferTexture2D ||
        (samples > 0 && !m_gl->glTexImage2DMultisample))
        return 0;
    // A target made again lets go of what it had.
    kill();
    // Size and target are set before any storage call, because those calls read them.
    m_width = width;
    m_height = height;
    m_target = target;
    // More colour targets than kMaxColorTargets are cut to that many; a count of 0 gives a
    // framebuffer with only a depth texture.
    m_color_texture_count = std::min(count, kMaxColorTargets);

    // Linear filtering applies only without samples, and the depth texture takes the same filter.
    const unsigned int filter = (linear_filtering && samples == 0) ? GL_LINEAR : GL_NEAREST;
    const GlPixelTransfer transfer = gl_load_transfer(format);
    m_color_filter = filter;
    m_color_wrap = clamp ? clamp_mode() : GL_REPEAT;
    m_color_internal_format = transfer.internal_format;
    m_color_format = transfer.format;
    m_color_type = transfer.type;

    // All textures are made on unit 0, and the context record is told so.
    m_gl->glActiveTexture(GL_TEXTURE0);
    if (m_ctx)
        m_ctx->active_texture_unit = 0;
    for (size_t i = 0; i < m_color_texture_count; ++i)
        make_color_texture(target, i, m_color_filter, m_color_wrap);
    m_first_color_texture = m_color_texture_count ? m_color_textures[0] : 0;
    make_depth_texture(target, filter);

    activate();
    GLenum buffers[kMaxColorTargets];
    for (size_t i = 0; i < m_color_texture_count; ++i) {
        buffers[i] = GLenum(GL_COLOR_ATTACHMENT0 + i);
        m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, buffers[i], target, m_color_textures[i], 0);
    }
    // Output i of the fragment stage is written to colour attachment i.
    m_gl->glDrawBuffers(GLsizei(m_color_texture_count), buffers);
    m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target, m_depth_texture, 0);
    // Checked while the framebuffer is still bound.
    const bool complete = check_complete("RenderTargetOpenGL");

    m_gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    deactivate();
    // Unbinds what make_depth_texture left bound on unit 0.
    glBindTexture(target, 0);
    forget_unit0();
    return complete ? 1 : 0;
}

int RenderTargetOpenGL::create_target_depth(int width, int height, bool linear_filtering, bool)
{
    if (!m_gl)
        return 0;
    m_rectangle = false;
    return create_depth_only(GL_TEXTURE_2D, width, height, linear_filtering);
}

int RenderTargetOpenGL::create_target_depth_rect(int width, int height, bool linear_filtering, bool)
{
    if (!m_gl)
        return 0;
    m_rectangle = true;
    return create_depth_only(GL_TEXTURE_RECTANGLE, width, height, linear_filtering);
}

// Shares the checks and kill of _create_target, but attaches only a depth texture and never uses
// samples.
int RenderTargetOpenGL::create_depth_only(unsigned int target, int width, int height, bool linear_filtering)
{
    if (width <= 0 || height <= 0 || !m_gl->glGenFramebuffers || !m_gl->glFramebufferTexture2D)
        return 0;
    kill();
    m_width = width;
    m_height = height;
    m_samples = 0;
    m_target = target;
    m_gl->glActiveTexture(GL_TEXTURE0);
    if (m_ctx)
        m_ctx->active_texture_unit = 0;
    make_depth_texture(target, linear_filtering ? GL_LINEAR : GL_NEAREST);
    // Core profiles dropped the depth-texture mode.
    if (!current_context_is_core())
        glTexParameteri(target, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);

    activate();
    m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target, m_depth_texture, 0);
    // With no colour attachment, the draw and read buffers are set to none so the framebuffer can
    // be complete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = check_complete("RenderTargetOpenGL::create_target_depth()");
    deactivate();
    glBindTexture(target, 0);
    forget_unit0();
    return complete ? 1 : 0;
}

// Uses m_width, m_height and m_samples as they are now, so resize sets the new size first.
void RenderTargetOpenGL::store_renderbuffer(unsigned int name, unsigned int internal_format)
{
    m_gl->glBindRenderbuffer(GL_RENDERBUFFER, name);
    if (m_samples < 1) {
        m_gl->glRenderbufferStorage(GL_RENDERBUFFER, internal_format, m_width, m_height);
        return;
    }
    m_gl->glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_samples, internal_format, m_width, m_height);
}

// Colour and depth go to renderbuffers, not textures. m_target 0 makes texture_target fall back to
// 2D, the colour texture getter returns 0, and reads take the framebuffer path.
int RenderTargetOpenGL::create_render_buffer_target(int width, int height, PIXEL_FORMAT format, bool,
                                                    size_t num_color_targets, bool, int samples)
{
    if (!m_gl || width <= 0 || height <= 0 || !m_gl->glGenRenderbuffers || !m_gl->glGenFramebuffers ||
        !m_gl->glRenderbufferStorageMultisample)
        return 0;
    kill();
    m_width = width;
    m_height = height;
    m_target = 0;
    m_rectangle = false;
    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    // Samples are clamped to 0..GL_MAX_SAMPLES: asking for 16 where the driver allows 8 gives 8,
    // and -1 gives 0.
    m_samples = std::max(0, std::min(samples, int(max_samples)));
    m_color_renderbuffer_count = std::min(num_color_targets, kMaxColorTargets);
    const unsigned int internal_format = gl_renderbuffer_format(format);
    // Kept so resize can re-store the renderbuffers with the same format.
    m_color_internal_format = internal_format;

    if (m_color_renderbuffer_count)
        m_gl->glGenRenderbuffers(GLsizei(m_color_renderbuffer_count), m_color_renderbuffers);
    for (size_t i = 0; i < m_color_renderbuffer_count; ++i)
        store_renderbuffer(m_color_renderbuffers[i], internal_format);
    m_gl->glGenRenderbuffers(1, &m_depth_renderbuffer);
    // The depth renderbuffer uses the unsized depth format, unlike the 24-bit depth texture.
    store_renderbuffer(m_depth_renderbuffer, GL_DEPTH_COMPONENT);

    m_gl->glGenFramebuffers(1, &m_fbo);
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    for (size_t i = 0; i < m_color_renderbuffer_count; ++i)
        m_gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + i), GL_RENDERBUFFER,
                                        m_color_renderbuffers[i]);
    m_gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                    m_depth_renderbuffer);
    const bool complete = check_complete("RenderTargetOpenGL");
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete ? 1 : 0;
}

// --- use ------------------------------------------------------------------

int RenderTargetOpenGL::activate()
{
    // Returns 0 without a current context or the entry points. Otherwise it makes the framebuffer
    // on first use and binds it for both drawing and reading.
    if (!m_gl || !m_gl->glGenFramebuffers || !m_gl->glBindFramebuffer || !gl_context_current())
        return 0;
    if (!m_fbo)
        m_gl->glGenFramebuffers(1, &m_fbo);
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    return 1;
}

// Returns to the default framebuffer for drawing and reading.
int RenderTargetOpenGL::deactivate()
{
    if (!m_gl || !m_gl->glBindFramebuffer)
        return 0;
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return 1;
}

// Clears draw buffer index of whatever framebuffer is bound, so activate must come first for the
// clear to reach this target.
int RenderTargetOpenGL::clear_color_buffer(int index, float r, float g, float b, float a)
{
    if (!m_gl || !m_gl->glClearBufferfv)
        return 0;
    const GLfloat rgba[4] = {r, g, b, a};
    m_gl->glClearBufferfv(GL_COLOR, index, rgba);
    return 1;
}

int RenderTargetOpenGL::clear_depth_buffer(float depth)
{
    if (!m_gl || !m_gl->glClearBufferfv)
        return 0;
    m_gl->glClearBufferfv(GL_DEPTH, 0, &depth);
    return 1;
}

// Reads the first colour texture through glGetTexImage, or the first colour renderbuffer through
// the framebuffer when there is no colour texture.
int RenderTargetOpenGL::read_color(unsigned int format, unsigned char* pixels)
{
    // Multisampled textures and renderbuffers cannot be read directly:
    // resolve into a plain target first.
    if (!m_gl || !pixels || m_samples > 0)
        return 0;
    if (m_first_color_texture == 0)
        return read_color_renderbuffer(format, pixels);
    // Pack alignment 1 keeps rows tight: a 5-pixel RGB row is 15 bytes, not padded to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const unsigned int target = texture_target();
    glBindTexture(target, m_first_color_texture);
    // The texture stays bound on the active unit, and the context record is updated to match.
    if (m_ctx && m_ctx->active_texture_unit < m_ctx->texture_units.size())
        m_ctx->texture_units[m_ctx->active_texture_unit].texture = m_first_color_texture;
    glGetTexImage(target, 0, format, GL_UNSIGNED_BYTE, pixels);
    return 1;
}

// Renderbuffers have no image to get: their pixels are read through the
// framebuffer, whose read binding is given back afterwards.
int RenderTargetOpenGL::read_color_renderbuffer(unsigned int format, unsigned char* pixels)
{
    // A depth-only target has neither a colour texture nor a colour renderbuffer and ends here
    // with 0.
    if (m_color_renderbuffer_count == 0 || !m_fbo || !m_gl->glBindFramebuffer)
        return 0;
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Earlier errors are dropped so the check below sees only those of glReadPixels.
    gl_discard_errors();
    glReadPixels(0, 0, m_width, m_height, format, GL_UNSIGNED_BYTE, pixels);
    const bool read = gl_take_error() == GL_NO_ERROR;
    m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    return read ? 1 : 0;
}

int RenderTargetOpenGL::read_color_pixmap_rgb_u8(unsigned char* pixels) { return read_color(GL_RGB, pixels); }

int RenderTargetOpenGL::read_color_pixmap_rgba_u8(unsigned char* pixels)
{
    return read_color(GL_RGBA, pixels);
}

// On a target with nothing created, only the size fields change and 1 is returned.
int RenderTargetOpenGL::resize(int width, int height)
{
    if (!m_gl || width <= 0 || height <= 0)
        return 0;
    // Saved first because store_storage overwrites m_width and m_height before it calls the
    // driver.
    const int old_width = m_width;
    const int old_height = m_height;
    gl_discard_errors();
    store_storage(width, height);
    if (gl_take_error() == GL_NO_ERROR)
        return 1;
    // The driver refused the size (beyond its limits, or storage it cannot
    // make): the target goes back to the size it reports.
    store_storage(old_width, old_height);
    // Errors from the restore are dropped; the call reports the failed resize with 0.
    gl_discard_errors();
    return 0;
}

// Storage is given again to every renderbuffer and texture under the same names, so the
// framebuffer attachments stay in place. Formats and sample count are those of the last create.
void RenderTargetOpenGL::store_storage(int width, int height)
{
    m_width = width;
    m_height = height;
    const unsigned int internal_format = m_color_internal_format;
    for (size_t i = 0; i < m_color_renderbuffer_count; ++i)
        store_renderbuffer(m_color_renderbuffers[i], internal_format);
    if (m_depth_renderbuffer)
        store_renderbuffer(m_depth_renderbuffer, GL_DEPTH_COMPONENT);
    if (m_color_texture_count == 0 && m_depth_texture == 0)
        return;

    // The textures are re-stored on the target they were made for.
    const unsigned int target = texture_target();
    // Textures are re-stored on unit 0, then unbound, and unit 0's record is cleared.
    m_gl->glActiveTexture(GL_TEXTURE0);
    if (m_ctx)
        m_ctx->active_texture_unit = 0;
    for (size_t i = 0; i < m_color_texture_count; ++i)
        store_color_texture(target, m_color_textures[i]);
    if (m_depth_texture)
        store_depth_texture(target, m_depth_texture);
    glBindTexture(target, 0);
    forget_unit0();
}

// Deletes every renderbuffer, every texture and the framebuffer, and zeroes all their names and
// counts, so the next create starts empty. Size, samples, target and m_error are left as they
// were.
int RenderTargetOpenGL::kill()
{
    if (!m_gl)
        return 0;
    if (m_color_renderbuffer_count && m_gl->glDeleteRenderbuffers)
        m_gl->glDeleteRenderbuffers(GLsizei(m_color_renderbuffer_count), m_color_renderbuffers);
    // Names are zeroed even when the delete entry point is missing.
    std::fill(std::begin(m_color_renderbuffers), std::end(m_color_renderbuffers), 0u);
    m_color_renderbuffer_count = 0;
    if (m_depth_renderbuffer && m_gl->glDeleteRenderbuffers)
        m_gl->glDeleteRenderbuffers(1, &m_depth_renderbuffer);
    m_depth_renderbuffer = 0;
    for (size_t i = 0; i < m_color_texture_count; ++i)
        delete_texture(m_ctx, &m_color_textures[i]);
    m_color_texture_count = 0;
    m_first_color_texture = 0;
    delete_texture(m_ctx, &m_depth_texture);
    if (m_fbo && m_gl->glDeleteFramebuffers)
        m_gl->glDeleteFramebuffers(1, &m_fbo);
    m_fbo = 0;
    return 1;
}

} // namespace morva
