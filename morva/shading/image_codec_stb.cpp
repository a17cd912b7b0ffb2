#include <morva/shading/image_codec_stb.h>

#include <stb_image.h>

#include <sys/stat.h>

#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jpeglib.h>

namespace morva {

namespace {

constexpr int kSaveQuality = 90;

// Pictures past 16384 x 16384 pixels are taken for corrupt headers: no GPU
// takes them as one texture, and decoding them would cost gigabytes.
constexpr uint64_t kMaxDecodedPixels = uint64_t(1) << 28;

bool too_large(int width, int height) { return uint64_t(width) * uint64_t(height) > kMaxDecodedPixels; }

// libjpeg reports errors through a callback that must not return.
struct JpegErrorTrap {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void on_jpeg_error(j_common_ptr cinfo)
{
    JpegErrorTrap* trap = reinterpret_cast<JpegErrorTrap*>(cinfo->err);
    longjmp(trap->jump, 1);
}

void on_jpeg_message(j_common_ptr) {}

void setup_compressor(jpeg_compress_struct* cinfo, int width, int height, int components, int quality)
{
    cinfo->image_width = JDIMENSION(width);
    cinfo->image_height = JDIMENSION(height);
    cinfo->input_components = components == 1 ? 1 : 3;
    cinfo->in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    // No chroma subsampling: every component at full resolution.
    for (int i = 0; i < cinfo->num_components; ++i) {
        cinfo->comp_info[i].h_samp_factor = 1;
        cinfo->comp_info[i].v_samp_factor = 1;
    }
}

void write_rows(jpeg_compress_struct* cinfo, const unsigned char* pixels, int components, unsigned char* row)
{
    const size_t width = cinfo->image_width;
    while (cinfo->next_scanline < cinfo->image_height) {
        const unsigned char* src = pixels + size_t(cinfo->next_scanline) * width * size_t(components);
        JSAMPROW line = const_cast<unsigned char*>(src);
        if (components == 4) {
            for (size_t x = 0; x < width; ++x)
                std::memcpy(row + x * 3, src + x * 4, 3);
            line = row;
        }
        jpeg_write_scanlines(cinfo, &line, 1);
    }
}

// Kept free of locals that change after setjmp, so that nothing is
// clobbered when libjpeg jumps back.
bool compress(FILE* file, const unsigned char* pixels, int width, int height, int components, int quality,
              unsigned char* row)
{
    jpeg_compress_struct cinfo;
    JpegErrorTrap trap;
    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = on_jpeg_error;
    trap.mgr.output_message = on_jpeg_message;
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    setup_compressor(&cinfo, width, height, components, quality);
    jpeg_start_compress(&cinfo, TRUE);
    write_rows(&cinfo, pixels, components, row);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

int effective_quality(int quality)
{
    if (quality == 0)
        return 90;
    return quality < 1 ? 1 : (quality > 100 ? 100 : quality);
}

// Whole file plus a trailing NUL; null when it cannot be read.
unsigned char* read_whole_file(const char* path, unsigned long* size)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    struct stat st;
    unsigned char* data = nullptr;
    if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size < INT_MAX) {
        const size_t length = size_t(st.st_size);
        data = new (std::nothrow) unsigned char[length + 1];
        if (data && std::fread(data, 1, length, file) != length) {
            delete[] data;
            data = nullptr;
        }
        if (data) {
            data[length] = 0;
            *size = length;
        }
    }
    std::fclose(file);
    return data;
}

// The decoder reads zeros past the end of BMP, TGA and GIF data and reports
// success, so a cut-off file would come out with a black tail. These walks
// catch that from the headers.
uint32_t le16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }

bool has_prefix(const unsigned char* data, unsigned long size, const char* magic)
{
    const size_t n = std::strlen(magic);
    return size >= n && std::memcmp(data, magic, n) == 0;
}

bool bmp_complete(const unsigned char* data, unsigned long size)
{
    if (size < 30)
        return false;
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
            return false;
        const int32_t h = int32_t(le32(data + 22));
        width = uint64_t(std::llabs(int64_t(int32_t(le32(data + 18)))));
        height = uint64_t(std::llabs(int64_t(h)));
        bpp = le16(data + 28);
        compression = le32(data + 30);
    }
    // Run-length data has no fixed size; the decoder checks what it can.
    if (compression != 0 && compression != 3)
        return true;
    const uint64_t stride = (width * bpp + 31) / 32 * 4;
    return uint64_t(offset) + stride * height <= size;
}

bool tga_complete(const unsigned char* data, unsigned long size)
{
    if (size < 18)
        return false;
    const uint32_t type = data[2];
    const uint64_t colormap = data[1] ? uint64_t(le16(data + 5)) * ((data[7] + 7u) / 8u) : 0;
    const uint64_t pixels = uint64_t(le16(data + 12)) * le16(data + 14);
    const uint64_t bytes_per_pixel = (data[16] + 7u) / 8u;
    uint64_t pos = 18 + uint64_t(data[0]) + colormap;
    if (type < 8)
        return pos + pixels * bytes_per_pixel <= size;
    // Run-length packets: a header byte, then one pixel for a run or up to
    // 128 for a raw packet.
    uint64_t done = 0;
    while (done < pixels) {
        if (pos >= size)
            return false;
        const uint32_t packet = data[pos++];
        const uint64_t count = (packet & 0x7f) + 1;
        pos += (packet & 0x80) ? bytes_per_pixel : count * bytes_per_pixel;
        done += count;
    }
    return pos <= size;
}

// Walks a GIF's blocks up to the end of its first image's data.
bool gif_complete(const unsigned char* data, unsigned long size)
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

bool is_other_format(const unsigned char* data, unsigned long size)
{
    static const char* const kMagics[] = {"\xff\xd8",         "\x89PNG", "BM", "GIF8", "8BPS",
                                          "\x53\x80\xf6\x34", "P5",      "P6", "#?"};
    for (const char* magic : kMagics) {
        if (has_prefix(data, size, magic))
            return true;
    }
    return false;
}

// False when the data is a BMP, TGA or GIF whose pixels are cut off.
bool data_complete(const unsigned char* data, unsigned long size)
{
    if (has_prefix(data, size, "BM"))
        return bmp_complete(data, size);
    if (has_prefix(data, size, "GIF8"))
        return gif_complete(data, size);
    // TGA has no signature: the decoder tries it after every other format.
    if (!is_other_format(data, size))
        return tga_complete(data, size);
    return true;
}

} // namespace

bool jo_write_jpg(const char* path, const void* pixels, int width, int height, int components, int quality)
{
    if (!path || !pixels || width <= 0 || height <= 0)
        return false;
    if (components != 1 && components != 3 && components != 4)
        return false;
    unsigned char* row = nullptr;
    if (components == 4) {
        row = new (std::nothrow) unsigned char[size_t(width) * 3];
        if (!row)
            return false;
    }
    FILE* file = std::fopen(path, "wb");
    bool ok = false;
    if (file) {
        ok = compress(file, static_cast<const unsigned char*>(pixels), width, height, components,
                      effective_quality(quality), row);
        ok = std::fclose(file) == 0 && ok;
        // A half-written JPEG is worse than none.
        if (!ok)
            std::remove(path);
    }
    delete[] row;
    return ok;
}

ImageCodecStb::ImageCodecStb()
{
    set_type(PLUGIN_TYPE_IMAGE_CODEC);
    set_name("morva_plugin_core_stb");
    set_description(
        "STB image loader. Supported formats: *.JPEG, *.PNG, *.TGA, *.BMP, *.PSD, *.GIF, *.HDR, *.PIC");
    set_author("Arnwick");
    char build_info[128] = {};
    std::snprintf(build_info, sizeof(build_info), "BUILD_DATE: [%s] - BUILD_TIME: [%s]", __DATE__, __TIME__);
    set_build_info(build_info);
    set_version(0, 1, 0);
}

ImageCodecStb::~ImageCodecStb() = default;

bool ImageCodecStb::load_image_from_file(Image* image, const char* path, bool copy)
{
    if (!image || !path)
        return false;
    unsigned long size = 0;
    unsigned char* data = read_whole_file(path, &size);
    if (!data) {
        tracef_warning("ImageCodecStb::load_image_from_file() - unable to read file: %s", path);
        return false;
    }
    const bool ok = load_image_from_memory(image, data, size + 1, copy);
    delete[] data;
    if (!ok)
        tracef_warning("ImageCodecStb::load_image_from_file() - unable to load image: %s", path);
    return ok;
}

bool ImageCodecStb::load_image_from_memory(Image* image, unsigned char* data, unsigned long size, bool copy)
{
    if (!image || !data || size == 0)
        return false;
    if (size > INT_MAX) {
        tracef_warning("ImageCodecStb::load_image_from_memory() - input too large: %lu bytes", size);
        return false;
    }
    int width = 0;
    int height = 0;
    int components = 0;
    // Refuse absurd sizes from the header before the decoder allocates for them.
    if (stbi_info_from_memory(data, int(size), &width, &height, &components) && too_large(width, height)) {
        tracef_warning("ImageCodecStb::load_image_from_memory() - image too large: %dx%d", width, height);
        return false;
    }
    unsigned char* pixels = stbi_load_from_memory(data, int(size), &width, &height, &components, 3);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        tracef_warning("ImageCodecStb::load_image_from_memory() - unable to decode image: %s",
                       reason ? reason : "unknown error");
        return false;
    }
    if (!data_complete(data, size)) {
        stbi_image_free(pixels);
        tracef_warning("ImageCodecStb::load_image_from_memory() - unable to decode image: truncated data");
        return false;
    }
    if (too_large(width, height)) {
        stbi_image_free(pixels);
        tracef_warning("ImageCodecStb::load_image_from_memory() - image too large: %dx%d", width, height);
        return false;
    }
    if (!copy) {
        // A buffer this codec lent before would be lost under the new one.
        free_image_resources(image);
        if (image->set_shared_u8_ptr(pixels, uint64_t(width), uint64_t(height), PIXEL_FORMAT_RGB_U8))
            return true;
        stbi_image_free(pixels);
        return false;
    }
    if (!image->create(uint64_t(width), uint64_t(height), 1, PIXEL_FORMAT_RGB_U8, false)) {
        stbi_image_free(pixels);
        tracef_warning("ImageCodecStb::load_image_from_memory() - out of memory for a %dx%d image", width,
                       height);
        return false;
    }
    std::memcpy(image->get_u8_ptr(), pixels, size_t(width) * size_t(height) * 3);
    stbi_image_free(pixels);
    image->flip_horizontal();
    return true;
}

bool ImageCodecStb::save_image_to_file(Image* image, const char* path)
{
    if (!image || !path)
        return false;
    const uint64_t width = image->get_width();
    const uint64_t height = image->get_height();
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
        return false;
    const PIXEL_FORMAT format = image->get_pixel_format();
    const uint64_t pixels = width * height;
    bool ok = false;
    switch (format) {
    case PIXEL_FORMAT_RGB_U8:
    case PIXEL_FORMAT_BGR_U8:
        if (!image->get_u8_ptr() || image->get_u8_size() < pixels * 3)
            return false;
        ok = jo_write_jpg(path, image->get_u8_ptr(), int(width), int(height), 3, kSaveQuality);
        break;
    case PIXEL_FORMAT_RGBA_U8:
    case PIXEL_FORMAT_BGRA_U8:
        if (!image->get_u8_ptr() || image->get_u8_size() < pixels * 4)
            return false;
        ok = jo_write_jpg(path, image->get_u8_ptr(), int(width), int(height), 4, kSaveQuality);
        break;
    case PIXEL_FORMAT_RGB_F32:
    case PIXEL_FORMAT_RGBA_F32: {
        // Bytes through the image's own float conversion (x 255, truncated).
        Image bytes(*image);
        if (!bytes.get_f32_ptr() || !bytes.update_pixel_format(PIXEL_FORMAT_RGBA_U8))
            return false;
        ok = jo_write_jpg(path, bytes.get_u8_ptr(), int(width), int(height), 4, kSaveQuality);
        break;
    }
    default:
        return false;
    }
    if (!ok)
        tracef_warning("ImageCodecStb::save_image_to_file() - unable to write JPEG file: %s", path);
    return ok;
}

bool ImageCodecStb::free_image_resources(Image* image)
{
    if (!image || !image->get_shared_u8_ptr())
        return false;
    stbi_image_free(image->take_shared_u8_ptr());
    return true;
}

} // namespace morva
