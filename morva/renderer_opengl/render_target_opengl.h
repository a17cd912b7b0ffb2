// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/renderer_opengl/render_target.h>

#include <cstdint>
#include <string>

namespace morva {

struct MORVA_Renderer_OpenGL_Func;
struct RendererOpenGLCtx;

// A framebuffer object of the OpenGL renderer. Shares the renderer's
// entry-point table and state cache; every operation but the accessors
// fails (0) while it has no table. The create calls leave the objects made
// so far when the framebuffer is incomplete: kill() releases them.
class MORVA_API RenderTargetOpenGL : public RenderTarget {
public:
    static constexpr size_t kMaxColorTargets = 8;

    RenderTargetOpenGL();
    ~RenderTargetOpenGL() override;

    void _set_opengl_func(MORVA_Renderer_OpenGL_Func* gl) { m_gl = gl; }
    void _set_opengl_ctx(RendererOpenGLCtx* ctx) { m_ctx = ctx; }

    int create_render_buffer_target(int width, int height, PIXEL_FORMAT format, bool,
                                    size_t num_color_targets, bool, int samples) override;
    int create_target(int width, int height, PIXEL_FORMAT format, bool, bool linear_filtering, bool clamp,
                      int samples) override;
    int create_target_v2(int width, int height, PIXEL_FORMAT format, size_t num_color_targets, bool,
                         bool linear_filtering, bool clamp, int samples) override;
    int create_target_rect(int width, int height, PIXEL_FORMAT format, bool, bool linear_filtering,
                           bool clamp, int samples) override;
    int create_target_rect_v2(int width, int height, PIXEL_FORMAT format, size_t num_color_targets, bool,
                              bool linear_filtering, bool clamp, int samples) override;
    int create_target_depth(int width, int height, bool linear_filtering, bool) override;
    int create_target_depth_rect(int width, int height, bool linear_filtering, bool) override;
    int clear_color_buffer(int index, float r, float g, float b, float a) override;
    int clear_depth_buffer(float depth) override;
    int read_color_pixmap_rgb_u8(unsigned char* pixels) override;
    int read_color_pixmap_rgba_u8(unsigned char* pixels) override;
    int kill() override;
    int activate() override;
    int deactivate() override;
    int resize(int width, int height) override;
    unsigned int get_fbo() override { return m_fbo; }
    unsigned int get_color_tex_id_opengl(size_t index) override;
    unsigned int get_depth_tex_id_opengl() override { return m_depth_texture; }
    void clear_error_str() override { m_error.clear(); }
    const char* get_error_str() override { return m_error.c_str(); }
    size_t get_error_str_size() override { return m_error.size(); }

    // OpenGL target of the colour and depth textures (GL_TEXTURE_2D,
    // GL_TEXTURE_2D_MULTISAMPLE or GL_TEXTURE_RECTANGLE): they bind only
    // there. GL_TEXTURE_2D before a texture target is made.
    unsigned int texture_target() const;

private:
    int _create_target(unsigned int target, int width, int height, PIXEL_FORMAT format, size_t count,
                       bool linear_filtering, bool clamp, int samples);
    int create_depth_only(unsigned int target, int width, int height, bool linear_filtering);
    void make_color_texture(unsigned int target, size_t index, unsigned int filter, unsigned int wrap);
    void make_depth_texture(unsigned int target, unsigned int filter);
    void store_color_texture(unsigned int target, unsigned int texture);
    void store_depth_texture(unsigned int target, unsigned int texture);
    void set_sampling(unsigned int target, unsigned int filter, unsigned int wrap);
    void store_renderbuffer(unsigned int name, unsigned int internal_format);
    bool check_complete(const char* origin);
    void forget_unit0();
    int read_color(unsigned int format, unsigned char* pixels);
    int read_color_renderbuffer(unsigned int format, unsigned char* pixels);
    // (Re)allocates every attachment at the given size, which it stores.
    void store_storage(int width, int height);
    // GL_CLAMP where the context still has it, GL_CLAMP_TO_EDGE otherwise.
    unsigned int clamp_mode() const;

    unsigned int m_fbo;
    unsigned int m_color_renderbuffers[kMaxColorTargets];
    size_t m_color_renderbuffer_count;
    unsigned int m_depth_renderbuffer;
    unsigned int m_color_textures[kMaxColorTargets];
    size_t m_color_texture_count;
    unsigned int m_first_color_texture;
    unsigned int m_color_filter;
    unsigned int m_color_wrap;
    unsigned int m_color_internal_format;
    unsigned int m_color_format;
    unsigned int m_color_type;
    unsigned int m_depth_texture;
    unsigned int m_depth_filter;
    unsigned int m_depth_wrap;
    MORVA_Renderer_OpenGL_Func* m_gl;
    RendererOpenGLCtx* m_ctx;
    bool m_rectangle;
    std::string m_error;
    // Texture target of the colour and depth textures (0 = none made yet).
    unsigned int m_target;
};

// The TextureData type of a render target's colour and depth textures
// (kTextureType2D, kTextureType2DMultisample or kTextureTypeRectangle),
// which bind only to the OpenGL target of that type. Targets of another
// implementation are told apart by their samples alone; null gives 2D.
MORVA_API int32_t render_target_texture_type(const RenderTarget* rt);

} // namespace morva
