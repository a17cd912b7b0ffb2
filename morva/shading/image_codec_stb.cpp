// SPDX-License-Identifier: MIT
#include <morva/shading/image_codec_stb.h>
#include <morva/shading/internal/image_file_checks.h>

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

// Every format goes through jo_write_jpg at this fixed quality.
constexpr int kSaveQuality = 90;

// libjpeg reports errors through a callback that must not return.
struct JpegErrorTrap {
    // mgr must stay the first member, because on_jpeg_error casts cinfo->err (which points at mgr)
    // back to the whole trap.
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void on_jpeg_error(j_common_ptr cinfo)
{
    JpegErrorTrap* trap = reinterpret_cast<JpegErrorTrap*>(cinfo->err);
    // error_exit must not return into libjpeg, so it jumps back to the setjmp in compress, which
    // destroys the compressor and reports failure.
    longjmp(trap->jump, 1);
}

// Warnings and trace messages are dropped instead of being printed.
void on_jpeg_message(j_common_ptr) {}

void setup_compressor(jpeg_compress_struct* cinfo, int width, int height, int components, int quality)
{
    cinfo->image_width = JDIMENSION(width);
    cinfo->image_height = JDIMENSION(height);
    // Four-component input is declared as three, because write_rows strips the fourth byte before
    // each scanline.
    cinfo->input_components = components == 1 ? 1 : 3;
    cinfo->in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space is set before it and the quality
    // after it.
    jpeg_set_defaults(cinfo);
    // TRUE keeps the quantisation tables within baseline limits.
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
        // With a width of 100 and 4 components, scanline 7 starts at byte 7 * 100 * 4 = 2800.
        const unsigned char* src = pixels + size_t(cinfo->next_scanline) * width * size_t(components);
        // libjpeg takes non-const rows but only reads them.
        JSAMPROW line = const_cast<unsigned char*>(src);
        if (components == 4) {
            for (size_t x = 0; x < width; ++x)
                std::memcpy(row + x * 3, src + x * 4, 3);
            line = row;
        }
        // Each call writes one row and advances next_scanline, which is what ends the loop.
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
    // setjmp returns non-zero when on_jpeg_error jumps back, and destroying the compressor then
    // releases what libjpeg allocated for it.
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // The destination writes through file, which the caller still owns and closes.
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
    // 0 gives 90, -5 gives 1, 150 gives 100, and 75 stays 75.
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
    // Only regular files smaller than INT_MAX bytes are read, in line with the int length stb
    // takes; the size comes from the open handle, so it describes the file actually read.
    if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size < INT_MAX) {
        const size_t length = size_t(st.st_size);
        data = new (std::nothrow) unsigned char[length + 1];
        // A short read counts as failure, so a file that shrinks while open is rejected.
        if (data && std::fread(data, 1, length, file) != length) {
            delete[] data;
            data = nullptr;
        }
        if (data) {
            // The NUL sits past *size, so callers see only the file's own bytes.
            data[length] = 0;
            *size = length;
        }
    }
    std::fclose(file);
    return data;
}

} // namespace

bool jo_write_jpg(const char* path, const void* pixels, int width, int height, int components, int quality)
{
    if (!path || !pixels || width <= 0 || height <= 0)
        return false;
    if (components != 1 && components != 3 && components != 4)
        return false;
    // The scratch row for dropping alpha is allocated before the file is opened, so running out of
    // memory leaves no empty file behind.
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
        // fclose can fail while flushing buffered data, so its result counts toward ok.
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
    // size excludes the trailing NUL that read_whole_file appends.
    unsigned char* data = read_whole_file(path, &size);
    if (!data) {
        tracef_warning("ImageCodecStb::load_image_from_file() - unable to read file: %s", path);
        return false;
    }
    // The trailing NUL is not the file's: counted as data, it would hide a
    // file cut short by one byte.
    const bool ok = load_image_from_memory(image, data, size, copy);
    // stb decodes into a buffer of its own, so the file bytes can be freed as soon as the load
    // returns.
    delete[] data;
    if (!ok)
        tracef_warning("ImageCodecStb::load_image_from_file() - unable to load image: %s", path);
    return ok;
}

void ImageCodecStb::set_memory_budget(uint64_t bytes) { m_memory_budget = bytes; }

uint64_t ImageCodecStb::get_memory_budget() const { return m_memory_budget; }

// What the header declares, checked against the data and the budget before
// the decoder allocates anything or walks the pixel data.
bool ImageCodecStb::accept_header(const unsigned char* data, unsigned long size)
{
    int width = 0;
    int height = 0;
    int components = 0;
    // stbi_info reads only the header, which gives the declared size without decoding any pixels.
    if (!stbi_info_from_memory(data, int(size), &width, &height, &components)) {
        const char* reason = stbi_failure_reason();
        tracef_warning("ImageCodecStb::load_image_from_memory() - unable to decode image: %s",
                       reason ? reason : "unknown error");
        return false;
    }
    if (width <= 0 || height <= 0) {
        tracef_warning(
            "ImageCodecStb::load_image_from_memory() - unable to decode image: empty image (%dx%d)", width,
            height);
        return false;
    }
    const ImageFileKind kind = image_file_kind(data, size);
    // Each dimension is below 2^31, and the per-pixel factor for the file's kind turns width x
    // height into an estimate that is checked against m_memory_budget.
    const uint64_t needed = uint64_t(width) * uint64_t(height) * image_decode_bytes_per_pixel(kind);
    if (needed > m_memory_budget) {
        tracef_warning(
            "ImageCodecStb::load_image_from_memory() - image too large: %dx%d needs about %llu bytes, "
            "past the budget of %llu",
            width, height, static_cast<unsigned long long>(needed),
            static_cast<unsigned long long>(m_memory_budget));
        return false;
    }
    // Checks the file's own structure against the declared size before stb walks the pixel data.
    if (const char* problem = image_data_problem(kind, data, size, uint64_t(width), uint64_t(height))) {
        tracef_warning("ImageCodecStb::load_image_from_memory() - unable to decode image: %s", problem);
        return false;
    }
    return true;
}

bool ImageCodecStb::load_image_from_memory(Image* image, unsigned char* data, unsigned long size, bool copy)
{
    if (!image || !data || size == 0)
        return false;
    // stb takes the length as an int.
    if (size > INT_MAX) {
        tracef_warning("ImageCodecStb::load_image_from_memory() - input too large: %lu bytes", size);
        return false;
    }
    if (!accept_header(data, size))
        return false;
    int width = 0;
    int height = 0;
    int components = 0;
    // The last argument asks stb for three channels whatever the file holds, so components reports
    // the file's count while pixels always holds RGB bytes.
    unsigned char* pixels = stbi_load_from_memory(data, int(size), &width, &height, &components, 3);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        tracef_warning("ImageCodecStb::load_image_from_memory() - unable to decode image: %s",
                       reason ? reason : "unknown error");
        return false;
    }
    if (width <= 0 || height <= 0) {
        stbi_image_free(pixels);
        tracef_warning(
            "ImageCodecStb::load_image_from_memory() - unable to decode image: empty image (%dx%d)", width,
            height);
        return false;
    }
    if (!copy) {
        // A buffer this codec lent before would be lost under the new one.
        free_image_resources(image);
        // On success the image refers to stb's buffer as depth 1 RGB_U8, and it must come back
        // through free_image_resources, which frees it with stbi_image_free.
        if (image->set_shared_u8_ptr(pixels, uint64_t(width), uint64_t(height), PIXEL_FORMAT_RGB_U8))
            return true;
        // The buffer was never lent, so it is still this function's to free.
        stbi_image_free(pixels);
        return false;
    }
    // create replaces the owned bytes but not a buffer lent earlier; owned bytes are read first,
    // so get_u8_ptr returns the new copy.
    if (!image->create(uint64_t(width), uint64_t(height), 1, PIXEL_FORMAT_RGB_U8, false)) {
        stbi_image_free(pixels);
        tracef_warning("ImageCodecStb::load_image_from_memory() - out of memory for a %dx%d image", width,
                       height);
        return false;
    }
    // create made exactly width x height x 3 bytes, which is what this copy writes.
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
    // jo_write_jpg takes int sizes.
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
        return false;
    const PIXEL_FORMAT format = image->get_pixel_format();
    // Counts one layer; only the first layer is written.
    const uint64_t pixels = width * height;
    bool ok = false;
    switch (format) {
    case PIXEL_FORMAT_RGB_U8:
    case PIXEL_FORMAT_BGR_U8:
        // BGR data is written as it is stored, with no reordering of channels before compressing.
        if (!image->get_u8_ptr() || image->get_u8_size() < pixels * 3)
            return false;
        ok = jo_write_jpg(path, image->get_u8_ptr(), int(width), int(height), 3, kSaveQuality);
        break;
    case PIXEL_FORMAT_RGBA_U8:
    case PIXEL_FORMAT_BGRA_U8:
        if (!image->get_u8_ptr() || image->get_u8_size() < pixels * 4)
            return false;
        // Four components are passed, and write_rows drops the fourth byte of each pixel.
        ok = jo_write_jpg(path, image->get_u8_ptr(), int(width), int(height), 4, kSaveQuality);
        break;
    case PIXEL_FORMAT_RGB_F32:
    case PIXEL_FORMAT_RGBA_F32: {
        // Bytes through the image's own float conversion (x 255, truncated).
        Image bytes(*image);
        // Converting to RGBA_U8 sets alpha to 255 and scales by 255 with truncation, so floats
        // above 1 wrap as they do in unit_to_byte.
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
    // Returns false and does nothing when no buffer is lent, such as on an image that holds only
    // owned pixels.
    if (!image || !image->get_shared_u8_ptr())
        return false;
    // take_shared_u8_ptr clears the image's pointer before the buffer is freed, so the image is
    // never left holding a freed pointer.
    stbi_image_free(image->take_shared_u8_ptr());
    return true;
}

} // namespace morva
