// SPDX-License-Identifier: MIT
// How the loaders meet files: read while another process rewrites them,
// offered files of another format, names of materials and textures that
// files share or make up.
#include <gtest/gtest.h>

#include "lib3ds_fixture.h"
#include "loader_support.h"
#include "support/temp_dir.h"

#include <morva/geometry/mesh.h>
#include <morva/loaders/loader3d_lib3ds.h>
#include <morva/loaders/loader3d_obj.h>
#include <morva/scene/model.h>
#include <morva/shading/material.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using namespace morva;
using namespace morva_test;

namespace {

// A large OBJ: a strip of `quads` quads.
std::string strip_obj(int quads)
{
    std::ostringstream out;
    for (int i = 0; i <= quads; ++i)
        out << "v " << i << " 0 0\nv " << i << " 1 0\n";
    for (int i = 0; i < quads; ++i)
        out << "f " << 2 * i + 1 << ' ' << 2 * i + 3 << ' ' << 2 * i + 4 << ' ' << 2 * i + 2 << '\n';
    return out.str();
}

long long bytes_read_so_far()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// An exporter rewriting the file in place while it is loaded: each load
// ends, loaded or not, and the process lives on (a mapped file that
// shrinks under its reader raises SIGBUS).
TEST(LoaderFiles, FileCutAndRewrittenWhileItIsReadNeverKillsTheHost)
{
    TempDir dir;
    const std::string path = dir.file("busy.obj");
    const std::string text = strip_obj(120000);
    write_file(path, text);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // Half the time the file is shorter than a reader that looked at
        // its size before expects.
        while (!stop) {
            truncate(path.c_str(), off_t(text.size() / 4));
            usleep(2000);
            std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
            out.write(text.data(), std::streamsize(text.size()));
            out.close();
            usleep(2000);
        }
    });
    Loader3D_OBJ obj;
    Loader3D_Lib3ds lib3ds;
    int loaded = 0;
    for (int i = 0; i < 25; ++i) {
        Model* model = new Model;
        loaded += obj.load_from_file(model, path.c_str()) ? 1 : 0;
        lib3ds.load_from_file(model, path.c_str());
        model->release(nullptr, nullptr);
    }
    stop = true;
    writer.join();
    // A load that succeeded read the whole strip.
    Model* model = new Model;
    ASSERT_TRUE(obj.load_from_file(model, path.c_str()));
    EXPECT_EQ(model_stats(model).triangles, 240000u);
    model->release(nullptr, nullptr);
    RecordProperty("loaded_while_rewritten", loaded);
}

// The generic load offers every file to the 3DS loader first: it must tell
// an OBJ by its first bytes, not after reading all of it.
TEST(LoaderFiles, Lib3dsLoaderReadsOnlyTheFirstBytesOfAnotherFormat)
{
    TempDir dir;
    const std::string path = dir.file("big.obj");
    write_file(path, strip_obj(100000));
    Loader3D_Lib3ds loader;
    Model* model = new Model;
    const long long before = bytes_read_so_far();
    ASSERT_GE(before, 0);
    EXPECT_FALSE(loader.load_from_file(model, path.c_str()));
    EXPECT_LT(bytes_read_so_far() - before, 4096);
    model->release(nullptr, nullptr);
}

class ObjNames : public ::testing::Test {
protected:
    void TearDown() override { model->release(nullptr, nullptr); }

    bool load(const std::string& obj, const std::string& mtl)
    {
        write_file(dir.file("scene.obj"), obj);
        write_file(dir.file("scene.mtl"), mtl);
        loader.set_model_dir(dir.path().c_str());
        return loader.load_from_file(model, "scene.obj");
    }

    TempDir dir;
    Loader3D_OBJ loader;
    Model* model = new Model;
};

// Exporters write names with blanks; usemtl takes the whole name as newmtl does.
TEST_F(ObjNames, UsemtlWithAMultiWordNameGetsTheLibrarysValues)
{
    ASSERT_TRUE(load("mtllib scene.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl 01 - Default\r\nf 1 2 3\n",
                     "newmtl 01 - Default\r\nKd 0 1 0\r\n"));
    Material* m = model->get_material_by_name("01 - Default");
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->get_diffuse().y, 1.0f);
    EXPECT_EQ(model->get_num_materials(), 1u);
}

struct TextureNameCase {
    const char* written;
    const char* kept;
    friend void PrintTo(const TextureNameCase& c, std::ostream* os) { *os << c.written; }
};

class TextureNames : public ObjNames, public ::testing::WithParamInterface<TextureNameCase> {};

// Texture names are looked up inside the directory the host processes the
// materials with: nothing from a file may reach out of it.
TEST_P(TextureNames, NamesFromFilesStayInsideTheModelsDirectory)
{
    ASSERT_TRUE(load("mtllib scene.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n",
                     std::string("newmtl m\nmap_Kd ") + GetParam().written + "\n"));
    Material* m = model->get_material_by_name("m");
    ASSERT_NE(m, nullptr);
    if (GetParam().kept[0] == 0) {
        EXPECT_EQ(m->async_loading_get_num_texture_filenames(), 0u);
        return;
    }
    ASSERT_EQ(m->async_loading_get_num_texture_filenames(), 1u);
    EXPECT_STREQ(m->async_loading_get_texture_filename(0), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Table, TextureNames,
                         ::testing::Values(TextureNameCase{"wall.png", "wall.png"},
                                           TextureNameCase{"maps/wall.png", "maps/wall.png"},
                                           TextureNameCase{"maps\\wall.png", "maps/wall.png"},
                                           TextureNameCase{"../../../../etc/passwd", "passwd"},
                                           TextureNameCase{"maps/../../secret.png", "secret.png"},
                                           TextureNameCase{"/etc/passwd", "passwd"},
                                           TextureNameCase{"C:\\3dsmax\\maps\\WOOD.JPG", "WOOD.JPG"},
                                           TextureNameCase{"..", ""}));

// Every 3DS exporter names its first material "01 - Default": two files
// with that name keep their own colours and textures.
TEST(LoaderFiles, Lib3dsMaterialsOfTheSameNameInTwoFilesKeepTheirOwnValues)
{
    TempDir dir;
    Fixture3ds red;
    red.materials = {{"01 - Default", {1, 0, 0}, 0, 0, "red.png"}};
    red.meshes = {{"tri", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {{0, 1, 2, "01 - Default"}}}};
    Fixture3ds blue = red;
    blue.materials[0].diffuse[0] = 0;
    blue.materials[0].diffuse[2] = 1;
    blue.materials[0].texture = "";
    ASSERT_TRUE(write_3ds(red, dir.file("red.3ds")));
    ASSERT_TRUE(write_3ds(blue, dir.file("blue.3ds")));
    Loader3D_Lib3ds loader;
    Model* first = new Model;
    Model* second = new Model;
    ASSERT_TRUE(loader.load_from_file(first, dir.file("red.3ds").c_str()));
    ASSERT_TRUE(loader.load_from_file(second, dir.file("blue.3ds").c_str()));
    Material* a = first->get_material_by_name("01 - Default");
    Material* b = second->get_material_by_name("01 - Default");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_FLOAT_EQ(a->get_diffuse().x, 1.0f);
    EXPECT_FLOAT_EQ(b->get_diffuse().z, 1.0f);
    EXPECT_EQ(a->async_loading_get_num_texture_filenames(), 1u);
    EXPECT_EQ(b->async_loading_get_num_texture_filenames(), 0u);
    first->release(nullptr, nullptr);
    second->release(nullptr, nullptr);
}

} // namespace
