// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "loader_support.h"
#include "support/temp_dir.h"

#include <morva/loaders/loader3d_obj.h>
#include <morva/scene/model.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace morva;
using morva_test::model_file_test_name;
using morva_test::model_stats;
using morva_test::ModelStats;
using morva_test::TempDir;

namespace {

// The installed model folders must be present; if a file is missing, its load fails and the test
// fails.
const std::string kGlmark = "/usr/share/glmark2/models/";
const std::string kAssimpObj = "/usr/share/assimp/models/OBJ/";
const std::string kInvalid = "/usr/share/assimp/models/invalid/";

// A second, deliberately plain reading of an OBJ file with iostreams: one
// triangle per polygon corner past the second, bounds over the positions
// the faces use.
struct Reference {
    unsigned long triangles = 0;
    // The bounds start at plus and minus 1e30, so the first position used replaces both.
    vec3 lo{1e30f, 1e30f, 1e30f};
    vec3 hi{-1e30f, -1e30f, -1e30f};
};

Reference read_reference(const std::string& path)
{
    std::ifstream in(path);
    std::vector<vec3> positions;
    std::vector<long> used;
    std::string line;
    Reference r;
    // Only lines whose first word is exactly "v" or "f" count; vt, vn and all other lines are
    // skipped.
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "v") {
            vec3 p;
            words >> p.x >> p.y >> p.z;
            positions.push_back(p);
        } else if (key == "f") {
            std::string corner;
            unsigned long n = 0;
            while (words >> corner) {
                // stol reads the leading integer of a corner such as "7/2/3" and stops at the
                // slash. It throws when a corner does not start with a number.
                long i = std::stol(corner);
                // A negative index counts back from the positions read so far: with 3 positions,
                // -1 gives 3.
                used.push_back(i < 0 ? long(positions.size()) + 1 + i : i);
                ++n;
            }
            // A polygon with n corners counts as n - 2 triangles, and one with fewer than three
            // corners counts as none.
            r.triangles += n >= 3 ? n - 2 : 0;
        }
    }
    for (long i : used) {
        // The bounds cover only positions that faces use. at() throws on an index outside the
        // positions read.
        const vec3& p = positions.at(size_t(i - 1));
        r.lo = vec3(std::min(r.lo.x, p.x), std::min(r.lo.y, p.y), std::min(r.lo.z, p.z));
        r.hi = vec3(std::max(r.hi.x, p.x), std::max(r.hi.y, p.y), std::max(r.hi.z, p.z));
    }
    return r;
}

struct Loaded {
    bool ok = false;
    ModelStats stats;
};

Loaded load(const std::string& dir, const std::string& name)
{
    // A fresh loader and model are used for each file, and the stats are taken before the model is
    // released.
    Loader3D_OBJ loader;
    loader.set_model_dir(dir.c_str());
    Model* model = new Model;
    Loaded out;
    out.ok = loader.load_from_file(model, name.c_str());
    out.stats = model_stats(model);
    model->release(nullptr, nullptr);
    return out;
}

class RealObj : public ::testing::TestWithParam<std::string> {};

TEST_P(RealObj, LoadsWithTheTrianglesAndExtentsOfAPlainReading)
{
    const std::string path = GetParam();
    const size_t slash = path.rfind('/');
    // The split keeps the trailing slash on the folder part, as the loader expects.
    const Loaded got = load(path.substr(0, slash + 1), path.substr(slash + 1));
    ASSERT_TRUE(got.ok) << path;
    const Reference want = read_reference(path);
    EXPECT_EQ(got.stats.triangles, want.triangles);
    // Each triangle has three unshared vertices.
    EXPECT_EQ(got.stats.vertices, want.triangles * 3);
    EXPECT_FLOAT_EQ(got.stats.lo.x, want.lo.x);
    EXPECT_FLOAT_EQ(got.stats.lo.y, want.lo.y);
    EXPECT_FLOAT_EQ(got.stats.lo.z, want.lo.z);
    EXPECT_FLOAT_EQ(got.stats.hi.x, want.hi.x);
    EXPECT_FLOAT_EQ(got.stats.hi.y, want.hi.y);
    EXPECT_FLOAT_EQ(got.stats.hi.z, want.hi.z);
}

INSTANTIATE_TEST_SUITE_P(Installed, RealObj,
                         ::testing::Values(kGlmark + "bunny.obj", kAssimpObj + "box.obj",
                                           kAssimpObj + "spider.obj", kAssimpObj + "WusonOBJ.obj",
                                           kAssimpObj + "regr01.obj", kAssimpObj + "concave_polygon.obj",
                                           kAssimpObj + "cube_usemtl.obj", kAssimpObj + "empty_mat.obj",
                                           kAssimpObj + "space_in_material_name.obj",
                                           kAssimpObj + "multiple_spaces.obj"),
                         model_file_test_name);

TEST(RealObjCounts, BunnyHasItsKnownTriangleCount)
{
    const Loaded bunny = load(kGlmark, "bunny.obj");
    ASSERT_TRUE(bunny.ok);
    EXPECT_EQ(bunny.stats.triangles, 69666u);
}

TEST(RealObjCounts, NumberFormatsAreReadAsFloats)
{
    // The face uses "0 0 0", "1 2. 3.0" and "-1 -2. -3.0".
    const Loaded got = load(kAssimpObj, "number_formats.obj");
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.stats.triangles, 1u);
    EXPECT_FLOAT_EQ(got.stats.hi.x, 1.0f);
    EXPECT_FLOAT_EQ(got.stats.hi.z, 3.0f);
}

TEST(BrokenObj, MalformedEmptyAndForeignFilesFailOrLoadPartly)
{
    for (const char* name : {"malformed.obj", "malformed2.obj", "empty.obj", "empty.3ds", "OutOfMemory.off",
                             "emptyIrrMesh.xml"}) {
        const Loaded got = load(kInvalid, name);
        // A foreign or malformed file may be read in part, but any load that succeeds must yield
        // triangles.
        if (got.ok) {
            EXPECT_GT(got.stats.triangles, 0u) << name;
        }
    }
    EXPECT_FALSE(load(kInvalid, "empty.obj").ok);
    // These files have no triangles, or are not in a single-byte encoding, so none of them may
    // load.
    for (const char* name : {"testline.obj", "testpoints.obj", "point_cloud.obj", "box_UTF16BE.obj"})
        EXPECT_FALSE(load(kAssimpObj, name).ok) << name;
}

TEST(BrokenObj, TruncatedCopiesLoadAPrefixOrNothing)
{
    TempDir dir;
    const std::string source = kGlmark + "bunny.obj";
    const std::string copy = dir.file("cut.obj");
    unsigned long previous = 0;
    // The copies grow in length, so each longer prefix must keep at least as many triangles as the
    // one before and never more than the whole model has.
    for (size_t bytes :
         {size_t(1), size_t(100), size_t(4096), size_t(1200001), size_t(2000000), size_t(2397074)}) {
        morva_test::write_truncated_copy(source, copy, bytes);
        const Loaded got = load(dir.path() + "/", "cut.obj");
        EXPECT_LE(got.stats.triangles, 69666u) << bytes;
        EXPECT_GE(got.stats.triangles, previous) << bytes;
        previous = got.stats.triangles;
    }
    // The last prefix is long enough to hold at least one complete face.
    EXPECT_GT(previous, 0u);
}

} // namespace
