// SPDX-License-Identifier: MIT
// Every glTF file of Debian's assimp-testmodels either loads or is refused
// with its reason; what loads agrees with assimp's reading of the same
// file (triangles, world-space box, materials and their textures), but
// for the listed exceptions.
#include <gtest/gtest.h>

#include "gltf_support.h"
#include "support/log_capture.h"

#include <morva/core/kernel.h>
#include <morva/loaders/loader3d_gltf.h>
#include <morva/scene/model.h>
#include <morva/shading/image_codec_stb.h>
#include <morva/shading/material_mgr.h>
#include <morva/shading/texture_mgr.h>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace morva;
using morva_test::LogCapture;
using morva_test::world_stats;
using morva_test::WorldStats;

namespace {

// Root of the installed assimp test models. The paths in the tables below are relative to it, and
// it ends in '/' so that cutting its length from a found path leaves a key such as glTF2/x/y.gltf.
const std::string kRoot = "/usr/share/assimp/models/";

// Recursively collects the .gltf and .glb files under dir, appending each path with kRoot cut off.
// A directory that cannot be opened adds nothing, so a missing install yields no models rather
// than an error.
void find_models(const std::string& dir, std::vector<std::string>& out)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        // stat follows symbolic links, so a link to a directory is walked as a directory; entries
        // that stat cannot read are skipped.
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            find_models(path, out);
        else if (name.size() > 5 && (name.compare(name.size() - 5, 5, ".gltf") == 0 ||
                                     name.compare(name.size() - 4, 4, ".glb") == 0))
            out.push_back(path.substr(kRoot.size()));
    }
    closedir(d);
}

// Sorted so that the test instances come out in the same order whatever order readdir returns
// entries in.
std::vector<std::string> all_models()
{
    std::vector<std::string> out;
    find_models(kRoot + "glTF2", out);
    find_models(kRoot + "glTF", out);
    std::sort(out.begin(), out.end());
    return out;
}

// Files the engine refuses, with words of the log line that gives the reason.
const std::map<std::string, std::string> kRefused = {
    // glTF 1.0: another layout altogether (objects keyed by name, techniques).
    {"glTF/BoxTextured-glTF-Binary/BoxTextured.glb", "broken header or JSON chunk"},
    {"glTF/BoxTextured-glTF-Embedded/BoxTextured.gltf", "glTF version"},
    {"glTF/BoxTextured-glTF-MaterialsCommon/BoxTextured.gltf", "glTF version"},
    {"glTF/BoxTextured-glTF/BoxTextured.gltf", "glTF version"},
    {"glTF/CesiumMilkTruck/CesiumMilkTruck.gltf", "\"asset\" object not found"},
    {"glTF/IncorrectVertexArrays/Cube_v1.gltf", "glTF version"},
    {"glTF/TwoBoxes/TwoBoxes.gltf", "glTF version"},
    // Extensions the file requires and the engine lacks.
    {"glTF2/BoxTextured-glTF-techniqueWebGL/BoxTextured.gltf", "required extension KHR_technique_webgl"},
    {"glTF2/draco/2CylinderEngine.gltf", "required extension KHR_draco_mesh_compression"},
    // Broken files.
    {"glTF2/IndexOutOfRange/AllIndicesOutOfRange.gltf", "indices past their vertex count"},
    {"glTF2/MissingBin/BoxTextured.gltf", "File not found : BoxTextured0.bin"},
    {"glTF2/RecursiveNodes/RecursiveNodes.gltf", "reached a second time"},
    {"glTF2/SchemaFailures/sceneWrongType.gltf", "File not found : BoxTextured0.bin"},
    {"glTF2/TestNoRootNode/NoScene.gltf", "no scene"},
    {"glTF2/TestNoRootNode/SceneWithoutNodes.gltf", "has no nodes"},
    {"glTF2/wrongTypes/badArray.gltf", "no triangles to draw"},
    // Points and lines only.
    {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_00.gltf", "point and line primitives"},
    {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_01.gltf", "point and line primitives"},
    {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_02.gltf", "point and line primitives"},
    {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_03.gltf", "point and line primitives"},
    {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_07.gltf", "point and line primitives"},
    {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_08.gltf", "point and line primitives"},
    {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_09.gltf", "point and line primitives"},
    {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_10.gltf", "point and line primitives"},
};

// Files the engine loads where assimp's reading of the file itself cannot
// serve: compared with assimp's reading of another file instead, or only
// in part.
struct Exception {
    // Empty means comparing with assimp's reading of the file itself. Equal to the entry's own key
    // means there is nothing to compare with, so the test stops after the kernel check.
    std::string compare_with; // empty: the file itself
    // False skips the six box comparisons but keeps the triangle and material checks.
    bool box = true;          // compare the world-space box
    const char* why;
    // False skips comparing the sets of (material, texture) pairs.
    bool materials = true; // compare materials and textures
};
// The well-formed box that the wrongTypes files are compared with, because assimp refuses those
// files.
const std::string kBoxTextured = "glTF2/BoxTextured-glTF/BoxTextured.gltf";
const std::map<std::string, Exception> kExceptions = {
    {"glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb",
     {"", false, "assimp keeps the infinite positions; the engine sets them to 0 (and says so)"}},
    {"glTF2/issue_3269/texcoord_crash.gltf",
     {"glTF2/issue_3269/texcoord_crash.gltf", true, "assimp refuses the file; nothing to compare with"}},
    {"glTF2/wrongTypes/badExtension.gltf",
     {kBoxTextured, true, "assimp refuses the wrong type; the reader skips it"}},
    {"glTF2/wrongTypes/badNumber.gltf",
     {kBoxTextured, true, "assimp refuses the wrong type; the reader skips it"}},
    {"glTF2/wrongTypes/badObject.gltf",
     {kBoxTextured, true, "assimp refuses the wrong type; the reader skips it, and with it the texture",
      false}},
    {"glTF2/wrongTypes/badString.gltf",
     {kBoxTextured, true, "assimp refuses the wrong type; the reader skips it"}},
    {"glTF2/wrongTypes/badUint.gltf",
     {kBoxTextured, true, "assimp refuses the file; its texture index is -1, so it has no texture", false}},
};

// Holds what assimp makes of one file: the triangle count, the world-space box of the triangle
// corners, and the (material name, texture path) pairs of meshes that have triangles. lo and hi
// mean something only once any is true, and ok stays false when assimp gives no scene or no root
// node.
struct Reference {
    bool ok = false;
    unsigned long triangles = 0;
    bool any = false;
    aiVector3D lo, hi;
    std::set<std::pair<std::string, std::string>> materials;
};

// Walks the tree depth-first into r. world is parent times the node's own transform, so a child's
// points go through its own transform first and then each ancestor's; the root starts from the
// identity.
void walk(const aiScene* scene, const aiNode* node, const aiMatrix4x4& parent, Reference& r)
{
    const aiMatrix4x4 world = parent * node->mTransformation;
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
        const aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
        unsigned long triangles = 0;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            // Only faces of exactly three indices count. The file is read with no post-processing,
            // so point, line and larger polygon faces stay out of both the count and the box.
            if (face.mNumIndices != 3)
                continue;
            ++triangles;
            for (unsigned k = 0; k < 3; ++k) {
                const aiVector3D p = world * mesh->mVertices[face.mIndices[k]];
                // The first corner seeds both ends of the box; after that each corner can only
                // widen it.
                if (!r.any) {
                    r.lo = r.hi = p;
                    r.any = true;
                }
                r.lo = aiVector3D(std::min(r.lo.x, p.x), std::min(r.lo.y, p.y), std::min(r.lo.z, p.z));
                r.hi = aiVector3D(std::max(r.hi.x, p.x), std::max(r.hi.y, p.y), std::max(r.hi.z, p.z));
            }
        }
        r.triangles += triangles;
        // A mesh without triangles adds no material, so materials of point or line meshes stay out
        // of the set.
        if (triangles == 0)
            continue;
        const aiMaterial* m = scene->mMaterials[mesh->mMaterialIndex];
        aiString texture;
        // Base colour is tried first, then diffuse. With neither, the texture is the empty string,
        // as world_stats reports for a material without textures.
        if (m->GetTexture(aiTextureType_BASE_COLOR, 0, &texture) != AI_SUCCESS &&
            m->GetTexture(aiTextureType_DIFFUSE, 0, &texture) != AI_SUCCESS)
            texture = "";
        // Because this is a set, meshes that share one material add a single pair.
        r.materials.emplace(m->GetName().C_Str(), texture.C_Str());
    }
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        walk(scene, node->mChildren[i], world, r);
}

// Reads with flags 0, so no post-processing is done. When assimp fails, it returns ok false with
// nothing else filled in.
Reference read_with_assimp(const std::string& path)
{
    Reference r;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    if (!scene || !scene->mRootNode)
        return r;
    r.ok = true;
    walk(scene, scene->mRootNode, aiMatrix4x4(), r);
    return r;
}

class GltfModels : public ::testing::TestWithParam<std::string> {};

// Test names take only letters and digits, so every other character becomes '_':
// glTF2/Box/Box.gltf gives glTF2_Box_Box_gltf.
std::string test_name(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

TEST_P(GltfModels, LoadsAsAssimpReadsOrIsRefusedWithItsReason)
{
    const std::string rel = GetParam();
    const std::string path = kRoot + rel;
    // The capture starts before the managers and the loader, so it holds the lines they log at
    // LOG_LEVEL_INFO while the file loads.
    LogCapture log(LOG_LEVEL_INFO);
    // The managers are started without a renderer before loading and stopped only after the model
    // is released. The stb codec is registered so that pictures in the file can be decoded.
    MaterialMgr::get()->start(nullptr);
    TextureMgr::get()->start(nullptr);
    TextureMgr::get()->register_image_codec_plugin(new ImageCodecStb);
    Loader3D_glTF loader;
    Model* model = new Model;
    const bool ok = loader.load_from_file(model, path.c_str());
    // The stats are taken now, before the model is released.
    const WorldStats mine = world_stats(model);
    auto refused = kRefused.find(rel);
    const bool refusal_expected = refused != kRefused.end();
    // The captured log is printed only when the outcome disagrees with kRefused: a listed file
    // loaded, an unlisted file was refused, or the refusal lacks its expected words.
    if (ok == refusal_expected || (refusal_expected && !log.contains(refused->second)))
        for (const std::string& line : log.texts())
            std::printf("%s\n", line.c_str());
    model->release(nullptr, nullptr);
    MaterialMgr::get()->stop(nullptr);
    TextureMgr::get()->stop(nullptr);

    // A listed file must fail and must log the listed words; nothing further is compared for it.
    if (refusal_expected) {
        EXPECT_FALSE(ok) << rel << " loaded; expected a refusal";
        EXPECT_TRUE(log.contains(refused->second)) << rel << ": no line saying \"" << refused->second << "\"";
        return;
    }
    ASSERT_TRUE(ok) << rel << " refused";
    // A file that loads must give at least one vertex and one triangle.
    ASSERT_TRUE(mine.any && mine.triangles > 0) << rel;
    {
        // The same through the kernel, which offers the file to the 3DS and
        // OBJ loaders first: neither takes it.
        Kernel::get()->start();
        // The kernel takes the file name and its directory separately. For kRoot +
        // glTF2/Box/Box.gltf they are Box.gltf and kRoot + glTF2/Box/, with the trailing slash
        // included.
        const size_t slash = path.rfind('/');
        Model* through_kernel = Kernel::get()->load_model_from_file(
            path.substr(slash + 1).c_str(), path.substr(0, slash + 1).c_str(), nullptr);
        EXPECT_NE(through_kernel, nullptr) << rel;
        if (through_kernel) {
            // Only the triangle count is compared here; the direct load above remains the one
            // checked against assimp.
            EXPECT_EQ(world_stats(through_kernel).triangles, mine.triangles) << rel;
            through_kernel->release(nullptr, nullptr);
        }
        Kernel::get()->stop();
    }
    auto exception = kExceptions.find(rel);
    std::string reference = rel;
    bool box = true;
    bool materials = true;
    // The flags come from the exception entry when there is one; otherwise all comparisons run
    // against the file itself.
    if (exception != kExceptions.end()) {
        reference = exception->second.compare_with;
        box = exception->second.box;
        materials = exception->second.materials;
        if (reference == rel) {
            // Nothing to compare with: the file loads, with a box, and that is all.
            return;
        }
        // An empty compare_with still applies the entry's flags: BoxWithInfinites is compared with
        // its own assimp reading on triangles and materials, but its box is skipped.
        if (reference.empty())
            reference = rel;
    }
    const Reference ref = read_with_assimp(kRoot + reference);
    // A file that assimp cannot read and that is not listed fails here, and the message points to
    // kExceptions.
    ASSERT_TRUE(ref.ok && ref.any) << "assimp does not read " << reference
                                   << "; list it among the exceptions";
    EXPECT_EQ(mine.triangles, ref.triangles) << rel;
    if (materials) {
        // Both sides are sets of (name, texture) pairs, so the comparison ignores order and
        // repeated materials.
        EXPECT_EQ(mine.materials, ref.materials) << rel;
    }
    if (!box)
        return;
    // The tolerance is a thousandth of the reference box's diagonal and never below 1e-3. A box
    // from (0,0,0) to (3,4,0) has a diagonal of 5 and a tolerance of 0.005, while a box with a
    // diagonal of 0.2 keeps 0.001.
    const float tolerance = 1e-3f * std::max(1.0f, (ref.hi - ref.lo).Length());
    EXPECT_NEAR(mine.lo.x, ref.lo.x, tolerance) << rel;
    EXPECT_NEAR(mine.lo.y, ref.lo.y, tolerance) << rel;
    EXPECT_NEAR(mine.lo.z, ref.lo.z, tolerance) << rel;
    EXPECT_NEAR(mine.hi.x, ref.hi.x, tolerance) << rel;
    EXPECT_NEAR(mine.hi.y, ref.hi.y, tolerance) << rel;
    EXPECT_NEAR(mine.hi.z, ref.hi.z, tolerance) << rel;
}

// all_models runs when the suite is registered, so the file list is fixed by what is on disk at
// program start; each file becomes one test named by test_name.
INSTANTIATE_TEST_SUITE_P(AssimpTestModels, GltfModels, ::testing::ValuesIn(all_models()), test_name);

} // namespace
