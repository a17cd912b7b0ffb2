// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/shading/image.h>

#include <cstddef>

namespace morva {

// An off-screen framebuffer: up to eight colour attachments (textures or
// renderbuffers) and a depth attachment. Created and owned by a renderer,
// which hands out the graphics-API implementation. Unnamed bool arguments
// of the create calls are accepted and not used.
class MORVA_API RenderTarget {
public:
    RenderTarget();
    virtual ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    int get_id() const { return m_id; }
    int getid() const { return m_id; }
    int get_width() const { return m_width; }
    int get_height() const { return m_height; }
    int get_samples() const { return m_samples; }
    int get_api3d() const { return m_api3d; }

    virtual int create_render_buffer_target(int width, int height, PIXEL_FORMAT format, bool,
                                            size_t num_color_targets, bool, int samples) = 0;
    virtual int create_target(int width, int height, PIXEL_FORMAT format, bool, bool linear_filtering,
                              bool clamp, int samples) = 0;
    virtual int create_target_v2(int width, int height, PIXEL_FORMAT format, size_t num_color_targets, bool,
                                 bool linear_filtering, bool clamp, int samples) = 0;
    virtual int create_target_rect(int width, int height, PIXEL_FORMAT format, bool, bool linear_filtering,
                                   bool clamp, int samples) = 0;
    virtual int create_target_rect_v2(int width, int height, PIXEL_FORMAT format, size_t num_color_targets,
                                      bool, bool linear_filtering, bool clamp, int samples) = 0;
    virtual int create_target_depth(int width, int height, bool linear_filtering, bool) = 0;
    virtual int create_target_depth_rect(int width, int height, bool linear_filtering, bool) = 0;
    virtual int clear_color_buffer(int index, float r, float g, float b, float a) = 0;
    virtual int clear_depth_buffer(float depth) = 0;
    // The first colour attachment, rows bottom-up; the buffer must hold
    // width x height pixels of 3 (respectively 4) bytes.
    virtual int read_color_pixmap_rgb_u8(unsigned char* pixels) = 0;
    virtual int read_color_pixmap_rgba_u8(unsigned char* pixels) = 0;
    virtual int kill() = 0;
    virtual int activate() = 0;
    virtual int deactivate() = 0;
    virtual int resize(int width, int height) = 0;
    virtual unsigned int get_fbo() = 0;
    virtual unsigned int get_color_tex_id_opengl(size_t index) = 0;
    virtual unsigned int get_depth_tex_id_opengl() = 0;
    virtual void clear_error_str() = 0;
    virtual const char* get_error_str() = 0;
    virtual size_t get_error_str_size() = 0;

protected:
    int m_id;
    int m_width;
    int m_height;
    int m_samples;
    int m_api3d;
};

} // namespace morva
