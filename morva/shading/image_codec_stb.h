// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/shading/image_codec.h>

#include <cstdint>

namespace morva {

// The engine's core codec: decodes JPEG, PNG, TGA, BMP, PSD, GIF, HDR and
// PIC into RGB bytes, and writes JPEG files.
//
// Files are untrusted: before decoding, the size a header declares is
// checked against what the file can hold (all the bytes of uncompressed
// data, well-formed run-length data, the best ratio of compressed data)
// and the decoder's working memory against a budget the host can set.
class MORVA_API ImageCodecStb : public ImageCodec {
public:
    static constexpr uint64_t kDefaultMemoryBudget = uint64_t(512) << 20;

    ImageCodecStb();
    ~ImageCodecStb() override;

    bool load_image_from_file(Image* image, const char* path, bool copy) override;
    // copy true: the image gets its own left-right mirrored copy of the
    // pixels. copy false: the decoder's buffer is lent to the image as is.
    bool load_image_from_memory(Image* image, unsigned char* data, unsigned long size, bool copy) override;
    // Always a JPEG of quality 90, whatever the path's extension.
    bool save_image_to_file(Image* image, const char* path) override;
    bool free_image_resources(Image* image) override;

    // Most bytes one decode may hold at its peak; larger pictures are
    // refused before decoding.
    void set_memory_budget(uint64_t bytes);
    uint64_t get_memory_budget() const;

private:
    bool accept_header(const unsigned char* data, unsigned long size);

    uint64_t m_memory_budget = kDefaultMemoryBudget;
};

// Baseline JFIF writer: 4:4:4 sampling, the standard tables scaled by
// quality (0 means 90, otherwise clamped to 1-100). Takes 1, 3 or 4
// components per pixel, the fourth being ignored.
MORVA_API bool jo_write_jpg(const char* path, const void* pixels, int width, int height, int components, int quality);

} // namespace morva
