// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/resource.h>
#include <morva/renderer_opengl/renderer_types.h>
#include <morva/shading/texture_data.h>

#include <cstddef>
#include <cstdint>

namespace morva {

class Renderer;
class RenderTarget;

// A named 1D, 2D or cube-map texture: a shared TextureData record holding
// the CPU pixels, the sampling state and the renderer's GPU object. Every
// GPU operation goes through the renderer passed in; a null renderer makes
// it fail without effect.
//
// get_type() answers the texture type (1D, 2D, cube map, or the kind of
// render-target attachment it stands for); the node kind is Node::get_type().
class MORVA_API Texture : public Resource {
public:
    Texture();
    ~Texture() override;

    int _init(Renderer* renderer) override;
    int _cleanup(Renderer* renderer) override;
    int get_renderer_id() override;

    // The image is copied; the copy owns its pixels.
    virtual bool load_from_image(Image* image);
    virtual bool load_cubemap_face_image(CUBEMAP_FACE face, Image* image);
    virtual bool create_1d(uint64_t width, PIXEL_FORMAT format);
    virtual bool create_2d(uint64_t width, uint64_t height, PIXEL_FORMAT format);
    virtual bool create_cubemap(uint64_t size, PIXEL_FORMAT format);
    // The texture uses the target's GPU texture without owning it: the
    // target keeps deleting it, the texture only forgets it. False, and the
    // texture unchanged, when the attachment is no texture (a renderbuffer
    // target, a depth-only target's colour, a target not made yet).
    // On success get_type() names the attachment's kind: 2D, or 2D
    // multisample / rectangle, which bind to GL_TEXTURE_2D_MULTISAMPLE /
    // GL_TEXTURE_RECTANGLE (sampler2DMS / sampler2DRect in a shader).
    virtual bool init_color_texture_from_render_target(RenderTarget* target, size_t index);
    virtual bool init_depth_texture_from_render_target(RenderTarget* target);
    virtual bool upload(Renderer* renderer);
    virtual bool unload(Renderer* renderer);
    virtual bool gpu_memory_update(Renderer* renderer);
    // Pushes pending CPU changes once the texture is bound.
    virtual bool bind(Renderer* renderer, size_t unit);
    virtual bool unbind(Renderer* renderer, size_t unit);
    virtual bool activate(Renderer* renderer, size_t unit);
    virtual bool image_activate(Renderer* renderer, size_t unit, DATA_ACCESS_TYPE access);
    virtual bool image_bind(Renderer* renderer, size_t unit, DATA_ACCESS_TYPE access);
    virtual bool image_unbind(Renderer* renderer, size_t unit);

    // Record sharing. Letting go of the last reference unloads the GPU
    // object (when a renderer is given), frees the pixels and destroys the
    // record.
    void _set_texture_data(Renderer* renderer, TextureData* data);
    void share_texture_data(Renderer* renderer, Texture* other);
    void init_texture_data(Renderer* renderer);
    void cleanup_texture_data(Renderer* renderer);

    uint64_t get_width() const;
    uint64_t get_height() const;
    uint64_t get_depth() const;
    uint64_t get_cubemap_size() const;
    int32_t get_type() const;
    PIXEL_FORMAT get_pixel_format() const;
    unsigned char* get_pixmap_u8_ptr();
    float* get_pixmap_f32_ptr();
    Image* get_image_ptr();
    TextureData* get_data_ptr() { return m_data; }
    // Null for a face outside CUBEMAP_FACE.
    Image* get_cubemap_image_ptr(CUBEMAP_FACE face);
    SAMPLER_FILTERING_MODE get_filtering_mode() const;
    SAMPLER_ADDRESSING_MODE get_addressing_mode() const;
    float get_anisotropy() const;

    void gen_mipmaps(bool state);
    // Stored for the next upload; with a renderer also applied to the
    // texture bound on the active unit.
    void set_filtering_mode(Renderer* renderer, SAMPLER_FILTERING_MODE mode);
    void set_addressing_mode(Renderer* renderer, SAMPLER_ADDRESSING_MODE mode);
    void set_anisotropy(Renderer* renderer, float value);

    // Pixel changes; on success the next bind sends them to the GPU.
    bool update_pixel_format(PIXEL_FORMAT format);
    bool set_texel_1d(uint64_t index, const vec4& value);
    bool set_texel_1d_v2(uint64_t index, const float* values);
    bool set_texel_2d(uint64_t x, uint64_t y, const vec4& value);
    bool set_texel_2d_v2(uint64_t x, uint64_t y, const float* values);
    bool update_pixmap_rgb_u8(const unsigned char* src);
    bool update_pixmap_rgba_u8(const unsigned char* src);
    bool update_pixmap_rgb_f32(const float* src);
    bool update_pixmap_rgba_f32(const float* src);
    bool flip_horizontal();
    bool flip_vertical();
    bool fill_with_noise(uint64_t count, const vec4& background, const vec4& dot, unsigned int seed);

    // Read-back into the main image, which is remade (2D, owned pixels of
    // the source's size and of the format read) whenever it does not fit.
    // The target's first colour attachment is read whatever the index.
    bool update_pixmap_rgb_u8_from_render_target(RenderTarget* target, size_t index);
    bool update_pixmap_rgba_u8_from_render_target(RenderTarget* target, size_t index);
    bool update_pixmap_rgba_u8_from_framebuffer(Renderer* renderer);

    // Opaque to the engine: a host or a video plug-in attaches its stream here.
    void set_video_stream_data(void* data) { m_video_stream = data; }
    void* get_video_stream_data() const { return m_video_stream; }

private:
    bool mark_changed(bool changed);
    bool fit_main_image(uint64_t width, uint64_t height, PIXEL_FORMAT format);
    bool use_target_texture(unsigned int texture_id, int32_t type);

    TextureData* m_data;
    void* m_video_stream;
};

} // namespace morva
