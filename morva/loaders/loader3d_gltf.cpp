// SPDX-License-Identifier: MIT
#include <morva/loaders/loader3d_gltf.h>

#include <morva/core/internal/log_line.h>
#include <morva/geometry/mesh.h>
#include <morva/loaders/internal/gltf_accessor.h>
#include <morva/loaders/internal/gltf_document.h>
#include <morva/loaders/internal/file_bytes.h>
#include <morva/scene/model.h>
#include <morva/shading/material.h>
#include <morva/shading/material_mgr.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

#include <stb_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace morva {

namespace {

// Loads a glTF 2.0 document into a Model. load_from_file reads a short prefix to turn away other
// files cheaply, then the whole file. load_from_memory parses it through read_gltf_document and
// hands a per-load Load record to build. build checks version and required extensions, makes one
// MaterialMgr material per glTF material, then walks the chosen scene's node trees. Each glTF
// mesh's triangle primitives are built once, and later nodes share that vertex data. Every
// allocation the document causes is charged against a byte budget derived from the input size, and
// on failure undo releases the materials and textures the load created.
const char* const kTag = "morva::Loader3D_glTF";

// Names given to engine objects, textures and meshes are cut to this many characters.
constexpr size_t kMaxName = 127;
// Engine bytes per vertex (six vec4 attributes and the particle vec4) and
// per face (indices, face normal, material id), for the memory bound.
constexpr uint64_t kVertexBytes = 7 * 16;
// Three 32-bit indices, a vec4 face normal and a 4-byte material id make 32 bytes per face. With
// 112 bytes per vertex, a primitive of 10,000 vertices and 20,000 faces charges 1,120,000 +
// 640,000 bytes.
constexpr uint64_t kFaceBytes = 12 + 16 + 4;
// What a load may allocate: a fixed allowance plus a multiple of the bytes
// it read. A file's accessors are checked against its buffers, so only a
// file that names the same data many times comes near it.
constexpr uint64_t kBudgetBase = 64ull << 20;
// A 1 MiB input allows 64 MiB plus 48 MiB of allocations. load_from_memory saturates the sum at
// UINT64_MAX when it would overflow.
constexpr uint64_t kBudgetPerInputByte = 48;
// Decoded images: no side above 16384 and at most 64 M pixels each.
constexpr int kMaxImageSide = 16384;
// The pixel cap is the tighter one for square images: 16384 × 16384 is 256 M pixels, so a square
// image passes only up to 8192 per side.
constexpr uint64_t kMaxImagePixels = 64ull << 20;

// Extensions whose presence as required changes nothing for this loader:
// quantized attributes are read as normalized or plain integers anyway.
const char* const kSupportedRequired[] = {"KHR_mesh_quantization"};

// Counts loads across the process, so two loads of files with the same name still get different
// name prefixes.
std::atomic<unsigned> g_load_serial{0};

// The part after the last '/', or the whole path when it has none: "a/b.gltf" gives "b.gltf".
std::string base_name(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives "." for a bare name and "/" for a file in the root, so "x.gltf" gives "." and "/x.gltf"
// gives "/".
std::string directory_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The state of one load: the document, the model being filled, what was
// made for it, and the log lines already written (each kind once).
struct Load {
    // Borrowed: the document must outlive the Load.
    const tinygltf::Model& doc;
    Model* model;
    std::string source;
    // Made unique per load in load_from_memory and put in front of every material name, so equal
    // names from two files do not meet in MaterialMgr.
    std::string prefix;
    uint64_t budget = 0;
    // Never exceeds budget, because spend refuses instead of overshooting, so budget - spent
    // cannot wrap.
    uint64_t spent = 0;
    // Kinds already logged; note writes each kind only the first time.
    std::set<std::string> noted;
    // Indexed like the document's materials; null where building one failed.
    std::vector<Material*> materials;
    Material* default_material = nullptr;
    // Everything this load created in the managers, kept so undo can release it on failure.
    std::vector<Material*> created_materials;
    std::vector<Texture*> created_textures;
    // Keyed by (image, sampler), with a missing sampler as -1, so one image used with two samplers
    // gives two textures. A null value records a failed attempt and is returned as it is.
    std::map<std::pair<int, int>, Texture*> textures;
    // For each image, its ordinal among images stored in the file (no URI or a data: URI), used to
    // name its texture "*n"; external images keep 0.
    std::vector<int> embedded_image_number;
    // The meshes built for each glTF mesh's first use, shared by later ones.
    std::vector<std::vector<Mesh*>> built;
    // Set before a mesh's first build. A mesh whose primitives all fail is therefore not retried,
    // and later nodes get no meshes for it.
    std::vector<bool> mesh_done;
    // Counts primitives that produced a mesh; build refuses the file when it stays zero.
    unsigned long primitives_built = 0;

    Load(const tinygltf::Model& d, Model* m) : doc(d), model(m) {}

    // One line per kind and file.
    void note(LOG_LEVEL level, const std::string& kind, const char* fmt, ...)
        __attribute__((format(printf, 4, 5)))
    {
        // Returns at once when this kind was logged before, so repeated problems cost one log
        // line.
        if (!noted.insert(kind).second)
            return;
        // Longer messages are truncated by vsnprintf to 767 characters.
        char text[768];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(text, sizeof(text), fmt, args);
        va_end(args);
        log_line(level, kTag, "%s - %s", source.c_str(), text);
    }

    bool spend(uint64_t bytes)
    {
        // Written as a subtraction so the comparison cannot overflow; it relies on spent never
        // exceeding budget. With budget 100 and spent 90, 10 bytes pass and 11 fail without
        // changing spent.
        if (bytes > budget - spent)
            return false;
        spent += bytes;
        return true;
    }
};

// Builds "prefix/kindN:name", using "kind_N" when the file gives no name, cut to kMaxName. Unnamed
// material 3 in load "car.gltf#2" becomes "car.gltf#2/material3:material_3".
std::string engine_name(const Load& load, const char* kind, int index, const std::string& name)
{
    std::string s = load.prefix + "/" + kind + std::to_string(index) + ":" +
                    (name.empty() ? std::string(kind) + "_" + std::to_string(index) : name);
    if (s.size() > kMaxName)
        s.resize(kMaxName);
    return s;
}

// ---- textures -------------------------------------------------------------

SAMPLER_ADDRESSING_MODE addressing_of(int wrap)
{
    // Any wrap value other than clamp and mirror falls back to wrapping, including repeat and
    // unknown values.
    switch (wrap) {
    case TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE:
        return SAMPLER_ADDRESSING_CLAMP;
    case TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT:
        return SAMPLER_ADDRESSING_MIRROR;
    default:
        return SAMPLER_ADDRESSING_WRAP;
    }
}

// The engine has one filter per texture: nearest only when both glTF
// filters are, trilinear when minification blends mip levels.
SAMPLER_FILTERING_MODE filtering_of(int min_filter, int mag_filter)
{
    // With magnification NEAREST and minification LINEAR the result is linear, because nearest
    // needs both filters nearest. Minification NEAREST_MIPMAP_LINEAR gives trilinear whatever the
    // magnification. Unset or unknown filters give linear.
    const bool min_nearest = min_filter == TINYGLTF_TEXTURE_FILTER_NEAREST ||
                             min_filter == TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST;
    if (mag_filter == TINYGLTF_TEXTURE_FILTER_NEAREST && min_nearest)
        return SAMPLER_FILTERING_NEAREST;
    if (min_filter == TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_LINEAR ||
        min_filter == TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR)
        return SAMPLER_FILTERING_TRILINEAR;
    return SAMPLER_FILTERING_LINEAR;
}

// The encoded bytes of image `index`, checked; null when there are none.
const unsigned char* image_bytes(Load& load, int index, size_t* size)
{
    // An image without a buffer view uses the bytes tinygltf already holds for it, and null when
    // there are none.
    const tinygltf::Image& image = load.doc.images[size_t(index)];
    if (image.bufferView < 0) {
        *size = image.image.size();
        return image.image.empty() ? nullptr : image.image.data();
    }
    const auto& views = load.doc.bufferViews;
    if (size_t(image.bufferView) >= views.size())
        return nullptr;
    const tinygltf::BufferView& view = views[size_t(image.bufferView)];
    if (view.buffer < 0 || size_t(view.buffer) >= load.doc.buffers.size())
        return nullptr;
    const std::vector<unsigned char>& buffer = load.doc.buffers[size_t(view.buffer)].data;
    // Ordered so that offset plus length is never computed and cannot overflow. An empty view
    // counts as no image.
    if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset ||
        view.byteLength == 0)
        return nullptr;
    *size = view.byteLength;
    return buffer.data() + view.byteOffset;
}

// Returns the engine texture for glTF texture `texture_index`, making it at most once per (image,
// sampler) pair. Every failure is logged once per kind or image and yields null, so the material
// is drawn untextured.
Texture* texture_of(Load& load, int texture_index)
{
    const auto& textures = load.doc.textures;
    if (texture_index < 0 || size_t(texture_index) >= textures.size()) {
        load.note(LOG_LEVEL_WARNING, "texture-index", "texture %d does not exist; material drawn without it",
                  texture_index);
        return nullptr;
    }
    const tinygltf::Texture& t = textures[size_t(texture_index)];
    if (t.source < 0 || size_t(t.source) >= load.doc.images.size()) {
        load.note(LOG_LEVEL_WARNING, "texture-source", "texture %d has no image; material drawn without it",
                  texture_index);
        return nullptr;
    }
    int sampler = t.sampler;
    // An out-of-range sampler is treated like none: no addressing or filtering mode is set on the
    // texture below.
    if (sampler >= 0 && size_t(sampler) >= load.doc.samplers.size()) {
        load.note(LOG_LEVEL_WARNING, "texture-sampler", "texture %d names a missing sampler; default used",
                  texture_index);
        sampler = -1;
    }
    const std::pair<int, int> key(t.source, sampler);
    auto found = load.textures.find(key);
    if (found != load.textures.end())
        return found->second;
    // The slot is filled with null before any work, so an image that fails is not tried again by
    // other textures with the same key.
    load.textures[key] = nullptr;

    const tinygltf::Image& image = load.doc.images[size_t(t.source)];
    size_t size = 0;
    const unsigned char* bytes = image_bytes(load, t.source, &size);
    const std::string shown = image.uri.empty() ? "image " + std::to_string(t.source) : image.uri;
    if (!bytes) {
        load.note(LOG_LEVEL_WARNING, "image-missing:" + std::to_string(t.source),
                  "%s not available; material drawn without it", shown.c_str());
        return nullptr;
    }
    int width = 0, height = 0, channels = 0;
    // stbi_info_from_memory takes an int length, so larger buffers are refused before the cast. It
    // reads the image header to give the size without decoding.
    if (size > size_t(INT32_MAX) || !stbi_info_from_memory(bytes, int(size), &width, &height, &channels)) {
        load.note(LOG_LEVEL_WARNING, "image-format:" + std::to_string(t.source),
                  "%s is not in an image format the engine decodes; material drawn without it",
                  shown.c_str());
        return nullptr;
    }
    // The budget is charged 3 bytes per pixel before decoding, so a 4096×4096 image charges
    // 50,331,648 bytes. Side, pixel-count and budget failures share one message.
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
        uint64_t(width) * uint64_t(height) > kMaxImagePixels ||
        !load.spend(uint64_t(width) * uint64_t(height) * 3)) {
        load.note(LOG_LEVEL_WARNING, "image-size:" + std::to_string(t.source),
                  "%s is too large (%dx%d); material drawn without it", shown.c_str(), width, height);
        return nullptr;
    }
    // The bytes point into the document's image data or buffers.
    Texture* texture =
        TextureMgr::get()->create_texture_2d_from_memory(const_cast<unsigned char*>(bytes), size, false);
    if (!texture) {
        load.note(LOG_LEVEL_WARNING, "image-decode:" + std::to_string(t.source),
                  "%s could not be decoded; material drawn without it", shown.c_str());
        return nullptr;
    }
    // Recorded right away, so undo releases it even when a later step of the load fails.
    load.created_textures.push_back(texture);
    // Named as other readers name them: the file name, or "*n" for the
    // n-th image stored inside the file.
    const std::string name = image.uri.empty() || image.uri.compare(0, 5, "data:") == 0
                                 ? "*" + std::to_string(load.embedded_image_number[size_t(t.source)])
                                 : image.uri;
    texture->set_name(name.substr(0, kMaxName).c_str());
    if (sampler >= 0) {
        const tinygltf::Sampler& s = load.doc.samplers[size_t(sampler)];
        // The engine texture has one addressing mode, so wrapT is ignored when it differs from
        // wrapS.
        if (s.wrapS != s.wrapT)
            load.note(LOG_LEVEL_INFO, "wrap-st", "samplers with different wraps along s and t use the s one");
        texture->set_addressing_mode(nullptr, addressing_of(s.wrapS));
        texture->set_filtering_mode(nullptr, filtering_of(s.minFilter, s.magFilter));
    }
    load.textures[key] = texture;
    return texture;
}

// ---- materials ------------------------------------------------------------

float unit(double v) { return std::isfinite(v) ? float(std::min(std::max(v, 0.0), 1.0)) : 0.0f; }

// Makes a MaterialMgr material for glTF material `index`, named through engine_name, and records
// it for undo before filling it in. Returns null when the manager cannot create one.
Material* build_material(Load& load, int index)
{
    const tinygltf::Material& m = load.doc.materials[size_t(index)];
    const std::string name = engine_name(load, "material", index, m.name);
    Material* material = MaterialMgr::get()->create_material(name.c_str());
    if (!material)
        return nullptr;
    load.created_materials.push_back(material);
    const tinygltf::PbrMetallicRoughness& pbr = m.pbrMetallicRoughness;
    float base[4] = {1, 1, 1, 1};
    // Factors the file leaves out keep glTF's defaults. Every factor is clamped to [0, 1] by unit,
    // and non-finite values become 0.
    for (size_t c = 0; c < 4 && c < pbr.baseColorFactor.size(); ++c)
        base[c] = unit(pbr.baseColorFactor[c]);
    const float metallic = unit(pbr.metallicFactor);
    const float roughness = unit(pbr.roughnessFactor);
    float emissive[3] = {0, 0, 0};
    for (size_t c = 0; c < 3 && c < m.emissiveFactor.size(); ++c)
        emissive[c] = unit(m.emissiveFactor[c]);
    const bool blend = m.alphaMode == "BLEND";
    // Only BLEND materials carry base alpha into diffuse alpha and opacity; OPAQUE and MASK are
    // drawn fully opaque.
    const float alpha = blend ? base[3] : 1.0f;
    // Metal darkens diffuse by up to half: metallic 1 keeps 0.5 of the base colour, and metallic 0
    // keeps all of it.
    const float keep = 1.0f - metallic * 0.5f;
    material->set_diffuse(base[0] * keep, base[1] * keep, base[2] * keep, alpha);
    const float gloss = 1.0f - roughness;
    // Specular runs from the dielectric 0.04 at metallic 0 to the base colour at metallic 1,
    // scaled by 1 - roughness. Base (1, 0.5, 0) with metallic 1 and roughness 0.5 gives (0.5,
    // 0.25, 0).
    material->set_specular((0.04f + (base[0] - 0.04f) * metallic) * gloss,
                           (0.04f + (base[1] - 0.04f) * metallic) * gloss,
                           (0.04f + (base[2] - 0.04f) * metallic) * gloss, 1.0f);
    // Shininess is 2/r⁴ - 2, clamped to [1, 128], where r⁴ is roughness to the fourth power. The
    // 1e-4 floor keeps roughness 0 from dividing by zero. Roughness 0.5 gives r⁴ = 0.0625 and
    // shininess 30.
    const float r4 = std::max(roughness * roughness * roughness * roughness, 1e-4f);
    material->set_shininess(std::min(std::max(2.0f / r4 - 2.0f, 1.0f), 128.0f));
    // Ambient is a fifth of the base colour plus emission, capped at 1 per channel.
    material->set_ambient(std::min(0.2f * base[0] + emissive[0], 1.0f),
                          std::min(0.2f * base[1] + emissive[1], 1.0f),
                          std::min(0.2f * base[2] + emissive[2], 1.0f), 1.0f);
    material->set_opacity(alpha);

    // Only the base-colour texture is attached, and it is drawn with coordinate set 0 whatever
    // texCoord names.
    if (pbr.baseColorTexture.index >= 0) {
        if (pbr.baseColorTexture.texCoord != 0)
            load.note(LOG_LEVEL_INFO, "texcoord-set",
                      "textures on texture coordinate sets other than 0 are drawn with set 0");
        if (Texture* texture = texture_of(load, pbr.baseColorTexture.index))
            material->add_texture(texture);
    }
    if (m.normalTexture.index >= 0 || m.occlusionTexture.index >= 0 || m.emissiveTexture.index >= 0 ||
        pbr.metallicRoughnessTexture.index >= 0)
        load.note(LOG_LEVEL_INFO, "other-textures",
                  "normal, occlusion, emissive and metallic-roughness textures are not drawn");
    if (m.alphaMode == "MASK")
        load.note(LOG_LEVEL_INFO, "alpha-mask", "alpha cut-offs are not applied (drawn opaque)");
    if (m.doubleSided)
        load.note(LOG_LEVEL_INFO, "double-sided", "double-sided materials follow the host's face culling");
    return material;
}

// Created on first need and reused for the rest of the load. It is added to the model once and
// recorded for undo.
Material* default_material(Load& load)
{
    if (!load.default_material) {
        // Unnamed in the file's terms: nothing after the colon.
        const std::string name = (load.prefix + "/default:").substr(0, kMaxName);
        load.default_material = MaterialMgr::get()->create_material(name.c_str());
        if (load.default_material) {
            load.created_materials.push_back(load.default_material);
            // glTF's default material: white, fully rough, not metallic.
            load.default_material->set_diffuse(1, 1, 1, 1);
            load.default_material->set_ambient(0.2f, 0.2f, 0.2f, 1);
            load.default_material->set_specular(0, 0, 0, 1);
            load.default_material->set_shininess(1);
            load.model->add_material(load.default_material, nullptr);
        }
    }
    return load.default_material;
}

// ---- meshes ---------------------------------------------------------------

// With KHR_mesh_quantization positions, normals, tangents and coordinates
// may be integers too; they are read whatever the extension list says.
const std::vector<int> kAnyComponent = {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE,
                                        TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT,
                                        TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT};
// Indices must be unsigned scalars of byte, short or int size.
const std::vector<int> kIndexComponents = {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                           TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                           TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT};

// Writes vertices straight into the vec4 arrays of the default layout when
// the mesh keeps them separate, through the setters otherwise.
struct VertexSink {
    // Direct writes are used only when all five arrays are separate, non-null vec4 arrays of the
    // default format. Any other layout goes through MeshData's setters.
    explicit VertexSink(MeshData* data) : d(data)
    {
        if (!d->has_separate_vertex_arrays() || d->get_vertex_format() != VERTEX_FORMAT_DEFAULT)
            return;
        if (d->get_position_elt_size() != sizeof(vec4) || d->get_normal_elt_size() != sizeof(vec4) ||
            d->get_uv0_elt_size() != sizeof(vec4) || d->get_color_elt_size() != sizeof(vec4) ||
            d->get_tangent_elt_size() != sizeof(vec4))
            return;
        positions = static_cast<vec4*>(d->get_position_ptr());
        normals = static_cast<vec4*>(d->get_normal_ptr());
        uvs = static_cast<vec4*>(d->get_uv0_ptr());
        colors = static_cast<vec4*>(d->get_color_ptr());
        tangents = static_cast<vec4*>(d->get_tangent_ptr());
        direct = positions && normals && uvs && colors && tangents;
    }

    // Callers pass i below the allocated vertex count; nothing is checked here.
    void position(size_t i, const vec4& v) { direct ? void(positions[i] = v) : d->set_position(i, v); }
    vec3 get_position(size_t i) const
    {
        if (direct)
            return vec3(positions[i].x, positions[i].y, positions[i].z);
        return d->get_position(i);
    }
    void normal(size_t i, const vec4& v)
    {
        // The setter path takes a vec3 for normals, so w is dropped there.
        direct ? void(normals[i] = v) : d->set_normal(i, vec3(v.x, v.y, v.z));
    }
    void uv(size_t i, const vec4& v) { direct ? void(uvs[i] = v) : d->set_uv0(i, v); }
    void color(size_t i, const vec4& v) { direct ? void(colors[i] = v) : d->set_color(i, v); }
    void tangent(size_t i, const vec4& v) { direct ? void(tangents[i] = v) : d->set_tangent(i, v); }
    // The direct writes are flagged for upload here.
    void finish(bool has_uv, bool has_tangents)
    {
        if (!direct)
            return;
        // build_primitive always writes positions, normals and colours. uv0 and tangents are
        // flagged only when the file gave them, and any earlier dirty flag is kept.
        d->positions_dirty = d->normals_dirty = d->colors_dirty = true;
        d->uv0_dirty = d->uv0_dirty || has_uv;
        d->tangents_dirty = d->tangents_dirty || has_tangents;
    }

    MeshData* d;
    bool direct = false;
    vec4* positions = nullptr;
    vec4* normals = nullptr;
    vec4* uvs = nullptr;
    vec4* colors = nullptr;
    vec4* tangents = nullptr;
};

// present is set only after the accessor opened, held enough elements and was charged to the
// budget.
struct Attribute {
    GltfAccessor accessor;
    bool present = false;
};

// Opens attribute `semantic` of the primitive when it is there and usable;
// a broken one is left out with a line in the log.
void open_attribute(Load& load, const tinygltf::Primitive& p, const char* semantic,
                    const std::vector<int>& types, const std::vector<int>& components, size_t vertices,
                    Attribute& out)
{
    auto it = p.attributes.find(semantic);
    if (it == p.attributes.end())
        return;
    std::string why;
    // The remaining budget is passed to the accessor as its size limit, saturated to SIZE_MAX
    // where size_t is narrower.
    const uint64_t room = load.budget - load.spent;
    if (!out.accessor.open(load.doc, it->second, types, components,
                           size_t(std::min<uint64_t>(room, SIZE_MAX)), why)) {
        load.note(LOG_LEVEL_WARNING, std::string("attr:") + semantic, "%s left out: %s", semantic,
                  why.c_str());
        return;
    }
    // Checked against the source vertex count, because elements are read by source index. A short
    // attribute is dropped as a whole.
    if (out.accessor.count() < vertices) {
        load.note(LOG_LEVEL_WARNING, std::string("attr-count:") + semantic,
                  "%s left out: fewer elements than positions", semantic);
        return;
    }
    load.spend(out.accessor.dense_bytes());
    out.present = true;
}

// Expands a primitive's indices, or 0..vertices-1 when unindexed, into the triangle list `tris`,
// charging 12 bytes per triangle. Triangles with any index at or past `vertices` are dropped and
// logged. Returns false when the index accessor cannot be opened or the budget runs out.
bool triangles_of(Load& load, const tinygltf::Primitive& p, size_t vertices, std::vector<uint32_t>& tris)
{
    size_t count = vertices;
    GltfAccessor indices;
    const bool indexed = p.indices >= 0;
    if (indexed) {
        std::string why;
        const uint64_t room = load.budget - load.spent;
        if (!indices.open(load.doc, p.indices, {TINYGLTF_TYPE_SCALAR}, kIndexComponents,
                          size_t(std::min<uint64_t>(room, SIZE_MAX)), why)) {
            load.note(LOG_LEVEL_WARNING, "indices", "primitive skipped: %s", why.c_str());
            return false;
        }
        load.spend(indices.dense_bytes());
        count = indices.count();
    }
    auto index = [&](size_t i) { return indexed ? indices.read_index(i) : uint32_t(i); };
    size_t triangles = 0;
    // A list of 7 indices gives 2 triangles, with the leftover ignored. A strip or fan of 7 gives
    // 5, and fewer than 3 give none.
    if (p.mode == TINYGLTF_MODE_TRIANGLES)
        triangles = count / 3;
    else if (count >= 3)
        triangles = count - 2;
    if (!load.spend(uint64_t(triangles) * 12)) {
        load.note(LOG_LEVEL_ERROR, "budget",
                  "more geometry than the file's size allows; the rest is left out");
        return false;
    }
    tris.reserve(triangles * 3);
    size_t dropped = 0;
    auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
        if (a >= vertices || b >= vertices || c >= vertices) {
            ++dropped;
            return;
        }
        tris.push_back(a);
        tris.push_back(b);
        tris.push_back(c);
    };
    if (p.mode == TINYGLTF_MODE_TRIANGLES) {
        for (size_t t = 0; t < triangles; ++t)
            add(index(3 * t), index(3 * t + 1), index(3 * t + 2));
    } else if (p.mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
        // Every other triangle is turned so that all keep the first's winding.
        for (size_t t = 0; t < triangles; ++t)
            if (t % 2 == 0)
                add(index(t), index(t + 1), index(t + 2));
            else
                add(index(t + 1), index(t), index(t + 2));
    } else {
        // Fans share the first index. Each triangle is emitted as (t+1, t+2, centre), a rotation
        // of (centre, t+1, t+2), so the fan's winding is kept.
        const uint32_t centre = index(0);
        for (size_t t = 0; t < triangles; ++t)
            add(index(t + 1), index(t + 2), centre);
    }
    if (dropped)
        load.note(LOG_LEVEL_WARNING, "index-range",
                  "triangles with indices past their vertex count left out");
    return true;
}

// Builds one engine Mesh from a triangle primitive. It reads positions, turns indices into
// triangles, keeps only the vertices those use and charges the budget. It then fills vertices,
// faces, face and vertex normals, UVs, colours and tangents, and assigns a material. Returns null,
// with a log line, for non-triangle modes, missing or unusable positions, no triangles, an
// exhausted budget or failed allocation.
Mesh* build_primitive(Load& load, const tinygltf::Mesh& gmesh, const tinygltf::Primitive& p)
{
    if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
        p.mode != TINYGLTF_MODE_TRIANGLE_FAN) {
        load.note(LOG_LEVEL_INFO, "mode", "point and line primitives are not loaded");
        return nullptr;
    }
    if (!p.targets.empty())
        load.note(LOG_LEVEL_INFO, "morph", "morph targets are not loaded (base shape drawn)");
    auto pos_it = p.attributes.find("POSITION");
    if (pos_it == p.attributes.end()) {
        load.note(LOG_LEVEL_WARNING, "no-position", "primitives without positions skipped");
        return nullptr;
    }
    GltfAccessor positions;
    std::string why;
    const uint64_t room = load.budget - load.spent;
    if (!positions.open(load.doc, pos_it->second, {TINYGLTF_TYPE_VEC3}, kAnyComponent,
                        size_t(std::min<uint64_t>(room, SIZE_MAX)), why)) {
        load.note(LOG_LEVEL_WARNING, "position", "primitive skipped: %s", why.c_str());
        return nullptr;
    }
    load.spend(positions.dense_bytes());
    const size_t source_vertices = positions.count();
    std::vector<uint32_t> tris;
    // A primitive whose triangles were all dropped yields no mesh.
    if (source_vertices == 0 || !triangles_of(load, p, source_vertices, tris) || tris.empty())
        return nullptr;

    // Only the vertices the triangles use are kept: primitives often share
    // one large vertex array and each draws a part of it.
    std::vector<uint32_t> order; // output vertex -> source vertex
    if (p.indices >= 0) {
        // A dense remap table costs 4 bytes per source vertex, so it is used only while the source
        // is at most four times the index count plus 1024. A 1,000,000-vertex buffer drawn by 300
        // triangles (limit 4,624) uses the hash map instead.
        if (source_vertices <= tris.size() * 4 + 1024) {
            std::vector<uint32_t> remap(source_vertices, UINT32_MAX);
            // Vertices are numbered in order of first use, and tris is rewritten in place to the
            // new numbers. For tris (7, 3, 7), order becomes [7, 3] and tris becomes (0, 1, 0).
            for (uint32_t& v : tris) {
                if (remap[v] == UINT32_MAX) {
                    remap[v] = uint32_t(order.size());
                    order.push_back(v);
                }
                v = remap[v];
            }
        } else {
            std::unordered_map<uint32_t, uint32_t> remap;
            for (uint32_t& v : tris) {
                auto inserted = remap.emplace(v, uint32_t(order.size()));
                if (inserted.second)
                    order.push_back(v);
                v = inserted.first->second;
            }
        }
    }
    // Unindexed primitives keep every source vertex, so order stays empty and source() is the
    // identity.
    const size_t vertices = order.empty() ? source_vertices : order.size();
    auto source = [&](size_t v) { return order.empty() ? v : size_t(order[v]); };
    const size_t faces = tris.size() / 3;
    // Charged before any engine allocation. A primitive of 4 vertices and 2 faces charges 4×112 +
    // 2×32 = 512 bytes.
    if (!load.spend(uint64_t(vertices) * kVertexBytes + uint64_t(faces) * kFaceBytes)) {
        load.note(LOG_LEVEL_ERROR, "budget",
                  "more geometry than the file's size allows; the rest is left out");
        return nullptr;
    }

    // Attributes are checked against source_vertices rather than the kept count, because they are
    // read by source index.
    Attribute normals, uvs, colors, tangents;
    open_attribute(load, p, "NORMAL", {TINYGLTF_TYPE_VEC3}, kAnyComponent, source_vertices, normals);
    open_attribute(load, p, "TEXCOORD_0", {TINYGLTF_TYPE_VEC2}, kAnyComponent, source_vertices, uvs);
    open_attribute(load, p, "COLOR_0", {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4}, kAnyComponent,
                   source_vertices, colors);
    open_attribute(load, p, "TANGENT", {TINYGLTF_TYPE_VEC4}, kAnyComponent, source_vertices, tangents);

    Mesh* mesh = load.model->create_mesh();
    if (!mesh)
        return nullptr;
    mesh->set_name(gmesh.name.substr(0, kMaxName).c_str());
    MeshData* d = nullptr;
    if (mesh->alloc_vertex_data(vertices) && mesh->alloc_face_data(faces, false))
        d = mesh->get_mesh_data();
    if (!d) {
        mesh->release(nullptr, nullptr);
        load.note(LOG_LEVEL_ERROR, "alloc", "out of memory for a mesh of %zu vertices", vertices);
        return nullptr;
    }

    VertexSink out(d);
    bool non_finite = false;
    float v[4];
    for (size_t i = 0; i < vertices; ++i) {
        positions.read(source(i), v);
        // Non-finite coordinates become 0, so the cross products below stay finite.
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(v[c])) {
                v[c] = 0.0f;
                non_finite = true;
            }
        out.position(i, vec4(v[0], v[1], v[2], 1.0f));
    }
    if (non_finite)
        load.note(LOG_LEVEL_WARNING, "non-finite", "positions that are not finite numbers set to 0");
    // Face normals, and from them (area-weighted) the vertex normals the
    // file does not give.
    std::vector<vec3> sums(normals.present ? 0 : vertices, vec3(0.0f, 0.0f, 0.0f));
    for (size_t f = 0; f < faces; ++f) {
        const uint32_t a = tris[3 * f], b = tris[3 * f + 1], c = tris[3 * f + 2];
        d->set_face(f, a, b, c);
        const vec3 pa = out.get_position(a), pb = out.get_position(b), pc = out.get_position(c);
        const vec3 n = (pb - pa).cross(pc - pa);
        const float len = n.length();
        // Degenerate triangles get a zero face normal instead of dividing by zero.
        d->face_normals[f] =
            len > 0.0f ? vec4(n.x / len, n.y / len, n.z / len, 0.0f) : vec4(0.0f, 0.0f, 0.0f, 0.0f);
        if (!normals.present) {
            sums[a] += n;
            sums[b] += n;
            sums[c] += n;
        }
    }
    // The index list is freed as soon as the faces hold it, as the sums are below, which lowers
    // peak memory for large meshes.
    std::vector<uint32_t>().swap(tris);
    if (normals.present) {
        for (size_t i = 0; i < vertices; ++i) {
            normals.accessor.read(source(i), v);
            out.normal(i, vec4(v[0], v[1], v[2], 0.0f));
        }
    } else {
        for (size_t i = 0; i < vertices; ++i) {
            const vec3& n = sums[i];
            const float len = n.length();
            out.normal(i, len > 0.0f ? vec4(n.x / len, n.y / len, n.z / len, 0.0f)
                                     : vec4(0.0f, 0.0f, 0.0f, 0.0f));
        }
    }
    std::vector<vec3>().swap(sums);
    if (uvs.present)
        for (size_t i = 0; i < vertices; ++i) {
            uvs.accessor.read(source(i), v);
            // glTF counts v down from the image's top row; the engine's
            // models (as OBJ and 3DS files give them) count it up from the
            // bottom row, which is what the default programs expect.
            out.uv(i, vec4(v[0], 1.0f - v[1], 0.0f, 1.0f));
        }
    for (size_t i = 0; i < vertices; ++i) {
        // Values are preset to 1 before each read, so a vertex without COLOR_0 is opaque white,
        // and any component the read does not fill stays 1.
        v[0] = v[1] = v[2] = v[3] = 1.0f;
        if (colors.present)
            colors.accessor.read(source(i), v);
        out.color(i, vec4(v[0], v[1], v[2], v[3]));
    }
    if (tangents.present)
        for (size_t i = 0; i < vertices; ++i) {
            tangents.accessor.read(source(i), v);
            out.tangent(i, vec4(v[0], v[1], v[2], v[3]));
        }
    // Must follow every vertex write, so that the direct path's arrays are flagged for upload.
    out.finish(uvs.present, tangents.present);

    Material* material = nullptr;
    // An out-of-range material index and a material that failed to build both fall back to the
    // load's default material.
    if (p.material >= 0 && size_t(p.material) < load.materials.size())
        material = load.materials[size_t(p.material)];
    else if (p.material >= 0)
        load.note(LOG_LEVEL_WARNING, "material-index",
                  "primitives naming a missing material use the default");
    if (!material)
        material = default_material(load);
    if (material) {
        mesh->add_material(material, nullptr);
        // Every face gets the one material, by the id the material carries.
        mesh->set_material_to_all_faces(material->get_id());
    }
    ++load.primitives_built;
    return mesh;
}

// The meshes of glTF mesh `index` for one more node: built at its first
// use, sharing that vertex data afterwards.
std::vector<Mesh*> meshes_for_node(Load& load, int index)
{
    std::vector<Mesh*> out;
    if (index < 0 || size_t(index) >= load.doc.meshes.size()) {
        load.note(LOG_LEVEL_WARNING, "mesh-index", "nodes naming a missing mesh drawn without it");
        return out;
    }
    const tinygltf::Mesh& gmesh = load.doc.meshes[size_t(index)];
    // On first use the primitives are built, and the list is returned as it is, so this node holds
    // the original meshes.
    if (!load.mesh_done[size_t(index)]) {
        load.mesh_done[size_t(index)] = true;
        for (const tinygltf::Primitive& p : gmesh.primitives)
            if (Mesh* mesh = build_primitive(load, gmesh, p))
                load.built[size_t(index)].push_back(mesh);
        return load.built[size_t(index)];
    }
    // Later uses make new meshes that share the first ones' mesh data and materials. A mesh placed
    // under ten nodes is therefore built and charged to the budget once.
    for (Mesh* first : load.built[size_t(index)]) {
        Mesh* mesh = load.model->create_mesh();
        // A mesh the model cannot create is skipped, and the node gets the rest.
        if (!mesh)
            continue;
        mesh->set_name(first->get_name());
        mesh->share_mesh_data(nullptr, first);
        for (unsigned long m = 0; m < first->get_num_materials(); ++m)
            mesh->add_material(first->get_material_by_index(m), nullptr);
        out.push_back(mesh);
    }
    return out;
}

// ---- nodes ----------------------------------------------------------------

// The node's local matrix (column-major), from its matrix or its
// translation, rotation and scale; null when it has numbers that are not
// finite.
bool node_matrix(const tinygltf::Node& n, float* m)
{
    // Starts from identity. A 16-number matrix is taken as it is; otherwise translation, rotation
    // and scale are composed, with any missing part at its identity value.
    double out[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Any matrix length other than 16 falls through to the translation, rotation and scale path.
    if (n.matrix.size() == 16) {
        for (int i = 0; i < 16; ++i)
            out[i] = n.matrix[size_t(i)];
    } else {
        double t[3] = {0, 0, 0}, s[3] = {1, 1, 1}, q[4] = {0, 0, 0, 1};
        if (n.translation.size() == 3)
            for (int i = 0; i < 3; ++i)
                t[i] = n.translation[size_t(i)];
        if (n.scale.size() == 3)
            for (int i = 0; i < 3; ++i)
                s[i] = n.scale[size_t(i)];
        if (n.rotation.size() == 4) {
            const double len = std::sqrt(n.rotation[0] * n.rotation[0] + n.rotation[1] * n.rotation[1] +
                                         n.rotation[2] * n.rotation[2] + n.rotation[3] * n.rotation[3]);
            // A zero quaternion keeps the identity rotation. Others are normalised, so a non-unit
            // rotation adds no scale.
            if (len > 0)
                for (int i = 0; i < 4; ++i)
                    q[i] = n.rotation[size_t(i)] / len;
        }
        const double x = q[0], y = q[1], z = q[2], w = q[3];
        // The rotation matrix in column-major order, three entries per column. Quaternion (0, 0,
        // 0.7071, 0.7071), a quarter turn about z, gives the columns (0, 1, 0), (-1, 0, 0) and (0,
        // 0, 1).
        const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                             2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                             2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
        // Scale multiplies each column, so the result is R·S; translation then fills the last
        // column.
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                out[col * 4 + row] = r[col * 3 + row] * s[col];
        out[12] = t[0];
        out[13] = t[1];
        out[14] = t[2];
    }
    for (int i = 0; i < 16; ++i) {
        // Values beyond 3e38 are refused as well, because converting them to float, whose largest
        // value is about 3.4e38, would overflow.
        if (!std::isfinite(out[i]) || std::fabs(out[i]) > 3.0e38)
            return false;
        m[i] = float(out[i]);
    }
    return true;
}

// Walks the scene's node trees without recursion; a node reached a second
// time (a cycle, or a child of two parents) is not entered again.
bool build_scene(Load& load, const tinygltf::Scene& scene)
{
    const auto& nodes = load.doc.nodes;
    // One flag per node: a node is built only the first time it is reached, whatever parent
    // reaches it, so shared children appear once and cycles end.
    std::vector<bool> seen(nodes.size(), false);
    std::vector<std::pair<int, Object*>> stack;
    // Roots are pushed in reverse so that they pop, and are built, in file order; children are
    // pushed the same way further down.
    for (auto it = scene.nodes.rbegin(); it != scene.nodes.rend(); ++it)
        stack.emplace_back(*it, load.model);
    while (!stack.empty()) {
        const int index = stack.back().first;
        Object* parent = stack.back().second;
        stack.pop_back();
        if (index < 0 || size_t(index) >= nodes.size()) {
            load.note(LOG_LEVEL_WARNING, "node-index", "references to missing nodes ignored");
            continue;
        }
        if (seen[size_t(index)]) {
            load.note(LOG_LEVEL_WARNING, "node-cycle",
                      "node %d reached a second time (cycle or shared child); not entered again", index);
            continue;
        }
        seen[size_t(index)] = true;
        const tinygltf::Node& n = nodes[size_t(index)];
        Object* object = load.model->create_object();
        // The only failure that ends the walk; every bad reference is skipped with a log line
        // instead.
        if (!object)
            return false;
        object->set_name(n.name.substr(0, kMaxName).c_str());
        float m[16];
        // A node whose transform is not finite is left without set_transform.
        if (node_matrix(n, m))
            object->set_transform(m);
        else
            load.note(LOG_LEVEL_WARNING, "node-matrix",
                      "node transforms that are not finite replaced by identity");
        // Attached before its meshes and children, and under the model itself for root nodes.
        parent->add_child(object);
        if (n.skin >= 0)
            load.note(LOG_LEVEL_INFO, "skin", "skins are not loaded (meshes drawn in their bind pose)");
        if (n.camera >= 0)
            load.note(LOG_LEVEL_INFO, "camera", "cameras are not loaded");
        if (n.mesh >= 0)
            for (Mesh* mesh : meshes_for_node(load, n.mesh))
                object->add_child(mesh);
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it)
            stack.emplace_back(*it, object);
    }
    return true;
}

// Releases through their managers the materials and textures this load created.
void undo(Load& load)
{
    for (Material* m : load.created_materials)
        MaterialMgr::get()->release_resource(nullptr, m, nullptr);
    for (Texture* t : load.created_textures)
        TextureMgr::get()->release_texture(nullptr, t, nullptr);
}

// Logs the first required extension this loader lacks; false when there is one.
bool required_extensions_supported(const std::vector<std::string>& required, const std::string& source)
{
    // Only extensions listed in kSupportedRequired may be required; the first other one stops the
    // load.
    for (const std::string& ext : required) {
        if (std::find(std::begin(kSupportedRequired), std::end(kSupportedRequired), ext) ==
            std::end(kSupportedRequired)) {
            log_line(LOG_LEVEL_ERROR, kTag, "%s - required extension %s not supported; not loaded.",
                     source.c_str(), ext.c_str());
            return false;
        }
    }
    return true;
}

// Checks the document, then builds images' numbers, materials and the scene in that order, so that
// primitives can find materials by index.
bool build(Load& load)
{
    const tinygltf::Model& doc = load.doc;
    // Accepts any version string starting with "2.", such as "2.0" or "2.1"; an empty version
    // fails too.
    if (doc.asset.version.compare(0, 2, "2.") != 0) {
        log_line(LOG_LEVEL_ERROR, kTag, "%s - glTF version %s not supported (2.x only); not loaded.",
                 load.source.c_str(), doc.asset.version.empty() ? "(none)" : doc.asset.version.c_str());
        return false;
    }
    if (!required_extensions_supported(doc.extensionsRequired, load.source))
        return false;
    std::string ignored;
    // Extensions used but not required are gathered into one info line.
    for (const std::string& ext : doc.extensionsUsed)
        if (std::find(doc.extensionsRequired.begin(), doc.extensionsRequired.end(), ext) ==
            doc.extensionsRequired.end())
            ignored += (ignored.empty() ? "" : ", ") + ext;
    if (!ignored.empty())
        load.note(LOG_LEVEL_INFO, "extensions", "extensions not applied: %s", ignored.c_str());
    if (!doc.animations.empty())
        load.note(LOG_LEVEL_INFO, "animations", "animations are not loaded");
    if (!doc.lights.empty())
        load.note(LOG_LEVEL_INFO, "lights", "lights are not loaded");
    if (!doc.cameras.empty())
        load.note(LOG_LEVEL_INFO, "camera", "cameras are not loaded");
    if (!doc.skins.empty())
        load.note(LOG_LEVEL_INFO, "skin", "skins are not loaded (meshes drawn in their bind pose)");

    if (doc.scenes.empty()) {
        log_line(LOG_LEVEL_ERROR, kTag, "%s - no scene; not loaded.", load.source.c_str());
        return false;
    }
    // A missing or out-of-range default scene falls back to scene 0.
    int scene = doc.defaultScene;
    if (scene < 0 || size_t(scene) >= doc.scenes.size())
        scene = 0;
    if (doc.scenes[size_t(scene)].nodes.empty()) {
        log_line(LOG_LEVEL_ERROR, kTag, "%s - scene %d has no nodes; not loaded.", load.source.c_str(),
                 scene);
        return false;
    }

    // Images with no URI or a data: URI are numbered 0, 1, 2 and so on in file order. External
    // images keep 0 and are named by their URI instead.
    load.embedded_image_number.assign(doc.images.size(), 0);
    int embedded = 0;
    for (size_t i = 0; i < doc.images.size(); ++i) {
        const tinygltf::Image& image = doc.images[i];
        if (image.uri.empty() || image.uri.compare(0, 5, "data:") == 0)
            load.embedded_image_number[i] = embedded++;
    }
    // Every material is built up front, even ones no primitive uses, and each is added to the
    // model.
    load.materials.assign(doc.materials.size(), nullptr);
    for (size_t i = 0; i < doc.materials.size(); ++i) {
        load.materials[i] = build_material(load, int(i));
        if (load.materials[i])
            load.model->add_material(load.materials[i], nullptr);
    }
    // Sized before the walk, because meshes_for_node indexes both by mesh number.
    load.built.assign(doc.meshes.size(), {});
    load.mesh_done.assign(doc.meshes.size(), false);
    if (!build_scene(load, doc.scenes[size_t(scene)]))
        return false;
    // A scene that yields no mesh counts as a failure, and the caller undoes what was made.
    if (load.primitives_built == 0) {
        log_line(LOG_LEVEL_ERROR, kTag, "%s - no triangles to draw; not loaded.", load.source.c_str());
        return false;
    }
    return true;
}

} // namespace

struct Loader3D_glTF::Loader3DglTFData {};

Loader3D_glTF::Loader3D_glTF() : m_data(new Loader3DglTFData)
{
    set_core_loader_identity("morva_plugin_core_gltf", "glTF 2.0 loader (core plugin).");
}

Loader3D_glTF::~Loader3D_glTF() { delete m_data; }

// Decides from the bytes alone through looks_like_gltf, the same test load_from_memory makes
// before parsing.
bool Loader3D_glTF::recognises(const void* data, size_t size) { return looks_like_gltf(data, size); }

bool Loader3D_glTF::load_from_memory(Model* model, const void* data, size_t size, const char* base_dir,
                                     const char* source_name)
{
    // A null model or data, or bytes not shaped like glTF, give false without a log line.
    if (!model || !data || !looks_like_gltf(data, size))
        return false;
    const std::string source = source_name ? source_name : "glTF data";
    // Allocation failures and length errors thrown while parsing or building end in a log line and
    // false.
    try {
        GltfReadResult read;
        // Warnings from the reader go to the log, tagged with the source name.
        const GltfNote note = [&source](const std::string& line) {
            log_line(LOG_LEVEL_WARNING, kTag, "%s - %s", source.c_str(), line.c_str());
        };
        // A failed read may still have listed required extensions; an unsupported one is reported
        // instead of the reader's own error.
        if (!read_gltf_document(data, size, base_dir ? base_dir : "", note, read)) {
            if (!required_extensions_supported(read.required_extensions, source))
                return false;
            log_line(LOG_LEVEL_ERROR, kTag, "%s - not loaded: %s", source.c_str(), read.error.c_str());
            return false;
        }
        Load load(read.document, model);
        load.source = source;
        // The base name is cut to 48 characters and followed by a process-wide serial, for example
        // "car.gltf#3".
        load.prefix = base_name(source).substr(0, 48) + "#" + std::to_string(++g_load_serial);
        const uint64_t input = read.input_bytes;
        // The guard keeps base + input × 48 from overflowing: inputs larger than (UINT64_MAX - 64
        // MiB) / 48 get an unlimited budget.
        load.budget = input > (UINT64_MAX - kBudgetBase) / kBudgetPerInputByte
                          ? UINT64_MAX
                          : kBudgetBase + input * kBudgetPerInputByte;
        if (build(load))
            return true;
        // Only a failure reported by build is undone here.
        undo(load);
        return false;
    } catch (const std::bad_alloc&) {
        log_line(LOG_LEVEL_ERROR, kTag, "%s - out of memory; not loaded.", source.c_str());
    } catch (const std::length_error&) {
        log_line(LOG_LEVEL_ERROR, kTag, "%s - too large; not loaded.", source.c_str());
    }
    return false;
}

bool Loader3D_glTF::load_from_file(Model* model, const char* filename)
{
    if (!filename || !model)
        return false;
    // Resolved against the model directory when one is set.
    const std::string path = model_path(filename);
    // The generic load offers every file to every loader: the first bytes
    // tell a glTF file (a JSON object or the binary magic) from others
    // before the whole file is read.
    FileBytes head;
    // Anything that fails here is not a glTF file for this loader and is declined without a log
    // line.
    if (!head.read_prefix(path.c_str(), 64) || !starts_like_gltf(head.data(), head.size()))
        return false;
    FileBytes file;
    // The full file is checked again with looks_like_gltf before parsing.
    if (!file.read(path.c_str()) || !looks_like_gltf(file.data(), file.size()))
        return false;
    // The file's directory is passed as the reader's base directory, and the full path names the
    // source in log lines.
    return load_from_memory(model, file.data(), file.size(), directory_of(path).c_str(), path.c_str());
}

} // namespace morva
