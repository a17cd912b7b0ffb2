// SPDX-License-Identifier: MIT
#include <morva/shading/image.h>

#include <morva/math/math_utils.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace morva {

namespace {

// Far beyond any picture a GPU takes, yet below the sizes at which the
// allocator (or a sanitizer's) refuses to even try.
constexpr uint64_t kMaxBufferBytes = uint64_t(1) << 38;

// Relies on the byte formats being the contiguous values 1 to 4 (RGB, BGR, RGBA, BGRA), so
// reordering the enum changes this test and is_float_format together.
bool is_byte_format(PIXEL_FORMAT f) { return f >= PIXEL_FORMAT_RGB_U8 && f <= PIXEL_FORMAT_BGRA_U8; }

// Values 5 to 7 only: the F16 formats (8 to 10) count as neither bytes nor floats here, and
// channels_of gives them 0.
bool is_float_format(PIXEL_FORMAT f) { return f >= PIXEL_FORMAT_RGB_F32 && f <= PIXEL_FORMAT_R_F32; }

// Components per pixel of the formats an Image can hold.
int channels_of(PIXEL_FORMAT f)
{
    // The 0 from the default branch is what create and update_pixel_format test to turn away
    // UNKNOWN and the F16 formats.
    switch (f) {
    case PIXEL_FORMAT_RGB_U8:
    case PIXEL_FORMAT_BGR_U8:
    case PIXEL_FORMAT_RGB_F32:
        return 3;
    case PIXEL_FORMAT_RGBA_U8:
    case PIXEL_FORMAT_BGRA_U8:
    case PIXEL_FORMAT_RGBA_F32:
        return 4;
    case PIXEL_FORMAT_R_F32:
        return 1;
    default:
        return 0;
    }
}

int bytes_per_pixel(PIXEL_FORMAT f)
{
    const int channels = channels_of(f);
    // Floats take four bytes per channel: RGBA_F32 gives 4 x 4 = 16, RGB_U8 gives 3, and a format
    // with no channels gives 0.
    return is_float_format(f) ? channels * int(sizeof(float)) : channels;
}

// a * b * c * d, false when it overflows or passes the buffer limit.
bool checked_size(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t* out)
{
    // Each partial product is checked on its own, so 2^32 x 2^32 x 1 x 1 fails here instead of
    // wrapping round to 0.
    uint64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r) || __builtin_mul_overflow(r, c, &r) ||
        __builtin_mul_overflow(r, d, &r))
        return false;
    // A product that fits in 64 bits can still be refused: 65536 x 65536 x 1 x 16 (RGBA_F32) is
    // exactly 2^36 and passes, while four times that does not.
    if (r > kMaxBufferBytes)
        return false;
    *out = r;
    return true;
}

// Truncation toward zero, keeping the low 8 bits. Floats of magnitude 2^31
// and above are multiples of 256, so their low byte is 0; NaN gives 0 too.
unsigned char to_byte(float v)
{
    // Written as a negated less-than so that NaN, for which every comparison is false, also takes
    // the early return.
    if (!(std::fabs(v) < 2147483648.0f))
        return 0;
    // Going through int64_t keeps negative values defined: -1.5 truncates to -1, whose low byte is
    // 255.
    return static_cast<unsigned char>(static_cast<int64_t>(v) & 0xff);
}

// No clamping: 1.0 gives 255, 2.0 gives 510 whose low byte is 254, and -0.1 gives -25.5, truncated
// to -25, stored as 231.
unsigned char unit_to_byte(float v) { return to_byte(v * 255.0f); }

// 255 maps to exactly 1.0, which unit_to_byte turns back into 255.
float byte_to_unit(unsigned char b) { return static_cast<float>(b) / 255.0f; }

// Tag-only pairs: RGB and BGR (or RGBA and BGRA) share one memory layout here.
bool same_layout(PIXEL_FORMAT a, PIXEL_FORMAT b)
{
    // Only byte formats qualify, so RGB_U8 to BGR_U8 relabels the data without swapping channels,
    // while RGB_U8 to RGB_F32 always converts.
    return is_byte_format(a) && is_byte_format(b) && channels_of(a) == channels_of(b);
}

// Source pixel i as four floats in 0-1 terms; missing channels are 0, a
// missing alpha is 1.
void read_unit_pixel(const unsigned char* u8, const float* f32, int channels, uint64_t i, float out[4])
{
    // Defaults first, then overwritten by the channels the source has: a one-channel R_F32 pixel
    // of 0.3 reads as {0.3, 0, 0, 1}.
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    // The byte pointer wins when both are given; callers pass exactly one of them.
    for (int c = 0; c < channels; ++c)
        out[c] = u8 ? byte_to_unit(u8[i * channels + c]) : f32[i * channels + c];
}

void convert_bytes_to_bytes(const unsigned char* src, int src_ch, unsigned char* dst, int dst_ch, uint64_t n)
{
    // Byte sources have 3 or 4 channels, so the first three always exist; since same_layout
    // catches equal channel counts, this only runs between 3 and 4 channels.
    for (uint64_t i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c)
            dst[i * dst_ch + c] = src[i * src_ch + c];
        // Going from 3 to 4 channels gains an opaque alpha; going from 4 to 3 drops the source
        // alpha.
        if (dst_ch == 4)
            dst[i * 4 + 3] = 255;
    }
}

void convert_to_bytes(const unsigned char* u8, const float* f32, int src_ch, unsigned char* dst, int dst_ch,
                      uint64_t n)
{
    float px[4];
    for (uint64_t i = 0; i < n; ++i) {
        read_unit_pixel(u8, f32, src_ch, i, px);
        // Only the first three unit values become bytes: a one-channel R_F32 source gives {v, 0,
        // 0}.
        for (int c = 0; c < 3; ++c)
            dst[i * dst_ch + c] = unit_to_byte(px[c]);
        // Alpha from floats is always opaque.
        if (dst_ch == 4)
            dst[i * 4 + 3] = 255;
    }
}

void convert_to_floats(const unsigned char* u8, const float* f32, int src_ch, float* dst, int dst_ch,
                       uint64_t n)
{
    float px[4];
    for (uint64_t i = 0; i < n; ++i) {
        read_unit_pixel(u8, f32, src_ch, i, px);
        // Copies as many of the four unit values as the target has, so a byte RGBA source keeps
        // its alpha as a/255, a three-channel source gets alpha 1.0, and R_F32 keeps only the
        // first value.
        for (int c = 0; c < dst_ch; ++c)
            dst[i * dst_ch + c] = px[c];
    }
}

uint64_t random_coordinate(uint64_t limit)
{
    // rnd may return its upper bound itself: such a draw is kept on the last
    // row or column instead of landing past the buffer.
    const float r = Math::rnd(0.0f, static_cast<float>(limit));
    // Negative and NaN draws both fail the comparison and fall to 0; noise only calls this with a
    // non-zero width and height, so limit - 1 below does not wrap.
    const uint64_t v = r > 0.0f ? static_cast<uint64_t>(r) : 0;
    return std::min(v, limit - 1);
}

} // namespace

PIXEL_FORMAT ConvertInt2Pf(int value)
{
    // Maps the enum's numeric values directly: 7 (R_F32) and the F16 values go to UNKNOWN, as 0
    // and negative values do.
    if (value >= 1 && value <= 6)
        return static_cast<PIXEL_FORMAT>(value);
    return PIXEL_FORMAT_UNKNOWN;
}

// Starts from the default member values, so operator= finds no buffers of its own to free.
Image::Image(const Image& other) { *this = other; }

Image::~Image() { cleanup(); }

void Image::free_u8()
{
    // The size is reset together with the pointer, so u8_readable and the bounds checks never see
    // a stale length.
    delete[] m_u8;
    m_u8 = nullptr;
    m_u8_size = 0;
}

void Image::free_f32()
{
    delete[] m_f32;
    m_f32 = nullptr;
    m_f32_size = 0;
}

void Image::adopt_u8(unsigned char* pixels, uint64_t size)
{
    // Takes ownership of a new[] buffer and releases the previous owned one first; the lent
    // pointer is left untouched.
    free_u8();
    m_u8 = pixels;
    m_u8_size = size;
}

void Image::adopt_f32(float* pixels, uint64_t size)
{
    free_f32();
    m_f32 = pixels;
    m_f32_size = size;
}

// Owned bytes hide lent ones: when both exist, reads go through m_u8 and its size.
uint64_t Image::u8_readable() const { return m_u8 ? m_u8_size : (m_shared_u8 ? m_shared_u8_size : 0); }

uint64_t Image::layer_pixel_count() const
{
    // A picture lent by a codec to a fresh image may carry depth 0: it still
    // has its one layer.
    return pixel_count() * std::max<uint64_t>(m_depth, 1);
}

Image& Image::operator=(const Image& other)
{
    if (this == &other)
        return *this;
    // The copy owns its pixels whatever the source held; a codec's lent
    // buffer is copied too, so that it stays lent to one image only. The
    // buffer that matches the format wins over a stale one of the other kind.
    const bool has_bytes = other.m_u8 || other.m_shared_u8;
    // An RGBA_U8 image that still holds a float buffer copies its bytes, and an RGB_F32 image
    // copies its floats even if bytes remain; only one kind is ever copied.
    const bool take_floats = other.m_f32 && (is_float_format(other.m_format) || !has_bytes);
    unsigned char* u8 = nullptr;
    float* f32 = nullptr;
    uint64_t size = 0;
    if (take_floats) {
        size = other.m_f32_size;
        // If this allocation fails, the copy still takes the size and format below but ends with
        // no pixels, so get_u8_ptr or get_f32_ptr returns null.
        f32 = new (std::nothrow) float[size];
        if (f32)
            std::memcpy(f32, other.m_f32, size * sizeof(float));
    } else if (has_bytes) {
        size = other.u8_readable();
        u8 = new (std::nothrow) unsigned char[size];
        if (u8)
            std::memcpy(u8, other.m_u8 ? other.m_u8 : other.m_shared_u8, size);
    }
    // Runs only after the new buffer is filled from other. cleanup leaves a buffer lent to this
    // image in place, and the owned bytes adopted below take priority over it in reads.
    cleanup();
    m_width = other.m_width;
    m_height = other.m_height;
    m_depth = other.m_depth;
    m_format = other.m_format;
    // size counts bytes or floats, depending on which of the two pointers was filled.
    if (u8)
        adopt_u8(u8, size);
    if (f32)
        adopt_f32(f32, size);
    return *this;
}

bool Image::create(uint64_t width, uint64_t height, uint64_t depth, PIXEL_FORMAT format, bool clear)
{
    const int channels = channels_of(format);
    if (channels == 0)
        return false;
    const bool floats = is_float_format(format);
    uint64_t bytes = 0;
    // 640 x 480 x 1 RGBA_F32 gives 640 * 480 * 16 = 4915200 bytes, which the division below turns
    // into 1228800 floats.
    if (!checked_size(width, height, depth, uint64_t(bytes_per_pixel(format)), &bytes))
        return false;
    const uint64_t elements = floats ? bytes / sizeof(float) : bytes;
    if (floats) {
        // The nothrow new makes an oversized request return false instead of throwing; the old
        // buffers and dimensions stay as they were.
        float* pixels = new (std::nothrow) float[elements];
        if (!pixels)
            return false;
        if (clear)
            std::fill(pixels, pixels + elements, 0.0f);
        // Only the old float buffer is released, so an earlier byte buffer stays alongside;
        // operator= and update_pixel_format pick the buffer that matches m_format.
        adopt_f32(pixels, elements);
    } else {
        unsigned char* pixels = new (std::nothrow) unsigned char[elements];
        if (!pixels)
            return false;
        if (clear)
            std::memset(pixels, 0, elements);
        // Four-byte images start as a visible yellow, cleared or not.
        for (uint64_t i = 0; channels == 4 && i + 4 <= elements; i += 4) {
            pixels[i] = 255;
            pixels[i + 1] = 255;
            pixels[i + 2] = 0;
            pixels[i + 3] = 1;
        }
        adopt_u8(pixels, elements);
    }
    // Dimensions and format change only once the buffer is in place, so a failed create leaves the
    // image as it was.
    m_width = width;
    m_height = height;
    m_depth = depth;
    m_format = format;
    return true;
}

// Always reports success; the lent pointer and the dimensions stay as they were.
bool Image::cleanup()
{
    free_u8();
    free_f32();
    return true;
}

int Image::get_pixel_format_size() const { return bytes_per_pixel(m_format); }

// Uses the same priority as u8_readable, so this pointer and get_u8_size always describe the same
// buffer.
unsigned char* Image::get_u8_ptr() { return m_u8 ? m_u8 : m_shared_u8; }

float* Image::get_f32_ptr() { return m_f32; }

bool Image::set_shared_u8_ptr(unsigned char* pixels, uint64_t width, uint64_t height, PIXEL_FORMAT format)
{
    uint64_t bytes = 0;
    // Depth is fixed at 1 and the size is width x height x bytes per pixel: a 1920 x 1080 RGB_U8
    // picture lends 6220800 bytes.
    if (!pixels || !is_byte_format(format) ||
        !checked_size(width, height, 1, uint64_t(bytes_per_pixel(format)), &bytes))
        return false;
    // Owned bytes would take priority in get_u8_ptr, so they are freed; the float buffer is kept.
    free_u8();
    // A pointer lent earlier is overwritten without being freed, which is why the codec hands it
    // back through free_image_resources first.
    m_shared_u8 = pixels;
    m_shared_u8_size = bytes;
    m_width = width;
    m_height = height;
    m_depth = 1;
    m_format = format;
    return true;
}

unsigned char* Image::take_shared_u8_ptr()
{
    // The caller takes over the buffer; dimensions and format are left as they were.
    unsigned char* pixels = m_shared_u8;
    m_shared_u8 = nullptr;
    m_shared_u8_size = 0;
    return pixels;
}

bool Image::update_pixel_format(PIXEL_FORMAT target)
{
    if (target == m_format)
        return true;
    if (channels_of(target) == 0)
        return false;
    // UNKNOWN has no layout to convert, so only the tag changes; pairs such as RGBA_U8 and BGRA_U8
    // are relabelled in place without reordering channels.
    if (m_format == PIXEL_FORMAT_UNKNOWN || same_layout(m_format, target)) {
        m_format = target;
        return true;
    }
    const int src_ch = channels_of(m_format);
    if (src_ch == 0)
        return false;
    const int dst_ch = channels_of(target);
    // Covers every depth layer, with depth 0 counted as one layer.
    const uint64_t n = layer_pixel_count();
    uint64_t dst_elements = 0;
    // A 100 x 100 x 2 RGB_U8 image going to RGBA_F32 has n = 20000, so 20000 * 4 * 4 = 320000
    // bytes, which the division below turns into 80000 floats.
    if (!checked_size(n, uint64_t(dst_ch), 1, is_float_format(target) ? sizeof(float) : 1, &dst_elements))
        return false;
    if (is_float_format(target))
        dst_elements /= sizeof(float);

    const bool src_floats = is_float_format(m_format);
    // A byte source may be the lent buffer; it is only read, and the result is always an owned
    // buffer.
    const unsigned char* src_u8 = src_floats ? nullptr : get_u8_ptr();
    const float* src_f32 = src_floats ? m_f32 : nullptr;
    const uint64_t src_available = src_floats ? m_f32_size : u8_readable();
    // Refuses when the buffer holds fewer elements than the dimensions call for, such as the empty
    // copy left by a failed allocation in operator=.
    if ((!src_u8 && !src_f32) || src_available < n * uint64_t(src_ch))
        return false;

    if (is_float_format(target)) {
        float* dst = new (std::nothrow) float[dst_elements];
        if (!dst)
            return false;
        convert_to_floats(src_u8, src_f32, src_ch, dst, dst_ch, n);
        // Only owned source bytes are freed here; a lent buffer stays with its codec. A float
        // source is replaced by adopt_f32 once the conversion has read it.
        if (!src_floats)
            free_u8();
        adopt_f32(dst, dst_elements);
    } else {
        unsigned char* dst = new (std::nothrow) unsigned char[dst_elements];
        if (!dst)
            return false;
        // Byte sources are copied as they are; only float sources go through the x 255 truncation.
        if (src_u8)
            convert_bytes_to_bytes(src_u8, src_ch, dst, dst_ch, n);
        else
            convert_to_bytes(nullptr, src_f32, src_ch, dst, dst_ch, n);
        if (src_floats)
            free_f32();
        adopt_u8(dst, dst_elements);
    }
    // The format changes last, so every failure above leaves the image as it was.
    m_format = target;
    return true;
}

bool Image::update_pixmap_rgb_u8(const unsigned char* src)
{
    // Copies one layer of width x height x 3 into the owned bytes, whatever m_format and the depth
    // are; lent pixels make this fail because m_u8 is then null.
    const uint64_t n = pixel_count() * 3;
    if (!src || !m_u8 || m_u8_size < n)
        return false;
    std::memcpy(m_u8, src, n);
    return true;
}

bool Image::update_pixmap_rgba_u8(const unsigned char* src)
{
    const uint64_t n = pixel_count() * 4;
    if (!src || !m_u8 || m_u8_size < n)
        return false;
    std::memcpy(m_u8, src, n);
    return true;
}

bool Image::update_pixmap_rgb_f32(const float* src)
{
    const uint64_t n = pixel_count() * 3;
    if (!src || !m_f32 || m_f32_size < n)
        return false;
    // n counts floats, hence the sizeof(float) in the copy.
    std::memcpy(m_f32, src, n * sizeof(float));
    return true;
}

bool Image::update_pixmap_rgba_f32(const float* src)
{
    const uint64_t n = pixel_count() * 4;
    if (!src || !m_f32 || m_f32_size < n)
        return false;
    std::memcpy(m_f32, src, n * sizeof(float));
    return true;
}

namespace {

template <typename T>
bool fill_pixels(T* pixels, uint64_t capacity, uint64_t count, const T* color, int channels)
{
    // capacity is in elements of T and count is in pixels; a count of 0 succeeds without writing
    // anything.
    if (!pixels || capacity < count * uint64_t(channels))
        return false;
    for (uint64_t i = 0; i < count; ++i)
        std::memcpy(pixels + i * channels, color, sizeof(T) * channels);
    return true;
}

} // namespace

bool Image::fill_color_rgb_u8(unsigned char r, unsigned char g, unsigned char b)
{
    const unsigned char color[3] = {r, g, b};
    // Writes only the owned byte buffer, so an image whose bytes are lent fails because m_u8 is
    // null.
    return fill_pixels(m_u8, m_u8_size, pixel_count(), color, 3);
}

bool Image::fill_color_rgba_u8(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    const unsigned char color[4] = {r, g, b, a};
    return fill_pixels(m_u8, m_u8_size, pixel_count(), color, 4);
}

bool Image::fill_color_rgb_f32(float r, float g, float b)
{
    const float color[3] = {r, g, b};
    return fill_pixels(m_f32, m_f32_size, pixel_count(), color, 3);
}

bool Image::fill_color_rgba_f32(float r, float g, float b, float a)
{
    const float color[4] = {r, g, b, a};
    return fill_pixels(m_f32, m_f32_size, pixel_count(), color, 4);
}

namespace {

// std::swap_ranges swaps the two rows element by element, so no row-sized scratch buffer is
// needed.
void swap_bytes(unsigned char* a, unsigned char* b, uint64_t n) { std::swap_ranges(a, a + n, b); }

// One pixel is at most 16 bytes (four floats).
void swap_pixel(unsigned char* a, unsigned char* b, uint64_t bpp)
{
    // 16 bytes holds the widest pixel here, RGBA_F32 at 4 x 4; flip_horizontal admits only formats
    // 1 to 6, so bpp never exceeds this.
    unsigned char tmp[16];
    std::memcpy(tmp, a, bpp);
    std::memcpy(a, b, bpp);
    std::memcpy(b, tmp, bpp);
}

} // namespace

bool Image::flip_vertical()
{
    // Formats 1 to 6 only: R_F32 and UNKNOWN are refused.
    if (m_format < PIXEL_FORMAT_RGB_U8 || m_format > PIXEL_FORMAT_RGBA_F32)
        return false;
    // Both kinds are worked on as raw bytes: the float buffer is viewed as bytes and its size
    // converted to match.
    unsigned char* data = is_float_format(m_format) ? reinterpret_cast<unsigned char*>(m_f32) : m_u8;
    const uint64_t size = is_float_format(m_format) ? m_f32_size * sizeof(float) : m_u8_size;
    const uint64_t row = m_width * uint64_t(bytes_per_pixel(m_format));
    if (!data || size < row * m_height)
        return false;
    // Only the rows of the first layer are swapped; with an odd height the middle row stays, so a
    // height of 5 swaps rows 0 and 4, then 1 and 3.
    for (uint64_t j = 0; j < m_height / 2; ++j)
        swap_bytes(data + j * row, data + (m_height - 1 - j) * row, row);
    return true;
}

bool Image::flip_horizontal()
{
    if (m_format < PIXEL_FORMAT_RGB_U8 || m_format > PIXEL_FORMAT_RGBA_F32)
        return false;
    unsigned char* data = is_float_format(m_format) ? reinterpret_cast<unsigned char*>(m_f32) : m_u8;
    const uint64_t size = is_float_format(m_format) ? m_f32_size * sizeof(float) : m_u8_size;
    const uint64_t bpp = uint64_t(bytes_per_pixel(m_format));
    const uint64_t row = m_width * bpp;
    if (!data || size < row * m_height)
        return false;
    for (uint64_t y = 0; y < m_height; ++y) {
        unsigned char* line = data + y * row;
        // Whole pixels swap, pixel i with pixel width-1-i, so the order of channels inside each
        // pixel is kept.
        for (uint64_t i = 0; i < m_width / 2; ++i)
            swap_pixel(line + i * bpp, line + (m_width - 1 - i) * bpp, bpp);
    }
    return true;
}

template <typename T>
bool Image::noise(T* pixels, uint64_t capacity, int channels, const T* background, const T* dot,
                  uint64_t count, unsigned int seed)
{
    const uint64_t n = pixel_count();
    // The background covers width x height pixels of the first layer, and fill_pixels also
    // supplies the null and size checks, so a failure returns before the generator is seeded.
    if (!fill_pixels(pixels, capacity, n, background, channels))
        return false;
    // Seeding right before the draws is what makes equal seeds give equal dots.
    Math::srnd(seed);
    // At most one dot per pixel of the layer, though two draws can land on the same place.
    const uint64_t dots = std::min(count, n);
    for (uint64_t i = 0; i < dots; ++i) {
        // x is drawn before y for each dot, so swapping the two calls would change the pattern a
        // given seed produces.
        const uint64_t x = random_coordinate(m_width);
        const uint64_t y = random_coordinate(m_height);
        std::memcpy(pixels + (x + y * m_width) * channels, dot, sizeof(T) * channels);
    }
    return true;
}

bool Image::fill_with_noise(uint64_t count, const vec4& background, const vec4& dot, unsigned int seed)
{
    // The first vector component goes to the first stored channel whatever the tag says; R_F32
    // falls to the default and fails.
    switch (m_format) {
    case PIXEL_FORMAT_RGB_U8:
    case PIXEL_FORMAT_BGR_U8:
        // Unit colours go through unit_to_byte, so 1.0 becomes 255 and values out of range wrap
        // instead of clamping.
        return fill_with_noise_rgb_u8(
            count, vec3u8(unit_to_byte(background.x), unit_to_byte(background.y), unit_to_byte(background.z)),
            vec3u8(unit_to_byte(dot.x), unit_to_byte(dot.y), unit_to_byte(dot.z)), seed);
    case PIXEL_FORMAT_RGBA_U8:
    case PIXEL_FORMAT_BGRA_U8:
        return fill_with_noise_rgba_u8(
            count,
            vec4u8(unit_to_byte(background.x), unit_to_byte(background.y), unit_to_byte(background.z),
                   unit_to_byte(background.w)),
            vec4u8(unit_to_byte(dot.x), unit_to_byte(dot.y), unit_to_byte(dot.z), unit_to_byte(dot.w)), seed);
    case PIXEL_FORMAT_RGB_F32:
        // The w components are dropped for three-channel floats.
        return fill_with_noise_rgb_f32(count, background.get_vec3(), dot.get_vec3(), seed);
    case PIXEL_FORMAT_RGBA_F32:
        return fill_with_noise_rgba_f32(count, background, dot, seed);
    default:
        return false;
    }
}

bool Image::fill_with_noise_rgb_u8(uint64_t count, const vec3u8& background, const vec3u8& dot,
                                   unsigned int seed)
{
    const unsigned char bg[3] = {background.x, background.y, background.z};
    const unsigned char fg[3] = {dot.x, dot.y, dot.z};
    return noise(m_u8, m_u8_size, 3, bg, fg, count, seed);
}

bool Image::fill_with_noise_rgba_u8(uint64_t count, const vec4u8& background, const vec4u8& dot,
                                    unsigned int seed)
{
    const unsigned char bg[4] = {background.x, background.y, background.z, background.w};
    const unsigned char fg[4] = {dot.x, dot.y, dot.z, dot.w};
    return noise(m_u8, m_u8_size, 4, bg, fg, count, seed);
}

bool Image::fill_with_noise_rgb_f32(uint64_t count, const vec3& background, const vec3& dot,
                                    unsigned int seed)
{
    const float bg[3] = {background.x, background.y, background.z};
    const float fg[3] = {dot.x, dot.y, dot.z};
    return noise(m_f32, m_f32_size, 3, bg, fg, count, seed);
}

bool Image::fill_with_noise_rgba_f32(uint64_t count, const vec4& background, const vec4& dot,
                                     unsigned int seed)
{
    const float bg[4] = {background.x, background.y, background.z, background.w};
    const float fg[4] = {dot.x, dot.y, dot.z, dot.w};
    return noise(m_f32, m_f32_size, 4, bg, fg, count, seed);
}

bool Image::set_pixel_v2(uint64_t index, const float* values)
{
    // index counts pixels over all layers; with depth 0, every index is rejected.
    if (!values || index >= pixel_count() * m_depth)
        return false;
    const int channels = channels_of(m_format);
    if (is_byte_format(m_format)) {
        // (index + 1) * channels must fit, so the last element written is inside the buffer.
        if (!m_u8 || m_u8_size < (index + 1) * channels)
            return false;
        for (int c = 0; c < channels; ++c)
            m_u8[index * channels + c] = to_byte(values[c]);
        return true;
    }
    // R_F32 is not written and returns false.
    if (m_format != PIXEL_FORMAT_RGB_F32 && m_format != PIXEL_FORMAT_RGBA_F32)
        return false;
    if (!m_f32 || m_f32_size < (index + 1) * channels)
        return false;
    for (int c = 0; c < channels; ++c)
        m_f32[index * channels + c] = values[c];
    return true;
}

bool Image::set_pixel(uint64_t index, const vec4& value)
{
    // A vec4 always supplies four values, enough for any format that set_pixel_v2 accepts.
    const float values[4] = {value.x, value.y, value.z, value.w};
    return set_pixel_v2(index, values);
}

bool Image::set_pixel_1d(uint64_t index, const vec4& value) { return set_pixel(index, value); }

bool Image::set_pixel_2d(uint64_t x, uint64_t y, const vec4& value)
{
    // Row-major with rows of m_width; a y past the height lands in later layers as long as the
    // flat index stays below width x height x depth.
    return set_pixel(x + y * m_width, value);
}

bool Image::set_pixel_1d_v2(uint64_t index, const float* values) { return set_pixel_v2(index, values); }

bool Image::set_pixel_2d_v2(uint64_t x, uint64_t y, const float* values)
{
    return set_pixel_v2(x + y * m_width, values);
}

} // namespace morva
