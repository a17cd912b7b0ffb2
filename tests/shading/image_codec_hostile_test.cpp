// SPDX-License-Identifier: MIT
// Hostile image files: headers that promise more than the file holds,
// run-length data that would stall the decoder, and cut-off files.
#include <morva/shading/image_codec_stb.h>

#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace morva;
using morva_test::LogCapture;
using morva_test::read_file;
using morva_test::TempDir;
using morva_test::write_file;

#include <zlib.h>

#include <algorithm>

namespace {

const char* const kReasonPrefix = "ImageCodecStb::load_image_from_memory() - ";

std::string le16(uint32_t v) { return {char(v & 0xff), char((v >> 8) & 0xff)}; }
std::string le32(uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); }
std::string be16(uint32_t v) { return {char((v >> 8) & 0xff), char(v & 0xff)}; }
std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xffff); }

// Radiance picture of width x height whose every scanline is run-length
// coded: per component, one run over the whole row.
std::string hdr_rle(int width, int height)
{
    std::string f = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " +
                    std::to_string(width) + "\n";
    const char values[4] = {char(100), char(50), char(25), char(128)};
    for (int y = 0; y < height; ++y) {
        f += std::string{2, 2, char(width >> 8), char(width & 0xff)};
        for (char v : values)
            f += std::string{char(128 + width), v};
    }
    return f;
}

// Flat (uncompressed) Radiance picture: four bytes a pixel.
std::string hdr_flat(int width, int height)
{
    std::string f = "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " +
                    std::to_string(width) + "\n";
    for (int i = 0; i < width * height; ++i)
        f += std::string{char(200), char(100), char(50), char(128)};
    return f;
}

// Photoshop RGB picture of 8-bit channels, raw or PackBits coded (one run
// per channel row); with `pixels` false, the headers alone.
std::string psd(uint32_t width, uint32_t height, uint32_t channels, bool rle, bool pixels = true)
{
    std::string f = "8BPS" + be16(1) + std::string(6, '\0') + be16(channels) + be32(height) + be32(width) +
                    be16(8) + be16(3) + be32(0) + be32(0) + be32(0) + be16(rle ? 1 : 0);
    if (!pixels)
        return f;
    if (!rle)
        return f + std::string(size_t(width) * height * channels, char(90));
    for (uint32_t i = 0; i < height * channels; ++i)
        f += be16(2);
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t y = 0; y < height; ++y)
            f += std::string{char(257 - width), char(60 + 40 * c)};
    return f;
}

std::string pnm(const char* magic, uint32_t width, uint32_t height, int components)
{
    std::string f = std::string(magic) + "\n# made by the test\n" + std::to_string(width) + " " +
                    std::to_string(height) + "\n255\n";
    return f + std::string(size_t(width) * height * size_t(components), char(77));
}

// 24-bit bottom-up BMP, rows padded to four bytes; with `pixels` false,
// the headers alone.
std::string bmp(int32_t width, int32_t height, bool pixels = true)
{
    const uint32_t stride = (uint32_t(width) * 3 + 3) / 4 * 4;
    const uint32_t bytes = stride * uint32_t(height < 0 ? -height : height);
    return "BM" + le32(54 + bytes) + le32(0) + le32(54) + le32(40) + le32(uint32_t(width)) +
           le32(uint32_t(height)) + le16(1) + le16(24) + le32(0) + le32(bytes) + le32(2835) + le32(2835) +
           le32(0) + le32(0) + std::string(pixels ? bytes : 0, char(33));
}

// Uncompressed true-colour TGA; with `pixels` false, the header alone.
std::string tga(uint32_t width, uint32_t height, bool pixels = true)
{
    return std::string{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0} + le16(width) + le16(height) + std::string{24, 0} +
           std::string(pixels ? size_t(width) * height * 3 : 0, char(44));
}

// 35-byte GIF: a two-colour palette and one image of one pixel on a canvas
// of the given size.
std::string gif(uint32_t canvas_width, uint32_t canvas_height)
{
    return "GIF89a" + le16(canvas_width) + le16(canvas_height) + std::string{char(0x80), 0, 0} +
           std::string{0, 0, 0, char(0xff), char(0xff), char(0xff)} + std::string{0x2c, 0, 0, 0, 0} +
           le16(1) + le16(1) + std::string{0, 2, 2, 0x44, 0x01, 0, 0x3b};
}

bool decode(ImageCodecStb& codec, Image& img, std::string data)
{
    return codec.load_image_from_memory(&img, reinterpret_cast<unsigned char*>(&data[0]), data.size(), true);
}

struct Case {
    const char* name;
    std::string data;
    const char* reason;
};

// Each case fails with its reason, the image untouched.
void expect_refused(const std::vector<Case>& cases)
{
    ImageCodecStb codec;
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        LogCapture log;
        Image img;
        EXPECT_FALSE(decode(codec, img, t.data));
        EXPECT_EQ(img.get_width(), 0u);
        EXPECT_EQ(img.get_u8_ptr(), nullptr);
        EXPECT_EQ(log.count(std::string(kReasonPrefix) + t.reason), 1u)
            << testing::PrintToString(log.texts());
    }
}

} // namespace

// The fixtures themselves decode: what the other tests break is sound.
TEST(ImageCodecStbHostile, FixturesDecode)
{
    const struct {
        const char* name;
        std::string data;
        uint64_t width;
        uint64_t height;
    } cases[] = {
        {"hdr rle", hdr_rle(8, 2), 8, 2},
        {"hdr flat", hdr_flat(3, 2), 3, 2},
        {"psd raw", psd(4, 3, 3, false), 4, 3},
        {"psd rle", psd(4, 3, 4, true), 4, 3},
        {"ppm", pnm("P6", 5, 2, 3), 5, 2},
        {"pgm", pnm("P5", 2, 5, 1), 2, 5},
        {"bmp", bmp(3, 2), 3, 2},
        {"tga", tga(3, 2), 3, 2},
        {"gif", gif(1, 1), 1, 1},
    };
    ImageCodecStb codec;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Image img;
        ASSERT_TRUE(decode(codec, img, t.data));
        EXPECT_EQ(img.get_width(), t.width);
        EXPECT_EQ(img.get_height(), t.height);
    }
    Image img;
    ASSERT_TRUE(decode(codec, img, hdr_rle(8, 2)));
    // Runs fill the whole row: the last pixel carries the run values.
    const unsigned char* last = img.get_u8_ptr() + (8 * 2 - 1) * 3;
    EXPECT_GT(last[0], last[1]);
    EXPECT_GT(last[1], last[2]);
}

// A zero-length copy in a run-length scanline never advances the decoder:
// such files, and every cut of a valid one, must fail rather than spin.
TEST(ImageCodecStbHostile, RunLengthHdrNeverStalls)
{
    const std::string valid = hdr_rle(8, 2);
    const size_t data_start = valid.find("+X 8\n") + 5;
    std::string zero_count = valid;
    zero_count[data_start + 4] = 0;
    std::string long_run = valid;
    long_run[data_start + 4] = char(128 + 9);
    std::string wrong_width = valid;
    wrong_width[data_start + 3] = 9;
    expect_refused({
        {"zero count", zero_count, "unable to decode image: bad run-length data"},
        {"run past the row", long_run, "unable to decode image: bad run-length data"},
        {"scanline of another width", wrong_width, "unable to decode image: bad run-length data"},
    });

    ImageCodecStb codec;
    for (size_t length = 1; length < valid.size(); ++length) {
        SCOPED_TRACE(length);
        Image img;
        EXPECT_FALSE(decode(codec, img, valid.substr(0, length)));
    }
    const std::string flat = hdr_flat(3, 2);
    for (size_t length = 1; length < flat.size(); ++length) {
        SCOPED_TRACE(length);
        Image img;
        EXPECT_FALSE(decode(codec, img, flat.substr(0, length)));
    }
}

// Headers declaring pictures that cost far more than the file could hold
// are refused before the decoder allocates for them.
TEST(ImageCodecStbHostile, SizeBombsAreRefusedBeforeDecoding)
{
    std::string jpeg = read_file("/usr/share/glmark2/textures/terrain-backgrounddetailed6.jpg");
    ASSERT_FALSE(jpeg.empty());
    for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
        const unsigned char marker = static_cast<unsigned char>(jpeg[i + 1]);
        if (static_cast<unsigned char>(jpeg[i]) == 0xff && (marker == 0xc0 || marker == 0xc2)) {
            jpeg.replace(i + 5, 4, be16(7000) + be16(7000));
            break;
        }
    }
    // A real PNG whose header claims 6000 x 5000: 90 MB of rows from a few
    // hundred bytes is past what deflate can produce.
    std::string png = read_file("/usr/share/glmark2/textures/desktop-shadow-corner.png");
    ASSERT_GT(png.size(), 29u);
    ASSERT_LT(png.size(), 20000u);
    png.replace(16, 8, be32(6000) + be32(5000));

    expect_refused({
        {"gif canvas 65535 x 4096", gif(65535, 4096), "image too large"},
        {"gif canvas 4000 x 4000", gif(4000, 4000),
         "unable to decode image: more pixels than the data can hold"},
        {"psd 16384 x 16384", psd(16384, 16384, 3, false, false) + std::string(64, char(90)),
         "image too large"},
        {"psd 4096 x 4096", psd(4096, 4096, 3, false, false) + std::string(64, char(90)),
         "unable to decode image: truncated data"},
        {"psd rle 4096 x 4096", psd(4096, 4096, 3, true, false) + std::string(160, char(90)),
         "unable to decode image: truncated data"},
        {"ppm 16384 x 16384", pnm("P6", 16384, 16384, 0) + "xyz", "image too large"},
        {"ppm 4000 x 4000", pnm("P6", 4000, 4000, 0) + "xyz", "unable to decode image: truncated data"},
        {"bmp 6000 x 6000", bmp(6000, 6000, false) + std::string(146, char(33)),
         "unable to decode image: truncated data"},
        {"tga 4000 x 4000", tga(4000, 4000, false) + std::string(182, char(44)),
         "unable to decode image: truncated data"},
        {"hdr 4000 x 4000", hdr_rle(4000, 4000).substr(0, 200), "unable to decode image: truncated data"},
        {"jpeg 7000 x 7000", jpeg, "unable to decode image: more pixels than the data can hold"},
        {"png 6000 x 5000", png, "unable to decode image: more pixels than the data can hold"},
    });
}

// A PNG of `width` x `height` RGB pixels whose image data inflates to
// `inflated` zero bytes (rows of filter 0 and black pixels as far as they go).
std::string png_with_data(uint32_t width, uint32_t height, size_t inflated)
{
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    const std::string zeros(1 << 20, '\0');
    std::string packed;
    std::string out(1 << 16, '\0');
    size_t left = inflated;
    int flush = Z_NO_FLUSH;
    do {
        const size_t piece = std::min(left, zeros.size());
        left -= piece;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = uInt(piece);
        do {
            z.next_out = reinterpret_cast<Bytef*>(&out[0]);
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            packed.append(out.data(), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    auto chunk = [](const std::string& type, const std::string& body) {
        const std::string typed = type + body;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()));
        return be32(uint32_t(body.size())) + typed + be32(uint32_t(crc));
    };
    const std::string ihdr = be32(width) + be32(height) + std::string{8, 2, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", packed) +
           chunk("IEND", "");
}

// The decoder inflates all image data before it checks it against the
// header: a 4 x 4 picture carrying 64 MB of compressed zeros (64 KB of
// file) is refused before that, whatever the memory budget.
TEST(ImageCodecStbHostile, PngImageDataFarBeyondItsHeaderIsRefused)
{
    ImageCodecStb codec;
    const size_t rows = 4 * (1 + 4 * 3);
    {
        Image img;
        EXPECT_TRUE(decode(codec, img, png_with_data(4, 4, rows)));
        EXPECT_EQ(img.get_width(), 4u);
    }
    const std::string bomb = png_with_data(4, 4, size_t(64) << 20);
    EXPECT_LT(bomb.size(), size_t(1) << 17);
    LogCapture log;
    Image img;
    EXPECT_FALSE(decode(codec, img, bomb));
    EXPECT_EQ(log.count(std::string(kReasonPrefix) +
                        "unable to decode image: more image data than the header "
                        "declares"),
              1u);
}

// The budget is the host's: a picture past it fails, and the same
// picture loads once the budget allows it.
TEST(ImageCodecStbHostile, MemoryBudgetIsTheHosts)
{
    ImageCodecStb codec;
    EXPECT_EQ(codec.get_memory_budget(), ImageCodecStb::kDefaultMemoryBudget);
    EXPECT_LT(ImageCodecStb::kDefaultMemoryBudget, uint64_t(1) << 30);
    const std::string picture = tga(64, 64);
    codec.set_memory_budget(64 * 64 * 3);
    {
        LogCapture log;
        Image img;
        EXPECT_FALSE(decode(codec, img, picture));
        EXPECT_EQ(log.count(std::string(kReasonPrefix) + "image too large: 64x64"), 1u);
    }
    codec.set_memory_budget(64 * 64 * 8);
    Image img;
    EXPECT_TRUE(decode(codec, img, picture));
}

TEST(ImageCodecStbHostile, TruncatedAndEmptyPicturesFail)
{
    const std::string ppm = pnm("P6", 5, 2, 3);
    const std::string raw_psd = psd(4, 3, 3, false);
    const std::string rle_psd = psd(4, 3, 3, true);
    std::string bad_psd_runs = rle_psd;
    // A run of 128 in a channel of 12 pixels.
    bad_psd_runs[26 + 12 + 2 + 3 * 3 * 2] = char(129);
    expect_refused({
        {"two-byte P6", "P6", "unable to decode image: empty image (0x0)"},
        {"psd header only", raw_psd.substr(0, 26), "unable to decode image: truncated data"},
        {"psd one byte short", raw_psd.substr(0, raw_psd.size() - 1),
         "unable to decode image: truncated data"},
        {"psd rle one byte short", rle_psd.substr(0, rle_psd.size() - 1),
         "unable to decode image: truncated data"},
        {"psd run past the row", bad_psd_runs, "unable to decode image: bad run-length data"},
        {"psd without channels", psd(4, 3, 0, false), "unable to decode image: no colour channels"},
        {"ppm one byte short", ppm.substr(0, ppm.size() - 1), "unable to decode image: truncated data"},
        {"hdr one byte short", hdr_rle(8, 2).substr(0, hdr_rle(8, 2).size() - 1),
         "unable to decode image: truncated data"},
        {"bmp zero wide", bmp(0, 2), "unable to decode image: empty image"},
        {"gif zero wide", gif(0, 1), "unable to decode image: empty image"},
        {"hdr zero high", hdr_flat(3, 0), "unable to decode image: empty image"},
        {"psd zero high", psd(4, 0, 3, false), "unable to decode image: empty image"},
        {"pgm zero wide", pnm("P5", 0, 3, 1), "unable to decode image: empty image"},
    });
}

// Read from a file, a picture missing only its last byte fails: the NUL
// the codec adds after the file's bytes is not taken for pixel data.
TEST(ImageCodecStbHostile, FileShortByOneByteFails)
{
    TempDir dir;
    ImageCodecStb codec;
    const struct {
        const char* name;
        std::string data;
    } cases[] = {{"cut.bmp", bmp(3, 2)}, {"cut.tga", tga(3, 2)}, {"cut.ppm", pnm("P6", 3, 2, 3)}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        write_file(dir.file(t.name), t.data);
        Image whole;
        ASSERT_TRUE(codec.load_image_from_file(&whole, dir.file(t.name).c_str(), true));
        write_file(dir.file(t.name), t.data.substr(0, t.data.size() - 1));
        Image cut;
        EXPECT_FALSE(codec.load_image_from_file(&cut, dir.file(t.name).c_str(), true));
    }
}
