// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "loader_support.h"
#include "support/temp_dir.h"

#include <morva/loaders/loader3d_lib3ds.h>
#include <morva/scene/model.h>

#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <algorithm>
#include <string>

using namespace morva;
using namespace morva_test;

namespace {

// Models read from installed directories, not generated.
const std::string kGlmark = "/usr/share/glmark2/models/";
const std::string kAssimp3ds = "/usr/share/assimp/models/3DS/";
const std::string kInvalid = "/usr/share/assimp/models/invalid/";

struct Loaded {
    // The stats are kept even when ok is false, since a failed load can leave meshes behind.
    bool ok = false;
    ModelStats stats;
};

Loaded load(const std::string& path)
{
    Loader3D_Lib3ds loader;
    Model* model = new Model;
    Loaded out;
    // The stats are taken before release, whatever the load returned.
    out.ok = loader.load_from_file(model, path.c_str());
    out.stats = model_stats(model);
    model->release(nullptr, nullptr);
    return out;
}

// The triangles lib3ds itself reports: every face of every mesh that an
// object node names (or of every mesh when the file has no nodes) whose
// mesh has more than two points.
unsigned long lib3ds_triangles(const std::string& path)
{
    Lib3dsFile* file = lib3ds_file_load(path.c_str());
    // A file lib3ds cannot open counts as 0 triangles.
    if (!file)
        return 0;
    unsigned long count = 0;
    auto add = [&](Lib3dsMesh* mesh) {
        // Meshes of two points or fewer count nothing, like the loader, which drops them.
        if (mesh && mesh->points > 2)
            count += mesh->faces;
    };
    if (!file->nodes) {
        for (Lib3dsMesh* m = file->meshes; m; m = m->next)
            add(m);
    }
    // Depth-first walk with an explicit stack; siblings and children are both pushed.
    std::vector<Lib3dsNode*> pending;
    if (file->nodes)
        pending.push_back(file->nodes);
    while (!pending.empty()) {
        Lib3dsNode* n = pending.back();
        pending.pop_back();
        if (n->next)
            pending.push_back(n->next);
        // Skipping here also skips the node's children, since they are pushed only below.
        if (n->type != LIB3DS_OBJECT_NODE)
            continue;
        // Looked up by node name. A name with no mesh gives null, which add ignores. A mesh named
        // by several nodes is counted once per node.
        add(lib3ds_file_mesh_by_name(file, n->name));
        if (n->childs)
            pending.push_back(n->childs);
    }
    lib3ds_file_free(file);
    return count;
}

class Real3ds : public ::testing::TestWithParam<std::string> {};

TEST_P(Real3ds, LoadsEveryTriangleLib3dsReports)
{
    const Loaded got = load(GetParam());
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.stats.triangles, lib3ds_triangles(GetParam()));
    EXPECT_GT(got.stats.triangles, 0u);
    // A model with real extent, not collapsed into a point or a line in x or y.
    EXPECT_LT(got.stats.lo.x, got.stats.hi.x);
    EXPECT_LT(got.stats.lo.y, got.stats.hi.y);
}

// Names come from the file names, such as horse_3ds.
INSTANTIATE_TEST_SUITE_P(Installed, Real3ds,
                         ::testing::Values(kGlmark + "asteroid-high.3ds", kGlmark + "asteroid-low.3ds",
                                           kGlmark + "cat.3ds", kGlmark + "cube.3ds", kGlmark + "horse.3ds",
                                           kAssimp3ds + "fels.3ds", kAssimp3ds + "test1.3ds",
                                           kAssimp3ds + "RotatingCube.3DS",
                                           kAssimp3ds + "cubes_with_alpha.3DS",
                                           kAssimp3ds + "cube_with_diffuse_texture.3DS"),
                         model_file_test_name);

TEST(Real3dsCounts, HorseAndCatHaveTheirKnownTriangleCounts)
{
    EXPECT_EQ(load(kGlmark + "horse.3ds").stats.triangles, 7172u);
    EXPECT_EQ(load(kGlmark + "cat.3ds").stats.triangles, 14348u);
}

TEST(Broken3ds, EmptyForeignAndTruncatedFilesFailOrLoadPartly)
{
    for (const char* name : {"empty.3ds", "empty.obj", "malformed.obj", "OutOfMemory.off"})
        EXPECT_FALSE(load(kInvalid + name).ok) << name;
    TempDir dir;
    const std::string copy = dir.file("cut.3ds");
    const std::string source = kGlmark + "horse.3ds";
    const size_t full = read_file(source).size();
    // Cut at 6 bytes, at 100, at a third, at a half and at one byte short. Each cut may load or
    // fail but may never report more than the whole horse.
    for (size_t bytes : {size_t(6), size_t(100), full / 3, full / 2, full - 1}) {
        write_truncated_copy(source, copy, bytes);
        const Loaded got = load(copy);
        EXPECT_LE(got.stats.triangles, 7172u) << bytes;
    }
}

} // namespace
