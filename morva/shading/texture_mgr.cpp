// SPDX-License-Identifier: MIT
#include <morva/shading/texture_mgr.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/core/plugin_mgr.h>
#include <morva/renderer_opengl/renderer.h>
#include <morva/shading/image_codec.h>
#include <morva/shading/internal/screenshot_file.h>
#include <morva/shading/texture.h>

#include <cstring>
#include <new>
#include <vector>

namespace morva {

// Keeps the list of image codec plug-ins and turns decoded pictures into textures that the
// resource manager holds. Loading first tries the codec that last succeeded, then the others in
// registration order. Once the texture has copied the temporary decoded image, its buffer goes
// back to the codec that lent it. The default codec is the first registered one whose name
// contains "stb", and it writes JPEG screenshots and 2D textures to files. The create-from helpers
// register a new texture and release it again when loading fails. This record holds that state and
// a screenshot buffer that is reused between calls.
struct TextureMgr::TextureMgrData {
    std::vector<ImageCodec*> codecs;
    // Holds no reference of its own: it always points at a listed codec, so it is cleared before
    // those references are released.
    ImageCodec* last_codec = nullptr;
    // Holds a second reference, taken at registration, which is released on its own in
    // unregister_all_image_codec_plugins.
    ImageCodec* default_codec = nullptr;
    // Kept between calls so that do_screenshot can reuse its buffer when size and format match.
    Image screenshot;
};

namespace {

// One picture to decode: a file, or bytes in memory.
struct Source {
    // When set, the file is decoded and data and size are ignored.
    const char* path = nullptr;
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // Passed unchanged to the codec's load call.
    bool copy = false;

    bool decode(ImageCodec* codec, Image* out) const
    {
        if (path)
            return codec->load_image_from_file(out, path, copy);
        return codec->load_image_from_memory(out, data, size, copy);
    }
};

Source file_source(const char* path, bool copy)
{
    Source source;
    source.path = path;
    source.copy = copy;
    return source;
}

Source memory_source(unsigned char* data, unsigned long size, bool copy)
{
    Source source;
    source.data = data;
    source.size = size;
    source.copy = copy;
    return source;
}

// The codec that decoded the picture, null when none could. The remembered
// codec goes first; `by_last` tells whether it was the one.
ImageCodec* decode(TextureMgr::TextureMgrData* d, const Source& source, Image* out, bool* by_last)
{
    *by_last = false;
    // Example: with codecs A, B, C registered and B remembered, the order tried is B, A, C; the
    // loop skips B so it is never tried twice.
    if (d->last_codec && source.decode(d->last_codec, out)) {
        *by_last = true;
        return d->last_codec;
    }
    for (ImageCodec* codec : d->codecs) {
        if (codec != d->last_codec && source.decode(codec, out))
            return codec;
    }
    return nullptr;
}

// A decoded temporary image lends the decoder's buffer: it goes back to the
// codec that made it, never to the heap.
void give_back(ImageCodec* codec, Image* image)
{
    // Only an image that holds a shared u8 buffer is handed to the codec; an image with none is
    // left alone.
    if (image->get_shared_u8_ptr())
        codec->free_image_resources(image);
}

} // namespace

TextureMgr* TextureMgr::get()
{
    // Created on the first call and never deleted here, so every caller gets the same manager.
    static TextureMgr* instance = new TextureMgr;
    return instance;
}

TextureMgr::TextureMgr() : m_data(new TextureMgrData) {}

TextureMgr::~TextureMgr() { delete m_data; }

int TextureMgr::start(Renderer* renderer)
{
    // The base result is not passed on; start always reports 1.
    ResourceMgr::start(renderer);
    return 1;
}

int TextureMgr::stop(Renderer* renderer)
{
    m_data->last_codec = nullptr;
    // Textures are released while the codecs are still listed, so give_back_codec_pixels can still
    // return lent pixels to them; the codecs are released only afterwards.
    release_all_textures(renderer, nullptr);
    unregister_all_image_codec_plugins();
    // Frees the reusable screenshot buffer so that the next screenshot after a restart allocates a
    // fresh one.
    m_data->screenshot.cleanup();
    ResourceMgr::stop(renderer);
    return 1;
}

// --- codec registry -------------------------------------------------------

bool TextureMgr::register_image_codec_plugin(ImageCodec* codec)
{
    if (!codec)
        return false;
    try {
        // The push comes before add_ref, so a failed push leaves the codec's count untouched.
        m_data->codecs.push_back(codec);
    } catch (const std::bad_alloc&) {
        log_line(LOG_LEVEL_ERROR, "morva::TextureMgr", "no memory to register an image codec.");
        return false;
    }
    codec->add_ref();
    // Only the first match becomes the default; later matches are listed but get no second
    // reference.
    if (!m_data->default_codec && std::strstr(codec->get_name(), "stb")) {
        m_data->default_codec = codec;
        codec->add_ref();
    }
    return true;
}

int TextureMgr::register_all_image_codec_plugins()
{
    PluginMgr* plugins = PluginMgr::get();
    int count = 0;
    for (unsigned long i = 0; i < plugins->get_num_plugins(); ++i) {
        Plugin* plugin = plugins->get_plugin_by_index(i);
        // A plug-in that is not an ImageCodec casts to null, register_image_codec_plugin rejects
        // it, and it is not counted.
        if (!plugin || plugin->get_type() != PLUGIN_TYPE_IMAGE_CODEC)
            continue;
        if (register_image_codec_plugin(dynamic_cast<ImageCodec*>(plugin)))
            ++count;
    }
    return count;
}

bool TextureMgr::unregister_all_image_codec_plugins()
{
    // The remembered codec may be destroyed by the releases below.
    m_data->last_codec = nullptr;
    if (m_data->default_codec) {
        m_data->default_codec->release();
        m_data->default_codec = nullptr;
    }
    std::vector<ImageCodec*> codecs;
    // The member list is emptied before any release, so a codec destroyed during the loop can no
    // longer be reached through get_image_codec.
    codecs.swap(m_data->codecs);
    for (ImageCodec* codec : codecs)
        codec->release();
    return true;
}

unsigned long TextureMgr::get_num_image_codecs() const { return m_data->codecs.size(); }

ImageCodec* TextureMgr::get_image_codec(unsigned long index) const
{
    // An index past the end gives null instead of reading out of range.
    return index < m_data->codecs.size() ? m_data->codecs[index] : nullptr;
}

ImageCodec* TextureMgr::get_default_image_codec() const { return m_data->default_codec; }

ImageCodec* TextureMgr::get_last_image_codec() const { return m_data->last_codec; }

// --- creation -------------------------------------------------------------

Texture* TextureMgr::new_texture()
{
    try {
        Texture* texture = new Texture;
        // A texture built without a TextureData record cannot be used; it is deleted and reported
        // like an allocation failure.
        if (texture->get_data_ptr())
            return texture;
        delete texture;
    } catch (const std::bad_alloc&) {
    }
    log_line(LOG_LEVEL_ERROR, "morva::TextureMgr", "no memory for a texture.");
    return nullptr;
}

Texture* TextureMgr::create_texture()
{
    Texture* texture = new_texture();
    if (texture)
        add_resource(texture);
    return texture;
}

Texture* TextureMgr::create_texture_1d(uint64_t width, PIXEL_FORMAT format)
{
    Texture* texture = create_texture();
    // The texture is returned whatever create_1d reports, so a caller that needs the size checks
    // it itself.
    if (texture)
        texture->create_1d(width, format);
    return texture;
}

Texture* TextureMgr::create_texture_2d(uint64_t width, uint64_t height, PIXEL_FORMAT format)
{
    Texture* texture = create_texture();
    if (texture)
        texture->create_2d(width, height, format);
    return texture;
}

Texture* TextureMgr::create_texture_cube(uint64_t size, PIXEL_FORMAT format)
{
    Texture* texture = create_texture();
    if (texture)
        texture->create_cubemap(size, format);
    return texture;
}

// Null is refused; add_resource must return nonzero for this to report success.
bool TextureMgr::add_texture(Texture* texture) { return texture && add_resource(texture) != 0; }

Texture* TextureMgr::create_from_target(RenderTarget* target, bool depth, size_t index)
{
    if (!target)
        return nullptr;
    Texture* texture = create_texture();
    if (!texture)
        return nullptr;
    // The depth path ignores index.
    const bool made = depth ? texture->init_depth_texture_from_render_target(target)
                            : texture->init_color_texture_from_render_target(target, index);
    // A texture with no GPU object behind it would only look usable.
    if (!made) {
        // The release is done with no renderer and no thread, so no GPU work is queued.
        release_texture(nullptr, texture, nullptr);
        return nullptr;
    }
    return texture;
}

Texture* TextureMgr::create_color_texture_from_render_target(RenderTarget* target, size_t index)
{
    return create_from_target(target, false, index);
}

Texture* TextureMgr::create_depth_texture_from_render_target(RenderTarget* target)
{
    return create_from_target(target, true, 0);
}

// --- files and memory -----------------------------------------------------

namespace {

bool load_main_image(TextureMgr* mgr, TextureMgr::TextureMgrData* d, Texture* texture, const Source& source)
{
    Image image;
    bool by_last = false;
    ImageCodec* codec = decode(d, source, &image, &by_last);
    if (!codec)
        return false;
    // load_from_image copies the pixels, which is why the codec's buffer can be given back on the
    // very next line.
    const bool ok = texture->load_from_image(&image);
    give_back(codec, &image);
    // The texture is registered as soon as a codec has decoded the picture, even when the copy
    // failed.
    mgr->add_texture(texture);
    // The remembered codec changes only when a different codec succeeded and the copy worked; a
    // success by the remembered codec leaves it as it is.
    if (!by_last && ok)
        d->last_codec = codec;
    return ok;
}

} // namespace

bool TextureMgr::load_image_from_file(Texture* texture, const char* path, bool copy)
{
    if (!texture || !path)
        return false;
    return load_main_image(this, m_data, texture, file_source(path, copy));
}

bool TextureMgr::load_image_from_memory(Texture* texture, unsigned char* data, unsigned long size, bool copy)
{
    if (!texture || !data || size == 0)
        return false;
    return load_main_image(this, m_data, texture, memory_source(data, size, copy));
}

Texture* TextureMgr::create_texture_2d_from_file(const char* path, bool copy)
{
    if (!path)
        return nullptr;
    Texture* texture = create_texture();
    // A null from create_texture is returned as it is; a failed load releases the new texture, so
    // the caller gets null and nothing is left registered.
    if (texture && !load_texture_2d_from_file(texture, path, copy)) {
        release_texture(nullptr, texture, nullptr);
        return nullptr;
    }
    return texture;
}

bool TextureMgr::load_texture_2d_from_file(Texture* texture, const char* path, bool copy)
{
    if (!load_image_from_file(texture, path, copy))
        return false;
    // The type is set only after a successful load, so a failed load leaves it unchanged.
    texture->get_data_ptr()->type = kTextureType2D;
    return true;
}

Texture* TextureMgr::create_texture_2d_from_memory(unsigned char* data, unsigned long size, bool copy)
{
    if (!data || size == 0)
        return nullptr;
    Texture* texture = create_texture();
    if (texture && !load_texture_2d_from_memory(texture, data, size, copy)) {
        release_texture(nullptr, texture, nullptr);
        return nullptr;
    }
    return texture;
}

bool TextureMgr::load_texture_2d_from_memory(Texture* texture, unsigned char* data, unsigned long size,
                                             bool copy)
{
    if (!texture || !texture->get_data_ptr() || !data || size == 0)
        return false;
    // Here the type is set before loading, so the texture stays 2D even when decoding fails.
    texture->get_data_ptr()->type = kTextureType2D;
    return load_image_from_memory(texture, data, size, copy);
}

// --- cube maps ------------------------------------------------------------

namespace {

bool load_face(TextureMgr* mgr, TextureMgr::TextureMgrData* d, Texture* texture, CUBEMAP_FACE face,
               const Source& source)
{
    // Valid faces run from 0 to 5; any other value is refused before the record is touched.
    if (!texture || !texture->get_data_ptr() || face < CUBEMAP_FACE_POSITIVE_X ||
        face > CUBEMAP_FACE_NEGATIVE_Z)
        return false;
    // The type is switched to cube before decoding, so a face that fails to decode still leaves
    // the texture marked as a cube map.
    texture->get_data_ptr()->type = kTextureTypeCube;
    Image image;
    bool by_last = false;
    ImageCodec* codec = decode(d, source, &image, &by_last);
    if (!codec)
        return false;
    // Faces get their own copy, like the main image, so that no face keeps
    // a codec's buffer that only the codec could free.
    const bool ok = texture->load_cubemap_face_image(face, &image);
    give_back(codec, &image);
    // Unlike the main image path, the codec is remembered whenever decoding succeeds, even if the
    // face copy failed.
    d->last_codec = codec;
    mgr->add_texture(texture);
    return ok;
}

} // namespace

bool TextureMgr::load_cubemap_face_from_file(Texture* texture, CUBEMAP_FACE face, const char* path, bool copy)
{
    if (!path)
        return false;
    return load_face(this, m_data, texture, face, file_source(path, copy));
}

bool TextureMgr::load_cubemap_face_from_memory(Texture* texture, CUBEMAP_FACE face, unsigned char* data,
                                               unsigned long size, bool copy)
{
    if (!data || size == 0)
        return false;
    return load_face(this, m_data, texture, face, memory_source(data, size, copy));
}

bool TextureMgr::load_cubemap_faces(Texture* texture, const char* const paths[kCubemapFaceCount],
                                    unsigned char* const datas[kCubemapFaceCount],
                                    const unsigned long sizes[kCubemapFaceCount], bool copy)
{
    if (!texture || !texture->get_data_ptr())
        return false;
    texture->get_data_ptr()->type = kTextureTypeCube;
    // Loading stops at the first face that fails: if face 3 fails, faces 0 to 2 keep their images
    // and faces 3 to 5 keep whatever they held.
    for (int i = 0; i < kCubemapFaceCount; ++i) {
        const CUBEMAP_FACE face = static_cast<CUBEMAP_FACE>(i);
        // A non-null paths array selects files and datas and sizes are never read; a null path or
        // null data in one slot makes that face fail.
        const bool ok = paths ? load_cubemap_face_from_file(texture, face, paths[i], copy)
                              : load_cubemap_face_from_memory(texture, face, datas[i], sizes[i], copy);
        if (!ok)
            return false;
    }
    return true;
}

bool TextureMgr::load_texture_cube_from_files(Texture* texture, const char* const paths[kCubemapFaceCount],
                                              bool copy)
{
    if (!paths)
        return false;
    return load_cubemap_faces(texture, paths, nullptr, nullptr, copy);
}

bool TextureMgr::load_texture_cube_from_files(Texture* texture, const char* px, const char* nx,
                                              const char* py, const char* ny, const char* pz, const char* nz,
                                              bool copy)
{
    // The array order follows CUBEMAP_FACE, so px goes to face 0 and nz to face 5.
    const char* const paths[kCubemapFaceCount] = {px, nx, py, ny, pz, nz};
    return load_texture_cube_from_files(texture, paths, copy);
}

Texture* TextureMgr::create_texture_cube_from_files(const char* const paths[kCubemapFaceCount], bool copy)
{
    if (!paths)
        return nullptr;
    Texture* texture = create_texture();
    if (texture && !load_texture_cube_from_files(texture, paths, copy)) {
        release_texture(nullptr, texture, nullptr);
        return nullptr;
    }
    return texture;
}

bool TextureMgr::load_texture_cube_from_memory(Texture* texture,
                                               unsigned char* const datas[kCubemapFaceCount],
                                               const unsigned long sizes[kCubemapFaceCount], bool copy)
{
    if (!datas || !sizes)
        return false;
    return load_cubemap_faces(texture, nullptr, datas, sizes, copy);
}

Texture* TextureMgr::create_texture_cube_from_memory(unsigned char* const datas[kCubemapFaceCount],
                                                     const unsigned long sizes[kCubemapFaceCount], bool copy)
{
    if (!datas || !sizes)
        return nullptr;
    Texture* texture = create_texture();
    if (texture && !load_texture_cube_from_memory(texture, datas, sizes, copy)) {
        release_texture(nullptr, texture, nullptr);
        return nullptr;
    }
    return texture;
}

// --- GPU side -------------------------------------------------------------

bool TextureMgr::update_gpu_memory_from_file(Renderer* renderer, Texture* texture, const char* path,
                                             bool copy)
{
    if (!renderer || !texture || !texture->get_data_ptr() || !path)
        return false;
    Image image;
    bool by_last = false;
    ImageCodec* codec = decode(m_data, file_source(path, copy), &image, &by_last);
    if (!codec)
        return false;
    // Writes the decoded pixels straight into the GPU object at offset 0,0 with the decoded size;
    // the texture's CPU image is not changed.
    const int result = renderer->texture_2d_update_pixmap(
        texture->get_data_ptr(), 0, 0, static_cast<int>(image.get_width()),
        static_cast<int>(image.get_height()), image.get_pixel_format(), image.get_u8_ptr());
    give_back(codec, &image);
    // The codec is remembered even when the renderer update fails.
    m_data->last_codec = codec;
    return result != 0;
}

bool TextureMgr::upload_to_renderer(Renderer* renderer, Texture* texture, size_t unit)
{
    if (!renderer || !texture || !texture->get_data_ptr())
        return false;
    TextureData* data = texture->get_data_ptr();
    // Only 1D, 2D and cube maps can be uploaded; multisample, rectangle and 3D types give false.
    switch (data->type) {
    case kTextureType2D:
        return renderer->texture_2d_load(data, unit) != 0;
    case kTextureType1D:
        return renderer->texture_1d_load(data, unit) != 0;
    case kTextureTypeCube:
        return renderer->texture_cube_load(data, unit) != 0;
    default:
        return false;
    }
}

// --- files out ------------------------------------------------------------

bool TextureMgr::write_texture_2d_to_file(Texture* texture, const char* path)
{
    // Only a 2D texture can be written, and only through the default codec, whatever the file
    // extension.
    if (!m_data->default_codec || !texture || !path || texture->get_type() != kTextureType2D)
        return false;
    return m_data->default_codec->save_image_to_file(texture->get_image_ptr(), path);
}

bool TextureMgr::do_screenshot(Renderer* renderer, const char* path)
{
    if (!renderer || !path)
        return false;
    const SCREENSHOT_FILE kind = screenshot_file_kind(path);
    if (kind == SCREENSHOT_FILE_UNKNOWN) {
        log_line(LOG_LEVEL_ERROR, "morva::TextureMgr",
                 "screenshot %s not written: the name must end in .png, .jpg or .jpeg.", path);
        return false;
    }
    // PNG is written by write_png_file and needs no codec; JPEG needs the default codec.
    if (kind == SCREENSHOT_FILE_JPEG && !m_data->default_codec)
        return false;
    int bytes = 0;
    int width = 0;
    int height = 0;
    if (!renderer->get_color_buffer_size(&bytes, &width, &height) || width <= 0 || height <= 0)
        return false;
    Image& shot = m_data->screenshot;
    // The buffer is reused only if it matches in size and format, owns its pixels and holds at
    // least bytes; for example, 1920 by 1080 RGBA needs 1920 × 1080 × 4 = 8294400 bytes.
    const bool fits = shot.get_width() == uint64_t(width) && shot.get_height() == uint64_t(height) &&
                      shot.get_pixel_format() == PIXEL_FORMAT_RGBA_U8 && shot.has_owned_u8_pixels() &&
                      shot.get_u8_size() >= uint64_t(bytes);
    if (!fits && !shot.create(uint64_t(width), uint64_t(height), 1, PIXEL_FORMAT_RGBA_U8, false))
        return false;
    if (!renderer->get_color_buffer(shot.get_u8_ptr()))
        return false;
    // The colour buffer's rows come bottom-up; files start at the top.
    shot.flip_vertical();
    if (kind == SCREENSHOT_FILE_PNG)
        return write_png_file(shot, path);
    // Only JPEG reaches this line, and the check above ensured the default codec exists.
    return m_data->default_codec->save_image_to_file(&shot, path);
}

// --- release --------------------------------------------------------------

void TextureMgr::give_back_codec_pixels(Texture* texture)
{
    Image* image = texture->get_image_ptr();
    // Pixels are handed back only when this is the last reference; a texture still referenced
    // elsewhere keeps its image untouched.
    if (!image || texture->get_ref() > 1)
        return;
    for (ImageCodec* codec : m_data->codecs) {
        // Codecs are tried in registration order, and the first one that takes the image ends the
        // search.
        if (codec->free_image_resources(image))
            return;
    }
}

bool TextureMgr::release_texture(Renderer* renderer, Texture* texture, Thread* thread)
{
    // A protected texture is refused and left untouched, with false returned.
    if (!texture || is_protected(texture, renderer_plugin_id(renderer)))
        return false;
    // Lent pixels go back to their codec before the base release, while the codecs are still
    // reachable.
    give_back_codec_pixels(texture);
    ResourceMgr::release_resource(renderer, texture, thread);
    return true;
}

bool TextureMgr::release_all_textures(Renderer* renderer, Thread* thread)
{
    const int owner = renderer_plugin_id(renderer);
    for (unsigned long i = 0; i < get_num_resources(); ++i) {
        Texture* texture = dynamic_cast<Texture*>(get_resource_by_index(i));
        if (!texture)
            continue;
        const int id = texture->get_renderer_id();
        // With no renderer every texture gives back its pixels; otherwise only textures with no
        // renderer id, or with this renderer's id, do. For example, with a renderer id of 3, a
        // texture made with id 5 is skipped.
        if (!renderer || id <= 0 || id == owner)
            give_back_codec_pixels(texture);
    }
    // The base release runs over all resources, whichever textures gave back pixels above.
    ResourceMgr::release_all_resources(renderer, thread);
    return true;
}

} // namespace morva
