#include <morva/renderer_opengl/internal/renderer_opengl_texture_formats.h>

#include <morva/renderer_opengl/internal/gl_entry_points.h>

namespace morva {

namespace {

GlPixelTransfer transfer(unsigned int internal, unsigned int format, unsigned int type, bool pixels)
{
    GlPixelTransfer t;
    t.internal_format = internal;
    t.format = format;
    t.type = type;
    t.has_pixels = pixels;
    t.floats = pixels && type == GL_FLOAT;
    return t;
}

} // namespace

GlPixelTransfer gl_load_transfer(PIXEL_FORMAT format)
{
    switch (format) {
    case PIXEL_FORMAT_RGB_U8:
        return transfer(GL_RGBA8, GL_RGB, GL_UNSIGNED_BYTE, true);
    case PIXEL_FORMAT_BGR_U8:
        return transfer(GL_RGBA8, GL_BGR, GL_UNSIGNED_BYTE, true);
    case PIXEL_FORMAT_RGBA_U8:
        return transfer(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true);
    case PIXEL_FORMAT_BGRA_U8:
        return transfer(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true);
    case PIXEL_FORMAT_RGB_F32:
        return transfer(GL_RGB32F, GL_RGB, GL_FLOAT, true);
    case PIXEL_FORMAT_RGBA_F32:
        return transfer(GL_RGBA32F, GL_RGBA, GL_FLOAT, true);
    case PIXEL_FORMAT_R_F32:
        return transfer(GL_R32F, GL_RED, GL_FLOAT, true);
    case PIXEL_FORMAT_RGB_F16:
        return transfer(GL_RGB16F, GL_RGB, GL_FLOAT, false);
    case PIXEL_FORMAT_RGBA_F16:
        return transfer(GL_RGBA16F, GL_RGBA, GL_FLOAT, false);
    case PIXEL_FORMAT_R_F16:
        return transfer(GL_R16F, GL_RED, GL_FLOAT, false);
    default:
        return transfer(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false);
    }
}

GlPixelTransfer gl_update_transfer(PIXEL_FORMAT format)
{
    GlPixelTransfer t = gl_load_transfer(format);
    t.internal_format = 0;
    return t;
}

// GL_BGR and GL_BGRA name an order of bytes in client memory, not a
// storage: a renderbuffer made with them is never complete. The sized
// formats hold the same channels; the order is chosen when reading back.
unsigned int gl_renderbuffer_format(PIXEL_FORMAT format)
{
    switch (format) {
    case PIXEL_FORMAT_RGB_U8:
    case PIXEL_FORMAT_BGR_U8:
        return GL_RGB8;
    case PIXEL_FORMAT_RGBA_U8:
    case PIXEL_FORMAT_BGRA_U8:
        return GL_RGBA8;
    case PIXEL_FORMAT_RGB_F32:
        return GL_RGB32F;
    case PIXEL_FORMAT_RGBA_F32:
        return GL_RGBA32F;
    case PIXEL_FORMAT_R_F32:
        return GL_R32F;
    case PIXEL_FORMAT_RGB_F16:
        return GL_RGB16F;
    case PIXEL_FORMAT_RGBA_F16:
        return GL_RGBA16F;
    case PIXEL_FORMAT_R_F16:
        return GL_R16F;
    default:
        return GL_RGBA8;
    }
}

// Image units accept sized formats only; unsized ones make the binding fail.
// Byte textures are stored as RGBA8 whatever their channel order, and
// there are no three-channel image formats.
unsigned int gl_image_unit_format(PIXEL_FORMAT format)
{
    switch (format) {
    case PIXEL_FORMAT_RGB_F32:
    case PIXEL_FORMAT_RGBA_F32:
        return GL_RGBA32F;
    case PIXEL_FORMAT_R_F32:
        return GL_R32F;
    case PIXEL_FORMAT_RGB_F16:
    case PIXEL_FORMAT_RGBA_F16:
        return GL_RGBA16F;
    case PIXEL_FORMAT_R_F16:
        return GL_R16F;
    default:
        return GL_RGBA8;
    }
}

unsigned int gl_transfer_pixel_size(PIXEL_FORMAT format)
{
    switch (format) {
    case PIXEL_FORMAT_RGB_U8:
    case PIXEL_FORMAT_BGR_U8:
        return 3;
    case PIXEL_FORMAT_RGBA_U8:
    case PIXEL_FORMAT_BGRA_U8:
        return 4;
    case PIXEL_FORMAT_RGB_F32:
        return 12;
    case PIXEL_FORMAT_RGBA_F32:
        return 16;
    case PIXEL_FORMAT_R_F32:
        return 4;
    default:
        return 0;
    }
}

unsigned int gl_texture_target_of_type(int type)
{
    switch (type) {
    case kTextureType1D:
        return GL_TEXTURE_1D;
    case kTextureType3D:
        return GL_TEXTURE_3D;
    case kTextureTypeCube:
        return GL_TEXTURE_CUBE_MAP;
    case kTextureType2DMultisample:
        return GL_TEXTURE_2D_MULTISAMPLE;
    case kTextureTypeRectangle:
        return GL_TEXTURE_RECTANGLE;
    default:
        return GL_TEXTURE_2D;
    }
}

unsigned int gl_texture_target(const TextureData* data)
{
    return data ? gl_texture_target_of_type(data->type) : GL_TEXTURE_2D;
}

unsigned int gl_mag_filter(SAMPLER_FILTERING_MODE mode)
{
    return mode == SAMPLER_FILTERING_NEAREST ? GL_NEAREST : GL_LINEAR;
}

unsigned int gl_min_filter(SAMPLER_FILTERING_MODE mode)
{
    switch (mode) {
    case SAMPLER_FILTERING_NEAREST:
        return GL_NEAREST;
    case SAMPLER_FILTERING_TRILINEAR:
        return GL_LINEAR_MIPMAP_LINEAR;
    default:
        return GL_LINEAR;
    }
}

unsigned int gl_wrap_mode(SAMPLER_ADDRESSING_MODE mode)
{
    switch (mode) {
    case SAMPLER_ADDRESSING_WRAP:
        return GL_REPEAT;
    case SAMPLER_ADDRESSING_MIRROR:
        return GL_MIRRORED_REPEAT;
    default:
        return GL_CLAMP_TO_EDGE;
    }
}

unsigned int gl_access(DATA_ACCESS_TYPE access)
{
    switch (access) {
    case DATA_ACCESS_WRITE_ONLY:
        return GL_WRITE_ONLY;
    case DATA_ACCESS_READ_ONLY:
        return GL_READ_ONLY;
    default:
        return GL_READ_WRITE;
    }
}

int gl_unpack_alignment(uint64_t width)
{
    if (width % 4 == 0)
        return 4;
    return width % 2 == 1 ? 1 : 2;
}

} // namespace morva
