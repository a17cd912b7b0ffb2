// SPDX-License-Identifier: MIT
#include <morva/loaders/loader3d_obj.h>

#include <morva/core/log.h>
#include <morva/geometry/mesh.h>
#include <morva/loaders/internal/file_bytes.h>
#include <morva/loaders/internal/loader_materials.h>
#include <morva/loaders/obj_reader.h>
#include <morva/scene/model.h>
#include <morva/shading/internal/contained_path.h>
#include <morva/shading/material.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace morva {

namespace {

// Looks the material up by name on the model. Only when the call reports it fresh are the OBJ
// values copied in, so a material already present keeps the settings it had.
Material* build_material(OBJ_Material& m, Model* model)
{
    bool fresh = false;
    Material* material = loader_material(model, m.name.c_str(), fresh);
    if (material && fresh) {
        material->set_ambient(m.ambient);
        material->set_diffuse(m.diffuse);
        material->set_specular(m.specular);
        // OBJ exponents run to 1000, the fixed pipeline's to 128.
        const float shininess = m.ns / 1000.0f * 128.0f;
        // Worked values: Ns 500 gives 500 / 1000 * 128 = 64, and Ns 24 gives about 3.07. An
        // exponent of 0 scales to 0 and is raised to 1.
        material->set_shininess(shininess == 0.0f ? 1.0f : shininess);
        material->set_opacity(m.opacity);
        for (int i = 0; i < m.num_maps; ++i) {
            // Each map name goes through contained_file_name. An empty result queues no texture,
            // so at most num_maps filenames are added.
            const std::string name = contained_file_name(m.diffuse_maps[i]);
            if (!name.empty())
                material->async_loading_add_texture_filename(name.c_str());
        }
    }
    return material;
}

// The w of 0 marks a direction, so a translation leaves these normals alone.
vec4 direction(const vec3& v) { return vec4(v.x, v.y, v.z, 0.0f); }

// Writes the loader's vertices: straight into the arrays of the base
// layout when the mesh keeps them separate, through the setters otherwise.
struct VertexSink {
    // The direct path is taken only for separate arrays in the default format with every element
    // vec4-sized. Otherwise all four pointers stay null and every write goes through the MeshData
    // setters.
    explicit VertexSink(MeshData* data) : d(data)
    {
        if (!d->has_separate_vertex_arrays() || d->get_vertex_format() != VERTEX_FORMAT_DEFAULT)
            return;
        if (d->get_position_elt_size() != sizeof(vec4) || d->get_normal_elt_size() != sizeof(vec4) ||
            d->get_uv0_elt_size() != sizeof(vec4) || d->get_color_elt_size() != sizeof(vec4))
            return;
        positions = static_cast<vec4*>(d->get_position_ptr());
        normals = static_cast<vec4*>(d->get_normal_ptr());
        uvs = static_cast<vec4*>(d->get_uv0_ptr());
        colors = static_cast<vec4*>(d->get_color_ptr());
        // All four are cleared together, so either all are usable or none is. That is why finish()
        // can test positions alone.
        if (!positions || !normals || !uvs || !colors)
            positions = normals = uvs = colors = nullptr;
    }

    void position(unsigned long i, const vec3& p)
    {
        if (positions)
            positions[i] = vec4(p.x, p.y, p.z, 1.0f);
        else
            d->set_position(i, p);
    }
    void normal(unsigned long i, const vec3& n)
    {
        if (normals)
            normals[i] = vec4(n.x, n.y, n.z, 0.0f);
        else
            d->set_normal(i, n);
    }
    void uv(unsigned long i, const vec3& t)
    {
        if (uvs)
            uvs[i] = vec4(t.x, t.y, 0.0f, 1.0f);
        else
            d->set_uv0(i, vec4(t.x, t.y, 0.0f, 1.0f));
    }
    // White vertices; the direct writes are flagged for upload here.
    void finish(bool has_uv)
    {
        // Setter path: colors are written one by one, and only the direct path below raises the
        // dirty flags itself.
        if (!positions) {
            for (unsigned long i = 0; i < d->get_num_vertices(); ++i)
                d->set_color(i, vec4(1.0f, 1.0f, 1.0f, 1.0f));
            return;
        }
        std::fill(colors, colors + d->get_num_vertices(), vec4(1.0f, 1.0f, 1.0f, 1.0f));
        d->positions_dirty = d->normals_dirty = d->colors_dirty = true;
        // A flag already raised stays raised, and UVs are flagged only when the file had texture
        // coordinates.
        d->uv0_dirty = d->uv0_dirty || has_uv;
    }

    MeshData* d;
    vec4* positions = nullptr;
    vec4* normals = nullptr;
    vec4* uvs = nullptr;
    vec4* colors = nullptr;
};

// Each triangle owns three vertices of its own, at face * 3; face 4 uses vertices 12, 13 and 14.
// Index 0 reads the zero entry that allocate() puts in slot 0 of every array, and fill_face()
// stores 0 for kinds it does not use.
void fill_triangle(const OBJ_Model& obj, const OBJ_Triangle& t, VertexSink& out, unsigned long face)
{
    MeshData* d = out.d;
    const bool has_t = obj.num_texcoords > 0;
    const bool has_n = obj.num_normals > 0;
    const unsigned long first = face * 3;
    vec3 p[3];
    for (int k = 0; k < 3; ++k) {
        p[k] = obj.positions[size_t(t.position[k])];
        out.position(first + k, p[k]);
        if (has_t)
            out.uv(first + k, obj.texcoords[size_t(t.texcoord[k])]);
        if (has_n)
            out.normal(first + k, obj.normals[size_t(t.normal[k])]);
    }
    d->set_face(face, uint32_t(first), uint32_t(first + 1), uint32_t(first + 2));
    // With file normals, the face normal is the plain average of the three corner normals, not
    // renormalized.
    if (has_n) {
        const vec3& a = obj.normals[size_t(t.normal[0])];
        const vec3& b = obj.normals[size_t(t.normal[1])];
        const vec3& c = obj.normals[size_t(t.normal[2])];
        d->face_normals[face] =
            direction(vec3((a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f));
        return;
    }
    // A flat normal from the corner order: for p0 = (0,0,0), p1 = (1,0,0), p2 = (0,1,0), (-1,1,0)
    // × (-1,0,0) = (0,0,1). It is written to the face and to all three corners.
    vec3 n = (p[2] - p[1]).cross(p[0] - p[1]);
    n.normalize();
    d->face_normals[face] = direction(n);
    for (int k = 0; k < 3; ++k)
        out.normal(first + k, n);
}

// Allocates count * 3 vertices and count faces. If either allocation or the face-normal array
// fails, the mesh is released and null is returned, and build_model skips the group.
Mesh* build_mesh(const OBJ_Model& obj, const OBJ_Group& group, Model* model)
{
    Mesh* mesh = model->create_mesh();
    if (!mesh)
        return nullptr;
    mesh->set_name(group.name.c_str());
    const unsigned long count = group.triangles.size();
    MeshData* d = nullptr;
    if (mesh->alloc_vertex_data(count * 3) && mesh->alloc_face_data(count, false))
        d = mesh->get_mesh_data();
    if (!d || !d->face_normals) {
        mesh->release(nullptr, nullptr);
        return nullptr;
    }
    VertexSink sink(d);
    Material* added = nullptr;
    for (unsigned long i = 0; i < count; ++i) {
        const OBJ_Triangle& t = obj.triangles[size_t(group.triangles[i])];
        // A null material leaves the face without one. A material is added to the mesh only when
        // it differs from the previous triangle's, so a run of faces adds it once.
        Material* material = obj.materials[size_t(t.material)]->material;
        if (material) {
            mesh->set_face_material(material->get_id(), i);
            if (material != added)
                mesh->add_material(material, nullptr);
            added = material;
        }
        fill_triangle(obj, t, sink, i);
    }
    sink.finish(obj.num_texcoords > 0);
    return mesh;
}

} // namespace

Loader3D_OBJ::Loader3D_OBJ()
{
    set_core_loader_identity("morva_plugin_core_obj", "OBJ 3D loader (core plugin).");
}

Loader3D_OBJ::~Loader3D_OBJ() = default;

bool Loader3D_OBJ::read_obj_file(const char* filename, OBJ_Model& obj)
{
    if (!filename)
        return false;
    FileBytes file;
    std::string error;
    const std::string path = model_path(filename);
    // The name is resolved by model_path, and the error text from FileBytes goes into the log.
    if (!file.read(path.c_str(), &error)) {
        tracef_error("%s - cannot be read: %s.", path.c_str(), error.c_str());
        return false;
    }
    // OBJ files are text. The generic load offers binary files of other
    // kinds (3DS, binary glTF) to this loader too: a zero byte near the start
    // tells them apart before their bytes are read as statements.
    if (file.size() > 0 && std::memchr(file.data(), '\0', std::min<size_t>(file.size(), 4096))) {
        tracef_debug("%s - binary data, not an OBJ file.", path.c_str());
        return false;
    }
    // A library that cannot be opened is skipped: its materials keep the
    // defaults of their first use. Each is named once in the log; a file
    // naming thousands of missing ones gets a few lines and a count.
    constexpr int kLoggedLibraries = 8;
    int missing = 0;
    // The lambda shares the missing counter by reference. Library names are resolved like the
    // model, through contained_file_name and model_path, and read_obj_text calls this at most once
    // per distinct name.
    const ObjLibraryReader libraries = [this, &missing](const std::string& name, OBJ_Model& into) {
        FileBytes library;
        std::string why;
        const std::string library_path = model_path(contained_file_name(name).c_str());
        if (library.read(library_path.c_str(), &why)) {
            read_mtl_text(library.data(), library.size(), into);
        } else if (++missing <= kLoggedLibraries) {
            tracef_warning("%s - material library not read: %s.", library_path.c_str(), why.c_str());
        }
    };
    const bool ok = read_obj_text(file.data(), file.size(), libraries, obj);
    // Worked example: 11 unreadable libraries give 8 named warnings, then one line saying 3
    // further.
    if (missing > kLoggedLibraries)
        tracef_warning("%s - %d further material libraries not read.", path.c_str(),
                       missing - kLoggedLibraries);
    return ok;
}

bool Loader3D_OBJ::build_model(OBJ_Model& obj, Model* model)
{
    if (!model)
        return false;
    // Only materials that faces refer to are built. Unused ones in a library create nothing on the
    // model.
    for (const auto& m : obj.materials)
        if (m->num_faces > 0)
            m->material = build_material(*m, model);
    bool built = false;
    for (const auto& group : obj.groups) {
        // The default group is always created by the reader, so it is often empty and skipped
        // here.
        if (group->triangles.empty())
            continue;
        Mesh* mesh = build_mesh(obj, *group, model);
        if (!mesh)
            continue;
        model->add_child(mesh);
        built = true;
    }
    // True once at least one mesh was added. A model whose every mesh failed reports failure even
    // though some materials may already exist on it.
    return built;
}

bool Loader3D_OBJ::load_from_file(Model* model, const char* filename)
{
    if (!filename || !model)
        return false;
    // Counts taken from the first pass size the vectors, so huge files surface as bad_alloc or
    // length_error. These are logged with the given filename; any other exception passes to the
    // caller.
    try {
        OBJ_Model obj;
        if (!read_obj_file(filename, obj))
            return false;
        return build_model(obj, model);
    } catch (const std::bad_alloc&) {
        tracef_error("%s - out of memory.", filename);
    } catch (const std::length_error&) {
        tracef_error("%s - too large.", filename);
    }
    return false;
}

} // namespace morva
