// SPDX-License-Identifier: MIT
#include <morva/shading/image_codec_stb.h>

#include "support/build_info_format.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

// Fixtures only: the engine itself links the packaged stb library.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#pragma GCC diagnostic pop

using namespace morva;
using morva_test::LogCapture;
using morva_test::read_file;
using morva_test::TempDir;
using morva_test::write_file;

namespace {

// Directory of the installed sample textures that the file-based tests read; those tests fail
// their size assertions when the directory is absent.
const char* const kTextures = "/usr/share/glmark2/textures";

// Sink for the stb writers: `context` is the std::string being built, and each call appends the
// next `size` bytes the writer emits.
void append_bytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

// w x h pixels with `comp` components; pixel (x, y) = (40x + 1, 50y + 2, 7x + 11y + 3, 200).
std::vector<unsigned char> pattern(int w, int h, int comp)
{
    // Pixels are stored row by row, `comp` bytes each, so pixel (x, y) starts at (x + y * w) *
    // comp.
    std::vector<unsigned char> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The casts wrap each channel modulo 256: pixel (1, 2) is (41, 102, 32, 200), and at x
            // = 7 red is 281 - 256 = 25. Taking the first `comp` entries means a one-component
            // pattern holds only the red value.
            const unsigned char all[4] = {static_cast<unsigned char>(40 * x + 1),
                                          static_cast<unsigned char>(50 * y + 2),
                                          static_cast<unsigned char>(7 * x + 11 * y + 3), 200};
            px.insert(px.end(), all, all + comp);
        }
    return px;
}

// stb's JPEG writer shifts negative values, which the sanitizer build
// refuses: JPEG fixtures come from libjpeg.
std::string libjpeg_encode(int w, int h, int comp, const std::vector<unsigned char>& px)
{
    // `err` and `cinfo` live on the stack; libjpeg's standard error handler is used, so an encoder
    // error ends the process rather than returning.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // jpeg_mem_dest allocates the output itself and fills `mem` and `size` when compression
    // finishes; the buffer is released with std::free after being copied out.
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = comp;
    // The colour space must be set before jpeg_set_defaults, which picks its defaults from it.
    cinfo.in_color_space = comp == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Quality 95 with baseline forced, so every fixture carries 8-bit tables.
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Each scanline is w * comp bytes, matching the layout that pattern() produces.
        JSAMPROW row = const_cast<unsigned char*>(px.data()) + size_t(cinfo.next_scanline) * size_t(w * comp);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(mem), size);
    std::free(mem);
    return out;
}

// Which writer encode() uses; Tga and TgaRle differ only in stb's global RLE switch.
enum class Kind { Png, Bmp, Tga, TgaRle, Jpg };

std::string encode(Kind kind, int w, int h, int comp, const std::vector<unsigned char>& px)
{
    std::string out;
    switch (kind) {
    case Kind::Png:
        // Stride is w * comp: the rows are tightly packed. The writers' return values are ignored,
        // so a failed write shows up as an empty string.
        stbi_write_png_to_func(append_bytes, &out, w, h, comp, px.data(), w * comp);
        break;
    case Kind::Bmp:
        stbi_write_bmp_to_func(append_bytes, &out, w, h, comp, px.data());
        break;
    case Kind::Tga:
    case Kind::TgaRle:
        // stbi_write_tga_with_rle is a global, so it is set on every TGA call; otherwise an
        // earlier TgaRle case would turn later plain TGA cases into RLE ones.
        stbi_write_tga_with_rle = kind == Kind::TgaRle;
        stbi_write_tga_to_func(append_bytes, &out, w, h, comp, px.data());
        break;
    case Kind::Jpg:
        out = libjpeg_encode(w, h, comp, px);
        break;
    }
    return out;
}

// A 2 x 1 GIF: palette red, blue; pixels red, blue. LZW codes (3 bits):
// clear, 0, 1, end.
std::string tiny_gif()
{
    // Kept as raw bytes so the decoder sees exactly this stream.
    const unsigned char bytes[] = {'G', 'I',  'F', '8', '9', 'a', 2,    0,    1,    0, 0x80, 0,
                                   0,   0xff, 0,   0,   0,   0,   0xff, 0x2c, 0,    0, 0,    0,
                                   2,   0,    1,   0,   0,   2,   2,    0x44, 0x0a, 0, 0x3b};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

// `data` is taken by value so the codec receives a writable buffer of its own; `copy` is passed
// through unchanged to load_image_from_memory.
bool decode(ImageCodecStb& codec, Image& img, std::string data, bool copy)
{
    return codec.load_image_from_memory(&img, reinterpret_cast<unsigned char*>(&data[0]), data.size(), copy);
}

// Assumes three bytes per pixel, as in PIXEL_FORMAT_RGB_U8, which every decode in these tests
// produces.
const unsigned char* pixel(Image& img, uint64_t x, uint64_t y)
{
    return img.get_u8_ptr() + (x + y * img.get_width()) * 3;
}

// JPEG header facts: components with their sampling byte, quantisation
// tables in the order written (zigzag order, as stored in the file).
struct JpegHeader {
    // Filled only when the matching marker segment is found; a file that does not start with the
    // start-of-image marker returns all defaults.
    bool jfif = false;
    bool baseline = false;
    int width = 0;
    int height = 0;
    std::vector<int> sampling;
    std::vector<std::vector<int>> tables;
};

// Walks the marker segments from just after the start-of-image marker. Each segment's length field
// counts itself but not the marker, so the next segment starts at pos + 2 + len.
JpegHeader parse_jpeg(const std::string& f)
{
    JpegHeader h;
    if (f.size() < 4 || (unsigned char)f[0] != 0xff || (unsigned char)f[1] != 0xd8)
        return h;
    size_t pos = 2;
    auto byte = [&](size_t i) { return int((unsigned char)f[i]); };
    // Stops when the bytes at `pos` are not a marker or fewer than four bytes remain.
    while (pos + 4 <= f.size() && byte(pos) == 0xff) {
        const int marker = byte(pos + 1);
        const size_t len = size_t(byte(pos + 2) << 8 | byte(pos + 3));
        const size_t body = pos + 4;
        if (marker == 0xe0 && f.compare(body, 5, std::string("JFIF\0", 5)) == 0)
            h.jfif = true;
        // Frame header body: precision at +0, height at +1..2, width at +3..4, component count at
        // +5, then three bytes per component (id, sampling, table); the sampling byte is the
        // second of the three.
        if (marker == 0xc0) {
            h.baseline = true;
            h.height = byte(body + 1) << 8 | byte(body + 2);
            h.width = byte(body + 3) << 8 | byte(body + 4);
            for (int c = 0; c < byte(body + 5); ++c)
                h.sampling.push_back(byte(body + 6 + c * 3 + 1));
        }
        if (marker == 0xdb) {
            // Each table here is 65 bytes: one precision/id byte and 64 8-bit values. The loop
            // takes as many whole tables as fit before the segment ends.
            for (size_t t = body; t + 65 <= pos + 2 + len; t += 65) {
                std::vector<int> table;
                for (int i = 0; i < 64; ++i)
                    table.push_back(byte(t + 1 + i));
                h.tables.push_back(table);
            }
        }
        // The entropy-coded data after start-of-scan has no segment lengths, so the walk stops
        // there.
        if (marker == 0xda)
            break;
        pos += 2 + len;
    }
    return h;
}

// The JPEG standard's example tables (Annex K), row by row.
const int kLuma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                       14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                       18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                       49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const int kChroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                         24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Entry i gives the row-major index of zigzag position i; scaled_table uses it to reorder the
// row-by-row tables into file order.
const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The table as a file of that quality must hold it, in zigzag order.
std::vector<int> scaled_table(const int* base, int quality)
{
    // Quality 90 gives scale 200 - 180 = 20, so a base value of 16 becomes (16 * 20 + 50) / 100 =
    // 3. Quality 10 gives 5000 / 10 = 500, so 16 becomes 80.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<int> out;
    for (int i = 0; i < 64; ++i) {
        int v = (base[kZigzag[i]] * scale + 50) / 100;
        // Clamped to the 8-bit range 1..255: at quality 1 the scale is 5000 and a base of 99 would
        // give 4950, stored as 255.
        out.push_back(v < 1 ? 1 : (v > 255 ? 255 : v));
    }
    return out;
}

// Reference decode with libjpeg, to RGB bytes.
std::vector<unsigned char> libjpeg_decode(const std::string& file, int* w, int* h)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    jpeg_read_header(&cinfo, TRUE);
    // Requesting RGB output makes greyscale sources come back as three equal bytes, matching the
    // codec's output layout.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    *w = int(cinfo.output_width);
    *h = int(cinfo.output_height);
    // Sized from libjpeg's output dimensions, and the reported width and height are written out
    // before reading so the caller can compare sizes.
    std::vector<unsigned char> out(size_t(*w) * size_t(*h) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.data() + size_t(cinfo.output_scanline) * size_t(*w) * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

struct Diff {
    int max = 0;
    double mean = 0;
};

// Byte-by-byte absolute difference over `n` bytes; an empty range gives max 0 and mean 0 rather
// than dividing by zero.
Diff compare(const unsigned char* a, const unsigned char* b, size_t n)
{
    Diff d;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const int e = std::abs(int(a[i]) - int(b[i]));
        d.max = std::max(d.max, e);
        sum += e;
    }
    d.mean = n ? sum / double(n) : 0;
    return d;
}

} // namespace

TEST(ImageCodecStb, IdentifiesItselfAsTheCoreImageCodec)
{
    ImageCodecStb codec;
    // Checks the plugin metadata that the codec reports about itself; the build info only has to
    // match the shape accepted by is_build_info.
    EXPECT_EQ(codec.get_type(), PLUGIN_TYPE_IMAGE_CODEC);
    EXPECT_STREQ(codec.get_name(), "morva_plugin_core_stb");
    EXPECT_STREQ(
        codec.get_description(),
        "STB image loader. Supported formats: *.JPEG, *.PNG, *.TGA, *.BMP, *.PSD, *.GIF, *.HDR, *.PIC");
    EXPECT_STREQ(codec.get_author(), "Arnwick");
    EXPECT_EQ(codec.get_version_major(), 0);
    EXPECT_EQ(codec.get_version_minor(), 1);
    EXPECT_EQ(codec.get_version_patch(), 0);
    EXPECT_TRUE(morva_test::is_build_info(codec.get_build_info())) << codec.get_build_info();
}

// Lossless fixtures decode to the exact pixels as RGB bytes, lent by the
// decoder; the buffer is given back exactly once.
TEST(ImageCodecStb, DecodesLosslessFormatsIntoLentRgbPixels)
{
    // Five pixels of three bytes is a 15-byte row, so the BMP fixture also exercises row padding
    // to 16 bytes.
    const int w = 5, h = 3;
    const struct {
        const char* name;
        Kind kind;
        int comp;
    } cases[] = {{"png rgb", Kind::Png, 3}, {"png rgba", Kind::Png, 4}, {"png grey", Kind::Png, 1},
                 {"bmp", Kind::Bmp, 3},     {"tga", Kind::Tga, 3},      {"tga rle", Kind::TgaRle, 4}};
    ImageCodecStb codec;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const std::vector<unsigned char> px = pattern(w, h, t.comp);
        Image img;
        // With copy false the decoder's own buffer is lent to the image rather than copied.
        ASSERT_TRUE(decode(codec, img, encode(t.kind, w, h, t.comp, px), false));
        EXPECT_EQ(img.get_width(), uint64_t(w));
        EXPECT_EQ(img.get_height(), uint64_t(h));
        EXPECT_EQ(img.get_depth(), 1u);
        EXPECT_EQ(img.get_pixel_format(), PIXEL_FORMAT_RGB_U8);
        // Lent pixels are not owned: the shared pointer and the plain pointer are the same buffer.
        EXPECT_FALSE(img.has_owned_u8_pixels());
        ASSERT_NE(img.get_shared_u8_ptr(), nullptr);
        EXPECT_EQ(img.get_u8_ptr(), img.get_shared_u8_ptr());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* src = &px[size_t(x + y * w) * t.comp];
                const unsigned char* got = pixel(img, x, y);
                // Only three channels are compared: grey input must spread to all three, and RGBA
                // input loses its alpha.
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(got[c], src[t.comp == 1 ? 0 : c]) << x << "," << y << " channel " << c;
            }
        // The first free returns the lent buffer and clears the pointer; a second free finds
        // nothing to give back and returns false.
        EXPECT_TRUE(codec.free_image_resources(&img));
        EXPECT_EQ(img.get_u8_ptr(), nullptr);
        EXPECT_FALSE(codec.free_image_resources(&img));
    }
}

TEST(ImageCodecStb, DecodesGifAndHdr)
{
    ImageCodecStb codec;
    Image gif;
    ASSERT_TRUE(decode(codec, gif, tiny_gif(), false));
    ASSERT_EQ(gif.get_width(), 2u);
    // Red then blue, in file order, because copy is false here.
    const unsigned char want[6] = {255, 0, 0, 0, 0, 255};
    EXPECT_EQ(std::memcmp(gif.get_u8_ptr(), want, 6), 0);
    codec.free_image_resources(&gif);

    const float hdr_px[6] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    std::string hdr;
    // Float values of 1.0 must come out as byte 255 after the codec's conversion to U8.
    ASSERT_TRUE(stbi_write_hdr_to_func(append_bytes, &hdr, 2, 1, 3, hdr_px));
    Image img;
    ASSERT_TRUE(decode(codec, img, hdr, true));
    EXPECT_EQ(img.get_pixel_format(), PIXEL_FORMAT_RGB_U8);
    // copy true mirrors left-right: the blue pixel comes first.
    const unsigned char mirrored[6] = {0, 0, 255, 255, 0, 0};
    EXPECT_EQ(std::memcmp(img.get_u8_ptr(), mirrored, 6), 0);
}

TEST(ImageCodecStb, CopyGivesAnOwnedMirroredImage)
{
    const int w = 4, h = 3;
    const std::vector<unsigned char> px = pattern(w, h, 3);
    ImageCodecStb codec;
    Image img;
    // The image starts out 9 x 9 x 4 RGBA_F32, so the checks below show that decoding replaces the
    // size, depth and format, not just the pixels.
    ASSERT_TRUE(img.create(9, 9, 4, PIXEL_FORMAT_RGBA_F32, true));
    ASSERT_TRUE(decode(codec, img, encode(Kind::Png, w, h, 3, px), true));
    EXPECT_TRUE(img.has_owned_u8_pixels());
    EXPECT_EQ(img.get_shared_u8_ptr(), nullptr);
    EXPECT_EQ(img.get_depth(), 1u);
    EXPECT_EQ(img.get_pixel_format(), PIXEL_FORMAT_RGB_U8);
    // With copy true, column x holds source column w - 1 - x; the rows stay in order.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(std::memcmp(pixel(img, x, y), &px[size_t(w - 1 - x + y * w) * 3], 3), 0)
                << x << "," << y;
    // Owned pixels are not lent, so the codec has nothing to give back.
    EXPECT_FALSE(codec.free_image_resources(&img));
}

// Decoding again into an image that still holds lent pixels gives the old
// buffer back (the sanitizer build reports the leak otherwise); decoding
// into an image with owned pixels drops them so that the new ones show.
TEST(ImageCodecStb, DecodingAgainReplacesEarlierPixels)
{
    ImageCodecStb codec;
    Image img;
    ASSERT_TRUE(decode(codec, img, encode(Kind::Png, 2, 2, 3, pattern(2, 2, 3)), false));
    const std::vector<unsigned char> px = pattern(3, 1, 3);
    ASSERT_TRUE(decode(codec, img, encode(Kind::Bmp, 3, 1, 3, px), false));
    EXPECT_EQ(std::memcmp(img.get_u8_ptr(), px.data(), 9), 0);
    EXPECT_TRUE(codec.free_image_resources(&img));

    // An owned 16 x 16 x 3 image, to show that a lent decode replaces its dimensions and depth.
    ASSERT_TRUE(img.create(16, 16, 3, PIXEL_FORMAT_RGB_U8, true));
    ASSERT_TRUE(decode(codec, img, encode(Kind::Bmp, 3, 1, 3, px), false));
    EXPECT_EQ(img.get_depth(), 1u);
    EXPECT_EQ(img.get_u8_ptr(), img.get_shared_u8_ptr());
    EXPECT_EQ(std::memcmp(img.get_u8_ptr(), px.data(), 9), 0);
    // Converting now reads one layer of lent pixels, not sixteen by three.
    EXPECT_TRUE(img.update_pixel_format(PIXEL_FORMAT_RGBA_F32));
    // Three pixels by four floats: 12 values.
    EXPECT_EQ(img.get_f32_size(), 12u);
    EXPECT_TRUE(codec.free_image_resources(&img));
}

TEST(ImageCodecStb, LoadsFromFileWhateverTheExtension)
{
    TempDir dir;
    const std::vector<unsigned char> px = pattern(3, 2, 3);
    // PNG bytes behind a .jpg name: the decoder goes by the content, not the extension.
    const std::string path = dir.file("picture.jpg");
    write_file(path, encode(Kind::Png, 3, 2, 3, px));
    ImageCodecStb codec;
    Image img;
    ASSERT_TRUE(codec.load_image_from_file(&img, path.c_str(), false));
    EXPECT_EQ(img.get_width(), 3u);
    EXPECT_EQ(std::memcmp(img.get_u8_ptr(), px.data(), px.size()), 0);
    EXPECT_TRUE(codec.free_image_resources(&img));
}

TEST(ImageCodecStb, DecodesGlmark2Textures)
{
    ImageCodecStb codec;
    // PNG: the size comes from the file's IHDR chunk.
    const std::string png = read_file(std::string(kTextures) + "/crate-base.png");
    ASSERT_GT(png.size(), 24u) << "glmark2-data is not installed";
    // Reads a big-endian 32-bit value; in a PNG, offsets 16 and 20 hold the IHDR width and height
    // after the 8-byte signature and the chunk's length and type.
    const auto be32 = [&](size_t i) {
        return uint64_t((unsigned char)png[i]) << 24 | uint64_t((unsigned char)png[i + 1]) << 16 |
               uint64_t((unsigned char)png[i + 2]) << 8 | uint64_t((unsigned char)png[i + 3]);
    };
    Image crate;
    ASSERT_TRUE(
        codec.load_image_from_file(&crate, (std::string(kTextures) + "/crate-base.png").c_str(), true));
    EXPECT_EQ(crate.get_width(), be32(16));
    EXPECT_EQ(crate.get_height(), be32(20));
    EXPECT_EQ(crate.get_pixel_format(), PIXEL_FORMAT_RGB_U8);

    // JPEG: the pixels agree with libjpeg's decode within decoder rounding.
    const std::string path = std::string(kTextures) + "/terrain-grasslight-512.jpg";
    const std::string jpg = read_file(path);
    int w = 0, h = 0;
    // The reference decode fixes the expected size; the codec's result must match it before the
    // pixels are compared.
    const std::vector<unsigned char> reference = libjpeg_decode(jpg, &w, &h);
    Image grass;
    ASSERT_TRUE(codec.load_image_from_file(&grass, path.c_str(), false));
    ASSERT_EQ(grass.get_width(), uint64_t(w));
    ASSERT_EQ(grass.get_height(), uint64_t(h));
    // Compares w * h * 3 bytes, which assumes the codec's output is RGB U8 at the reference's
    // size; only the mean is bounded, so single pixels may differ more.
    const Diff d = compare(grass.get_u8_ptr(), reference.data(), reference.size());
    EXPECT_LT(d.mean, 2.0);
    EXPECT_TRUE(codec.free_image_resources(&grass));
}

TEST(ImageCodecStb, PngWithAlphaFromGlmark2LoadsAsRgb)
{
    const std::string path = std::string(kTextures) + "/jellyfish256.png";
    const std::string png = read_file(path);
    ASSERT_GT(png.size(), 26u);
    // Colour type 6 in the IHDR byte at offset 25 marks RGBA; this guards the premise of the test.
    ASSERT_EQ(png[25], 6) << "fixture is expected to be RGBA"; // IHDR colour type
    ImageCodecStb codec;
    Image img;
    ASSERT_TRUE(codec.load_image_from_file(&img, path.c_str(), true));
    EXPECT_EQ(img.get_pixel_format(), PIXEL_FORMAT_RGB_U8);
    // Alpha is dropped, so the buffer holds exactly three bytes per pixel.
    EXPECT_EQ(img.get_u8_size(), img.get_width() * img.get_height() * 3);
}

TEST(ImageCodecStb, JpegRoundTripKeepsColoursAt444AndQuality90)
{
    const int w = 24, h = 16;
    Image img;
    // Red runs up to 230 and green up to 225 across the 24 x 16 grid, so each channel has a
    // gradient for the round trip to keep.
    ASSERT_TRUE(img.create(w, h, 1, PIXEL_FORMAT_RGB_U8, true));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_TRUE(img.set_pixel_2d(x, y, vec4(float(x * 10), float(y * 15), 128, 0)));
    TempDir dir;
    const std::string path = dir.file("out.png"); // the extension does not matter
    ImageCodecStb codec;
    // The codec writes JPEG whatever the path's extension.
    ASSERT_TRUE(codec.save_image_to_file(&img, path.c_str()));

    const std::string file = read_file(path);
    const JpegHeader hdr = parse_jpeg(file);
    EXPECT_TRUE(hdr.jfif);
    ASSERT_TRUE(hdr.baseline);
    EXPECT_EQ(hdr.width, w);
    EXPECT_EQ(hdr.height, h);
    // 0x11 for each of the three components means no chroma subsampling (4:4:4).
    EXPECT_EQ(hdr.sampling, (std::vector<int>{0x11, 0x11, 0x11}));
    ASSERT_EQ(hdr.tables.size(), 2u);
    EXPECT_EQ(hdr.tables[0], scaled_table(kLuma, 90));
    // Two tables, luma then chroma, each the standard table scaled for quality 90.
    EXPECT_EQ(hdr.tables[1], scaled_table(kChroma, 90));

    Image back;
    ASSERT_TRUE(codec.load_image_from_file(&back, path.c_str(), false));
    ASSERT_EQ(back.get_width(), uint64_t(w));
    const Diff d = compare(back.get_u8_ptr(), img.get_u8_ptr(), size_t(w) * h * 3);
    // Bounds both the worst pixel and the average error of the lossy round trip.
    EXPECT_LE(d.max, 12);
    EXPECT_LT(d.mean, 2.0);
    codec.free_image_resources(&back);
}

TEST(ImageCodecStb, JpegWriterQualityScalesTheStandardTables)
{
    const std::vector<unsigned char> px = pattern(8, 8, 3);
    const struct {
        int asked;
        int used;
    } cases[] = {{0, 90}, {1, 1}, {10, 10}, {49, 49}, {50, 50}, {75, 75}, {100, 100}, {150, 100}, {-5, 1}};
    TempDir dir;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.asked);
        const std::string path = dir.file("q.jpg");
        ASSERT_TRUE(jo_write_jpg(path.c_str(), px.data(), 8, 8, 3, t.asked));
        const JpegHeader hdr = parse_jpeg(read_file(path));
        ASSERT_EQ(hdr.tables.size(), 2u);
        EXPECT_EQ(hdr.tables[0], scaled_table(kLuma, t.used));
        EXPECT_EQ(hdr.tables[1], scaled_table(kChroma, t.used));
    }
}

TEST(ImageCodecStb, JpegWriterComponentsAndRefusals)
{
    TempDir dir;
    const std::string path = dir.file("c.jpg");
    // Grey: one component in the file.
    const std::vector<unsigned char> grey(16 * 8, 90);
    ASSERT_TRUE(jo_write_jpg(path.c_str(), grey.data(), 16, 8, 1, 90));
    JpegHeader hdr = parse_jpeg(read_file(path));
    EXPECT_EQ(hdr.sampling, std::vector<int>{0x11});
    ImageCodecStb codec;
    Image img;
    ASSERT_TRUE(codec.load_image_from_file(&img, path.c_str(), true));
    // Decoded grey spreads to RGB, so both the first and the third byte carry the grey value.
    EXPECT_NEAR(img.get_u8_ptr()[0], 90, 2);
    EXPECT_NEAR(img.get_u8_ptr()[2], 90, 2);

    // Four components: the fourth is ignored.
    std::vector<unsigned char> rgba;
    for (int i = 0; i < 16 * 8; ++i)
        rgba.insert(rgba.end(), {200, 40, 90, static_cast<unsigned char>(i)});
    ASSERT_TRUE(jo_write_jpg(path.c_str(), rgba.data(), 16, 8, 4, 90));
    hdr = parse_jpeg(read_file(path));
    EXPECT_EQ(hdr.sampling, (std::vector<int>{0x11, 0x11, 0x11}));
    ASSERT_TRUE(codec.load_image_from_file(&img, path.c_str(), true));
    for (int i = 0; i < 16 * 8; ++i) {
        ASSERT_NEAR(img.get_u8_ptr()[i * 3], 200, 4);
        ASSERT_NEAR(img.get_u8_ptr()[i * 3 + 1], 40, 4);
        ASSERT_NEAR(img.get_u8_ptr()[i * 3 + 2], 90, 4);
    }

    const std::string bad = dir.file("bad.jpg");
    // Component counts other than 1, 3 and 4 are refused.
    for (int comp : {0, 2, 5})
        EXPECT_FALSE(jo_write_jpg(bad.c_str(), rgba.data(), 16, 8, comp, 90)) << comp;
    EXPECT_FALSE(jo_write_jpg(bad.c_str(), nullptr, 16, 8, 3, 90));
    EXPECT_FALSE(jo_write_jpg(nullptr, rgba.data(), 16, 8, 3, 90));
    EXPECT_FALSE(jo_write_jpg(bad.c_str(), rgba.data(), 0, 8, 3, 90));
    EXPECT_FALSE(jo_write_jpg(bad.c_str(), rgba.data(), 16, -1, 3, 90));
    // Each refusal above happens before the output file is created.
    EXPECT_FALSE(morva_test::file_exists(bad));
    // libjpeg's own limit: refused, and no partial file is left behind.
    const std::vector<unsigned char> wide(70000 * 3, 1);
    EXPECT_FALSE(jo_write_jpg(bad.c_str(), wide.data(), 70000, 1, 3, 90));
    EXPECT_FALSE(morva_test::file_exists(bad));
    // A path in a directory that does not exist is refused too.
    EXPECT_FALSE(jo_write_jpg((dir.path() + "/missing/dir.jpg").c_str(), rgba.data(), 16, 8, 3, 90));
}

// Each saved format decodes back to the colour it should show.
TEST(ImageCodecStb, SavesEveryPixelLayout)
{
    const struct {
        PIXEL_FORMAT format;
        vec4 value; // as given to set_pixel
        int r, g, b;
    } cases[] = {
        {PIXEL_FORMAT_RGB_U8, vec4(250, 20, 10, 0), 250, 20, 10},
        {PIXEL_FORMAT_BGR_U8, vec4(250, 20, 10, 0), 250, 20, 10}, // bytes go out unchanged
        {PIXEL_FORMAT_RGBA_U8, vec4(10, 250, 20, 0), 10, 250, 20},
        {PIXEL_FORMAT_BGRA_U8, vec4(10, 250, 20, 0), 10, 250, 20},
        {PIXEL_FORMAT_RGB_F32, vec4(0.2f, 0.4f, 1.0f, 0), 51, 102, 255},
        {PIXEL_FORMAT_RGBA_F32, vec4(1.0f, 0.6f, 0.2f, 0.5f), 255, 153, 51},
    };
    TempDir dir;
    ImageCodecStb codec;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.format);
        Image img;
        // Every one of the 64 pixels takes the same value, so the first decoded pixel stands for
        // the whole image.
        ASSERT_TRUE(img.create(8, 8, 1, t.format, true));
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE(img.set_pixel(i, t.value));
        const std::string path = dir.file("s.jpg");
        ASSERT_TRUE(codec.save_image_to_file(&img, path.c_str()));
        Image back;
        ASSERT_TRUE(codec.load_image_from_file(&back, path.c_str(), true));
        EXPECT_NEAR(back.get_u8_ptr()[0], t.r, 4);
        EXPECT_NEAR(back.get_u8_ptr()[1], t.g, 4);
        EXPECT_NEAR(back.get_u8_ptr()[2], t.b, 4);
    }
    Image r;
    // A one-channel float image has no layout the writer accepts; the refusal leaves no file
    // behind.
    ASSERT_TRUE(r.create(4, 4, 1, PIXEL_FORMAT_R_F32, true));
    EXPECT_FALSE(codec.save_image_to_file(&r, dir.file("r.jpg").c_str()));
    Image none;
    // An empty image, a null image and a null path are all refused.
    EXPECT_FALSE(codec.save_image_to_file(&none, dir.file("n.jpg").c_str()));
    EXPECT_FALSE(codec.save_image_to_file(nullptr, dir.file("n.jpg").c_str()));
    EXPECT_FALSE(codec.save_image_to_file(&r, nullptr));
    EXPECT_FALSE(morva_test::file_exists(dir.file("r.jpg")));
}

TEST(ImageCodecStb, UnwritablePathIsLoggedAndFails)
{
    LogCapture log;
    TempDir dir;
    Image img;
    ASSERT_TRUE(img.create(4, 4, 1, PIXEL_FORMAT_RGB_U8, true));
    ImageCodecStb codec;
    EXPECT_FALSE(codec.save_image_to_file(&img, (dir.path() + "/no/such/dir.jpg").c_str()));
    // The failure is logged once with the codec's method prefix.
    EXPECT_EQ(log.count("ImageCodecStb::save_image_to_file() - unable to write JPEG file"), 1u);
}

namespace {

// Returns a copy of `s` with the four bytes at `at` replaced by `v`, least significant byte first;
// with_be32 below writes most significant first.
std::string with_le32(std::string s, size_t at, uint32_t v)
{
    const char bytes[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    return s.replace(at, 4, bytes, 4);
}

std::string with_be32(std::string s, size_t at, uint32_t v)
{
    const char bytes[4] = {char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
    return s.replace(at, 4, bytes, 4);
}

} // namespace

// Bad data: false, a log line naming the reason, the image untouched, and
// nothing leaked (the sanitizer build checks that).
TEST(ImageCodecStb, RefusesBadDataCleanly)
{
    const std::vector<unsigned char> px = pattern(32, 32, 3);
    const std::string png = encode(Kind::Png, 32, 32, 3, px);
    const std::string jpg = encode(Kind::Jpg, 32, 32, 3, px);
    const std::string bmp = encode(Kind::Bmp, 32, 32, 3, px);
    const std::string tga = encode(Kind::Tga, 32, 32, 3, px);
    const std::string rle = encode(Kind::TgaRle, 32, 32, 3, px);
    const std::string gif = tiny_gif();
    std::string corrupt_jpg = jpg;
    // Overwrites 40 bytes starting a third of the way into the file with 0xff, which breaks the
    // entropy-coded data.
    for (size_t i = jpg.size() / 3; i < jpg.size() / 3 + 40; ++i)
        corrupt_jpg[i] = char(0xff);
    const struct {
        const char* name;
        std::string data;
        const char* reason;
    } cases[] = {
        {"garbage", "this is not an image at all", "unable to decode image"},
        {"truncated png", png.substr(0, png.size() / 2), "unable to decode image"},
        {"png without data", png.substr(0, 33), "unable to decode image"},
        {"corrupt png header", png.substr(0, 12) + "XXXX" + png.substr(16), "unable to decode image"},
        {"truncated jpeg", jpg.substr(0, jpg.size() / 2), "unable to decode image"},
        {"corrupt jpeg", corrupt_jpg, "unable to decode image"},
        {"jpeg header only", jpg.substr(0, 20), "unable to decode image"},
        {"truncated bmp", bmp.substr(0, bmp.size() / 2), "unable to decode image: truncated data"},
        {"bmp cut by one byte", bmp.substr(0, bmp.size() - 1), "unable to decode image: truncated data"},
        {"truncated tga", tga.substr(0, tga.size() / 2), "unable to decode image: truncated data"},
        {"truncated rle tga", rle.substr(0, rle.size() / 2), "unable to decode image: truncated data"},
        {"tga header only", tga.substr(0, 18), "unable to decode image: truncated data"},
        {"truncated gif", gif.substr(0, gif.size() - 5), "unable to decode image: truncated data"},
        {"gif header only", gif.substr(0, 13), "unable to decode image"},
        {"absurd png", with_be32(with_be32(png, 16, 17000), 20, 17000), "image too large"},
        {"png past the decoder's limits", with_be32(with_be32(png, 16, 1000000), 20, 1000000),
         "unable to decode image"},
        {"absurd bmp", with_le32(with_le32(bmp, 18, 200000), 22, 200000), "image too large"},
    };
    ImageCodecStb codec;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        LogCapture log;
        Image img;
        // Owned RGBA pixels are put in first, so the checks can show that a failed decode leaves
        // them in place.
        ASSERT_TRUE(img.create(2, 2, 1, PIXEL_FORMAT_RGBA_U8, true));
        unsigned char* before = img.get_u8_ptr();
        // Each case is tried in both copy modes, which is why the reason must be logged exactly
        // twice.
        EXPECT_FALSE(decode(codec, img, t.data, false));
        EXPECT_FALSE(decode(codec, img, t.data, true));
        EXPECT_EQ(img.get_u8_ptr(), before);
        EXPECT_EQ(img.get_width(), 2u);
        EXPECT_EQ(img.get_pixel_format(), PIXEL_FORMAT_RGBA_U8);
        EXPECT_EQ(img.get_shared_u8_ptr(), nullptr);
        // log.count matches lines that contain the text, so a short reason also matches a longer,
        // more detailed message.
        EXPECT_EQ(log.count(std::string("ImageCodecStb::load_image_from_memory() - ") + t.reason), 2u)
            << testing::PrintToString(log.texts());
        // Log lines also carry the plugin's identity.
        EXPECT_TRUE(log.contains("Plugin(morva_plugin_core_stb - id:"));
    }
}

TEST(ImageCodecStb, RefusesMissingEmptyAndNonRegularFiles)
{
    LogCapture log;
    TempDir dir;
    write_file(dir.file("empty.png"), "");
    ImageCodecStb codec;
    Image img;
    EXPECT_FALSE(codec.load_image_from_file(&img, dir.file("missing.png").c_str(), false));
    EXPECT_EQ(
        log.count("ImageCodecStb::load_image_from_file() - unable to read file: " + dir.file("missing.png")),
        1u);
    // A directory fails with the same message; the count of 2 covers the missing file and the
    // directory, matched by the shared prefix.
    EXPECT_FALSE(codec.load_image_from_file(&img, dir.path().c_str(), false));
    EXPECT_EQ(log.count("ImageCodecStb::load_image_from_file() - unable to read file: "), 2u);
    // An empty file can be opened but not decoded, so it gets the separate "unable to load image"
    // message.
    EXPECT_FALSE(codec.load_image_from_file(&img, dir.file("empty.png").c_str(), false));
    EXPECT_EQ(
        log.count("ImageCodecStb::load_image_from_file() - unable to load image: " + dir.file("empty.png")),
        1u);
    // None of the failures above touched the image.
    EXPECT_EQ(img.get_width(), 0u);
    EXPECT_EQ(img.get_u8_ptr(), nullptr);

    // Null images, null paths, null buffers and a zero length are refused outright.
    unsigned char byte = 0;
    EXPECT_FALSE(codec.load_image_from_file(nullptr, dir.file("empty.png").c_str(), false));
    EXPECT_FALSE(codec.load_image_from_file(&img, nullptr, false));
    EXPECT_FALSE(codec.load_image_from_memory(nullptr, &byte, 1, false));
    EXPECT_FALSE(codec.load_image_from_memory(&img, nullptr, 1, false));
    EXPECT_FALSE(codec.load_image_from_memory(&img, &byte, 0, false));
    EXPECT_FALSE(codec.free_image_resources(nullptr));
}
