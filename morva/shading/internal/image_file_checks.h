// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace morva {

// The container formats the core codec decodes, told apart by their
// signatures the way the decoder tries them (TGA, which has none, last).
enum class ImageFileKind { Jpeg, Png, Bmp, Gif, Psd, Pic, Pnm, Hdr, Tga };

ImageFileKind image_file_kind(const unsigned char* data, uint64_t size);

// Peak bytes per pixel the decoder may hold while it turns a file of this
// kind into RGB bytes (its own planes, intermediate buffers and the result).
uint64_t image_decode_bytes_per_pixel(ImageFileKind kind);

// Checks, before any decoding, that the file can hold the width x height
// pixels its header declares: uncompressed data must be all there,
// run-length data must be well formed and complete, and compressed data
// cannot promise more pixels than its coding can produce per byte. Null
// when the data may be decoded, otherwise the reason.
const char* image_data_problem(ImageFileKind kind, const unsigned char* data, uint64_t size, uint64_t width,
                               uint64_t height);

} // namespace morva
