// SPDX-License-Identifier: MIT
// Adapter over lib3ds 1.3. Its interface differs from the later 2.x one in
// ways this file absorbs: materials and meshes are linked lists, faces name
// their material instead of indexing it, meshes are found by name, and a
// file without key-frame nodes gets its nodes made here.
#include <morva/loaders/internal/lib3ds_adapter.h>

#include <morva/loaders/internal/lib3ds_sanitizer.h>

#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/vector.h>

#include <cstring>
#include <memory>
#include <unordered_map>

namespace morva {

namespace {

// The file bytes behind a Lib3dsIo: reads and seeks stay inside them.
struct MemoryStream {
    const unsigned char* data;
    long size;
    long pos;
    bool error;
};

Lib3dsBool stream_error(void* self)
{
    return static_cast<MemoryStream*>(self)->error ? LIB3DS_TRUE : LIB3DS_FALSE;
}

long stream_seek(void* self, long offset, Lib3dsIoSeek origin)
{
    MemoryStream* s = static_cast<MemoryStream*>(self);
    long base = origin == LIB3DS_SEEK_SET ? 0 : origin == LIB3DS_SEEK_CUR ? s->pos : s->size;
    if ((offset > 0 && base > s->size - offset) || base + offset < 0) {
        s->error = true;
        return -1;
    }
    s->pos = base + offset;
    return 0;
}

long stream_tell(void* self) { return static_cast<MemoryStream*>(self)->pos; }

size_t stream_read(void* self, void* buffer, size_t size)
{
    MemoryStream* s = static_cast<MemoryStream*>(self);
    const size_t left = size_t(s->size - s->pos);
    if (size > left) {
        s->error = true;
        size = left;
    }
    std::memcpy(buffer, s->data + s->pos, size);
    s->pos += long(size);
    return size;
}

size_t stream_write(void*, const void*, size_t) { return 0; }

std::string bounded_name(const char* text, size_t capacity)
{
    return std::string(text, strnlen(text, capacity));
}

void copy3(float* out, const float* in)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

// Faces that address no vertex; the sanitizer marks those lib3ds would
// have been given.
bool usable(const Lib3dsFace& face, Lib3dsDword points)
{
    if (face.flags == kLib3dsDroppedFaceFlags && !face.points[0] && !face.points[1] && !face.points[2])
        return false;
    return face.points[0] < points && face.points[1] < points && face.points[2] < points;
}

struct MeshDeleter {
    void operator()(Lib3dsMesh* mesh) const { lib3ds_mesh_free(mesh); }
};

} // namespace

struct Lib3dsAdapter::Data {
    Lib3dsFile* file = nullptr;
    // Materials in file order, and the first index of each name, to turn
    // face material names into indices.
    std::vector<Lib3dsMaterial*> materials;
    std::unordered_map<std::string, int> material_indices;
    // Meshes by name (the first of a name, as lib3ds finds them): a lookup
    // per node through lib3ds's list would be quadratic.
    std::unordered_map<std::string, Lib3dsMesh*> meshes;
    // The nodes were made here: the points are where the file puts them.
    bool made_nodes = false;

    int material_index(const char* name) const;
    void make_nodes_for_meshes();
    void write_instance(Lib3dsNode* node, std::vector<sLib3dsMesh>& out) const;
};

int Lib3dsAdapter::Data::material_index(const char* name) const
{
    if (!name[0])
        return -1;
    const auto it = material_indices.find(name);
    return it == material_indices.end() ? -1 : it->second;
}

// One object node per mesh, named after it, at the origin: the mesh then
// appears in its own local axes, as a key-framed file at rest would.
void Lib3dsAdapter::Data::make_nodes_for_meshes()
{
    Lib3dsWord id = 0;
    for (Lib3dsMesh* mesh = file->meshes; mesh && id < LIB3DS_NO_PARENT; mesh = mesh->next) {
        Lib3dsNode* node = lib3ds_node_new_object();
        if (!node)
            return;
        // Top-level nodes of their own: insertion looks parents up by id.
        node->node_id = id++;
        node->parent_id = LIB3DS_NO_PARENT;
        std::memcpy(node->name, mesh->name, sizeof(node->name));
        node->name[sizeof(node->name) - 1] = 0;
        lib3ds_matrix_identity(node->matrix);
        lib3ds_file_insert_node(file, node);
    }
}

void Lib3dsAdapter::Data::write_instance(Lib3dsNode* node, std::vector<sLib3dsMesh>& out) const
{
    char name[sizeof(node->name)];
    std::memcpy(name, node->name, sizeof(name));
    name[sizeof(name) - 1] = 0;
    const auto found = meshes.find(name);
    Lib3dsMesh* mesh = found == meshes.end() ? nullptr : found->second;
    if (!mesh || !mesh->pointL || mesh->points == 0)
        return;

    sLib3dsMesh m;
    const Lib3dsObjectData& object = node->data.object;
    m.name = object.instance[0] ? bounded_name(object.instance, sizeof(object.instance)) : std::string(name);

    // Node matrix, moved by minus the pivot, times the inverse of the
    // mesh's own matrix: file positions to the node's place.
    // Without key-frame data the points stay as stored.
    Lib3dsMatrix placed;
    lib3ds_matrix_identity(placed);
    if (!made_nodes) {
        lib3ds_matrix_copy(placed, node->matrix);
        lib3ds_matrix_translate_xyz(placed, -object.pivot[0], -object.pivot[1], -object.pivot[2]);
        Lib3dsMatrix inverse;
        lib3ds_matrix_copy(inverse, mesh->matrix);
        if (!lib3ds_matrix_inv(inverse))
            lib3ds_matrix_identity(inverse);
        lib3ds_matrix_mult(placed, inverse);
    }

    const Lib3dsDword points = mesh->points;
    m.positions.resize(size_t(points) * 3);
    for (Lib3dsDword i = 0; i < points; ++i)
        lib3ds_vector_transform(&m.positions[size_t(i) * 3], placed, mesh->pointL[i].pos);
    if (mesh->texelL && mesh->texels > 0) {
        m.texcoords.assign(size_t(points) * 2, 0.0f);
        for (Lib3dsDword i = 0; i < points && i < mesh->texels; ++i) {
            m.texcoords[size_t(i) * 2] = mesh->texelL[i][0];
            m.texcoords[size_t(i) * 2 + 1] = mesh->texelL[i][1];
        }
    }

    // lib3ds's normal computation trusts the indices: it gets a mesh of
    // the placed positions and only the faces that address them.
    std::unique_ptr<Lib3dsMesh, MeshDeleter> work(lib3ds_mesh_new(""));
    if (!work || !lib3ds_mesh_new_point_list(work.get(), points))
        return;
    for (Lib3dsDword i = 0; i < points; ++i)
        copy3(work->pointL[i].pos, &m.positions[size_t(i) * 3]);
    Lib3dsDword kept = 0;
    for (Lib3dsDword f = 0; mesh->faceL && f < mesh->faces; ++f) {
        const Lib3dsFace& face = mesh->faceL[f];
        if (usable(face, points))
            ++kept;
    }
    if (kept > 0xFFFF || (kept > 0 && !lib3ds_mesh_new_face_list(work.get(), kept)))
        return;
    Lib3dsDword k = 0;
    for (Lib3dsDword f = 0; mesh->faceL && f < mesh->faces; ++f) {
        const Lib3dsFace& face = mesh->faceL[f];
        if (!usable(face, points))
            continue;
        Lib3dsFace& w = work->faceL[k];
        std::memcpy(w.points, face.points, sizeof(w.points));
        w.smoothing = face.smoothing;
        lib3ds_vector_normal(w.normal, work->pointL[face.points[0]].pos, work->pointL[face.points[1]].pos,
                             work->pointL[face.points[2]].pos);
        m.faces.insert(m.faces.end(), {face.points[0], face.points[1], face.points[2], 0});
        char material[sizeof(face.material)];
        std::memcpy(material, face.material, sizeof(material));
        material[sizeof(material) - 1] = 0;
        const int index = material_index(material);
        sLib3dsFaceMaterial fm;
        if (index != -1) {
            fm.face = uint16_t(k);
            fm.material = index;
        }
        m.face_materials.push_back(fm);
        ++k;
    }
    if (kept > 0) {
        m.normals.resize(size_t(kept) * 9);
        lib3ds_mesh_calculate_normals(work.get(), reinterpret_cast<Lib3dsVector*>(m.normals.data()));
    }
    out.push_back(std::move(m));
}

Lib3dsAdapter::Lib3dsAdapter() : m_data(new Data) {}

Lib3dsAdapter::~Lib3dsAdapter()
{
    close();
    delete m_data;
}

void Lib3dsAdapter::close()
{
    if (m_data->file)
        lib3ds_file_free(m_data->file);
    m_data->file = nullptr;
    m_data->materials.clear();
    m_data->material_indices.clear();
    m_data->meshes.clear();
    m_data->made_nodes = false;
}

bool Lib3dsAdapter::read(const void* data, size_t size, const Lib3dsLimits& limits, std::string* refusal)
{
    close();
    if (!data || size == 0 || size > size_t(0x7fffffff))
        return false;
    const unsigned char* begin = static_cast<const unsigned char*>(data);
    std::vector<unsigned char> bytes(begin, begin + size);
    return read_in_place(bytes, limits, refusal);
}

bool Lib3dsAdapter::read_in_place(std::vector<unsigned char>& bytes, const Lib3dsLimits& limits,
                                  std::string* refusal)
{
    close();
    if (bytes.empty() || bytes.size() > size_t(0x7fffffff))
        return false;
    if (!sanitize_3ds(bytes, limits, refusal))
        return false;
    MemoryStream stream{bytes.data(), long(bytes.size()), 0, false};
    Lib3dsIo* io = lib3ds_io_new(&stream, stream_error, stream_seek, stream_tell, stream_read, stream_write);
    if (!io)
        return false;
    Lib3dsFile* file = lib3ds_file_new();
    const bool ok = file && lib3ds_file_read(file, io);
    lib3ds_io_free(io);
    if (!ok) {
        if (file)
            lib3ds_file_free(file);
        return false;
    }
    m_data->file = file;
    for (Lib3dsMaterial* mat = file->materials; mat; mat = mat->next) {
        m_data->material_indices.emplace(bounded_name(mat->name, sizeof(mat->name)),
                                         int(m_data->materials.size()));
        m_data->materials.push_back(mat);
    }
    for (Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) {
        char name[sizeof(mesh->name)];
        std::memcpy(name, mesh->name, sizeof(name));
        name[sizeof(name) - 1] = 0;
        m_data->meshes.emplace(name, mesh);
    }
    if (!file->nodes) {
        m_data->make_nodes_for_meshes();
        m_data->made_nodes = true;
    } else {
        // Recursive over the hierarchy: its depth is bounded by the limits.
        lib3ds_file_eval(file, 0.0f);
    }
    return true;
}

std::vector<Lib3dsMaterialRecord> Lib3dsAdapter::materials() const
{
    std::vector<Lib3dsMaterialRecord> out;
    for (const Lib3dsMaterial* mat : m_data->materials) {
        Lib3dsMaterialRecord r;
        r.name = bounded_name(mat->name, sizeof(mat->name));
        copy3(r.ambient, mat->ambient);
        copy3(r.diffuse, mat->diffuse);
        copy3(r.specular, mat->specular);
        r.shininess = mat->shininess;
        r.transparency = mat->transparency;
        r.texture = bounded_name(mat->texture1_map.name, sizeof(mat->texture1_map.name));
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<sLib3dsMesh> Lib3dsAdapter::mesh_instances() const
{
    std::vector<sLib3dsMesh> out;
    if (!m_data->file)
        return out;
    // Depth first without recursion: a deep hierarchy cannot exhaust the stack.
    std::vector<Lib3dsNode*> pending;
    if (m_data->file->nodes)
        pending.push_back(m_data->file->nodes);
    while (!pending.empty()) {
        Lib3dsNode* node = pending.back();
        pending.pop_back();
        if (node->next)
            pending.push_back(node->next);
        if (node->type == LIB3DS_OBJECT_NODE)
            m_data->write_instance(node, out);
        if (node->childs)
            pending.push_back(node->childs);
    }
    return out;
}

} // namespace morva
