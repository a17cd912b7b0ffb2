// SPDX-License-Identifier: MIT
// Bytes -> ImageCodecStb::load_image_from_memory -> Image conversions.
// Run with a per-input time limit and a memory limit, so that a stalled
// decoder or a size bomb is a finding:
//   build-fuzz/image_decode_fuzz fuzz/corpus/image_decode -timeout=10 -rss_limit_mb=2048 -runs=1000000
#include <morva/shading/image_codec_stb.h>

#include <unistd.h>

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
// The codec's own budget bounds every decode; a smaller one than a host's
// keeps each run fast under instrumentation, and the refusals it causes go
// through the same checks as those of the default budget.
constexpr uint64_t kFuzzMemoryBudget = uint64_t(64) << 20;

ImageCodecStb& codec()
{
    static ImageCodecStb* instance = [] {
        auto* c = new ImageCodecStb;
        c->set_memory_budget(kFuzzMemoryBudget);
        return c;
    }();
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
    std::vector<unsigned char> bytes(data, data + size);
    const bool copy = size % 2 == 1;
    Image img;
    if (codec().load_image_from_memory(&img, bytes.empty() ? nullptr : bytes.data(), bytes.size(), copy))
        exercise(img, copy);
    codec().free_image_resources(&img);
    return 0;
}
