// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/resource_mgr.h>
#include <morva/shading/texture_data.h>

#include <cstddef>
#include <cstdint>

namespace morva {

class ImageCodec;
class RenderTarget;
class Renderer;
class Texture;
class Thread;

/// Process-wide manager of textures and registry of the image codecs that
/// decode their files. Holds one reference on each texture it made or was
/// given, and one plug-in reference on each registered codec (two on the
/// default codec, the first whose name contains "stb").
///
/// Decoded pixels are copied into the texture; the decoder's own buffer goes
/// back to its codec at once, so textures never keep codec-owned pixels.
class MORVA_API TextureMgr : public ResourceMgr {
public:
    /// The one manager, made on first use.
    static TextureMgr* get();
    ~TextureMgr() override;

    /// Manager start and stop (stop also releases the codecs).
    ///@{
    int start(Renderer* renderer) override;
    ///@}
    /// Forgets the last codec, releases the textures, then the codecs.
    int stop(Renderer* renderer) override;

    /// Adds an image codec to those textures are decoded with.
    bool register_image_codec_plugin(ImageCodec* codec);
    /// Every image codec of the plug-in manager, in its order; no duplicate
    /// check. Returns how many were registered.
    ///@{
    int register_all_image_codec_plugins();
    bool unregister_all_image_codec_plugins();
    unsigned long get_num_image_codecs() const;
    ImageCodec* get_image_codec(unsigned long index) const;
    ImageCodec* get_default_image_codec() const;
    ImageCodec* get_last_image_codec() const;
    ///@}

    /// New textures are registered here, unnamed. The sized forms return the
    /// texture even when its create call refused the format.
    ///@{
    Texture* create_texture();
    Texture* create_texture_1d(uint64_t width, PIXEL_FORMAT format);
    Texture* create_texture_2d(uint64_t width, uint64_t height, PIXEL_FORMAT format);
    Texture* create_texture_cube(uint64_t size, PIXEL_FORMAT format);
    bool add_texture(Texture* texture);
    /// Null for a null target or an attachment that is no texture (see
    /// Texture::init_color_texture_from_render_target). The texture uses the
    /// target's GPU texture.
    Texture* create_color_texture_from_render_target(RenderTarget* target, size_t index);
    Texture* create_depth_texture_from_render_target(RenderTarget* target);
    ///@}

    /// 2D textures from files and memory. The create forms leave nothing
    /// behind when decoding fails.
    ///@{
    Texture* create_texture_2d_from_file(const char* path, bool copy);
    bool load_texture_2d_from_file(Texture* texture, const char* path, bool copy);
    Texture* create_texture_2d_from_memory(unsigned char* data, unsigned long size, bool copy);
    bool load_texture_2d_from_memory(Texture* texture, unsigned char* data, unsigned long size, bool copy);
    /// Decodes into the main image; the texture type is not changed.
    bool load_image_from_file(Texture* texture, const char* path, bool copy);
    bool load_image_from_memory(Texture* texture, unsigned char* data, unsigned long size, bool copy);
    ///@}

    /// Cube maps: faces in CUBEMAP_FACE order; the first face that fails
    /// stops the load.
    ///@{
    Texture* create_texture_cube_from_files(const char* const paths[kCubemapFaceCount], bool copy);
    bool load_texture_cube_from_files(Texture* texture, const char* const paths[kCubemapFaceCount],
                                      bool copy);
    bool load_texture_cube_from_files(Texture* texture, const char* px, const char* nx, const char* py,
                                      const char* ny, const char* pz, const char* nz, bool copy);
    bool load_cubemap_face_from_file(Texture* texture, CUBEMAP_FACE face, const char* path, bool copy);
    Texture* create_texture_cube_from_memory(unsigned char* const datas[kCubemapFaceCount],
                                             const unsigned long sizes[kCubemapFaceCount], bool copy);
    bool load_texture_cube_from_memory(Texture* texture, unsigned char* const datas[kCubemapFaceCount],
                                       const unsigned long sizes[kCubemapFaceCount], bool copy);
    bool load_cubemap_face_from_memory(Texture* texture, CUBEMAP_FACE face, unsigned char* data,
                                       unsigned long size, bool copy);
    ///@}

    /// Replaces the GPU pixels of an uploaded 2D texture by a file's; the
    /// CPU copy stays as it is.
    ///@{
    bool update_gpu_memory_from_file(Renderer* renderer, Texture* texture, const char* path, bool copy);
    bool upload_to_renderer(Renderer* renderer, Texture* texture, size_t unit);
    ///@}

    /// JPEG files through the default codec.
    ///@{
    bool write_texture_2d_to_file(Texture* texture, const char* path);
    /// Writes the renderer's colour buffer (the framebuffer bound for reading),
    /// top row first, to `path`: PNG for a name ending in .png, JPEG for .jpg
    /// or .jpeg (any letter case). Any other name writes nothing, logs one
    /// error line and returns false.
    bool do_screenshot(Renderer* renderer, const char* path);
    ///@}

    /// Releases one or every texture made on the renderer (or any, for null),
    /// with their decoded pixels; false for a texture of another renderer.
    ///@{
    bool release_texture(Renderer* renderer, Texture* texture, Thread* thread);
    bool release_all_textures(Renderer* renderer, Thread* thread);
    ///@}

    struct TextureMgrData;

private:
    TextureMgr();
    Texture* new_texture();
    Texture* create_from_target(RenderTarget* target, bool depth, size_t index);
    void give_back_codec_pixels(Texture* texture);
    bool load_cubemap_faces(Texture* texture, const char* const paths[kCubemapFaceCount],
                            unsigned char* const datas[kCubemapFaceCount],
                            const unsigned long sizes[kCubemapFaceCount], bool copy);

    TextureMgrData* m_data;
};

} // namespace morva
