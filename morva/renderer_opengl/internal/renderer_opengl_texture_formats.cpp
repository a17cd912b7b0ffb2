// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/internal/renderer_opengl_texture_formats.h>

#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/internal/gl_enum_map.h>

#include <algorithm>
#include <iterator>

namespace morva {

namespace {

// How one PIXEL_FORMAT goes to OpenGL.
struct PixelFormatGl {
    unsigned int internal_format; // texture storage
    unsigned int format;
    unsigned int type;
    bool has_pixels; // the image's pixels go with the call
    unsigned int renderbuffer_format;
    unsigned int image_unit_format; // sized formats only: unsized ones make the binding fail
    unsigned int transfer_pixel_size;
};

// Indexed by PIXEL_FORMAT from PIXEL_FORMAT_RGB_U8. Byte textures are stored
// as RGBA8 whatever their channel order, and there are no three-channel
// image-unit formats. GL_BGR and GL_BGRA name an order of bytes in client
// memory, not a storage: a renderbuffer made with them is never complete, so
// BGR renderbuffers take the sized formats that hold the same channels.
// Half floats have no pixels in an Image: their storage is made empty.
constexpr PixelFormatGl kPixelFormats[] = {
    {GL_RGBA8, GL_RGB, GL_UNSIGNED_BYTE, true, GL_RGB8, GL_RGBA8, 3},   // RGB_U8
    {GL_RGBA8, GL_BGR, GL_UNSIGNED_BYTE, true, GL_RGB8, GL_RGBA8, 3},   // BGR_U8
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true, GL_RGBA8, GL_RGBA8, 4}, // RGBA_U8
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true, GL_RGBA8, GL_RGBA8, 4}, // BGRA_U8
    {GL_RGB32F, GL_RGB, GL_FLOAT, true, GL_RGB32F, GL_RGBA32F, 12},     // RGB_F32
    {GL_RGBA32F, GL_RGBA, GL_FLOAT, true, GL_RGBA32F, GL_RGBA32F, 16},  // RGBA_F32
    {GL_R32F, GL_RED, GL_FLOAT, true, GL_R32F, GL_R32F, 4},             // R_F32
    {GL_RGB16F, GL_RGB, GL_FLOAT, false, GL_RGB16F, GL_RGBA16F, 0},     // RGB_F16
    {GL_RGBA16F, GL_RGBA, GL_FLOAT, false, GL_RGBA16F, GL_RGBA16F, 0},  // RGBA_F16
    {GL_R16F, GL_RED, GL_FLOAT, false, GL_R16F, GL_R16F, 0},            // R_F16
};
static_assert(std::size(kPixelFormats) == PIXEL_FORMAT_R_F16 - PIXEL_FORMAT_RGB_U8 + 1,
              "one row per PIXEL_FORMAT");

// Unknown formats get an empty RGBA8 storage.
constexpr PixelFormatGl kUnknownPixelFormat = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, GL_RGBA8,
                                               GL_RGBA8, 0};

UnknownEnumReport g_unknown_pixel_format("PIXEL_FORMAT");

const PixelFormatGl& pixel_format_gl(PIXEL_FORMAT format)
{
    const long index = long(format) - PIXEL_FORMAT_RGB_U8;
    if (index >= 0 && index < long(std::size(kPixelFormats)))
        return kPixelFormats[index];
    g_unknown_pixel_format.report(format);
    return kUnknownPixelFormat;
}

// Indexed by the texture type from kTextureType1D.
constexpr unsigned int kTextureTargets[] = {
    GL_TEXTURE_1D,       GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_MULTISAMPLE,
    GL_TEXTURE_RECTANGLE};
static_assert(std::size(kTextureTargets) == kTextureTypeRectangle - kTextureType1D + 1,
              "one target per texture type");
UnknownEnumReport g_unknown_texture_type("texture type");

struct FilterGl {
    unsigned int mag;
    unsigned int min;
};
// Indexed by SAMPLER_FILTERING_MODE from SAMPLER_FILTERING_NEAREST.
constexpr FilterGl kFilters[] = {
    {GL_NEAREST, GL_NEAREST},             // NEAREST
    {GL_LINEAR, GL_LINEAR},               // LINEAR
    {GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR}, // TRILINEAR
};
static_assert(std::size(kFilters) == SAMPLER_FILTERING_TRILINEAR - SAMPLER_FILTERING_NEAREST + 1,
              "one row per SAMPLER_FILTERING_MODE");
UnknownEnumReport g_unknown_filter("SAMPLER_FILTERING_MODE");

// Indexed by SAMPLER_ADDRESSING_MODE from SAMPLER_ADDRESSING_WRAP.
constexpr unsigned int kWrapModes[] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT};
static_assert(std::size(kWrapModes) == SAMPLER_ADDRESSING_MIRROR - SAMPLER_ADDRESSING_WRAP + 1,
              "one value per SAMPLER_ADDRESSING_MODE");
UnknownEnumReport g_unknown_wrap("SAMPLER_ADDRESSING_MODE");

// Indexed by DATA_ACCESS_TYPE from DATA_ACCESS_WRITE_ONLY.
constexpr unsigned int kAccess[] = {GL_WRITE_ONLY, GL_READ_ONLY, GL_READ_WRITE};
static_assert(std::size(kAccess) == DATA_ACCESS_READ_WRITE - DATA_ACCESS_WRITE_ONLY + 1,
              "one value per DATA_ACCESS_TYPE");
UnknownEnumReport g_unknown_access("DATA_ACCESS_TYPE");

} // namespace

GlPixelTransfer gl_load_transfer(PIXEL_FORMAT format)
{
    const PixelFormatGl& f = pixel_format_gl(format);
    GlPixelTransfer t;
    t.internal_format = f.internal_format;
    t.format = f.format;
    t.type = f.type;
    t.has_pixels = f.has_pixels;
    t.floats = f.has_pixels && f.type == GL_FLOAT;
    return t;
}

GlPixelTransfer gl_update_transfer(PIXEL_FORMAT format)
{
    GlPixelTransfer t = gl_load_transfer(format);
    t.internal_format = 0;
    return t;
}

unsigned int gl_renderbuffer_format(PIXEL_FORMAT format)
{
    return pixel_format_gl(format).renderbuffer_format;
}

unsigned int gl_image_unit_format(PIXEL_FORMAT format) { return pixel_format_gl(format).image_unit_format; }

unsigned int gl_transfer_pixel_size(PIXEL_FORMAT format)
{
    return pixel_format_gl(format).transfer_pixel_size;
}

unsigned int gl_texture_target_of_type(int type)
{
    return map_enum(kTextureTargets, type, static_cast<unsigned int>(GL_TEXTURE_2D), g_unknown_texture_type,
                    kTextureType1D);
}

int32_t gl_texture_type_of_target(unsigned int target)
{
    const auto* found = std::find(std::begin(kTextureTargets), std::end(kTextureTargets), target);
    if (found == std::end(kTextureTargets))
        return kTextureType2D;
    return int32_t(found - std::begin(kTextureTargets)) + kTextureType1D;
}

unsigned int gl_texture_target(const TextureData* data)
{
    return data ? gl_texture_target_of_type(data->type) : GL_TEXTURE_2D;
}

unsigned int gl_mag_filter(SAMPLER_FILTERING_MODE mode)
{
    return map_enum(kFilters, mode, FilterGl{GL_LINEAR, GL_LINEAR}, g_unknown_filter,
                    SAMPLER_FILTERING_NEAREST)
        .mag;
}

unsigned int gl_min_filter(SAMPLER_FILTERING_MODE mode)
{
    return map_enum(kFilters, mode, FilterGl{GL_LINEAR, GL_LINEAR}, g_unknown_filter,
                    SAMPLER_FILTERING_NEAREST)
        .min;
}

unsigned int gl_wrap_mode(SAMPLER_ADDRESSING_MODE mode)
{
    return map_enum(kWrapModes, mode, static_cast<unsigned int>(GL_CLAMP_TO_EDGE), g_unknown_wrap,
                    SAMPLER_ADDRESSING_WRAP);
}

unsigned int gl_access(DATA_ACCESS_TYPE access)
{
    return map_enum(kAccess, access, static_cast<unsigned int>(GL_READ_WRITE), g_unknown_access,
                    DATA_ACCESS_WRITE_ONLY);
}

int gl_unpack_alignment(uint64_t width)
{
    if (width % 4 == 0)
        return 4;
    return width % 2 == 1 ? 1 : 2;
}

} // namespace morva
