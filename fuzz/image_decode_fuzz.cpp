// Bytes -> ImageCodecStb::load_image_from_memory -> Image conversions.
// Run: build-fuzz/image_decode_fuzz fuzz/corpus/image_decode -max_total_time=180
#include <morva/shading/image_codec_stb.h>

#include <stb_image.h>

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace morva;

namespace {

// Conversions multiply the picture by up to 16 bytes a pixel: keep the
// follow-up work to small pictures so that each run stays fast.
constexpr uint64_t kMaxWorkPixels = uint64_t(1) << 16;
constexpr uint64_t kMaxSavePixels = 64 * 64;
// A few bytes of GIF or PNG can describe a picture of hundreds of megabytes,
// which the codec accepts; decoding those is slow under instrumentation and
// finds nothing new, so such inputs are skipped. The codec's own refusal of
// larger pictures is covered by the unit tests.
constexpr uint64_t kMaxDecodePixels = uint64_t(1) << 22;

ImageCodecStb& codec()
{
    static ImageCodecStb* instance = new ImageCodecStb;
    return *instance;
}

const std::string& scratch_path()
{
    static const std::string path = "/tmp/morva_image_decode_fuzz_" + std::to_string(getpid()) + ".jpg";
    return path;
}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void exercise(Image& img, bool copied)
{
    const uint64_t w = img.get_width();
    const uint64_t h = img.get_height();
    // What a successful decode promises.
    check(img.get_pixel_format() == PIXEL_FORMAT_RGB_U8);
    check(img.get_u8_ptr() != nullptr && img.get_u8_size() == w * h * 3);
    check(copied == img.has_owned_u8_pixels());
    if (w * h > kMaxWorkPixels)
        return;

    Image work = img;
    check(work.get_u8_size() == w * h * 3);
    const PIXEL_FORMAT chain[] = {PIXEL_FORMAT_RGBA_U8,  PIXEL_FORMAT_RGB_F32, PIXEL_FORMAT_BGRA_U8,
                                  PIXEL_FORMAT_RGBA_F32, PIXEL_FORMAT_R_F32,   PIXEL_FORMAT_RGB_U8};
    for (PIXEL_FORMAT f : chain) {
        check(work.update_pixel_format(f));
        work.flip_vertical();
        work.flip_horizontal();
    }
    work.fill_with_noise(16, vec4(0.1f, 0.2f, 0.3f, 1.0f), vec4(1.0f, 1.0f, 1.0f, 1.0f), 7);
    work.set_pixel_2d(w - 1, h - 1, vec4(1, 2, 3, 4));
    img.update_pixel_format(PIXEL_FORMAT_RGBA_F32);
    if (w * h <= kMaxSavePixels) {
        codec().save_image_to_file(&work, scratch_path().c_str());
        std::remove(scratch_path().c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int w = 0, h = 0, n = 0;
    if (size <= INT32_MAX && stbi_info_from_memory(data, int(size), &w, &h, &n) &&
        uint64_t(w) * uint64_t(h) > kMaxDecodePixels)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    const bool copy = size % 2 == 1;
    Image img;
    if (codec().load_image_from_memory(&img, bytes.empty() ? nullptr : bytes.data(), bytes.size(), copy))
        exercise(img, copy);
    codec().free_image_resources(&img);
    return 0;
}
