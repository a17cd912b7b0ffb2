// SPDX-License-Identifier: MIT
#include "lib3ds_fixture.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <cstring>

namespace morva_test {

namespace {

// Copies at most size - 1 characters and always terminates, so a longer name is cut: with size 4,
// abcdef becomes abc.
void copy_name(char* dest, size_t size, const std::string& name)
{
    std::strncpy(dest, name.c_str(), size - 1);
    dest[size - 1] = 0;
}

// Builds one lib3ds mesh with an identity matrix from the flat arrays. Trailing floats that do not
// fill a whole point or texel are dropped, so 10 point floats give 3 points.
Lib3dsMesh* make_mesh(const Fixture3dsMesh& m)
{
    Lib3dsMesh* mesh = lib3ds_mesh_new(m.name.c_str());
    lib3ds_matrix_identity(mesh->matrix);
    const Lib3dsDword points = Lib3dsDword(m.points.size() / 3);
    lib3ds_mesh_new_point_list(mesh, points);
    for (Lib3dsDword i = 0; i < points; ++i)
        for (int k = 0; k < 3; ++k)
            mesh->pointL[i].pos[k] = m.points[i * 3 + k];
    const Lib3dsDword texels = Lib3dsDword(m.texels.size() / 2);
    // No texel list is made for a mesh without texture coordinates.
    if (texels) {
        lib3ds_mesh_new_texel_list(mesh, texels);
        for (Lib3dsDword i = 0; i < texels; ++i) {
            mesh->texelL[i][0] = m.texels[i * 2];
            mesh->texelL[i][1] = m.texels[i * 2 + 1];
        }
    }
    lib3ds_mesh_new_face_list(mesh, Lib3dsDword(m.faces.size()));
    for (size_t i = 0; i < m.faces.size(); ++i) {
        Lib3dsFace& f = mesh->faceL[i];
        // Indices are narrowed to Lib3dsWord, the type in which lib3ds keeps face points.
        f.points[0] = Lib3dsWord(m.faces[i].a);
        f.points[1] = Lib3dsWord(m.faces[i].b);
        f.points[2] = Lib3dsWord(m.faces[i].c);
        f.smoothing = m.faces[i].smoothing;
        // Faces name their material, and that name is the only link to a Fixture3dsMaterial.
        copy_name(f.material, sizeof(f.material), m.faces[i].material);
    }
    return mesh;
}

// Makes an object node that names its mesh, has no parent, and carries exactly one key on each of
// its position, rotation and scale tracks.
Lib3dsNode* make_node(const Fixture3dsNode& n, Lib3dsWord id)
{
    Lib3dsNode* node = lib3ds_node_new_object();
    copy_name(node->name, sizeof(node->name), n.mesh);
    copy_name(node->data.object.instance, sizeof(node->data.object.instance), n.instance);
    node->node_id = id;
    node->parent_id = LIB3DS_NO_PARENT;
    std::memcpy(node->data.object.pivot, n.pivot, sizeof(n.pivot));
    Lib3dsLin3Key* pos = lib3ds_lin3_key_new();
    std::memcpy(pos->value, n.position, sizeof(n.position));
    lib3ds_lin3_track_insert(&node->data.object.pos_track, pos);
    Lib3dsQuatKey* rot = lib3ds_quat_key_new();
    // The rotation key gets a unit axis along Z; its angle is left as lib3ds_quat_key_new sets it.
    rot->axis[2] = 1.0f;
    lib3ds_quat_track_insert(&node->data.object.rot_track, rot);
    Lib3dsLin3Key* scl = lib3ds_lin3_key_new();
    // A scale of 1 on each axis leaves the mesh at its own size.
    scl->value[0] = scl->value[1] = scl->value[2] = 1.0f;
    lib3ds_lin3_track_insert(&node->data.object.scl_track, scl);
    return node;
}

} // namespace

// Materials, then meshes, then nodes go into one lib3ds file, which is saved and then freed
// whatever the save returns. Node ids follow the order of fixture.nodes, starting at 0.
bool write_3ds(const Fixture3ds& fixture, const std::string& path)
{
    Lib3dsFile* file = lib3ds_file_new();
    for (const Fixture3dsMaterial& m : fixture.materials) {
        Lib3dsMaterial* mat = lib3ds_material_new();
        copy_name(mat->name, sizeof(mat->name), m.name);
        std::memcpy(mat->diffuse, m.diffuse, sizeof(m.diffuse));
        mat->shininess = m.shininess;
        mat->transparency = m.transparency;
        copy_name(mat->texture1_map.name, sizeof(mat->texture1_map.name), m.texture);
        lib3ds_file_insert_material(file, mat);
    }
    for (const Fixture3dsMesh& m : fixture.meshes)
        lib3ds_file_insert_mesh(file, make_mesh(m));
    Lib3dsWord id = 0;
    for (const Fixture3dsNode& n : fixture.nodes)
        lib3ds_file_insert_node(file, make_node(n, id++));
    const bool ok = lib3ds_file_save(file, path.c_str());
    lib3ds_file_free(file);
    return ok;
}

} // namespace morva_test
