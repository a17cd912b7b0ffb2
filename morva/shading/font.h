// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/scene/object.h>
#include <morva/shading/bm_charset.h>
#include <morva/shading/bm_data.h>
#include <morva/shading/font_data.h>

#include <cstddef>
#include <cstdint>

namespace morva {

class Mesh;
class RenderWindow;
class Renderer;
class Texture;

// Draws text, two ways. The bitmap-font path reads a BMFont XML
// description and its atlas, queues strings with a position and a colour,
// lays every queued character out as a textured quad in one vertex buffer
// and draws that buffer with the font's transform. The fixed-function path
// hands a string to the renderer's GLUT bitmap text.
//
// A frame of bitmap-font text: bm_draw_reset, bm_draw_text_2d/3d, then
// bm_update_vb, bind a program and the atlas, bm_render_vb.
class MORVA_API Font : public Object {
public:
    static constexpr size_t kMaxStrings = 512;
    // Room the vertex buffer keeps beyond the characters that made it grow.
    static constexpr uint64_t kVertexBufferHeadroom = 1000;

    Font();
    ~Font() override;

    int _cleanup(Renderer* renderer) override;
    int get_renderer_id() override;
    // Both reach the internal mesh first, then the font itself.
    void set_opengl_2_3_rendering_states(bool gl2, Node* node) override;
    void scale_vertices_position(const vec4& scale, Node* node) override;

    FontData* get_font_data() { return &m_font_data; }
    bool free_font_data() { return true; }
    void set_viewport_info(int x, int y, int width, int height);

    // Description. A failed load leaves the previous charset in place and
    // writes one log line with the reason.
    bool bm_load_charset(const char* path);
    bool bm_load_charset_from_memory(const char* text);
    bool bm_load_charset_from_memory(const char* text, size_t length);
    const BMCharset* bm_get_charset() const { return m_charset; }
    // The atlas image as the description names it; empty without a charset.
    const char* bm_get_charset_image_filename() const;

    // Atlas texture.
    bool bm_load_charset_texture(Renderer* renderer, const char* path);
    bool bm_load_charset_texture_from_memory(Renderer* renderer, unsigned char* data, unsigned long size);
    Texture* bm_get_charset_texture() const { return m_texture; }
    bool bm_release_charset_texture(Renderer* renderer);

    // Text queue: 2D positions are screen-style (y down) and queued at -y.
    bool bm_draw_text_2d(int x, int y, float r, float g, float b, float a, const char* text);
    bool bm_draw_text_3d(float x, float y, float z, float r, float g, float b, float a, const char* text);
    void bm_draw_reset();
    void bm_set_scale(float scale) { m_scale = scale; }
    float bm_get_scale() const { return m_scale; }
    BmData* bm_get_strings() { return &m_strings; }

    // Vertex buffer and drawing.
    bool bm_alloc_vb(Renderer* renderer, uint64_t characters);
    bool bm_free_vb(Renderer* renderer);
    bool bm_update_vb(Renderer* renderer, bool map_buffer);
    bool bm_render_vb(Renderer* renderer);
    uint64_t bm_get_vb_capacity() const { return m_vb_capacity; }
    Mesh* bm_get_mesh() const { return m_mesh; }

    // Fixed-function text at window pixel (x, y) from the top-left of the
    // font's viewport. False without a renderer or window.
    bool bitmap_font_linux_render(Renderer* renderer, RenderWindow* window, int x, int y, float r, float g,
                                  float b, float a, const char* text, size_t length);
    bool bitmap_font_linux_renderf(Renderer* renderer, RenderWindow* window, int x, int y, float r, float g,
                                   float b, float a, const char* format, ...)
        __attribute__((format(printf, 10, 11)));

private:
    // Parses a description and, when it is sound, replaces the charset.
    // `path` is the file it came from, or null.
    bool adopt_charset(const char* text, size_t length, const char* path);
    void release_mesh(Renderer* renderer);
    bool write_quads(void* vertices, uint64_t capacity_vertices);

    FontData m_font_data;
    BmData m_strings;
    BMCharset* m_charset = nullptr;
    Texture* m_texture = nullptr;
    Mesh* m_mesh = nullptr;
    uint64_t m_vb_capacity = 0;
    float m_scale = 1.0f;
};

} // namespace morva
