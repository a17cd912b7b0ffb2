// SPDX-License-Identifier: MIT
#include <morva/loaders/loader3d_lib3ds.h>

#include <morva/geometry/mesh.h>
#include <morva/loaders/internal/file_bytes.h>
#include <morva/loaders/internal/lib3ds_adapter.h>
#include <morva/loaders/internal/loader_materials.h>
#include <morva/scene/model.h>
#include <morva/shading/internal/contained_path.h>
#include <morva/shading/material.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace morva {

namespace {

constexpr size_t kMaxName = 127;
constexpr size_t kMaxTextureName = 255;

// Zero-filled text fields of the loader's records.
struct morvaLib3dsMaterial {
    Material* material = nullptr;
    std::string name;
    float ambient[4] = {0, 0, 0, 1};
    float diffuse[4] = {0, 0, 0, 1};
    float specular[4] = {0, 0, 0, 1};
    float shininess = 0.0f;
    float opacity = 1.0f;
    std::string texture;
};

bool has_duplicate_names(const std::vector<Lib3dsMaterialRecord>& records)
{
    std::unordered_set<std::string> seen;
    for (const Lib3dsMaterialRecord& r : records)
        if (!seen.insert(r.name).second)
            return true;
    return false;
}

std::vector<morvaLib3dsMaterial> read_materials(const Lib3dsAdapter& file)
{
    const std::vector<Lib3dsMaterialRecord> records = file.materials();
    // When any two records share a name, every material is renamed after its index, not only the
    // repeated ones, so that each record still gets its own engine material; for example "Red",
    // "Red", "Blue" become morva_mat_0, morva_mat_1 and morva_mat_2.
    const bool rename = has_duplicate_names(records);
    // One entry per record, in the records' order, so that the record index stored with each face
    // (see face_material) addresses the same entry here.
    std::vector<morvaLib3dsMaterial> out(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const Lib3dsMaterialRecord& r = records[i];
        morvaLib3dsMaterial& m = out[i];
        if (rename) {
            char name[32];
            std::snprintf(name, sizeof(name), "morva_mat_%d", int(i));
            m.name = name;
        } else {
            // Names longer than kMaxName characters are cut to that length; shorter ones are kept
            // whole.
            m.name = r.name.substr(0, kMaxName);
        }
        // Only red, green and blue are copied, so alpha stays at the default of 1.
        for (int c = 0; c < 3; ++c) {
            m.ambient[c] = r.ambient[c];
            m.diffuse[c] = r.diffuse[c];
            m.specular[c] = r.specular[c];
        }
        // 3DS shininess 0 to 1 spans exponents 2 to 2048.
        m.shininess = std::pow(2.0f, 10.0f * r.shininess + 1.0f);
        // Transparency is the complement of opacity: a transparency of 0.25 gives an opacity of
        // 0.75.
        m.opacity = 1.0f - r.transparency;
        m.texture = r.texture.substr(0, kMaxTextureName);
    }
    return out;
}

void build_material(morvaLib3dsMaterial& m, Model* model)
{
    // loader_material reports through `fresh` whether it created the material. Only a newly
    // created one gets this record's colours and texture; one that already existed under the name
    // keeps its own settings.
    bool fresh = false;
    Material* material = loader_material(model, m.name.c_str(), fresh);
    // With no material, m.material stays null, and the faces that name this record get the mesh's
    // fallback material instead.
    if (!material)
        return;
    if (fresh) {
        material->set_ambient(m.ambient[0], m.ambient[1], m.ambient[2], 1.0f);
        material->set_diffuse(m.diffuse[0], m.diffuse[1], m.diffuse[2], 1.0f);
        material->set_specular(m.specular[0], m.specular[1], m.specular[2], 1.0f);
        material->set_shininess(m.shininess == 0.0f ? 1.0f : m.shininess);
        material->set_opacity(m.opacity);
        const std::string texture = contained_file_name(m.texture);
        // The texture name goes through contained_file_name first, and no texture is queued when
        // that gives an empty string.
        if (!texture.empty())
            material->async_loading_add_texture_filename(texture.c_str());
    }
    m.material = material;
}

// 3DS is Z-up, the engine Y-up.
vec3 to_engine_axes(const float* v) { return vec3(v[0], v[2], -v[1]); }

// Each shared vertex gets the normalised sum of the corner normals of the
// faces that use it.
void set_vertex_normals(const sLib3dsMesh& src, MeshData* d)
{
    // The faces array has four entries per face, the first three being its vertex indices. The
    // normals array has nine floats per face, three per corner.
    const size_t vertices = src.num_vertices();
    std::vector<vec3> sums(vertices, vec3(0.0f, 0.0f, 0.0f));
    const size_t faces = src.num_faces();
    // Faces whose nine normal floats are not all present are skipped. For example, with 2 faces
    // and 9 normal floats, only face 0 adds to the sums.
    for (size_t f = 0; f < faces && (f + 1) * 9 <= src.normals.size(); ++f)
        for (size_t k = 0; k < 3; ++k)
            sums[src.faces[f * 4 + k]] += to_engine_axes(&src.normals[f * 9 + k * 3]);
    for (size_t v = 0; v < vertices; ++v)
        d->set_normal(v, sums[v].normalize());
}

Material* face_material(const sLib3dsMesh& src, size_t face, std::vector<morvaLib3dsMaterial>& materials,
                        Material*& fallback)
{
    // A face's material index must be non-negative, below the record count and name a material
    // that was built. Otherwise the face gets the fallback.
    if (!materials.empty()) {
        const int32_t index = src.face_materials[face].material;
        if (index >= 0 && size_t(index) < materials.size() && materials[size_t(index)].material)
            return materials[size_t(index)].material;
    }
    // Made only for meshes that have a face to give it.
    if (!fallback) {
        bool fresh = false;
        // The mesh's own, as the model has no use for it.
        fallback = loader_material(nullptr, nullptr, fresh);
    }
    return fallback;
}

Mesh* build_mesh(const sLib3dsMesh& src, Model* model, std::vector<morvaLib3dsMaterial>& materials)
{
    const size_t vertices = src.num_vertices();
    const size_t faces = src.num_faces();
    // A mesh needs at least three vertices and one face; anything smaller adds nothing to the
    // model.
    if (vertices <= 2 || faces == 0)
        return nullptr;
    Mesh* mesh = model->create_mesh();
    if (!mesh)
        return nullptr;
    mesh->set_name(src.name.c_str());
    MeshData* d = nullptr;
    // Both the vertex and the face allocations must succeed before the mesh data is used. If
    // either fails, the mesh is released and no mesh is returned.
    if (mesh->alloc_vertex_data(vertices) && mesh->alloc_face_data(faces, false))
        d = mesh->get_mesh_data();
    if (!d) {
        mesh->release(nullptr, nullptr);
        return nullptr;
    }
    // UVs are set only when there are two texture coordinates for every vertex; otherwise no
    // vertex gets any.
    const bool has_uv = src.texcoords.size() >= vertices * 2;
    for (size_t v = 0; v < vertices; ++v) {
        const vec3 p = to_engine_axes(&src.positions[v * 3]);
        d->set_position(v, vec4(p.x, p.y, p.z, 1.0f));
        if (has_uv)
            d->set_uv0(v, vec4(src.texcoords[v * 2], src.texcoords[v * 2 + 1], 0.0f, 1.0f));
    }
    set_vertex_normals(src, d);
    // All vertices are coloured opaque white.
    mesh->set_vertices_color(vec4(1.0f, 1.0f, 1.0f, 1.0f), nullptr);
    Material* fallback = nullptr;
    for (size_t f = 0; f < faces; ++f) {
        d->set_face(f, src.faces[f * 4], src.faces[f * 4 + 1], src.faces[f * 4 + 2]);
        Material* material = face_material(src, f, materials, fallback);
        if (!material)
            continue;
        // Each face is tagged with its material's id, and add_material is called for every face,
        // so a material may be added several times.
        mesh->set_face_material(material->get_id(), f);
        mesh->add_material(material, nullptr);
    }
    // Face normals are computed only after every face has its indices.
    mesh->compute_faces_normal(nullptr);
    return mesh;
}

} // namespace

struct Loader3D_Lib3ds::Loader3DLib3dsData {};

namespace {

// The limits are shared by all Lib3ds loaders in the process. The lock guards both writes and
// reads, and get_limits returns a copy, so each read uses the limits as they stood when it began.
std::mutex g_limits_lock;
Lib3dsLimits g_limits;

// The two bytes every 3DS file starts with.
bool has_3ds_magic(const unsigned char* bytes, size_t size)
{
    return size >= 2 && bytes[0] == 0x4D && bytes[1] == 0x4D;
}

} // namespace

void Loader3D_Lib3ds::set_limits(const Lib3dsLimits& limits)
{
    std::lock_guard<std::mutex> hold(g_limits_lock);
    g_limits = limits;
}

Lib3dsLimits Loader3D_Lib3ds::get_limits()
{
    std::lock_guard<std::mutex> hold(g_limits_lock);
    return g_limits;
}

Loader3D_Lib3ds::Loader3D_Lib3ds() : m_data(new Loader3DLib3dsData)
{
    set_core_loader_identity("morva_plugin_core_lib3ds", "Lib3ds loader (core plugin).");
}

Loader3D_Lib3ds::~Loader3D_Lib3ds() { delete m_data; }

bool Loader3D_Lib3ds::load(Model* model, Lib3dsAdapter& file)
{
    // Materials and mesh instances are copied out of the adapter before it is closed. The
    // materials are built before the meshes, because build_mesh looks up each face's engine
    // material by record index.
    std::vector<morvaLib3dsMaterial> materials = read_materials(file);
    const std::vector<sLib3dsMesh> meshes = file.mesh_instances();
    file.close();
    for (morvaLib3dsMaterial& m : materials)
        build_material(m, model);
    // A loader answers true only for a model that has something to draw.
    bool built = false;
    for (const sLib3dsMesh& m : meshes) {
        if (Mesh* mesh = build_mesh(m, model, materials)) {
            model->add_child(mesh);
            built = true;
        }
    }
    return built;
}

bool Loader3D_Lib3ds::load_from_memory(Model* model, const void* data, size_t size)
{
    if (!model || !data)
        return false;
    try {
        Lib3dsAdapter file;
        std::string refusal;
        // An empty refusal means the read failed without a reason, and nothing is logged.
        if (!file.read(data, size, get_limits(), &refusal)) {
            if (!refusal.empty())
                tracef_error("3DS data - refused: %s.", refusal.c_str());
            return false;
        }
        return load(model, file);
    } catch (const std::bad_alloc&) {
        tracef_error("3DS data - out of memory.");
    } catch (const std::length_error&) {
        tracef_error("3DS data - too large.");
    }
    return false;
}

bool Loader3D_Lib3ds::load_from_file(Model* model, const char* filename)
{
    if (!filename || !model)
        return false;
    const std::string path = model_path(filename);
    std::string error;
    // Another format's file (the generic load offers every file to each
    // loader) is told by its first bytes, before the rest is read.
    FileBytes head;
    // Only the first two bytes are read at this stage, so a large file of another format is never
    // read in whole.
    if (!head.read_prefix(path.c_str(), 2, &error)) {
        tracef_error("%s - cannot be read: %s.", path.c_str(), error.c_str());
        return false;
    }
    // Returns false without a log line, as a file that is not 3DS is simply not this loader's.
    if (!has_3ds_magic(head.bytes().data(), head.size()))
        return false;
    try {
        FileBytes file;
        if (!file.read(path.c_str(), &error)) {
            tracef_error("%s - cannot be read: %s.", path.c_str(), error.c_str());
            return false;
        }
        Lib3dsAdapter adapter;
        std::string refusal;
        // The adapter parses the bytes where they lie instead of copying them, so `file` must stay
        // alive until this call returns.
        if (!adapter.read_in_place(file.bytes(), get_limits(), &refusal)) {
            if (!refusal.empty())
                tracef_error("%s - refused: %s.", path.c_str(), refusal.c_str());
            return false;
        }
        // lib3ds holds what it read: the bytes are not needed any more.
        std::vector<unsigned char>().swap(file.bytes());
        return load(model, adapter);
    } catch (const std::bad_alloc&) {
        tracef_error("%s - out of memory.", path.c_str());
    } catch (const std::length_error&) {
        tracef_error("%s - too large.", path.c_str());
    }
    return false;
}

} // namespace morva
