// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/internal/gl_errors.h>
#include <morva/renderer_opengl/internal/renderer_opengl_data.h>
#include <morva/renderer_opengl/render_target_opengl.h>
#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/shading/texture_data.h>

#include <new>

namespace morva {

namespace {

// Not one of the renderer's table entries: looked up once, here only.
PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC attachment_query()
{
    // The function-local static is initialised once, on the first call, and a failed lookup stays
    // cached as null, making every later depth check answer false.
    static const auto query = reinterpret_cast<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC>(
        gl_lookup_proc("glGetFramebufferAttachmentParameteriv"));
    return query;
}

// Default members describe a framebuffer with no depth attachment; equality compares all four
// fields, present included.
struct DepthFormat {
    bool present = false;
    GLint depth_bits = 0;
    GLint stencil_bits = 0;
    GLint component_type = 0;

    bool operator==(const DepthFormat& o) const
    {
        return present == o.present && depth_bits == o.depth_bits && stencil_bits == o.stencil_bits &&
               component_type == o.component_type;
    }
};

// Depth of the framebuffer bound to `target`; the window's framebuffer (0)
// names its depth buffer differently from a framebuffer object.
DepthFormat depth_format(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC query, GLenum target, GLuint fbo)
{
    // Framebuffer 0 is the window's default framebuffer, so 0 selects GL_DEPTH and any other name
    // the object's attachment point.
    const GLenum attachment = fbo == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
    DepthFormat format;
    GLint type = GL_NONE;
    query(target, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // With no attachment the size and type queries are skipped, so an absent depth reads as
    // present false with zero bits.
    if (type == GL_NONE)
        return format;
    format.present = true;
    query(target, attachment, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &format.depth_bits);
    query(target, attachment, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &format.stencil_bits);
    query(target, attachment, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, &format.component_type);
    return format;
}

// Copying depth between different depth formats is refused as a whole,
// colour included, so depth goes along only where it can.
bool depth_formats_match(const MORVA_Renderer_OpenGL_Func& gl, GLuint src, GLuint dst)
{
    const PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC query = attachment_query();
    if (!query)
        return false;
    // Clears older errors so the check after the queries reflects only these binds and queries.
    gl_discard_errors();
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
    const DepthFormat read = depth_format(query, GL_READ_FRAMEBUFFER, src);
    const DepthFormat draw = depth_format(query, GL_DRAW_FRAMEBUFFER, dst);
    // Both read and draw bindings are left at 0 afterwards, whatever was bound before the call.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A query the driver refused says nothing about the formats.
    if (gl_take_error() != GL_NO_ERROR)
        return false;
    // Two framebuffers without depth do not match, so depth is copied only when both sides have an
    // equal depth attachment.
    return read.present && draw.present && read == draw;
}

} // namespace

// Render targets and framebuffer copies.

RenderTarget* RendererOpenGL::create_render_target()
{
    // Allocation failure returns null instead of throwing, as the failed push_back below also
    // does.
    RenderTargetOpenGL* target = new (std::nothrow) RenderTargetOpenGL;
    if (!target) {
        k_log_error("create_render_target() failed: out of memory.");
        return nullptr;
    }
    target->_set_opengl_func(m_gl);
    target->_set_opengl_ctx(&m_ctx);
    try {
        // The renderer keeps the pointer in m_render_targets until kill_render_target or
        // kill_all_render_targets deletes it; if the vector cannot grow, the new target is deleted
        // here so it does not leak.
        m_render_targets.push_back(target);
    } catch (const std::bad_alloc&) {
        delete target;
        k_log_error("create_render_target() failed: out of memory.");
        return nullptr;
    }
    return target;
}

int RendererOpenGL::kill_render_target(RenderTarget* rt)
{
    if (!rt)
        return 0;
    for (auto it = m_render_targets.begin(); it != m_render_targets.end(); ++it) {
        if (*it != rt)
            continue;
        // Erased before kill and delete, and the loop returns at once so the invalidated iterator
        // is never advanced; a pointer not in the list is neither killed nor deleted and gives 0.
        m_render_targets.erase(it);
        rt->kill();
        delete rt;
        return 1;
    }
    return 0;
}

// An unknown id finds no target, so this returns 0.
int RendererOpenGL::kill_render_target(int id) { return kill_render_target(get_render_target(id)); }

int RendererOpenGL::kill_all_render_targets()
{
    std::vector<RenderTarget*> targets;
    // Swapping empties the member list before any target is killed, so a lookup made during kill
    // finds no half-destroyed target; the result is always 0.
    targets.swap(m_render_targets);
    for (RenderTarget* target : targets) {
        target->kill();
        delete target;
    }
    return 0;
}

RenderTarget* RendererOpenGL::get_render_target(int id)
{
    // Linear search returning the first target with a matching id, or null when none matches.
    for (RenderTarget* target : m_render_targets) {
        if (target->get_id() == id)
            return target;
    }
    return nullptr;
}

namespace {

// A texture binds only to the target it was made for: a rectangle texture
// offered to GL_TEXTURE_2D is refused and the unit keeps what it had.
void bind_target_texture(RendererOpenGL& renderer, RenderTarget* rt, unsigned int id, size_t unit)
{
    // Chooses the activation call from the target's texture type, with any type other than
    // rectangle or 2D multisample going to the plain 2D path.
    switch (render_target_texture_type(rt)) {
    case kTextureTypeRectangle:
        renderer.texture_activate_rect_rt(id, unit);
        break;
    case kTextureType2DMultisample:
        renderer.texture_activate_rt_ms(id, unit);
        break;
    default:
        renderer.texture_activate_rt(id, unit);
        break;
    }
}

} // namespace

void RendererOpenGL::render_target_bind_color_tex(RenderTarget* rt, int index, size_t unit)
{
    if (!rt)
        return;
    // A negative index names no attachment: the first one is bound.
    const size_t attachment = index < 0 ? RenderTargetOpenGL::kMaxColorTargets : size_t(index);
    bind_target_texture(*this, rt, rt->get_color_tex_id_opengl(attachment), unit);
}

void RendererOpenGL::render_target_bind_depth_tex(RenderTarget* rt, size_t unit)
{
    if (!rt)
        return;
    bind_target_texture(*this, rt, rt->get_depth_tex_id_opengl(), unit);
}

void RendererOpenGL::fbo_bind(unsigned int fbo)
{
    // Does nothing when the bind entry point was not loaded.
    if (m_gl->glBindFramebuffer)
        m_gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

unsigned int RendererOpenGL::fbo_get_current_bound()
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // A negative reading is reported as 0, the default framebuffer.
    return bound > 0 ? unsigned(bound) : 0;
}

int RendererOpenGL::fbo_copy_color_buffer(unsigned int src, unsigned int dst, int width, int height, size_t)
{
    // Returns 0 without touching GL when blitting is unavailable or the source and destination are
    // the same framebuffer.
    if (!m_gl->glBlitFramebuffer || !m_gl->glBindFramebuffer ||
        !renderer_features(m_data).framebuffer_blit() || src == dst)
        return 0;
    m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    m_gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
    // Copies the region from (0,0) to (width,height) at the same size on both sides.
    m_gl->glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Leaves framebuffer 0 bound for both reading and drawing on return.
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return 1;
}

int RendererOpenGL::fbo_copy_color_buffer_to_bound_fbo(unsigned int src, int width, int height, size_t index)
{
    // The destination is whatever fbo_get_current_bound reports at the moment of the call.
    return fbo_copy_color_buffer(src, fbo_get_current_bound(), width, height, index);
}

int RendererOpenGL::fbo_blit(unsigned int src, int sx0, int sy0, int sx1, int sy1, unsigned int dst, int dx0,
                             int dy0, int dx1, int dy1, bool color, bool depth)
{
    if (!m_gl->glBlitFramebuffer || !m_gl->glBindFramebuffer ||
        !renderer_features(m_data).framebuffer_blit() || src == dst)
        return 0;
    m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    m_gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
    // Only the end corners are compared: (0,0)-(800,600) copied to (0,0)-(800,600) gives
    // GL_NEAREST, while copying it to (0,0)-(400,300) gives GL_LINEAR.
    GLenum filter = (dx1 == sx1 && dy1 == sy1) ? GL_NEAREST : GL_LINEAR;
    GLbitfield mask = color ? GL_COLOR_BUFFER_BIT : 0;
    if (depth) {
        // Depth is only ever copied unfiltered.
        mask |= GL_DEPTH_BUFFER_BIT;
        // GL refuses a depth blit with GL_LINEAR, so the filter is forced back even when the sizes
        // differ.
        filter = GL_NEAREST;
    }
    m_gl->glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return 1;
}

int RendererOpenGL::fbo_resolve_multisampling(unsigned int src, int width, int height, unsigned int dst,
                                              int dst_width, int dst_height)
{
    if (!m_gl->glBlitFramebuffer || !m_gl->glBindFramebuffer ||
        !renderer_features(m_data).framebuffer_blit() || src == dst)
        return 0;
    // Depth joins the resolve only when depth_formats_match finds equal depth attachments on both
    // sides, since a mismatch would make GL refuse the colour copy too.
    const bool depth = depth_formats_match(*m_gl, src, dst);
    // Drops anything left pending so the error read after the blit belongs to the blit alone.
    gl_discard_errors();
    if (!fbo_blit(src, 0, 0, width, height, dst, 0, 0, dst_width, dst_height, true, depth))
        return 0;
    // fbo_blit returns 1 once it has issued the call, so a refused blit shows up only as a GL
    // error here.
    const unsigned int error = gl_take_error();
    if (error == GL_NO_ERROR)
        return 1;
    // The error code is logged as at least four hex digits and the call reports failure.
    k_log_error("fbo_resolve_multisampling() failed: OpenGL error 0x%.4X.", error);
    return 0;
}

} // namespace morva
