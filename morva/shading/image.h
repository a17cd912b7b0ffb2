// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/vec.h>

#include <cstdint>

namespace morva {

enum PIXEL_FORMAT : int32_t {
    PIXEL_FORMAT_UNKNOWN = 0,
    PIXEL_FORMAT_RGB_U8 = 1,
    PIXEL_FORMAT_BGR_U8 = 2,
    PIXEL_FORMAT_RGBA_U8 = 3,
    PIXEL_FORMAT_BGRA_U8 = 4,
    PIXEL_FORMAT_RGB_F32 = 5,
    PIXEL_FORMAT_RGBA_F32 = 6,
    PIXEL_FORMAT_R_F32 = 7,
    // Texture and render-target formats only: an Image holds no pixels of these.
    PIXEL_FORMAT_RGB_F16 = 8,
    PIXEL_FORMAT_RGBA_F16 = 9,
    PIXEL_FORMAT_R_F16 = 10,
};

// 1 to 6 give the format of that value, anything else PIXEL_FORMAT_UNKNOWN.
MORVA_API PIXEL_FORMAT ConvertInt2Pf(int value);

// A width x height x depth block of pixels. Byte formats (1-4) live in an
// owned byte buffer, float formats (5-7) in an owned float buffer. A codec
// may instead lend its own decoded buffer ("shared" pixels): the image reads
// it but never frees it; only that codec's free_image_resources does.
//
// Every buffer's size is remembered, so an operation that would read or
// write past a buffer (a layout that does not match the buffer it finds)
// fails instead.
class MORVA_API Image {
public:
    Image() = default;
    Image(const Image& other);
    virtual ~Image();
    Image& operator=(const Image& other);

    bool create(uint64_t width, uint64_t height, uint64_t depth, PIXEL_FORMAT format, bool clear);
    // Frees the owned buffers; shared pixels stay with their codec.
    bool cleanup();

    uint64_t get_width() const { return m_width; }
    uint64_t get_height() const { return m_height; }
    uint64_t get_depth() const { return m_depth; }
    PIXEL_FORMAT get_pixel_format() const { return m_format; }
    int get_pixel_format_size() const;

    // The owned byte pixels, or the shared ones when there are none.
    unsigned char* get_u8_ptr();
    float* get_f32_ptr();
    // Bytes readable through get_u8_ptr(), floats through get_f32_ptr().
    uint64_t get_u8_size() const { return u8_readable(); }
    uint64_t get_f32_size() const { return m_f32_size; }
    unsigned char* get_shared_u8_ptr() { return m_shared_u8; }
    bool has_owned_u8_pixels() const { return m_u8 != nullptr; }
    bool has_owned_f32_pixels() const { return m_f32 != nullptr; }

    // For codecs: lends a decoded buffer of width x height pixels of `format`
    // (a byte format). Owned byte pixels are freed, since they would hide
    // the lent ones. The previous shared pointer is forgotten, not freed.
    bool set_shared_u8_ptr(unsigned char* pixels, uint64_t width, uint64_t height, PIXEL_FORMAT format);
    // For codecs: hands the lent buffer back and forgets it.
    unsigned char* take_shared_u8_ptr();

    // Converts every layer in place.
    bool update_pixel_format(PIXEL_FORMAT format);

    bool update_pixmap_rgb_u8(const unsigned char* src);
    bool update_pixmap_rgba_u8(const unsigned char* src);
    bool update_pixmap_rgb_f32(const float* src);
    bool update_pixmap_rgba_f32(const float* src);

    bool fill_color_rgb_u8(unsigned char r, unsigned char g, unsigned char b);
    bool fill_color_rgba_u8(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    bool fill_color_rgb_f32(float r, float g, float b);
    bool fill_color_rgba_f32(float r, float g, float b, float a);

    bool flip_vertical();
    bool flip_horizontal();

    // Colours in 0-1. Draws min(count, width x height) dots at random places
    // of layer 0 over a background fill; the same seed gives the same dots.
    bool fill_with_noise(uint64_t count, const vec4& background, const vec4& dot, unsigned int seed);
    bool fill_with_noise_rgb_u8(uint64_t count, const vec3u8& background, const vec3u8& dot,
                                unsigned int seed);
    bool fill_with_noise_rgba_u8(uint64_t count, const vec4u8& background, const vec4u8& dot,
                                 unsigned int seed);
    bool fill_with_noise_rgb_f32(uint64_t count, const vec3& background, const vec3& dot, unsigned int seed);
    bool fill_with_noise_rgba_f32(uint64_t count, const vec4& background, const vec4& dot, unsigned int seed);

    // Byte formats take the values as they are (0-255, truncated), float
    // formats as floats.
    bool set_pixel_v2(uint64_t index, const float* values);
    bool set_pixel(uint64_t index, const vec4& value);
    bool set_pixel_1d(uint64_t index, const vec4& value);
    bool set_pixel_2d(uint64_t x, uint64_t y, const vec4& value);
    bool set_pixel_1d_v2(uint64_t index, const float* values);
    bool set_pixel_2d_v2(uint64_t x, uint64_t y, const float* values);

private:
    void free_u8();
    void free_f32();
    void adopt_u8(unsigned char* pixels, uint64_t size);
    void adopt_f32(float* pixels, uint64_t size);
    // Bytes readable through get_u8_ptr().
    uint64_t u8_readable() const;
    uint64_t pixel_count() const { return m_width * m_height; }
    uint64_t layer_pixel_count() const;
    template <typename T>
    bool noise(T* pixels, uint64_t capacity, int channels, const T* background, const T* dot, uint64_t count,
               unsigned int seed);

    uint64_t m_width = 0;
    uint64_t m_height = 0;
    uint64_t m_depth = 0;
    PIXEL_FORMAT m_format = PIXEL_FORMAT_UNKNOWN;
    unsigned char* m_u8 = nullptr;
    float* m_f32 = nullptr;
    unsigned char* m_shared_u8 = nullptr;
    uint64_t m_u8_size = 0;        // bytes
    uint64_t m_f32_size = 0;       // floats
    uint64_t m_shared_u8_size = 0; // bytes
};

} // namespace morva
