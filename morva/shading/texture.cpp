// SPDX-License-Identifier: MIT
#include <morva/shading/texture.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/renderer_opengl/render_target_opengl.h>
#include <morva/renderer_opengl/renderer.h>

#include <new>

namespace morva {

namespace {

bool valid_face(CUBEMAP_FACE face)
{
    return face >= CUBEMAP_FACE_POSITIVE_X && face <= CUBEMAP_FACE_NEGATIVE_Z;
}

} // namespace

Texture::Texture() : m_data(nullptr), m_video_stream(nullptr)
{
    set_type(NODE_TYPE_TEXTURE);
    Texture::_init(nullptr);
}

Texture::~Texture()
{
    // A texture destroyed without its clean-up still lets go of its record.
    _set_texture_data(nullptr, nullptr);
}

int Texture::_init(Renderer* renderer)
{
    init_texture_data(renderer);
    return m_data ? 1 : 0;
}

int Texture::_cleanup(Renderer* renderer)
{
    cleanup_texture_data(renderer);
    return Resource::_cleanup(renderer);
}

int Texture::get_renderer_id() { return m_data ? static_cast<int>(m_data->renderer_id) : 0; }

// --- record sharing -------------------------------------------------------

void Texture::_set_texture_data(Renderer* renderer, TextureData* data)
{
    TextureData* old = m_data;
    m_data = nullptr;
    if (data)
        data->inc_ref();
    if (old) {
        old->dec_ref();
        if (old->get_ref() == 0) {
            if (renderer)
                renderer->texture_unload(old);
            delete old;
        }
    }
    m_data = data;
}

void Texture::share_texture_data(Renderer* renderer, Texture* other)
{
    if (!other || other == this)
        return;
    _set_texture_data(renderer, other->m_data);
}

void Texture::init_texture_data(Renderer* renderer)
{
    TextureData* data = new (std::nothrow) TextureData;
    if (!data)
        log_line(LOG_LEVEL_ERROR, "morva::Texture", "no memory for the texture data.");
    _set_texture_data(renderer, data);
}

void Texture::cleanup_texture_data(Renderer* renderer) { _set_texture_data(renderer, nullptr); }

// --- pixels ---------------------------------------------------------------

bool Texture::load_from_image(Image* image)
{
    if (!m_data || !image)
        return false;
    m_data->image = *image;
    // The copy has no pixels when the source had some and memory ran out.
    const bool source_has_pixels = image->get_u8_size() > 0 || image->get_f32_size() > 0;
    const bool copy_has_pixels = m_data->image.get_u8_size() > 0 || m_data->image.get_f32_size() > 0;
    return copy_has_pixels || !source_has_pixels;
}

bool Texture::load_cubemap_face_image(CUBEMAP_FACE face, Image* image)
{
    if (!m_data || !image || !valid_face(face))
        return false;
    Image& target = m_data->cubemap_faces[face].image;
    target = *image;
    const bool source_has_pixels = image->get_u8_size() > 0 || image->get_f32_size() > 0;
    const bool copy_has_pixels = target.get_u8_size() > 0 || target.get_f32_size() > 0;
    return copy_has_pixels || !source_has_pixels;
}

bool Texture::create_1d(uint64_t width, PIXEL_FORMAT format)
{
    if (!m_data || !m_data->image.create(width, 1, 1, format, true))
        return false;
    m_data->type = kTextureType1D;
    return true;
}

bool Texture::create_2d(uint64_t width, uint64_t height, PIXEL_FORMAT format)
{
    if (!m_data || !m_data->image.create(width, height, 1, format, true))
        return false;
    m_data->type = kTextureType2D;
    return true;
}

bool Texture::create_cubemap(uint64_t size, PIXEL_FORMAT format)
{
    if (!m_data)
        return false;
    for (TextureCubeMapFace& face : m_data->cubemap_faces)
        face.image.create(size, size, 1, format, true);
    m_data->type = kTextureTypeCube;
    return true;
}

bool Texture::init_color_texture_from_render_target(RenderTarget* target, size_t index)
{
    return target &&
           use_target_texture(target->get_color_tex_id_opengl(index), render_target_texture_type(target));
}

bool Texture::init_depth_texture_from_render_target(RenderTarget* target)
{
    return target &&
           use_target_texture(target->get_depth_tex_id_opengl(), render_target_texture_type(target));
}

// Renderbuffer attachments, and targets not made yet, have no texture:
// the record is then left as it was.
bool Texture::use_target_texture(unsigned int texture_id, int32_t type)
{
    if (!m_data || texture_id == 0)
        return false;
    // Binds, unbinds and sampler state go to the target of the type.
    m_data->type = type;
    m_data->owns_texture_object = false;
    m_data->set_opengl_texture_id(texture_id);
    m_data->set_loaded_in_gpu_memory_state(true);
    return true;
}

// --- GPU side -------------------------------------------------------------

bool Texture::upload(Renderer* renderer)
{
    if (!renderer || !m_data)
        return false;
    switch (m_data->type) {
    case kTextureType2D:
        return renderer->texture_2d_load(m_data, 0) != 0;
    case kTextureType1D:
        return renderer->texture_1d_load(m_data, 0) != 0;
    case kTextureTypeCube:
        return renderer->texture_cube_load(m_data, 0) != 0;
    default:
        return false;
    }
}

bool Texture::unload(Renderer* renderer)
{
    if (!renderer || !m_data)
        return false;
    return renderer->texture_unload(m_data) != 0;
}

bool Texture::gpu_memory_update(Renderer* renderer)
{
    if (!renderer || !m_data)
        return false;
    int result = 0;
    const int width = static_cast<int>(m_data->image.get_width());
    switch (m_data->type) {
    case kTextureType2D:
        result =
            renderer->texture_2d_update(m_data, 0, 0, width, static_cast<int>(m_data->image.get_height()));
        break;
    case kTextureType1D:
        result = renderer->texture_1d_update(m_data, 0, width);
        break;
    case kTextureTypeCube:
        result = renderer->texture_cube_update(m_data);
        break;
    default:
        return false;
    }
    m_data->pixels_changed = false;
    return result != 0;
}

bool Texture::bind(Renderer* renderer, size_t unit)
{
    if (!renderer || !m_data)
        return false;
    // Only once this texture is the one bound may its pending pixels go out:
    // otherwise they would land in whatever texture the unit still holds.
    if (renderer->texture_bind(m_data, unit) && m_data->pixels_changed)
        gpu_memory_update(renderer);
    return true;
}

bool Texture::unbind(Renderer* renderer, size_t unit)
{
    if (!renderer)
        return false;
    renderer->texture_bind(nullptr, unit);
    return true;
}

bool Texture::activate(Renderer* renderer, size_t unit) { return bind(renderer, unit); }

bool Texture::image_activate(Renderer* renderer, size_t unit, DATA_ACCESS_TYPE access)
{
    return image_bind(renderer, unit, access);
}

bool Texture::image_bind(Renderer* renderer, size_t unit, DATA_ACCESS_TYPE access)
{
    if (!renderer || !m_data)
        return false;
    return renderer->image_texture_bind(m_data, unit, access) != 0;
}

bool Texture::image_unbind(Renderer* renderer, size_t unit)
{
    if (!renderer)
        return false;
    return renderer->image_texture_bind(nullptr, unit, DATA_ACCESS_WRITE_ONLY) != 0;
}

// --- getters --------------------------------------------------------------

uint64_t Texture::get_width() const { return m_data ? m_data->image.get_width() : 0; }

uint64_t Texture::get_height() const { return m_data ? m_data->image.get_height() : 0; }

uint64_t Texture::get_depth() const { return m_data ? m_data->image.get_depth() : 0; }

uint64_t Texture::get_cubemap_size() const { return m_data ? m_data->get_cubemap_size() : 0; }

int32_t Texture::get_type() const { return m_data ? m_data->type : 0; }

PIXEL_FORMAT Texture::get_pixel_format() const
{
    return m_data ? m_data->get_pixel_format() : PIXEL_FORMAT_UNKNOWN;
}

unsigned char* Texture::get_pixmap_u8_ptr() { return m_data ? m_data->image.get_u8_ptr() : nullptr; }

float* Texture::get_pixmap_f32_ptr() { return m_data ? m_data->image.get_f32_ptr() : nullptr; }

Image* Texture::get_image_ptr() { return m_data ? &m_data->image : nullptr; }

Image* Texture::get_cubemap_image_ptr(CUBEMAP_FACE face)
{
    return m_data && valid_face(face) ? &m_data->cubemap_faces[face].image : nullptr;
}

SAMPLER_FILTERING_MODE Texture::get_filtering_mode() const
{
    return m_data ? m_data->filtering_mode : SAMPLER_FILTERING_LINEAR;
}

SAMPLER_ADDRESSING_MODE Texture::get_addressing_mode() const
{
    return m_data ? m_data->addressing_mode : SAMPLER_ADDRESSING_WRAP;
}

float Texture::get_anisotropy() const { return m_data ? m_data->max_anisotropy : 1.0f; }

// --- sampling state -------------------------------------------------------

void Texture::gen_mipmaps(bool state)
{
    if (m_data)
        m_data->gen_mipmaps = state;
}

void Texture::set_filtering_mode(Renderer* renderer, SAMPLER_FILTERING_MODE mode)
{
    if (!m_data)
        return;
    m_data->filtering_mode = mode;
    if (renderer)
        renderer->set_texture_filtering_mode(m_data, mode);
}

void Texture::set_addressing_mode(Renderer* renderer, SAMPLER_ADDRESSING_MODE mode)
{
    if (!m_data)
        return;
    m_data->addressing_mode = mode;
    if (renderer)
        renderer->set_texture_addressing_mode(m_data, mode);
}

void Texture::set_anisotropy(Renderer* renderer, float value)
{
    if (!m_data)
        return;
    m_data->max_anisotropy = value;
    if (renderer)
        renderer->set_texture_anisotropy(m_data, value);
}

// --- pixel changes --------------------------------------------------------

bool Texture::mark_changed(bool changed)
{
    if (changed)
        m_data->pixels_changed = true;
    return changed;
}

bool Texture::update_pixel_format(PIXEL_FORMAT format)
{
    return m_data && mark_changed(m_data->update_pixel_format(format));
}

bool Texture::set_texel_1d(uint64_t index, const vec4& value)
{
    return m_data && mark_changed(m_data->image.set_pixel_1d(index, value));
}

bool Texture::set_texel_1d_v2(uint64_t index, const float* values)
{
    return m_data && mark_changed(m_data->image.set_pixel_1d_v2(index, values));
}

bool Texture::set_texel_2d(uint64_t x, uint64_t y, const vec4& value)
{
    return m_data && mark_changed(m_data->image.set_pixel_2d(x, y, value));
}

bool Texture::set_texel_2d_v2(uint64_t x, uint64_t y, const float* values)
{
    return m_data && mark_changed(m_data->image.set_pixel_2d_v2(x, y, values));
}

bool Texture::update_pixmap_rgb_u8(const unsigned char* src)
{
    return m_data && mark_changed(m_data->image.update_pixmap_rgb_u8(src));
}

bool Texture::update_pixmap_rgba_u8(const unsigned char* src)
{
    return m_data && mark_changed(m_data->image.update_pixmap_rgba_u8(src));
}

bool Texture::update_pixmap_rgb_f32(const float* src)
{
    return m_data && mark_changed(m_data->image.update_pixmap_rgb_f32(src));
}

bool Texture::update_pixmap_rgba_f32(const float* src)
{
    return m_data && mark_changed(m_data->image.update_pixmap_rgba_f32(src));
}

bool Texture::flip_horizontal() { return m_data && m_data->image.flip_horizontal(); }

bool Texture::flip_vertical() { return m_data && m_data->image.flip_vertical(); }

bool Texture::fill_with_noise(uint64_t count, const vec4& background, const vec4& dot, unsigned int seed)
{
    return m_data && m_data->fill_with_noise(count, background, dot, seed);
}

// --- read-back ------------------------------------------------------------

// A buffer that merely has the right size is not enough: a 3-byte image of
// the same size, or pixels lent by a codec, would take 4-byte rows or be
// written behind the codec's back.
bool Texture::fit_main_image(uint64_t width, uint64_t height, PIXEL_FORMAT format)
{
    Image& image = m_data->image;
    const bool fits = image.get_width() == width && image.get_height() == height &&
                      image.get_pixel_format() == format && image.has_owned_u8_pixels() &&
                      image.get_u8_size() >= width * height * uint64_t(image.get_pixel_format_size());
    if (!fits && !image.create(width, height, 1, format, false))
        return false;
    m_data->type = kTextureType2D;
    return true;
}

bool Texture::update_pixmap_rgb_u8_from_render_target(RenderTarget* target, size_t)
{
    if (!m_data || !target || target->get_width() <= 0 || target->get_height() <= 0)
        return false;
    if (!fit_main_image(uint64_t(target->get_width()), uint64_t(target->get_height()), PIXEL_FORMAT_RGB_U8))
        return false;
    return target->read_color_pixmap_rgb_u8(m_data->image.get_u8_ptr()) != 0;
}

bool Texture::update_pixmap_rgba_u8_from_render_target(RenderTarget* target, size_t)
{
    if (!m_data || !target || target->get_width() <= 0 || target->get_height() <= 0)
        return false;
    if (!fit_main_image(uint64_t(target->get_width()), uint64_t(target->get_height()), PIXEL_FORMAT_RGBA_U8))
        return false;
    return target->read_color_pixmap_rgba_u8(m_data->image.get_u8_ptr()) != 0;
}

bool Texture::update_pixmap_rgba_u8_from_framebuffer(Renderer* renderer)
{
    if (!m_data || !renderer)
        return false;
    int bytes = 0;
    int width = 0;
    int height = 0;
    if (!renderer->get_color_buffer_size(&bytes, &width, &height) || width <= 0 || height <= 0)
        return false;
    if (!fit_main_image(uint64_t(width), uint64_t(height), PIXEL_FORMAT_RGBA_U8))
        return false;
    return renderer->get_color_buffer(m_data->image.get_u8_ptr()) != 0;
}

} // namespace morva
