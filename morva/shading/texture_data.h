// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/vec.h>
#include <morva/shading/image.h>

#include <cstdint>

namespace morva {

// Faces in the order of the cube-map targets of the graphics API.
enum CUBEMAP_FACE : int32_t {
    CUBEMAP_FACE_POSITIVE_X = 0,
    CUBEMAP_FACE_NEGATIVE_X = 1,
    CUBEMAP_FACE_POSITIVE_Y = 2,
    CUBEMAP_FACE_NEGATIVE_Y = 3,
    CUBEMAP_FACE_POSITIVE_Z = 4,
    CUBEMAP_FACE_NEGATIVE_Z = 5,
};

constexpr int kCubemapFaceCount = 6;

enum SAMPLER_FILTERING_MODE : int {
    SAMPLER_FILTERING_NEAREST = 1,
    SAMPLER_FILTERING_LINEAR = 2,
    // Linear, with linear selection between mip-map levels.
    SAMPLER_FILTERING_TRILINEAR = 3,
};

// Values other than WRAP and MIRROR clamp to the edge.
enum SAMPLER_ADDRESSING_MODE : int {
    SAMPLER_ADDRESSING_WRAP = 1,
    SAMPLER_ADDRESSING_CLAMP = 2,
    SAMPLER_ADDRESSING_MIRROR = 3,
};

// Values of TextureData::type. The renderer uploads only 1D, 2D and cube
// maps; the other values name what render targets bind.
constexpr int32_t kTextureType1D = 1;
constexpr int32_t kTextureType2D = 2;
constexpr int32_t kTextureType3D = 3;
constexpr int32_t kTextureTypeCube = 4;
constexpr int32_t kTextureType2DMultisample = 5;
constexpr int32_t kTextureTypeRectangle = 6;

struct MORVA_API TextureCubeMapFace {
    Image image;
};

// The pixels and sampling state of a texture, shared by every Texture that
// uses it, and the GPU object the renderer made from them. The fields
// marked (R) are written by the renderer.
class MORVA_API TextureData {
public:
    TextureData() = default;
    ~TextureData();
    TextureData(const TextureData&) = delete;
    TextureData& operator=(const TextureData&) = delete;

    // Face 0's format for a cube map, the main image's otherwise.
    PIXEL_FORMAT get_pixel_format() const;
    // A cube map converts all six faces and reports success whatever they say.
    bool update_pixel_format(PIXEL_FORMAT format);
    // Frees the owned pixels of the faces and of the main image.
    void cleanup();
    void cleanup_cubemap_data();
    bool fill_with_noise(uint64_t count, const vec4& background, const vec4& dot, unsigned int seed);

    void set_loaded_in_gpu_memory_state(bool state) { loaded_in_gpu_memory = state; }
    bool is_loaded_in_gpu_memory() const { return loaded_in_gpu_memory; }
    // Storing an id means the GPU holds the current pixels.
    void set_opengl_texture_id(uint32_t id);
    uint32_t get_opengl_texture_id() const { return texture_id; }
    int32_t get_type() const { return type; }
    uint64_t get_cubemap_size() const { return cubemap_faces[0].image.get_width(); }

    // Owners of the record; never below 0.
    void inc_ref() { ++ref_count; }
    void dec_ref();
    int32_t get_ref() const { return ref_count; }

    Image image;
    TextureCubeMapFace cubemap_faces[kCubemapFaceCount];
    bool loaded_in_gpu_memory = false; // (R)
    bool pixels_changed = true;
    int32_t type = kTextureType2D;
    bool gen_mipmaps = true;
    SAMPLER_FILTERING_MODE filtering_mode = SAMPLER_FILTERING_LINEAR;
    SAMPLER_ADDRESSING_MODE addressing_mode = SAMPLER_ADDRESSING_WRAP;
    float max_anisotropy = 1.0f;
    uint32_t texture_id = 0;      // (R)
    uint64_t bindless_handle = 0; // (R)
    uint32_t renderer_id = 0;     // (R) plug-in id of the renderer that made the GPU object
    int32_t ref_count = 0;
    // False when the GPU object belongs to someone else (a render target):
    // the record may bind it but must never delete it.
    bool owns_texture_object = true;
};

} // namespace morva
