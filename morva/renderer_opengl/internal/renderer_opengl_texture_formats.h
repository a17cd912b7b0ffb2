// SPDX-License-Identifier: MIT
#pragma once

// Translation of the engine's pixel formats, texture types and sampler
// modes into OpenGL enumerants, shared by the texture and render-target
// back ends. Values are plain unsigned ints so that this header needs no
// OpenGL header.

#include <morva/renderer_opengl/renderer_types.h>
#include <morva/shading/image.h>
#include <morva/shading/texture_data.h>

namespace morva {

struct GlPixelTransfer {
    unsigned int internal_format = 0; // load only
    unsigned int format = 0;
    unsigned int type = 0;
    // Whether the image's pixels go with the call (none for half floats and
    // unknown formats: the storage is made empty).
    bool has_pixels = false;
    // The image's float buffer rather than its byte buffer.
    bool floats = false;
};

GlPixelTransfer gl_load_transfer(PIXEL_FORMAT format);
GlPixelTransfer gl_update_transfer(PIXEL_FORMAT format);
unsigned int gl_renderbuffer_format(PIXEL_FORMAT format);
unsigned int gl_image_unit_format(PIXEL_FORMAT format);
// Bytes per pixel of what gl_load_transfer / gl_update_transfer send.
unsigned int gl_transfer_pixel_size(PIXEL_FORMAT format);

// A null record gives GL_TEXTURE_2D.
unsigned int gl_texture_target(const TextureData* data);
unsigned int gl_texture_target_of_type(int type);
// The texture type whose target is `target`; 2D for a target no type names.
int32_t gl_texture_type_of_target(unsigned int target);
unsigned int gl_mag_filter(SAMPLER_FILTERING_MODE mode);
unsigned int gl_min_filter(SAMPLER_FILTERING_MODE mode);
unsigned int gl_wrap_mode(SAMPLER_ADDRESSING_MODE mode);
unsigned int gl_access(DATA_ACCESS_TYPE access);
// Unpack alignment for rows of `width` pixels: 4 for multiples of 4, 1 for
// odd widths, 2 otherwise.
int gl_unpack_alignment(uint64_t width);

} // namespace morva
