// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/internal/renderer_opengl_data.h>
#include <morva/renderer_opengl/internal/renderer_opengl_texture_formats.h>
#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/shading/texture_data.h>

#include <algorithm>

namespace morva {

// Texture units, uploads, updates, sampler state and read-back. Image units
// and bindless handles are in renderer_opengl_texture_access.cpp, render
// targets and framebuffer copies in renderer_opengl_render_targets.cpp.

namespace {

// Pixels of `image` for a transfer of `count` pixels, or null when the
// image holds fewer (the driver must never read past our buffer).
const void* transfer_pixels(Image& image, const GlPixelTransfer& transfer, PIXEL_FORMAT format,
                            uint64_t count)
{
    // A transfer with no pixel data gives null, and the driver then allocates storage without
    // reading anything.
    if (!transfer.has_pixels)
        return nullptr;
    // For example, 4x4 pixels at a pixel size of 4 need 64 bytes. Float transfers compare this
    // against the float buffer's element count times sizeof(float); byte transfers compare it
    // against the u8 buffer size.
    const uint64_t bytes = count * gl_transfer_pixel_size(format);
    if (transfer.floats)
        return image.get_f32_size() * sizeof(float) >= bytes ? image.get_f32_ptr() : nullptr;
    return image.get_u8_size() >= bytes ? image.get_u8_ptr() : nullptr;
}

// Gives the glGetIntegerv query that reports the name bound to a target on the active unit.
// GL_TEXTURE_2D and any target not listed use the 2D binding query.
GLenum binding_query(GLenum target)
{
    switch (target) {
    case GL_TEXTURE_1D:
        return GL_TEXTURE_BINDING_1D;
    case GL_TEXTURE_CUBE_MAP:
        return GL_TEXTURE_BINDING_CUBE_MAP;
    case GL_TEXTURE_3D:
        return GL_TEXTURE_BINDING_3D;
    case GL_TEXTURE_RECTANGLE:
        return GL_TEXTURE_BINDING_RECTANGLE;
    case GL_TEXTURE_2D_MULTISAMPLE:
        return GL_TEXTURE_BINDING_2D_MULTISAMPLE;
    default:
        return GL_TEXTURE_BINDING_2D;
    }
}

// Depends on the byte formats sitting next to each other in PIXEL_FORMAT, from RGB_U8 through
// BGRA_U8. Reordering that enum changes which formats pass.
bool is_byte_format(PIXEL_FORMAT format)
{
    return format >= PIXEL_FORMAT_RGB_U8 && format <= PIXEL_FORMAT_BGRA_U8;
}

bool is_linear(SAMPLER_FILTERING_MODE mode)
{
    return mode == SAMPLER_FILTERING_LINEAR || mode == SAMPLER_FILTERING_TRILINEAR;
}

// The driver's limit bounds the request, and nothing below 1 means
// anything; without anisotropic filtering there is nothing to set.
void apply_texture_anisotropy(RendererOpenGL& renderer, GLenum target, float value)
{
    // A driver limit below 1 means anisotropic filtering is unsupported. Example: with a limit of
    // 8, a request of 16 sets 8 and a request of 0.5 sets 1.
    const float max = renderer.get_max_texture_anisotropy();
    if (max < 1.0f)
        return;
    glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::max(1.0f, std::min(value, max)));
}

// The renderer's parts that the texture operations work on.
struct Backend {
    // Backend is built on the stack inside each operation and holds only references into the
    // renderer, so it must not outlive the call that built it.
    MORVA_Renderer_OpenGL_Func& gl;
    RendererOpenGLCtx& ctx;
    RendererOpenGL::RendererOpenGLData& data;
    RendererOpenGL& renderer;

    // Both the resolved glActiveTexture and a current context are required. Each operation returns
    // 0 before its first driver call when this is false.
    bool ready() const { return gl.glActiveTexture != nullptr && gl_context_current(); }

    void select_unit(size_t unit)
    {
        // The record is set before switching, so active_texture_unit matches the driver.
        // GL_TEXTURE0 + unit relies on the unit enums being consecutive.
        ctx.active_texture_unit = unit;
        gl.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    }

    void record_unit(size_t unit, unsigned int texture, GLenum target = GL_TEXTURE_2D)
    {
        // Units past the table are ignored, so the table never grows here.
        if (unit < ctx.texture_units.size()) {
            ctx.texture_units[unit].texture = texture;
            ctx.texture_units[unit].target = target;
        }
    }

    // Updates act on the texture bound on the active unit. When that is not
    // the record's texture, the pixels would land in another texture: bind
    // the record's first.
    void bind_for_update(GLenum target, unsigned int texture)
    {
        // This asks the driver rather than the record, so a binding changed outside the renderer
        // is still caught. On a match, both the driver and the unit record are left as they are.
        GLint bound = 0;
        glGetIntegerv(binding_query(target), &bound);
        if (GLuint(bound) == texture)
            return;
        // Binds on whichever unit is active and updates that unit's record, keeping the table in
        // step with the driver.
        glBindTexture(target, texture);
        record_unit(ctx.active_texture_unit, texture, target);
    }

    void unbind_all_targets()
    {
        // Every target on the active unit is cleared, because the caller may not know which one
        // held the texture. Multisample and rectangle targets are bound only when the features
        // report them; binding an unsupported target would raise a driver error.
        const GlFeatures& features = renderer_features(&data);
        glBindTexture(GL_TEXTURE_1D, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (features.multisample_textures())
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
        glBindTexture(GL_TEXTURE_3D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        if (features.rectangle_textures())
            glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    }

    int bind_target_texture(GLenum target, unsigned int id, size_t unit)
    {
        // Render-target textures arrive as raw names, so name 0 is refused with 0 instead of
        // meaning unbind.
        if (!ready() || unit >= ctx.texture_unit_count || id == 0)
            return 0;
        select_unit(unit);
        record_unit(unit, id, target);
        glBindTexture(target, id);
        return 1;
    }

    size_t upload_unit(size_t unit) const
    {
        // Clamps the upload unit into range. With 8 units, unit 12 uploads on unit 7; with no
        // units, unit 0 is used.
        if (ctx.texture_unit_count == 0)
            return 0;
        return unit < ctx.texture_unit_count ? unit : ctx.texture_unit_count - 1;
    }

    bool size_allowed(uint64_t width, uint64_t height) const
    {
        // Each dimension is checked on its own. 1D loads pass height 0, so only the width counts.
        // While max_texture_size is still 0, any non-empty size fails.
        const uint64_t max = ctx.max_texture_size;
        return width <= max && height <= max;
    }

    void create_object(TextureData* record, GLenum target, size_t unit)
    {
        // The new object is bound on the clamped unit, so the load's following glTexImage and
        // glTexParameter calls act on it. The name is listed in texture_names, and the record is
        // marked as owner so texture_unload deletes it.
        const size_t used = upload_unit(unit);
        select_unit(used);
        GLuint id = 0;
        glGenTextures(1, &id);
        record->texture_id = id;
        record->owns_texture_object = true;
        glBindTexture(target, id);
        record_unit(used, id, target);
        record->renderer_id = uint32_t(renderer.getid());
        data.texture_names.push_back(id);
        apply_texture_anisotropy(renderer, target, record->max_anisotropy);
    }

    // Mip-maps and filters of a freshly loaded texture. `level_limits`: pin
    // base and maximum level to 0 when no mip-maps are made.
    void mipmaps_and_filters(TextureData* record, GLenum target, bool level_limits)
    {
        // Only LINEAR and TRILINEAR count as linear; every other mode filters as nearest. Without
        // glGenerateMipmap, the minification filter stays equal to the magnification filter, which
        // keeps a single-level texture complete.
        const bool linear = is_linear(record->filtering_mode);
        const GLenum mag = linear ? GL_LINEAR : GL_NEAREST;
        GLenum min = mag;
        if (record->gen_mipmaps && gl.glGenerateMipmap) {
            gl.glGenerateMipmap(target);
            min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
        } else if (level_limits) {
            // Pinning base and maximum level to 0 keeps the single level complete, even if a
            // mip-map filter is set on it later.
            glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
            glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
        }
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(mag));
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(min));
    }

    void finish_load(TextureData* record)
    {
        // Marking the record loaded makes a repeated load return 1 early. pixels_changed is
        // cleared because the image has just been sent.
        record->set_loaded_in_gpu_memory_state(true);
        record->pixels_changed = false;
    }

    // The main image is remade whenever its size, format or ownership does
    // not fit what is read: a 3-byte image must never receive 4-byte
    // pixels, nor a codec's lent buffer be written.
    int read_pixmap(TextureData* record, PIXEL_FORMAT format)
    {
        // Read-back needs a 2D record with a texture object. The target image must be empty
        // (format UNKNOWN) or already hold a byte format; a float image returns 0 rather than
        // being replaced.
        if (!record || record->type != kTextureType2D || record->texture_id == 0 || !ready())
            return 0;
        Image& image = record->image;
        const PIXEL_FORMAT current = image.get_pixel_format();
        if (current != PIXEL_FORMAT_UNKNOWN && !is_byte_format(current))
            return 0;
        // The bind happens on the active unit without selecting one, and the record for that unit
        // is updated to match.
        glBindTexture(GL_TEXTURE_2D, record->texture_id);
        record_unit(ctx.active_texture_unit, record->texture_id);
        GLint width = 0;
        GLint height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        if (width <= 0 || height <= 0)
            return 0;
        // Example: a 256x128 level at a pixel size of 4 needs 131072 bytes. If the image has that
        // size and format, owns its bytes and holds at least that many, it is reused as is.
        const uint64_t bytes = uint64_t(width) * uint64_t(height) * gl_transfer_pixel_size(format);
        const bool fits = image.get_width() == uint64_t(width) && image.get_height() == uint64_t(height) &&
                          current == format && image.has_owned_u8_pixels() && image.get_u8_size() >= bytes;
        if (!fits && !image.create(uint64_t(width), uint64_t(height), 1, format, false))
            return 0;
        // With pack alignment 1, rows are written with no padding, so the written size matches the
        // byte count computed above for any width.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Only RGB_U8 is read as GL_RGB. Every other requested format reads four components.
        glGetTexImage(GL_TEXTURE_2D, 0, format == PIXEL_FORMAT_RGB_U8 ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE,
                      image.get_u8_ptr());
        return 1;
    }
};

} // namespace

// --- units ----------------------------------------------------------------

int RendererOpenGL::texture_bind(TextureData* data, size_t unit)
{
    // A unit at or past texture_unit_count returns 0 before the record or the driver changes.
    Backend b{*m_gl, m_ctx, *m_data, *this};
    if (!b.ready() || unit >= m_ctx.texture_unit_count)
        return 0;
    TextureUnit& slot = m_ctx.texture_units[unit];
    // This resolves a texture left here by texture_unbind_between_draws. For example, texture 5
    // left on this unit and bound again with the same target just drops the left entry, so no
    // driver call is made. A different request flushes the left texture first, so it cannot stay
    // on a target this bind does not touch.
    if (slot.left_texture) {
        // The texture left here between draws is bound again below: what
        // the unbind and this bind would leave is what is there now.
        if (data && data->texture_id == slot.left_texture && gl_texture_target(data) == slot.left_target) {
            slot.left_texture = 0;
            --m_ctx.left_textures;
        } else {
            flush_left_texture(unit);
        }
    }
    // Null clears the unit record and every target on the unit, and returns 1.
    if (!data) {
        b.select_unit(unit);
        b.record_unit(unit, 0);
        b.unbind_all_targets();
        return 1;
    }
    // A record with no object returns 0, although any left texture on the unit has already been
    // dropped or flushed above.
    if (data->texture_id == 0)
        return 0;
    b.select_unit(unit);
    // Only this texture's target is rebound; the other targets on the unit keep what they hold.
    const GLenum target = gl_texture_target(data);
    b.record_unit(unit, data->texture_id, target);
    glBindTexture(target, data->texture_id);
    return 1;
}

int RendererOpenGL::texture_unbind_between_draws(size_t unit)
{
    // Cases that cannot be deferred become a real unbind through texture_bind, which also decides
    // the result: a unit out of range, no glActiveTexture, an empty unit, or a unit that already
    // holds a left texture.
    if (unit >= m_ctx.texture_unit_count || !m_gl->glActiveTexture)
        return texture_bind(nullptr, unit);
    TextureUnit& slot = m_ctx.texture_units[unit];
    if (!slot.texture || slot.left_texture)
        return texture_bind(nullptr, unit);
    // Deferring makes no driver call, but a current context is still required, as texture_bind
    // requires one.
    if (!gl_context_current())
        return 0;
    // The driver keeps the binding, while the record shows the unit as empty and remembers the
    // name and target. left_textures counts it so flush_left_textures can stop early.
    slot.left_texture = slot.texture;
    slot.left_target = slot.target;
    slot.texture = 0;
    ++m_ctx.left_textures;
    return 1;
}

void RendererOpenGL::flush_left_texture(size_t unit)
{
    // The unit must hold a left texture, because left_textures is decremented without a check.
    TextureUnit& slot = m_ctx.texture_units[unit];
    const GLenum target = slot.left_target;
    const GLuint left = slot.left_texture;
    // The record is cleared before any driver work, so it stays consistent even when
    // glActiveTexture is missing and nothing is unbound.
    slot.left_texture = 0;
    --m_ctx.left_textures;
    Backend b{*m_gl, m_ctx, *m_data, *this};
    if (!m_gl->glActiveTexture)
        return;
    b.select_unit(unit);
    // still_bound checks the driver's binding for the left target against the left name. Only a
    // match unbinds all targets on the unit, and that also clears any other target bound there.
    if (still_bound(binding_query(target), left))
        b.unbind_all_targets();
}

void RendererOpenGL::flush_left_textures()
{
    // The loop stops once the counter reaches 0. With one left texture on unit 2, only units 0 to
    // 2 are visited.
    for (size_t unit = 0; m_ctx.left_textures > 0 && unit < m_ctx.texture_units.size(); ++unit) {
        if (m_ctx.texture_units[unit].left_texture)
            flush_left_texture(unit);
    }
}

int RendererOpenGL::texture_activate(TextureData* data, size_t unit) { return texture_bind(data, unit); }

int RendererOpenGL::texture_activate_rt(unsigned int id, size_t unit)
{
    return Backend{*m_gl, m_ctx, *m_data, *this}.bind_target_texture(GL_TEXTURE_2D, id, unit);
}

int RendererOpenGL::texture_activate_rt_ms(unsigned int id, size_t unit)
{
    return Backend{*m_gl, m_ctx, *m_data, *this}.bind_target_texture(GL_TEXTURE_2D_MULTISAMPLE, id, unit);
}

int RendererOpenGL::texture_activate_rect_rt(unsigned int id, size_t unit)
{
    return Backend{*m_gl, m_ctx, *m_data, *this}.bind_target_texture(GL_TEXTURE_RECTANGLE, id, unit);
}

int RendererOpenGL::reset_texture_unit(size_t unit)
{
    Backend b{*m_gl, m_ctx, *m_data, *this};
    if (!b.ready() || unit >= m_ctx.texture_unit_count)
        return 0;
    const GlFeatures& features = renderer_features(m_data);
    // The unit is selected directly, without updating active_texture_unit. That field is set to 0
    // once unit 0 is selected again below.
    b.record_unit(unit, 0);
    m_gl->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    // Each classic target is unbound. Outside core profiles, its fixed-function enable is also
    // turned off. Rectangle is skipped when the feature is absent.
    const GLenum targets[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP,
                              GL_TEXTURE_RECTANGLE};
    for (GLenum target : targets) {
        if (target == GL_TEXTURE_RECTANGLE && !features.rectangle_textures())
            continue;
        glBindTexture(target, 0);
        if (!features.core_profile)
            glDisable(target);
    }
    // A multisampled render-target texture would outlive the reset; it has
    // no fixed-function enable to turn off.
    if (features.multisample_textures())
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    // The image unit with the same index is cleared as well when image load/store is available.
    if (m_gl->glBindImageTexture && features.image_load_store())
        m_gl->glBindImageTexture(GLuint(unit), 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_R32F);
    m_gl->glActiveTexture(GL_TEXTURE0);
    m_ctx.active_texture_unit = 0;
    // Client texture-coordinate arrays exist only outside core profiles and need
    // glClientActiveTexture.
    if (features.core_profile || !m_gl->glClientActiveTexture)
        return 1;
    GLint coord_units = 0;
    // Units past GL_MAX_TEXTURE_COORDS have no coordinate array to disable. With 8 coordinate
    // sets, unit 10 is skipped here.
    glGetIntegerv(GL_MAX_TEXTURE_COORDS, &coord_units);
    if (GLint(unit) < coord_units) {
        m_gl->glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        // Later client-array draws set their coordinates on unit 0.
        m_gl->glClientActiveTexture(GL_TEXTURE0);
    }
    return 1;
}

int RendererOpenGL::reset_all_texture_units()
{
    if (!m_gl->glActiveTexture)
        return 0;
    // Each reset ends with unit 0 active. Failures of single resets do not change the result,
    // which is 1 whenever glActiveTexture exists.
    for (size_t unit = 0; unit < m_ctx.texture_unit_count; ++unit)
        reset_texture_unit(unit);
    m_gl->glActiveTexture(GL_TEXTURE0);
    m_ctx.active_texture_unit = 0;
    return 1;
}

// --- fixed-function enables -------------------------------------------------

namespace {

// Core profiles have no fixed-function texture enables.
void set_enabled(RendererOpenGL::RendererOpenGLData* data, GLenum target, bool on)
{
    // In a core profile the call does nothing, so these setters can be used on any profile.
    if (renderer_features(data).core_profile)
        return;
    if (on)
        glEnable(target);
    else
        glDisable(target);
}

} // namespace

void RendererOpenGL::set_texture1d_state(bool on) { set_enabled(m_data, GL_TEXTURE_1D, on); }

void RendererOpenGL::set_texture2d_state(bool on) { set_enabled(m_data, GL_TEXTURE_2D, on); }

void RendererOpenGL::set_texture3d_state(bool on) { set_enabled(m_data, GL_TEXTURE_3D, on); }

void RendererOpenGL::set_texture_cube_state(bool on) { set_enabled(m_data, GL_TEXTURE_CUBE_MAP, on); }

void RendererOpenGL::set_texture_state(TextureData* data, bool on)
{
    // The target is derived from the record through gl_texture_target.
    set_enabled(m_data, gl_texture_target(data), on);
}

// --- sampler state --------------------------------------------------------

// Multisampled textures (render-target attachments) have no sampler state:
// the driver refuses every parameter.
void RendererOpenGL::set_texture_filtering_mode(TextureData* data, SAMPLER_FILTERING_MODE mode)
{
    if (!data || data->type == kTextureType2DMultisample)
        return;
    // Parameters go to whatever texture is bound on this target of the active unit, so the caller
    // must have bound data there first.
    const GLenum target = gl_texture_target(data);
    const GLenum mag = gl_mag_filter(mode);
    // Rectangle textures have no mip-maps: their minification filters as
    // they magnify.
    const GLenum min = target == GL_TEXTURE_RECTANGLE ? mag : gl_min_filter(mode);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(mag));
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(min));
}

void RendererOpenGL::set_texture_addressing_mode(TextureData* data, SAMPLER_ADDRESSING_MODE mode)
{
    if (!data || data->type == kTextureType2DMultisample)
        return;
    const GLenum target = gl_texture_target(data);
    // Rectangle textures cannot repeat: they clamp whatever is asked.
    const GLenum wrap = target == GL_TEXTURE_RECTANGLE ? GL_CLAMP_TO_EDGE : gl_wrap_mode(mode);
    // Only S and T are set. The R coordinate of a 3D texture keeps its earlier wrap mode.
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(wrap));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(wrap));
}

void RendererOpenGL::set_texture_anisotropy(TextureData* data, float anisotropy)
{
    if (!data || data->type == kTextureType2DMultisample)
        return;
    // As with the other setters, this acts on the texture currently bound on the target of the
    // active unit.
    apply_texture_anisotropy(*this, gl_texture_target(data), anisotropy);
}

// --- upload ---------------------------------------------------------------

int RendererOpenGL::texture_2d_load(TextureData* data, size_t unit)
{
    // Only 2D records are accepted. An already loaded record returns 1 without making a new
    // object.
    if (!data || data->type != kTextureType2D)
        return 0;
    if (data->is_loaded_in_gpu_memory())
        return 1;
    Backend b{*m_gl, m_ctx, *m_data, *this};
    if (!b.ready())
        return 0;
    Image& image = data->image;
    const uint64_t width = image.get_width();
    const uint64_t height = image.get_height();
    if (!b.size_allowed(width, height)) {
        const int max = int(m_ctx.max_texture_size);
        k_log_error("texture loading failed (texture size must be <= %dx%d)", max, max);
        return 0;
    }
    // The object is created and bound before any unpack state is set, so glTexImage2D fills this
    // object.
    b.create_object(data, GL_TEXTURE_2D, unit);
    glPixelStorei(GL_UNPACK_ALIGNMENT, gl_unpack_alignment(width));
    const PIXEL_FORMAT format = image.get_pixel_format();
    const GlPixelTransfer t = gl_load_transfer(format);
    // If the image holds fewer bytes than width*height pixels need, the pixels are null. The
    // texture then gets full-size storage with undefined contents, and the load still returns 1.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(t.internal_format), GLsizei(width), GLsizei(height), 0, t.format,
                 t.type, transfer_pixels(image, t, format, width * height));
    b.mipmaps_and_filters(data, GL_TEXTURE_2D, true);
    // Addressing goes through the public setter, which acts on the texture just bound by
    // create_object.
    set_texture_addressing_mode(data, data->addressing_mode);
    b.finish_load(data);
    k_log_debug("texture loaded ok (GL id=%d, size=%dx%d)", int(data->texture_id), int(width), int(height));
    return 1;
}

int RendererOpenGL::texture_1d_load(TextureData* data, size_t unit)
{
    if (!data || data->type != kTextureType1D)
        return 0;
    if (data->is_loaded_in_gpu_memory())
        return 1;
    Backend b{*m_gl, m_ctx, *m_data, *this};
    if (!b.ready())
        return 0;
    Image& image = data->image;
    const uint64_t width = image.get_width();
    // Height 0 makes the size check look at the width only.
    if (!b.size_allowed(width, 0)) {
        k_log_error("texture loading failed (texture size must be <= %d)", int(m_ctx.max_texture_size));
        return 0;
    }
    b.create_object(data, GL_TEXTURE_1D, unit);
    glPixelStorei(GL_UNPACK_ALIGNMENT, gl_unpack_alignment(width));
    const PIXEL_FORMAT format = image.get_pixel_format();
    const GlPixelTransfer t = gl_load_transfer(format);
    glTexImage1D(GL_TEXTURE_1D, 0, GLint(t.internal_format), GLsizei(width), 0, t.format, t.type,
                 transfer_pixels(image, t, format, width));
    // 1D textures never get mip-maps: gen_mipmaps is not consulted, and the levels are pinned to
    // 0.
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    const GLint filter = is_linear(data->filtering_mode) ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, filter);
    b.finish_load(data);
    k_log_debug("texture 1D loaded ok (GL id=%d, size=%d)", int(data->texture_id), int(width));
    return 1;
}

int RendererOpenGL::texture_cube_load(TextureData* data, size_t unit)
{
    if (!data || data->type != kTextureTypeCube)
        return 0;
    if (data->is_loaded_in_gpu_memory())
        return 1;
    Backend b{*m_gl, m_ctx, *m_data, *this};
    if (!b.ready())
        return 0;
    // Every face uses the record's cube size. Storage format comes from the record's pixel format,
    // while each face's transfer format and type come from that face's own image.
    const uint64_t size = data->get_cubemap_size();
    if (!b.size_allowed(size, size)) {
        const int max = int(m_ctx.max_texture_size);
        k_log_error("cube texture loading failed (texture size must be <= %dx%d)", max, max);
        return 0;
    }
    b.create_object(data, GL_TEXTURE_CUBE_MAP, unit);
    const GlPixelTransfer load = gl_load_transfer(data->get_pixel_format());
    glPixelStorei(GL_UNPACK_ALIGNMENT, gl_unpack_alignment(size));
    for (int face = 0; face < kCubemapFaceCount; ++face) {
        // A zero name from glGenTextures ends the load with 0 before any face is uploaded.
        if (data->texture_id == 0)
            return 0;
        Image& image = data->cubemap_faces[face].image;
        const PIXEL_FORMAT format = image.get_pixel_format();
        const GlPixelTransfer t = gl_load_transfer(format);
        // A face that is not size x size gets storage with no pixels instead of a mismatched read.
        // With size 512, a 256x256 face is allocated but left undefined.
        const bool square = image.get_width() == size && image.get_height() == size;
        // Face targets follow GL_TEXTURE_CUBE_MAP_POSITIVE_X consecutively (+X, -X, +Y, -Y, +Z,
        // -Z), so face indices 0 to 5 map onto them.
        glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GLint(load.internal_format),
                     GLsizei(size), GLsizei(size), 0, t.format, t.type,
                     square ? transfer_pixels(image, t, format, size * size) : nullptr);
    }
    // Clamping all three coordinates stops sampling near a face edge from wrapping to the opposite
    // side.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    // No level pinning here: a cube map without mip-maps keeps its default level range and relies
    // on the non-mip-map minification filter.
    b.mipmaps_and_filters(data, GL_TEXTURE_CUBE_MAP, false);
    b.finish_load(data);
    k_log_debug("cube texture loaded ok (GL id=%d, size=%dx%d)", int(data->texture_id), int(size), int(size));
    return 1;
}

// --- update ---------------------------------------------------------------

int RendererOpenGL::texture_1d_update(TextureData* data, int x, int width)
{
    Backend b{*m_gl, m_ctx, *m_data, *this};
    // Negative offsets or widths return 0. The pixels come from the start of the image buffer, not
    // from offset x, so the image must hold the updated span packed.
    if (!data || data->type != kTextureType1D || data->texture_id == 0 || !b.ready() || x < 0 || width < 0)
        return 0;
    Image& image = data->image;
    const PIXEL_FORMAT format = image.get_pixel_format();
    const GlPixelTransfer t = gl_update_transfer(format);
    const void* pixels = transfer_pixels(image, t, format, uint64_t(width));
    if (!pixels)
        return 0;
    // The texture is rebound only when the driver's 1D binding on the active unit is another
    // texture.
    b.bind_for_update(GL_TEXTURE_1D, data->texture_id);
    // Alignment is chosen from the update width, not from the texture width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, gl_unpack_alignment(uint64_t(width)));
    glTexSubImage1D(GL_TEXTURE_1D, 0, x, width, t.format, t.type, pixels);
    data->pixels_changed = false;
    return 1;
}

int RendererOpenGL::texture_2d_update(TextureData* data, int a, int b_offset, int width, int height)
{
    Backend b{*m_gl, m_ctx, *m_data, *this};
    if (!data || data->type != kTextureType2D || data->texture_id == 0 || !b.ready() || width < 0 ||
        height < 0)
        return 0;
    Image& image = data->image;
    const PIXEL_FORMAT format = image.get_pixel_format();
    const GlPixelTransfer t = gl_update_transfer(format);
    // Example: a 64x32 region needs 2048 pixels, read from the start of the image buffer. An image
    // holding fewer returns 0 with no driver call.
    const void* pixels = transfer_pixels(image, t, format, uint64_t(width) * uint64_t(height));
    if (!pixels)
        return 0;
    b.bind_for_update(GL_TEXTURE_2D, data->texture_id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, gl_unpack_alignment(uint64_t(width)));
    // glTexSubImage2D takes the x offset first, so b_offset is passed as x and a as y.
    glTexSubImage2D(GL_TEXTURE_2D, 0, b_offset, a, width, height, t.format, t.type, pixels);
    data->pixels_changed = false;
    return 1;
}

int RendererOpenGL::texture_2d_update_pixmap(TextureData* data, int a, int b_offset, int width, int height,
                                             PIXEL_FORMAT format, void* pixels)
{
    Backend b{*m_gl, m_ctx, *m_data, *this};
    // The caller's buffer cannot be size-checked here; it must hold width*height pixels in the
    // given format.
    if (!data || data->type != kTextureType2D || !pixels || data->texture_id == 0 || !b.ready())
        return 0;
    const GlPixelTransfer t = gl_update_transfer(format);
    // A format with no pixel transfer returns 0 before anything is bound.
    if (!t.has_pixels)
        return 0;
    b.bind_for_update(GL_TEXTURE_2D, data->texture_id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, gl_unpack_alignment(uint64_t(width)));
    glTexSubImage2D(GL_TEXTURE_2D, 0, b_offset, a, width, height, t.format, t.type, pixels);
    data->pixels_changed = false;
    // Anisotropy, filters and mip-maps are applied again after the update, so a record with
    // gen_mipmaps rebuilds its mip-maps from the new pixels.
    apply_texture_anisotropy(*this, GL_TEXTURE_2D, data->max_anisotropy);
    b.mipmaps_and_filters(data, GL_TEXTURE_2D, true);
    return 1;
}

int RendererOpenGL::texture_cube_update(TextureData* data)
{
    Backend b{*m_gl, m_ctx, *m_data, *this};
    if (!data || data->type != kTextureTypeCube || data->texture_id == 0 || !b.ready())
        return 0;
    // Each face image must match the record's cube size and pixel format exactly.
    const uint64_t size = data->get_cubemap_size();
    const PIXEL_FORMAT format = data->get_pixel_format();
    const GlPixelTransfer t = gl_update_transfer(format);
    b.bind_for_update(GL_TEXTURE_CUBE_MAP, data->texture_id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, gl_unpack_alignment(size));
    for (int face = 0; face < kCubemapFaceCount; ++face) {
        Image& image = data->cubemap_faces[face].image;
        const bool fits =
            image.get_width() == size && image.get_height() == size && image.get_pixel_format() == format;
        const void* pixels = fits ? transfer_pixels(image, t, format, size * size) : nullptr;
        // Faces are sent in order. A mismatch returns 0 with the earlier faces already sent.
        if (!pixels)
            return 0;
        glTexSubImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, 0, 0, GLsizei(size), GLsizei(size),
                        t.format, t.type, pixels);
        data->pixels_changed = false;
    }
    return 1;
}

// --- read-back and unload -------------------------------------------------

int RendererOpenGL::texture_2d_read_pixmap_rgb_u8(TextureData* data)
{
    // Reads level 0 back into the record's image as 3-byte RGB; see read_pixmap for when the image
    // is remade.
    return Backend{*m_gl, m_ctx, *m_data, *this}.read_pixmap(data, PIXEL_FORMAT_RGB_U8);
}

int RendererOpenGL::texture_2d_read_pixmap_rgba_u8(TextureData* data)
{
    return Backend{*m_gl, m_ctx, *m_data, *this}.read_pixmap(data, PIXEL_FORMAT_RGBA_U8);
}

int RendererOpenGL::texture_unload(TextureData* data)
{
    if (!data || data->texture_id == 0)
        return 0;
    const unsigned int id = data->texture_id;
    std::vector<unsigned int>& names = m_data->texture_names;
    // The name is removed from texture_names whether or not the record owns the object.
    const auto listed = std::find(names.begin(), names.end(), id);
    if (listed != names.end())
        names.erase(listed);
    // A texture borrowed from a render target stays with the target, which
    // deletes it itself.
    if (data->owns_texture_object && m_gl->glActiveTexture) {
        // Deleting a bound texture makes the driver unbind it. Clearing matching unit records
        // keeps the table in step with that.
        glDeleteTextures(1, &id);
        for (TextureUnit& unit : m_ctx.texture_units) {
            if (unit.texture == id)
                unit.texture = 0;
        }
    }
    // The record is reset in both cases, so a later load creates a fresh object.
    data->texture_id = 0;
    data->set_loaded_in_gpu_memory_state(false);
    return 1;
}

} // namespace morva
