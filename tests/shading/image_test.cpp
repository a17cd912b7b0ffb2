// SPDX-License-Identifier: MIT
#include <morva/shading/image.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace morva;

namespace {

// A generic pixel value that the helpers below write into any format. Byte formats take the
// numbers as byte values, and float formats take them as they are. Components past the format's
// channel count are ignored.
struct Pixel {
    float c[4];
};

// Treats every enumerator from RGB_F32 through R_F32 as a float format, so it depends on the order
// of the enumeration rather than on a list of names.
bool is_float(PIXEL_FORMAT f) { return f >= PIXEL_FORMAT_RGB_F32 && f <= PIXEL_FORMAT_R_F32; }

// Gives the components per pixel. The default also catches any format not listed, such as the RGBA
// byte and float formats, so those count as four.
int channels(PIXEL_FORMAT f)
{
    switch (f) {
    case PIXEL_FORMAT_RGB_U8:
    case PIXEL_FORMAT_BGR_U8:
    case PIXEL_FORMAT_RGB_F32:
        return 3;
    case PIXEL_FORMAT_R_F32:
        return 1;
    default:
        return 4;
    }
}

// Component c of pixel i, whatever the buffer kind.
float component(Image& img, uint64_t i, int c)
{
    // Pixels are packed with no row padding, and layers follow one another in one buffer. So
    // component c of pixel i sits at i * ch + c; for example, pixel 3, channel 2 of an RGB image
    // is element 11.
    const int ch = channels(img.get_pixel_format());
    if (is_float(img.get_pixel_format()))
        return img.get_f32_ptr()[i * ch + c];
    // A byte is returned as its plain value, not scaled to 0..1, so tests compare byte formats
    // against whole numbers such as 51.
    return img.get_u8_ptr()[i * ch + c];
}

void write_component(Image& img, uint64_t i, int c, float v)
{
    const int ch = channels(img.get_pixel_format());
    // The cast truncates toward zero; callers give byte formats whole numbers that fit in a byte.
    if (is_float(img.get_pixel_format()))
        img.get_f32_ptr()[i * ch + c] = v;
    else
        img.get_u8_ptr()[i * ch + c] = static_cast<unsigned char>(v);
}

// An image of `format`, every pixel of every layer set to `px`.
void make_uniform(Image& img, PIXEL_FORMAT format, uint64_t w, uint64_t h, uint64_t d, const Pixel& px)
{
    // The clear flag does not matter here, because every component of all w * h * d pixels, across
    // every layer, is overwritten straight after.
    ASSERT_TRUE(img.create(w, h, d, format, true));
    for (uint64_t i = 0; i < w * h * d; ++i)
        for (int c = 0; c < channels(format); ++c)
            write_component(img, i, c, px.c[c]);
}

} // namespace

// ConvertInt2Pf maps 1 to 6 onto formats, and every other value, negative or too large, onto
// UNKNOWN. In the size table, a 3 x 2 x 2 image holds 12 pixels, so the buffer holds 12 times the
// bytes per pixel; for example, RGBA_F32 gives 16 * 12 = 192 bytes. get_f32_size counts floats,
// not bytes, so it is scaled by sizeof(float). Only the buffer that matches the format's kind is
// non-null.
TEST(ImagePixelFormat, IntegersAndSizes)
{
    const struct {
        int value;
        PIXEL_FORMAT format;
    } ints[] = {{-1, PIXEL_FORMAT_UNKNOWN}, {0, PIXEL_FORMAT_UNKNOWN},  {1, PIXEL_FORMAT_RGB_U8},
                {2, PIXEL_FORMAT_BGR_U8},   {3, PIXEL_FORMAT_RGBA_U8},  {4, PIXEL_FORMAT_BGRA_U8},
                {5, PIXEL_FORMAT_RGB_F32},  {6, PIXEL_FORMAT_RGBA_F32}, {7, PIXEL_FORMAT_UNKNOWN},
                {8, PIXEL_FORMAT_UNKNOWN},  {100, PIXEL_FORMAT_UNKNOWN}};
    for (const auto& t : ints)
        EXPECT_EQ(ConvertInt2Pf(t.value), t.format) << t.value;

    const struct {
        PIXEL_FORMAT format;
        int size;
        bool floats;
    } sizes[] = {{PIXEL_FORMAT_RGB_U8, 3, false},  {PIXEL_FORMAT_BGR_U8, 3, false},
                 {PIXEL_FORMAT_RGBA_U8, 4, false}, {PIXEL_FORMAT_BGRA_U8, 4, false},
                 {PIXEL_FORMAT_RGB_F32, 12, true}, {PIXEL_FORMAT_RGBA_F32, 16, true},
                 {PIXEL_FORMAT_R_F32, 4, true}};
    for (const auto& t : sizes) {
        Image img;
        ASSERT_TRUE(img.create(3, 2, 2, t.format, true)) << t.format;
        EXPECT_EQ(img.get_pixel_format_size(), t.size) << t.format;
        EXPECT_EQ(img.get_pixel_format(), t.format);
        EXPECT_EQ(img.get_depth(), 2u);
        if (t.floats) {
            EXPECT_EQ(img.get_f32_size() * sizeof(float), 12u * t.size);
            EXPECT_EQ(img.get_u8_ptr(), nullptr);
        } else {
            EXPECT_EQ(img.get_u8_size(), 12u * t.size);
            EXPECT_EQ(img.get_f32_ptr(), nullptr);
        }
    }
    // An image with no format reports zero bytes per pixel.
    EXPECT_EQ(Image().get_pixel_format_size(), 0);
}

// Four-byte formats come out of create with every pixel at 255, 255, 0, 1 whatever the clear flag
// says. Three-byte and float formats are zeroed when clear is true.
TEST(ImageCreate, FourByteImagesStartYellowOthersZeroWhenCleared)
{
    for (PIXEL_FORMAT f : {PIXEL_FORMAT_RGBA_U8, PIXEL_FORMAT_BGRA_U8}) {
        for (bool clear : {true, false}) {
            Image img;
            ASSERT_TRUE(img.create(4, 4, 1, f, clear));
            for (int i = 0; i < 16; ++i) {
                const unsigned char* p = img.get_u8_ptr() + i * 4;
                ASSERT_EQ(p[0], 255);
                ASSERT_EQ(p[1], 255);
                ASSERT_EQ(p[2], 0);
                ASSERT_EQ(p[3], 1);
            }
        }
    }
    Image rgb;
    ASSERT_TRUE(rgb.create(2, 2, 1, PIXEL_FORMAT_RGB_U8, true));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(rgb.get_u8_ptr()[i], 0);
    Image f;
    ASSERT_TRUE(f.create(2, 2, 1, PIXEL_FORMAT_RGBA_F32, true));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(f.get_f32_ptr()[i], 0.0f);
}

// A refused create must leave the old buffer, size and format as they were. Refused formats
// include UNKNOWN, the F16 formats and an enum value beyond the list.
TEST(ImageCreate, RefusedFormatsAndSizesChangeNothing)
{
    Image img;
    ASSERT_TRUE(img.create(2, 2, 1, PIXEL_FORMAT_RGB_U8, true));
    unsigned char* before = img.get_u8_ptr();
    for (PIXEL_FORMAT f : {PIXEL_FORMAT_UNKNOWN, PIXEL_FORMAT_RGB_F16, PIXEL_FORMAT_RGBA_F16,
                           PIXEL_FORMAT_R_F16, static_cast<PIXEL_FORMAT>(42)})
        EXPECT_FALSE(img.create(8, 8, 1, f, true)) << f;
    // huge times huge does not fit in 64 bits. The second size asks for 2^40 RGBA_F32 pixels, or
    // 2^44 bytes. Both are refused.
    const uint64_t huge = std::numeric_limits<uint64_t>::max() / 2;
    EXPECT_FALSE(img.create(huge, huge, 1, PIXEL_FORMAT_RGB_U8, false));
    EXPECT_FALSE(img.create(uint64_t(1) << 40, 1, 1, PIXEL_FORMAT_RGBA_F32, false));
    EXPECT_EQ(img.get_u8_ptr(), before);
    EXPECT_EQ(img.get_width(), 2u);
    EXPECT_EQ(img.get_pixel_format(), PIXEL_FORMAT_RGB_U8);
}

// Creating a float image keeps the earlier byte buffer owned. Only cleanup releases both kinds and
// clears the byte pointer.
TEST(ImageCreate, KeepsTheOtherKindOfBufferAndCleanupFreesBoth)
{
    Image img;
    ASSERT_TRUE(img.create(2, 2, 1, PIXEL_FORMAT_RGB_U8, true));
    ASSERT_TRUE(img.create(2, 2, 1, PIXEL_FORMAT_RGB_F32, true));
    EXPECT_TRUE(img.has_owned_u8_pixels());
    EXPECT_TRUE(img.has_owned_f32_pixels());
    EXPECT_TRUE(img.cleanup());
    EXPECT_FALSE(img.has_owned_u8_pixels());
    EXPECT_FALSE(img.has_owned_f32_pixels());
    EXPECT_EQ(img.get_u8_ptr(), nullptr);
}

// One pixel in, one pixel out, for every pair of formats; the image has two
// layers, so every layer must come out converted.
TEST(ImageUpdatePixelFormat, EveryConversionOnEveryLayer)
{
    const Pixel bytes = {{51, 102, 204, 153}};
    const Pixel floats = {{0.2f, 1.5f, 0.5f, 0.25f}};
    const Pixel red = {{0.6f, 0, 0, 0}};
    // The expected float for a byte b is b / 255, for example 51 / 255 = 0.2.
    const float k2 = 51 / 255.0f, k4 = 102 / 255.0f, k8 = 204 / 255.0f, k6 = 153 / 255.0f;
    // The rules the table pins down. Bytes become floats by dividing by 255, and floats become
    // bytes by multiplying by 255, truncating and keeping the low byte; for example, 0.6 * 255
    // gives 153. A missing alpha is filled with 255 for bytes or 1.0 for floats. Extra channels
    // are dropped, R_F32 keeps only red, and BGR-tagged data is not reordered. Slots past the
    // target's channel count are not compared.
    const struct {
        PIXEL_FORMAT from;
        Pixel in;
        PIXEL_FORMAT to;
        Pixel out;
    } cases[] = {
        {PIXEL_FORMAT_RGB_U8, bytes, PIXEL_FORMAT_RGBA_U8, {{51, 102, 204, 255}}},
        {PIXEL_FORMAT_RGB_U8, bytes, PIXEL_FORMAT_BGRA_U8, {{51, 102, 204, 255}}},
        {PIXEL_FORMAT_BGR_U8, bytes, PIXEL_FORMAT_RGBA_U8, {{51, 102, 204, 255}}},
        {PIXEL_FORMAT_RGB_U8, bytes, PIXEL_FORMAT_RGB_F32, {{k2, k4, k8, 0}}},
        {PIXEL_FORMAT_RGB_U8, bytes, PIXEL_FORMAT_RGBA_F32, {{k2, k4, k8, 1.0f}}},
        {PIXEL_FORMAT_RGB_U8, bytes, PIXEL_FORMAT_R_F32, {{k2, 0, 0, 0}}},
        {PIXEL_FORMAT_RGBA_U8, bytes, PIXEL_FORMAT_RGB_U8, {{51, 102, 204, 0}}},
        {PIXEL_FORMAT_BGRA_U8, bytes, PIXEL_FORMAT_BGR_U8, {{51, 102, 204, 0}}},
        {PIXEL_FORMAT_RGBA_U8, bytes, PIXEL_FORMAT_RGB_F32, {{k2, k4, k8, 0}}},
        {PIXEL_FORMAT_RGBA_U8, bytes, PIXEL_FORMAT_RGBA_F32, {{k2, k4, k8, k6}}},
        {PIXEL_FORMAT_RGBA_U8, bytes, PIXEL_FORMAT_R_F32, {{k2, 0, 0, 0}}},
        // 1.5 x 255 = 382 keeps its low byte, 126; 0.5 x 255 truncates to 127.
        {PIXEL_FORMAT_RGB_F32, floats, PIXEL_FORMAT_RGB_U8, {{51, 126, 127, 0}}},
        {PIXEL_FORMAT_RGB_F32, floats, PIXEL_FORMAT_RGBA_U8, {{51, 126, 127, 255}}},
        {PIXEL_FORMAT_RGB_F32, floats, PIXEL_FORMAT_RGBA_F32, {{0.2f, 1.5f, 0.5f, 1.0f}}},
        {PIXEL_FORMAT_RGB_F32, floats, PIXEL_FORMAT_R_F32, {{0.2f, 0, 0, 0}}},
        {PIXEL_FORMAT_RGBA_F32, floats, PIXEL_FORMAT_RGB_U8, {{51, 126, 127, 0}}},
        {PIXEL_FORMAT_RGBA_F32, floats, PIXEL_FORMAT_BGRA_U8, {{51, 126, 127, 255}}},
        {PIXEL_FORMAT_RGBA_F32, floats, PIXEL_FORMAT_RGB_F32, {{0.2f, 1.5f, 0.5f, 0}}},
        {PIXEL_FORMAT_RGBA_F32, floats, PIXEL_FORMAT_R_F32, {{0.2f, 0, 0, 0}}},
        {PIXEL_FORMAT_R_F32, red, PIXEL_FORMAT_RGB_U8, {{153, 0, 0, 0}}},
        {PIXEL_FORMAT_R_F32, red, PIXEL_FORMAT_RGBA_U8, {{153, 0, 0, 255}}},
        {PIXEL_FORMAT_R_F32, red, PIXEL_FORMAT_RGB_F32, {{0.6f, 0, 0, 0}}},
        {PIXEL_FORMAT_R_F32, red, PIXEL_FORMAT_RGBA_F32, {{0.6f, 0, 0, 1.0f}}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << "from " << t.from << " to " << t.to);
        Image img;
        // The image is 2 x 1 with 2 layers, so 4 pixels. After conversion the buffer holds 4 *
        // channels components, and the buffer of the other kind is no longer owned.
        make_uniform(img, t.from, 2, 1, 2, t.in);
        ASSERT_TRUE(img.update_pixel_format(t.to));
        ASSERT_EQ(img.get_pixel_format(), t.to);
        ASSERT_EQ(img.get_depth(), 2u);
        if (is_float(t.to)) {
            ASSERT_EQ(img.get_f32_size(), 4u * channels(t.to));
            EXPECT_EQ(img.has_owned_u8_pixels(), false);
        } else {
            ASSERT_EQ(img.get_u8_size(), 4u * channels(t.to));
            EXPECT_EQ(img.has_owned_f32_pixels(), false);
        }
        for (uint64_t i = 0; i < 4; ++i)
            for (int c = 0; c < channels(t.to); ++c)
                EXPECT_FLOAT_EQ(component(img, i, c), t.out.c[c]) << "pixel " << i << " channel " << c;
    }
}

// The 6 pixels across 3 layers hold bytes 1 to 18. Expanding to RGBA must keep each triple in
// place and append 255; for example, pixel 5 becomes 16, 17, 18, 255.
TEST(ImageUpdatePixelFormat, LayersKeepTheirOrder)
{
    Image img;
    ASSERT_TRUE(img.create(2, 1, 3, PIXEL_FORMAT_RGB_U8, true));
    for (int i = 0; i < 18; ++i)
        img.get_u8_ptr()[i] = static_cast<unsigned char>(i + 1);
    ASSERT_TRUE(img.update_pixel_format(PIXEL_FORMAT_RGBA_U8));
    const unsigned char* p = img.get_u8_ptr();
    for (int px = 0; px < 6; ++px) {
        EXPECT_EQ(p[px * 4 + 0], px * 3 + 1);
        EXPECT_EQ(p[px * 4 + 1], px * 3 + 2);
        EXPECT_EQ(p[px * 4 + 2], px * 3 + 3);
        EXPECT_EQ(p[px * 4 + 3], 255);
    }
}

// Switching between the RGB and BGR tags of the same size keeps the same buffer. Asking for the
// current format again still succeeds. Refused targets leave the tag and the buffer alone.
TEST(ImageUpdatePixelFormat, TagOnlyChangesAndRefusals)
{
    Image img;
    make_uniform(img, PIXEL_FORMAT_RGB_U8, 2, 2, 1, Pixel{{1, 2, 3, 0}});
    unsigned char* before = img.get_u8_ptr();
    // RGB and BGR differ only in name: the bytes are not reordered.
    ASSERT_TRUE(img.update_pixel_format(PIXEL_FORMAT_BGR_U8));
    EXPECT_EQ(img.get_pixel_format(), PIXEL_FORMAT_BGR_U8);
    EXPECT_EQ(img.get_u8_ptr(), before);
    EXPECT_EQ(before[0], 1);
    EXPECT_EQ(before[2], 3);
    EXPECT_TRUE(img.update_pixel_format(PIXEL_FORMAT_BGR_U8));

    for (PIXEL_FORMAT f : {PIXEL_FORMAT_UNKNOWN, PIXEL_FORMAT_RGB_F16, PIXEL_FORMAT_RGBA_F16,
                           PIXEL_FORMAT_R_F16, static_cast<PIXEL_FORMAT>(11)})
        EXPECT_FALSE(img.update_pixel_format(f)) << f;
    EXPECT_EQ(img.get_pixel_format(), PIXEL_FORMAT_BGR_U8);
    EXPECT_EQ(img.get_u8_ptr(), before);

    Image rgba;
    make_uniform(rgba, PIXEL_FORMAT_BGRA_U8, 1, 1, 1, Pixel{{9, 8, 7, 6}});
    // The BGRA to RGBA switch also keeps the byte order, so 9 stays first and 6 stays last.
    ASSERT_TRUE(rgba.update_pixel_format(PIXEL_FORMAT_RGBA_U8));
    EXPECT_EQ(rgba.get_u8_ptr()[0], 9);
    EXPECT_EQ(rgba.get_u8_ptr()[3], 6);

    // An image that never had a format only takes the tag.
    Image blank;
    // No buffer is allocated for an image that never had pixels.
    EXPECT_TRUE(blank.update_pixel_format(PIXEL_FORMAT_RGBA_F32));
    EXPECT_EQ(blank.get_pixel_format(), PIXEL_FORMAT_RGBA_F32);
    EXPECT_EQ(blank.get_f32_ptr(), nullptr);
}

// The float to byte path multiplies by 255 and keeps the low byte of the integer part. For
// example, -0.5 gives -127.5, which becomes -127, or 129 in the low byte, and 2.0 gives 510, or
// 254. NaN, both infinities and magnitudes far beyond a byte all give 0.
TEST(ImageUpdatePixelFormat, OutOfRangeFloatsBecomeLowBytesWithoutOverflow)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        unsigned char out;
    } cases[] = {{-0.5f, 129}, {2.0f, 254}, {std::nanf(""), 0}, {inf, 0}, {-inf, 0}, {1e30f, 0}, {-1e20f, 0}};
    for (const auto& t : cases) {
        Image img;
        make_uniform(img, PIXEL_FORMAT_R_F32, 1, 1, 1, Pixel{{t.in, 0, 0, 0}});
        ASSERT_TRUE(img.update_pixel_format(PIXEL_FORMAT_RGB_U8));
        EXPECT_EQ(img.get_u8_ptr()[0], t.out) << t.in;
    }
}

// set_shared_u8_ptr points the image at the caller's array. Conversion then moves the pixels into
// a new owned buffer while still recording the lent pointer.
TEST(ImageUpdatePixelFormat, LentPixelsConvertAndStayLent)
{
    unsigned char lent[6] = {10, 20, 30, 40, 50, 60};
    Image img;
    ASSERT_TRUE(img.set_shared_u8_ptr(lent, 2, 1, PIXEL_FORMAT_RGB_U8));
    EXPECT_EQ(img.get_u8_ptr(), lent);
    ASSERT_TRUE(img.update_pixel_format(PIXEL_FORMAT_RGBA_U8));
    EXPECT_NE(img.get_u8_ptr(), lent);
    EXPECT_EQ(img.get_shared_u8_ptr(), lent);
    const unsigned char want[8] = {10, 20, 30, 255, 40, 50, 60, 255};
    EXPECT_EQ(std::memcmp(img.get_u8_ptr(), want, 8), 0);
    // take_shared_u8_ptr hands the lent pointer back and forgets it.
    EXPECT_EQ(img.take_shared_u8_ptr(), lent);
    EXPECT_EQ(img.get_shared_u8_ptr(), nullptr);
}

// Assignment copies pixels into a buffer of its own, so later writes to the source do not reach
// the copy. The 2 x 2 x 2 RGBA image holds 8 pixels, or 32 bytes.
TEST(ImageAssign, CopiesPixelsOfEveryKind)
{
    Image bytes;
    make_uniform(bytes, PIXEL_FORMAT_RGBA_U8, 2, 2, 2, Pixel{{1, 2, 3, 4}});
    Image copy;
    copy = bytes;
    bytes.get_u8_ptr()[0] = 99;
    ASSERT_NE(copy.get_u8_ptr(), bytes.get_u8_ptr());
    EXPECT_EQ(copy.get_u8_ptr()[0], 1);
    EXPECT_EQ(copy.get_u8_size(), 32u);
    EXPECT_EQ(copy.get_depth(), 2u);
    EXPECT_EQ(copy.get_pixel_format(), PIXEL_FORMAT_RGBA_U8);

    Image floats;
    make_uniform(floats, PIXEL_FORMAT_RGB_F32, 3, 1, 1, Pixel{{0.5f, 0.25f, 2.0f, 0}});
    // Assigning a float image replaces the byte buffer rather than keeping it alongside.
    copy = floats;
    EXPECT_EQ(copy.get_width(), 3u);
    EXPECT_FALSE(copy.has_owned_u8_pixels());
    ASSERT_NE(copy.get_f32_ptr(), floats.get_f32_ptr());
    EXPECT_EQ(copy.get_f32_ptr()[2], 2.0f);

    // With 3 RGB pixels, float 8 is the blue of pixel 2, the 2.0 written above. Self-assignment
    // must keep it.
    Image same(copy);
    EXPECT_EQ(same.get_f32_ptr()[8], 2.0f);
    same = same;
    EXPECT_EQ(same.get_f32_ptr()[8], 2.0f);
}

// The destination had a larger owned buffer; the source only lent pixels.
TEST(ImageAssign, FromLentPixelsReplacesOldPixelsWithACopy)
{
    unsigned char lent[6] = {1, 2, 3, 4, 5, 6};
    Image source;
    ASSERT_TRUE(source.set_shared_u8_ptr(lent, 2, 1, PIXEL_FORMAT_RGB_U8));
    Image img;
    ASSERT_TRUE(img.create(8, 8, 1, PIXEL_FORMAT_RGBA_U8, true));
    // The copy takes the source's size and format and makes an owned 6-byte buffer. It does not
    // reuse the 8 x 8 buffer or record the lent array.
    img = source;
    EXPECT_EQ(img.get_width(), 2u);
    EXPECT_EQ(img.get_height(), 1u);
    EXPECT_EQ(img.get_pixel_format(), PIXEL_FORMAT_RGB_U8);
    ASSERT_NE(img.get_u8_ptr(), nullptr);
    EXPECT_NE(img.get_u8_ptr(), lent);
    EXPECT_EQ(img.get_shared_u8_ptr(), nullptr);
    EXPECT_EQ(img.get_u8_size(), 6u);
    EXPECT_EQ(std::memcmp(img.get_u8_ptr(), lent, 6), 0);
    // Releases the source's hold on the stack array before it goes out of scope.
    source.take_shared_u8_ptr();

    Image empty;
    // Assigning an image with no pixels leaves both buffers null and the width zero.
    img = empty;
    EXPECT_EQ(img.get_u8_ptr(), nullptr);
    EXPECT_EQ(img.get_f32_ptr(), nullptr);
    EXPECT_EQ(img.get_width(), 0u);
}

// Pixel (x, y) channel c holds 1 + x + 3y + 10c before a flip.
TEST(ImageFlip, MirrorsRowsAndColumnsInEveryFormat)
{
    // Runs over the enum values 1 to 6: the byte and float formats except R_F32. Each value is
    // unique and fits in a byte, 39 at most. After a horizontal flip, (x, y) holds what (2 - x, y)
    // held, so (0, 0) channel 1 reads 3 + 10 = 13.
    for (int f = PIXEL_FORMAT_RGB_U8; f <= PIXEL_FORMAT_RGBA_F32; ++f) {
        const PIXEL_FORMAT format = static_cast<PIXEL_FORMAT>(f);
        for (bool vertical : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << f << (vertical ? " vertical" : " horizontal"));
            Image img;
            ASSERT_TRUE(img.create(3, 3, 1, format, true));
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x)
                    for (int c = 0; c < channels(format); ++c)
                        write_component(img, x + 3 * y, c, float(1 + x + 3 * y + 10 * c));
            ASSERT_TRUE(vertical ? img.flip_vertical() : img.flip_horizontal());
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x) {
                    const int sx = vertical ? x : 2 - x;
                    const int sy = vertical ? 2 - y : y;
                    for (int c = 0; c < channels(format); ++c)
                        ASSERT_EQ(component(img, x + 3 * y, c), float(1 + sx + 3 * sy + 10 * c))
                            << x << "," << y << " channel " << c;
                }
        }
    }
}

// A flip returns false for R_F32, for an image with no pixels and for an image that only borrows
// its pixels.
TEST(ImageFlip, RefusesSingleChannelFloatsAndMissingPixels)
{
    Image r;
    ASSERT_TRUE(r.create(2, 2, 1, PIXEL_FORMAT_R_F32, true));
    EXPECT_FALSE(r.flip_vertical());
    EXPECT_FALSE(r.flip_horizontal());
    Image none;
    EXPECT_FALSE(none.flip_vertical());
    unsigned char lent[12] = {};
    Image shared;
    ASSERT_TRUE(shared.set_shared_u8_ptr(lent, 2, 2, PIXEL_FORMAT_RGB_U8));
    EXPECT_FALSE(shared.flip_horizontal());
    shared.take_shared_u8_ptr();
}

// Each fill and pixmap call must match the buffer's layout and kind: an RGB byte image refuses the
// RGBA and float calls.
TEST(ImageFill, ColoursAndPixmapsByLayout)
{
    Image rgb;
    ASSERT_TRUE(rgb.create(2, 2, 1, PIXEL_FORMAT_RGB_U8, true));
    ASSERT_TRUE(rgb.fill_color_rgb_u8(7, 8, 9));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rgb.get_u8_ptr()[i * 3], 7);
        EXPECT_EQ(rgb.get_u8_ptr()[i * 3 + 2], 9);
    }
    // Four bytes a pixel do not fit a three-byte buffer.
    EXPECT_FALSE(rgb.fill_color_rgba_u8(1, 1, 1, 1));
    // The refused fill left the pixels untouched, so the last byte is still 9.
    EXPECT_EQ(rgb.get_u8_ptr()[11], 9);
    EXPECT_FALSE(rgb.fill_color_rgb_f32(1, 1, 1));

    Image rgba;
    ASSERT_TRUE(rgba.create(3, 1, 1, PIXEL_FORMAT_RGBA_U8, false));
    ASSERT_TRUE(rgba.fill_color_rgba_u8(1, 2, 3, 4));
    EXPECT_EQ(rgba.get_u8_ptr()[11], 4);

    Image f3;
    ASSERT_TRUE(f3.create(2, 1, 1, PIXEL_FORMAT_RGB_F32, false));
    ASSERT_TRUE(f3.fill_color_rgb_f32(0.5f, 0.25f, 0.125f));
    EXPECT_EQ(f3.get_f32_ptr()[5], 0.125f);
    EXPECT_FALSE(f3.fill_color_rgba_f32(1, 1, 1, 1));

    Image f4;
    ASSERT_TRUE(f4.create(2, 1, 1, PIXEL_FORMAT_RGBA_F32, false));
    ASSERT_TRUE(f4.fill_color_rgba_f32(1, 2, 3, 4));
    EXPECT_EQ(f4.get_f32_ptr()[7], 4.0f);

    const unsigned char src_u8[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // A pixmap update copies width * height * channels components from the source. Here that is 12
    // of the 16 bytes, and the 3 x 1 RGBA image below also takes 12, ending in 12.
    EXPECT_TRUE(rgb.update_pixmap_rgb_u8(src_u8));
    EXPECT_EQ(std::memcmp(rgb.get_u8_ptr(), src_u8, 12), 0);
    EXPECT_FALSE(rgb.update_pixmap_rgba_u8(src_u8));
    EXPECT_FALSE(rgb.update_pixmap_rgb_u8(nullptr));
    EXPECT_TRUE(rgba.update_pixmap_rgba_u8(src_u8));
    EXPECT_EQ(rgba.get_u8_ptr()[11], 12);
    const float src_f[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(f3.update_pixmap_rgb_f32(src_f));
    EXPECT_EQ(f3.get_f32_ptr()[5], 6.0f);
    EXPECT_TRUE(f4.update_pixmap_rgba_f32(src_f));
    EXPECT_EQ(f4.get_f32_ptr()[7], 8.0f);
    EXPECT_FALSE(f3.update_pixmap_rgba_f32(src_f));

    Image none;
    EXPECT_FALSE(none.fill_color_rgb_u8(1, 2, 3));
    EXPECT_FALSE(none.update_pixmap_rgb_f32(src_f));
}

TEST(ImageNoise, BackgroundAndDotsInEveryLayout)
{
    // For byte formats the float colours are scaled by 255 and truncated, so 0.5 becomes 127, 0.25
    // becomes 63 and the dot's alpha becomes 127. Three-channel formats drop alpha.
    const vec4 bg(0.5f, 0.25f, 0.0f, 1.0f);
    const vec4 dot(1.0f, 1.0f, 1.0f, 0.5f);
    const struct {
        PIXEL_FORMAT format;
        float bg[4];
        float dot[4];
    } cases[] = {
        {PIXEL_FORMAT_RGB_U8, {127, 63, 0, 0}, {255, 255, 255, 0}},
        {PIXEL_FORMAT_BGR_U8, {127, 63, 0, 0}, {255, 255, 255, 0}},
        {PIXEL_FORMAT_RGBA_U8, {127, 63, 0, 255}, {255, 255, 255, 127}},
        {PIXEL_FORMAT_RGB_F32, {0.5f, 0.25f, 0, 0}, {1, 1, 1, 0}},
        {PIXEL_FORMAT_RGBA_F32, {0.5f, 0.25f, 0, 1}, {1, 1, 1, 0.5f}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << "format " << t.format);
        Image img;
        ASSERT_TRUE(img.create(8, 8, 1, t.format, false));
        // Every pixel must end up either background or dot colour. Only the dot count is bounded,
        // 1 to 10 for 10 requested dots.
        ASSERT_TRUE(img.fill_with_noise(10, bg, dot, 1234));
        int dots = 0;
        for (int i = 0; i < 64; ++i) {
            bool is_bg = true, is_dot = true;
            for (int c = 0; c < channels(t.format); ++c) {
                is_bg = is_bg && component(img, i, c) == t.bg[c];
                is_dot = is_dot && component(img, i, c) == t.dot[c];
            }
            ASSERT_TRUE(is_bg || is_dot) << "pixel " << i;
            dots += is_dot;
        }
        EXPECT_GE(dots, 1);
        EXPECT_LE(dots, 10);
    }
    Image r;
    ASSERT_TRUE(r.create(2, 2, 1, PIXEL_FORMAT_R_F32, false));
    // Noise is refused for R_F32 and for an image with no pixels.
    EXPECT_FALSE(r.fill_with_noise(1, bg, dot, 1));
    Image none;
    EXPECT_FALSE(none.fill_with_noise_rgba_u8(1, vec4u8(), vec4u8(), 1));
}

TEST(ImageNoise, SameSeedSameDots)
{
    Image a, b, c;
    for (Image* img : {&a, &b, &c})
        ASSERT_TRUE(img->create(16, 16, 1, PIXEL_FORMAT_RGB_U8, false));
    // The dots depend only on the seed: a and b match byte for byte, and c's other seed gives a
    // different picture.
    ASSERT_TRUE(a.fill_with_noise_rgb_u8(20, vec3u8(0, 0, 0), vec3u8(255, 255, 255), 7));
    ASSERT_TRUE(b.fill_with_noise_rgb_u8(20, vec3u8(0, 0, 0), vec3u8(255, 255, 255), 7));
    ASSERT_TRUE(c.fill_with_noise_rgb_u8(20, vec3u8(0, 0, 0), vec3u8(255, 255, 255), 8));
    EXPECT_EQ(std::memcmp(a.get_u8_ptr(), b.get_u8_ptr(), 16 * 16 * 3), 0);
    EXPECT_NE(std::memcmp(a.get_u8_ptr(), c.get_u8_ptr(), 16 * 16 * 3), 0);
}

// With this seed the 16th dot of a 4 x 4 picture draws y = 4 exactly (the
// generator's top value rounds up to the bound): it must stay on the last row.
TEST(ImageNoise, DotDrawnAtTheUpperBoundStaysInside)
{
    Image img;
    ASSERT_TRUE(img.create(4, 4, 1, PIXEL_FORMAT_RGB_U8, false));
    ASSERT_TRUE(img.fill_with_noise_rgb_u8(16, vec3u8(0, 0, 0), vec3u8(200, 100, 50), 6096510));
    // Pixel 12 of a 4-wide image is (0, 3), which starts at byte 36. The black background makes
    // the dot colour, 200 and 50, show.
    const unsigned char* last_row_first = img.get_u8_ptr() + 12 * 3;
    EXPECT_EQ(last_row_first[0], 200);
    EXPECT_EQ(last_row_first[2], 50);
}

TEST(ImageSetPixel, IndexingTruncationAndBounds)
{
    Image img;
    ASSERT_TRUE(img.create(3, 2, 1, PIXEL_FORMAT_RGBA_U8, true));
    // Byte formats take values as bytes, truncated, with no scaling.
    const float v[4] = {12.9f, 300.0f, -1.0f, 7.5f};
    ASSERT_TRUE(img.set_pixel_2d_v2(3, 0, v)); // x = width wraps to row 1
    // x = 3 on a 3-wide image lands on pixel 3, the first of row 1, which starts at byte 12.
    const unsigned char* p = img.get_u8_ptr() + 3 * 4;
    EXPECT_EQ(p[0], 12);
    EXPECT_EQ(p[1], 44);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[3], 7);
    // (2, 1) is pixel 5, which takes bytes 20 to 23, with alpha last.
    EXPECT_TRUE(img.set_pixel_2d(2, 1, vec4(1, 2, 3, 4)));
    EXPECT_EQ(img.get_u8_ptr()[23], 4);
    EXPECT_TRUE(img.set_pixel_1d(0, vec4(5, 6, 7, 8)));
    EXPECT_EQ(img.get_u8_ptr()[0], 5);
    // Index 6 is one past the 6 pixels of a 3 x 2 image. A null value array is also refused.
    EXPECT_FALSE(img.set_pixel(6, vec4()));
    EXPECT_FALSE(img.set_pixel_1d_v2(0, nullptr));

    Image rgb;
    ASSERT_TRUE(rgb.create(2, 1, 2, PIXEL_FORMAT_BGR_U8, true));
    EXPECT_TRUE(rgb.set_pixel(3, vec4(1, 2, 3, 4))); // last pixel of layer 1
    // Pixel 3 starts at byte 9. The values are stored in the order given, with no swap for the BGR
    // tag.
    EXPECT_EQ(rgb.get_u8_ptr()[9], 1);
    EXPECT_EQ(rgb.get_u8_ptr()[11], 3);
    EXPECT_FALSE(rgb.set_pixel(4, vec4()));

    Image f;
    ASSERT_TRUE(f.create(2, 1, 1, PIXEL_FORMAT_RGB_F32, true));
    // Float formats store values unclamped. Pixel 1 starts at float 3, so 300 lands at 4 and -2 at
    // 5, and the fourth value is dropped.
    EXPECT_TRUE(f.set_pixel(1, vec4(0.5f, 300.0f, -2.0f, 9.0f)));
    EXPECT_EQ(f.get_f32_ptr()[4], 300.0f);
    EXPECT_EQ(f.get_f32_ptr()[5], -2.0f);
    Image f4;
    ASSERT_TRUE(f4.create(1, 1, 1, PIXEL_FORMAT_RGBA_F32, true));
    EXPECT_TRUE(f4.set_pixel(0, vec4(1, 2, 3, 4)));
    EXPECT_EQ(f4.get_f32_ptr()[3], 4.0f);
    Image r;
    ASSERT_TRUE(r.create(1, 1, 1, PIXEL_FORMAT_R_F32, true));
    // set_pixel is refused on R_F32 and on an image with no pixels.
    EXPECT_FALSE(r.set_pixel(0, vec4()));
    Image none;
    EXPECT_FALSE(none.set_pixel(0, vec4()));
}
