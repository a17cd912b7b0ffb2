// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/vec.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace morva {

class Material;
class Model;

// Scratch records of one OBJ load: what the text says, before any engine
// object exists. Indices in the triangles are already resolved and checked
// (1-based; 0 means "none"), so the builder may use them directly.
struct MORVA_API OBJ_Material {
    Material* material = nullptr;
    std::string name;
    int index = 0;
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    float ns = 24.0f;
    float opacity = 1.0f;
    int illum = 1;
    int num_maps = 0;
    std::string diffuse_maps[4];
    int num_faces = 0;
};

struct MORVA_API OBJ_Group {
    std::string name;
    int index = 0;
    std::vector<int32_t> triangles;
};

struct MORVA_API OBJ_Triangle {
    int32_t position[3];
    int32_t normal[3];
    int32_t texcoord[3];
    int32_t spare;
    int32_t material;
};

struct MORVA_API OBJ_Model {
    int32_t num_positions = 0;
    int32_t num_texcoords = 0;
    int32_t num_normals = 0;
    int32_t num_faces = 0;
    int32_t num_triangles = 0;
    // Entry 0 of each array stays zero so that 1-based indices address them.
    std::vector<vec3> positions;
    std::vector<vec3> texcoords;
    std::vector<vec3> normals;
    std::vector<OBJ_Triangle> triangles;
    std::vector<std::unique_ptr<OBJ_Material>> materials;
    std::vector<std::unique_ptr<OBJ_Group>> groups;
    std::unordered_map<std::string, int> material_by_name;
    std::unordered_map<std::string, int> group_by_name;
};

extern MORVA_API const char* const kObjDefaultGroupName;
extern MORVA_API const char* const kObjDefaultMaterialName;

// Reads the material library `name` into `obj` (through read_mtl_text);
// a library that cannot be opened is skipped.
using ObjLibraryReader = std::function<void(const std::string& name, OBJ_Model& obj)>;

// Reads OBJ text in two passes (counting, then filling). Material libraries
// are fetched through `libraries` as they are named. False when the text has
// no positions or no triangles; `obj` is then left partly filled.
MORVA_API bool read_obj_text(const char* text, size_t size, const ObjLibraryReader& libraries, OBJ_Model& obj);

// Reads MTL text into the material list of `obj`.
MORVA_API void read_mtl_text(const char* text, size_t size, OBJ_Model& obj);

// Builds the used materials (the model's own unless sharing by name is on)
// and one mesh per non-empty group into `model`. False when nothing was built.
MORVA_API bool build_obj_model(OBJ_Model& obj, Model* model);

} // namespace morva
