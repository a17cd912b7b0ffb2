// SPDX-License-Identifier: MIT
#include <morva/shading/internal/image_file_checks.h>

#include <cstdlib>
#include <cstring>

#include <zlib.h>

namespace morva {

namespace {

const char* const kTruncated = "truncated data";
const char* const kBadRuns = "bad run-length data";
const char* const kOutOfProportion = "more pixels than the data can hold";

// Most pixels one byte of each compressed format can produce. Deflate
// peaks at 1032 output bytes per input byte; a JPEG block needs at least
// one bit; an LZW code stands for at most 4096 pixels and takes at least
// a few bits; a Softimage run covers at most 65535 pixels of one row and
// takes more than two bytes.
constexpr uint64_t kDeflateRatio = 1032;
constexpr uint64_t kJpegPixelsPerByte = 64 * 8;
constexpr uint64_t kGifPixelsPerByte = 4096;
constexpr uint64_t kPicPixelsPerByte = 32768;

uint32_t le16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }
uint32_t be16(const unsigned char* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }
uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }

bool has_prefix(const unsigned char* data, uint64_t size, const char* magic, size_t n)
{
    return size >= n && std::memcmp(data, magic, n) == 0;
}

bool is_jpeg(const unsigned char* data, uint64_t size)
{
    // The decoder takes any run of fill bytes before the start marker.
    if (size < 2 || data[0] != 0xff)
        return false;
    uint64_t pos = 1;
    while (pos < size && data[pos] == 0xff)
        ++pos;
    return pos < size && data[pos] == 0xd8;
}

// --- uncompressed and run-length formats known from the old checks -------

const char* bmp_problem(const unsigned char* data, uint64_t size)
{
    if (size < 30)
        return kTruncated;
    const uint32_t offset = le32(data + 10);
    const uint32_t header = le32(data + 14);
    uint64_t width = 0;
    uint64_t height = 0;
    uint32_t bpp = 0;
    uint32_t compression = 0;
    if (header == 12) {
        width = le16(data + 18);
        height = le16(data + 20);
        bpp = le16(data + 24);
    } else {
        if (size < 34)
            return kTruncated;
        width = uint64_t(std::llabs(int64_t(int32_t(le32(data + 18)))));
        height = uint64_t(std::llabs(int64_t(int32_t(le32(data + 22)))));
        bpp = le16(data + 28);
        compression = le32(data + 30);
    }
    // The decoder refuses every compressed kind; only plain rows and bit
    // fields reach it.
    if (compression != 0 && compression != 3)
        return nullptr;
    const uint64_t stride = (width * bpp + 31) / 32 * 4;
    return uint64_t(offset) + stride * height <= size ? nullptr : kTruncated;
}

const char* tga_problem(const unsigned char* data, uint64_t size)
{
    if (size < 18)
        return kTruncated;
    const uint32_t type = data[2];
    const uint64_t colormap = data[1] ? uint64_t(le16(data + 5)) * ((data[7] + 7u) / 8u) : 0;
    const uint64_t pixels = uint64_t(le16(data + 12)) * le16(data + 14);
    const uint64_t bytes_per_pixel = (data[16] + 7u) / 8u;
    uint64_t pos = 18 + uint64_t(data[0]) + colormap;
    if (type < 8)
        return pos + pixels * bytes_per_pixel <= size ? nullptr : kTruncated;
    // Run-length packets: a header byte, then one pixel for a run or up to
    // 128 for a raw packet. Every packet takes at least a byte, so the walk
    // ends within the data.
    uint64_t done = 0;
    while (done < pixels) {
        if (pos >= size)
            return kTruncated;
        const uint32_t packet = data[pos++];
        const uint64_t count = (packet & 0x7f) + 1;
        pos += (packet & 0x80) ? bytes_per_pixel : count * bytes_per_pixel;
        done += count;
    }
    return pos <= size ? nullptr : kTruncated;
}

// Walks a GIF's blocks up to the end of its first image's data.
bool gif_complete(const unsigned char* data, uint64_t size)
{
    if (size < 13)
        return false;
    uint64_t pos = 13;
    if (data[10] & 0x80)
        pos += 3 * (uint64_t(2) << (data[10] & 7));
    while (pos < size) {
        const unsigned char block = data[pos++];
        if (block == 0x2c) {
            if (pos + 9 > size)
                return false;
            const unsigned char flags = data[pos + 8];
            pos += 9;
            if (flags & 0x80)
                pos += 3 * (uint64_t(2) << (flags & 7));
            pos += 1; // LZW minimum code size
        } else if (block == 0x21) {
            pos += 1; // extension label
        } else {
            return false;
        }
        // Data sub-blocks up to the empty one.
        while (pos < size && data[pos] != 0)
            pos += uint64_t(data[pos]) + 1;
        if (pos >= size)
            return false;
        ++pos;
        if (block == 0x2c)
            return true;
    }
    return false;
}

const char* gif_problem(const unsigned char* data, uint64_t size, uint64_t pixels)
{
    if (pixels > kGifPixelsPerByte * size)
        return kOutOfProportion;
    return gif_complete(data, size) ? nullptr : kTruncated;
}

// --- PNG and JPEG: compressed, bounded by their best ratio ----------------

uint64_t png_channels(unsigned colour_type)
{
    switch (colour_type) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    }
    return 4;
}

// Bytes the inflated image data of a PNG holds: each row starts with its
// filter byte, and an interlaced picture is seven smaller ones.
uint64_t png_inflated_size(uint64_t width, uint64_t height, uint64_t bits_per_pixel, bool interlaced)
{
    auto rows = [bits_per_pixel](uint64_t w, uint64_t h) {
        return w && h ? h * (1 + (w * bits_per_pixel + 7) / 8) : 0;
    };
    if (!interlaced)
        return rows(width, height);
    static const uint64_t x0[7] = {0, 4, 0, 2, 0, 1, 0};
    static const uint64_t y0[7] = {0, 0, 4, 0, 2, 0, 1};
    static const uint64_t dx[7] = {8, 8, 4, 4, 2, 2, 1};
    static const uint64_t dy[7] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t total = 0;
    for (int p = 0; p < 7; ++p) {
        const uint64_t w = width > x0[p] ? (width - x0[p] + dx[p] - 1) / dx[p] : 0;
        const uint64_t h = height > y0[p] ? (height - y0[p] + dy[p] - 1) / dy[p] : 0;
        total += rows(w, h);
    }
    return total;
}

// Inflates the IDAT stream into a small scratch buffer, counting, and tells
// whether it holds more than `allowed` bytes. The decoder inflates the
// whole stream into memory before it looks at the size: a picture of 4 x 4
// pixels can carry gigabytes of compressed zeros. Streams that are not
// valid zlib are left to the decoder, which refuses them.
bool png_stream_exceeds(const unsigned char* data, uint64_t size, uint64_t first_chunk, bool raw,
                        uint64_t allowed)
{
    z_stream z{};
    if (inflateInit2(&z, raw ? -MAX_WBITS : MAX_WBITS) != Z_OK)
        return false;
    unsigned char scratch[16384];
    uint64_t produced = 0;
    bool exceeds = false;
    bool ended = false;
    uint64_t pos = first_chunk;
    while (!exceeds && !ended && pos + 12 <= size) {
        const uint64_t length = be32(data + pos);
        const unsigned char* type = data + pos + 4;
        if (length > size - pos - 12)
            break;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            z.next_in = const_cast<unsigned char*>(data + pos + 8);
            z.avail_in = uInt(length);
            while (z.avail_in > 0) {
                z.next_out = scratch;
                z.avail_out = sizeof(scratch);
                const int r = inflate(&z, Z_NO_FLUSH);
                produced += sizeof(scratch) - z.avail_out;
                if (produced > allowed) {
                    exceeds = true;
                    break;
                }
                if (r == Z_STREAM_END || (r != Z_OK && r != Z_BUF_ERROR)) {
                    ended = true;
                    break;
                }
                if (r == Z_BUF_ERROR && z.avail_out > 0)
                    break;
            }
        }
        pos += 12 + length;
    }
    inflateEnd(&z);
    return exceeds;
}

const char* png_problem(const unsigned char* data, uint64_t size, uint64_t width, uint64_t height)
{
    // Apple's variant puts a chunk of its own first and stores raw deflate.
    uint64_t header = 8;
    bool raw = false;
    if (size >= 16 && std::memcmp(data + 12, "CgBI", 4) == 0) {
        raw = true;
        header += 12 + uint64_t(be32(data + 8));
    }
    if (header > size || size - header < 21 || std::memcmp(data + header + 4, "IHDR", 4) != 0)
        return nullptr;
    const unsigned char* ihdr = data + header + 8;
    const uint64_t bits_per_pixel = uint64_t(ihdr[8]) * png_channels(ihdr[9]);
    const uint64_t inflated = png_inflated_size(width, height, bits_per_pixel, ihdr[12] == 1);
    if (inflated > kDeflateRatio * size)
        return kOutOfProportion;
    // Data far beyond what the header needs is refused before the decoder
    // inflates it all.
    const uint64_t allowed = inflated + inflated / 4 + 65536;
    return png_stream_exceeds(data, size, header, raw, allowed) ? "more image data than the header declares"
                                                                : nullptr;
}

// --- PSD -------------------------------------------------------------------

// One channel of PackBits runs, as the decoder reads it: a header byte
// 0-127 copies that many plus one bytes, 129-255 repeats the next byte
// 257 minus that many times, 128 does nothing.
bool psd_channel_runs(const unsigned char* data, uint64_t size, uint64_t* pos, uint64_t pixels)
{
    uint64_t count = 0;
    while (count < pixels) {
        if (*pos >= size)
            return false;
        const uint32_t len = data[(*pos)++];
        if (len == 128)
            continue;
        const uint64_t run = len < 128 ? len + 1 : 257 - len;
        if (run > pixels - count)
            return false;
        *pos += len < 128 ? run : 1;
        count += run;
    }
    return *pos <= size;
}

const char* psd_problem(const unsigned char* data, uint64_t size, uint64_t width, uint64_t height)
{
    constexpr uint64_t kHeader = 26;
    if (size < kHeader)
        return kTruncated;
    const uint64_t channels = be16(data + 12);
    const uint64_t depth_bytes = be16(data + 22) == 16 ? 2 : 1;
    // A picture without channels is all default values and no data.
    if (channels == 0)
        return "no colour channels";
    uint64_t pos = kHeader;
    // Mode data, image resources and layer data, each after its length.
    for (int section = 0; section < 3; ++section) {
        if (pos + 4 > size)
            return kTruncated;
        pos += 4 + uint64_t(be32(data + pos));
    }
    if (pos + 2 > size)
        return kTruncated;
    const uint32_t compression = be16(data + pos);
    pos += 2;
    // The decoder reads at most four channels, one after the other.
    const uint64_t decoded = channels < 4 ? channels : 4;
    const uint64_t pixels = width * height;
    if (compression == 0)
        return pos + decoded * pixels * depth_bytes <= size ? nullptr : kTruncated;
    if (compression != 1)
        return nullptr;
    // A table of row byte counts the decoder skips, then the runs.
    pos += height * channels * 2;
    for (uint64_t c = 0; c < decoded; ++c) {
        if (!psd_channel_runs(data, size, &pos, pixels))
            return pos > size ? kTruncated : kBadRuns;
    }
    return nullptr;
}

// --- PNM -------------------------------------------------------------------

// Reads bytes as the decoder does: zero past the end, without moving.
struct Cursor {
    const unsigned char* data;
    uint64_t size;
    uint64_t pos;

    bool at_end() const { return pos >= size; }
    char next() { return at_end() ? 0 : char(data[pos++]); }
};

bool pnm_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void pnm_skip_space(Cursor& in, char* c)
{
    for (;;) {
        while (!in.at_end() && pnm_space(*c))
            *c = in.next();
        if (in.at_end() || *c != '#')
            return;
        while (!in.at_end() && *c != '\n' && *c != '\r')
            *c = in.next();
    }
}

uint64_t pnm_number(Cursor& in, char* c)
{
    uint64_t value = 0;
    while (!in.at_end() && *c >= '0' && *c <= '9') {
        if (value < (uint64_t(1) << 40))
            value = value * 10 + uint64_t(*c - '0');
        *c = in.next();
    }
    return value;
}

// Binary grey (P5) and colour (P6) maps: the samples follow the header
// uncompressed, one or two bytes each.
const char* pnm_problem(const unsigned char* data, uint64_t size, uint64_t width, uint64_t height)
{
    Cursor in{data, size, 2};
    const uint64_t components = data[1] == '6' ? 3 : 1;
    char c = in.next();
    pnm_skip_space(in, &c);
    pnm_number(in, &c);
    pnm_skip_space(in, &c);
    pnm_number(in, &c);
    pnm_skip_space(in, &c);
    const uint64_t max_value = pnm_number(in, &c);
    const uint64_t sample_bytes = max_value > 255 ? 2 : 1;
    return in.pos + width * height * components * sample_bytes <= size ? nullptr : kTruncated;
}

// --- HDR -------------------------------------------------------------------

// Offset of the first byte after the next line end; `size` when none.
uint64_t after_line(const unsigned char* data, uint64_t size, uint64_t pos)
{
    while (pos < size && data[pos] != '\n')
        ++pos;
    return pos < size ? pos + 1 : size;
}

// Offset of the pixel data: after the signature line, the header lines up
// to an empty one, and the resolution line.
uint64_t hdr_data_start(const unsigned char* data, uint64_t size)
{
    uint64_t pos = after_line(data, size, 0);
    while (pos < size && data[pos] != '\n')
        pos = after_line(data, size, pos);
    pos = after_line(data, size, pos);
    return after_line(data, size, pos);
}

// One component of a run-length scanline. A run (header above 128) must
// fit the row; a zero-length copy would never advance, and the decoder
// would spin on it.
const char* hdr_component_runs(const unsigned char* data, uint64_t size, uint64_t* pos, uint64_t width)
{
    uint64_t done = 0;
    while (done < width) {
        if (*pos >= size)
            return kTruncated;
        const uint32_t count = data[(*pos)++];
        const uint64_t run = count > 128 ? count - 128 : count;
        if (run == 0 || run > width - done)
            return kBadRuns;
        *pos += count > 128 ? 1 : run;
        done += run;
    }
    return *pos <= size ? nullptr : kTruncated;
}

const char* hdr_problem(const unsigned char* data, uint64_t size, uint64_t width, uint64_t height)
{
    uint64_t pos = hdr_data_start(data, size);
    const uint64_t flat_bytes = width * height * 4;
    if (width < 8 || width >= 32768)
        return pos + flat_bytes <= size ? nullptr : kTruncated;
    for (uint64_t row = 0; row < height; ++row) {
        if (pos + 4 > size)
            return kTruncated;
        const unsigned char* mark = data + pos;
        // A row without the run-length mark makes the decoder read the whole
        // picture as flat pixels from here, this row's four bytes being the
        // first pixel.
        if (mark[0] != 2 || mark[1] != 2 || (mark[2] & 0x80))
            return pos + flat_bytes <= size ? nullptr : kTruncated;
        if ((uint64_t(mark[2]) << 8 | mark[3]) != width)
            return kBadRuns;
        pos += 4;
        for (int component = 0; component < 4; ++component) {
            if (const char* problem = hdr_component_runs(data, size, &pos, width))
                return problem;
        }
    }
    return nullptr;
}

} // namespace

ImageFileKind image_file_kind(const unsigned char* data, uint64_t size)
{
    if (is_jpeg(data, size))
        return ImageFileKind::Jpeg;
    if (has_prefix(data, size, "\x89PNG\r\n\x1a\n", 8))
        return ImageFileKind::Png;
    if (has_prefix(data, size, "BM", 2))
        return ImageFileKind::Bmp;
    if (has_prefix(data, size, "GIF8", 4))
        return ImageFileKind::Gif;
    if (has_prefix(data, size, "8BPS", 4))
        return ImageFileKind::Psd;
    if (has_prefix(data, size, "\x53\x80\xf6\x34", 4))
        return ImageFileKind::Pic;
    if (has_prefix(data, size, "P5", 2) || has_prefix(data, size, "P6", 2))
        return ImageFileKind::Pnm;
    if (has_prefix(data, size, "#?RADIANCE\n", 11) || has_prefix(data, size, "#?RGBE\n", 7))
        return ImageFileKind::Hdr;
    return ImageFileKind::Tga;
}

uint64_t image_decode_bytes_per_pixel(ImageFileKind kind)
{
    switch (kind) {
    case ImageFileKind::Png:
        // 16-bit RGBA inflated and unfiltered side by side.
        return 16;
    case ImageFileKind::Hdr:
        // Float RGB, then the bytes.
        return 15;
    case ImageFileKind::Gif:
        // Canvas, background, history, then the RGB copy.
        return 12;
    case ImageFileKind::Psd:
    case ImageFileKind::Pnm:
        // Up to 16-bit samples, cut to bytes, then RGB.
        return 12;
    default:
        // Up to four component planes, then RGB.
        return 8;
    }
}

const char* image_data_problem(ImageFileKind kind, const unsigned char* data, uint64_t size, uint64_t width,
                               uint64_t height)
{
    switch (kind) {
    case ImageFileKind::Jpeg:
        return width * height <= kJpegPixelsPerByte * size ? nullptr : kOutOfProportion;
    case ImageFileKind::Png:
        return png_problem(data, size, width, height);
    case ImageFileKind::Bmp:
        return bmp_problem(data, size);
    case ImageFileKind::Gif:
        return gif_problem(data, size, width * height);
    case ImageFileKind::Psd:
        return psd_problem(data, size, width, height);
    case ImageFileKind::Pic:
        return width * height <= kPicPixelsPerByte * size ? nullptr : kOutOfProportion;
    case ImageFileKind::Pnm:
        return pnm_problem(data, size, width, height);
    case ImageFileKind::Hdr:
        return hdr_problem(data, size, width, height);
    case ImageFileKind::Tga:
        return tga_problem(data, size);
    }
    return nullptr;
}

} // namespace morva
