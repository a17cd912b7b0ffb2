// SPDX-License-Identifier: MIT
#include <morva/shading/texture_data.h>

namespace morva {

// Destroying the record frees the owned pixels of all six faces and of the main image. A cube map
// reads and converts its format through its face images, and any other type through the main
// image. Storing a GPU id marks the pixels as sent, and the reference count never goes below zero.
TextureData::~TextureData() { cleanup(); }

PIXEL_FORMAT TextureData::get_pixel_format() const
{
    if (type == kTextureTypeCube)
        return cubemap_faces[0].image.get_pixel_format();
    return image.get_pixel_format();
}

bool TextureData::update_pixel_format(PIXEL_FORMAT format)
{
    if (type != kTextureTypeCube)
        return image.update_pixel_format(format);
    for (TextureCubeMapFace& face : cubemap_faces)
        face.image.update_pixel_format(format);
    return true;
}

void TextureData::cleanup()
{
    cleanup_cubemap_data();
    image.cleanup();
}

void TextureData::cleanup_cubemap_data()
{
    for (TextureCubeMapFace& face : cubemap_faces)
        face.image.cleanup();
}

bool TextureData::fill_with_noise(uint64_t count, const vec4& background, const vec4& dot, unsigned int seed)
{
    return image.fill_with_noise(count, background, dot, seed);
}

void TextureData::set_opengl_texture_id(uint32_t id)
{
    texture_id = id;
    pixels_changed = false;
}

void TextureData::dec_ref()
{
    if (ref_count > 0)
        --ref_count;
}

} // namespace morva
