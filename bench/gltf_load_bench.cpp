// SPDX-License-Identifier: MIT
// glTF load: the engine's Loader3D_glTF into a Model against assimp's
// importer, on assimp-testmodels' 2CylinderEngine.glb and on a sphere of
// 1,500,000 triangles (.gltf and .bin) the bench writes itself. Runs are
// interleaved; each prints its time and peak resident memory (the peak is
// reset before every run through /proc/self/clear_refs).
#include <morva/geometry/mesh.h>
#include <morva/loaders/loader3d_gltf.h>
#include <morva/scene/model.h>
#include <morva/shading/material_mgr.h>
#include <morva/shading/texture_mgr.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace morva;

namespace {

constexpr int kRounds = 3;

// Finds the line that starts with key and parses the number after it, in kB as the kernel reports
// it; "VmHWM:   12345 kB" gives 12345, since atol skips the spaces and stops at " kB". Returns 0
// when no line matches.
long read_status_kb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0)
            return std::atol(line.c_str() + n + 1);
    return 0;
}

// Resets the peak resident size (VmHWM) to the current size, so the peak read after a load
// reflects only that load.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Size in MiB, for the header line; 0 when stat fails, for example when the test model is not
// installed.
double file_mb(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? double(st.st_size) / (1024.0 * 1024.0) : 0.0;
}

// A UV sphere as exporters write glTF: float positions, normals and
// coordinates, 32-bit indices, 2 * segments * (rings - 1) triangles.
std::string write_sphere(const std::string& dir, int rings, int segments)
{
    // Builds a grid of (rings + 1) * (segments + 1) vertices: row r at polar angle pi * r / rings,
    // column s at 2 * pi * s / segments. Column s = segments repeats column 0 with u = 1, so
    // coordinates do not wrap. Normals equal positions because the radius is 1.
    std::vector<float> pos, nrm, uv;
    for (int r = 0; r <= rings; ++r) {
        const double phi = M_PI * r / rings;
        for (int s = 0; s <= segments; ++s) {
            const double theta = 2 * M_PI * s / segments;
            const float x = float(std::sin(phi) * std::cos(theta)), y = float(std::cos(phi)),
                        z = float(std::sin(phi) * std::sin(theta));
            pos.insert(pos.end(), {x, y, z});
            nrm.insert(nrm.end(), {x, y, z});
            uv.insert(uv.end(), {float(s) / segments, float(r) / rings});
        }
    }
    std::vector<uint32_t> idx;
    // Each quad a, b (next column), c (next row), d gives two triangles. Row 0 lies on one pole,
    // so a and b coincide there and {a, b, d} is skipped. The last row lies on the other pole,
    // where {a, d, c} is skipped. That leaves 2 * segments * (rings - 1) triangles.
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = uint32_t(r * row + s), b = a + 1, c = a + uint32_t(row), d = c + 1;
            if (r != 0)
                idx.insert(idx.end(), {a, b, d});
            if (r != rings - 1)
                idx.insert(idx.end(), {a, d, c});
        }
    // The four arrays go back to back at 4 bytes a value. An empty return tells main that a file
    // could not be opened.
    FILE* bin = std::fopen((dir + "/sphere.bin").c_str(), "wb");
    if (!bin)
        return "";
    std::fwrite(pos.data(), 4, pos.size(), bin);
    std::fwrite(nrm.data(), 4, nrm.size(), bin);
    std::fwrite(uv.data(), 4, uv.size(), bin);
    std::fwrite(idx.data(), 4, idx.size(), bin);
    std::fclose(bin);
    // n counts vertices, p is the byte size of one vec3 array (positions and normals alike), t of
    // the coordinates and i of the indices. The buffer views start at 0, p, 2p and 2p + t. For 751
    // by 1000, n = 752 * 1001 = 752,752 and p = 9,033,024.
    const size_t n = pos.size() / 3, p = pos.size() * 4, t = uv.size() * 4, i = idx.size() * 4;
    const std::string path = dir + "/sphere.gltf";
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return "";
    std::fprintf(f,
                 "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"uri\":\"sphere.bin\",\"byteLength\":%zu}],"
                 "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":%zu},"
                 "{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu},{\"buffer\":0,\"byteOffset\":%zu,"
                 "\"byteLength\":%zu},{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu}],"
                 "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":%zu,\"type\":\"VEC3\","
                 "\"min\":[-1,-1,-1],\"max\":[1,1,1]},{\"bufferView\":1,\"componentType\":5126,\"count\":%zu,"
                 "\"type\":\"VEC3\"},{\"bufferView\":2,\"componentType\":5126,\"count\":%zu,\"type\":\"VEC2\"},"
                 "{\"bufferView\":3,\"componentType\":5125,\"count\":%zu,\"type\":\"SCALAR\"}],"
                 "\"meshes\":[{\"name\":\"sphere\",\"primitives\":[{\"attributes\":{\"POSITION\":0,\"NORMAL\":1,"
                 "\"TEXCOORD_0\":2},\"indices\":3}]}],\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}],"
                 "\"scene\":0}",
                 2 * p + t + i, p, p, p, 2 * p, t, 2 * p + t, i, n, n, n, idx.size());
    std::fclose(f);
    return path;
}

struct Result {
    // Starts huge, so the first std::min in measure takes that run's time.
    double ms = 1e30;
    long peak_kb = 0;
    unsigned long triangles = 0;
    // Bytes of the vertices and indices the engine produced: the interleaved
    // vertex size with indices (as the OBJ bench counts), and what the mesh
    // data holds in the model's layout (seven vec4 arrays a vertex; indices,
    // face normal and material id a face).
    double vertex_index_mb = 0.0;
    double held_mb = 0.0;
};

using Loader = std::function<void(const std::string&, Result&)>;

// Walks the node tree depth first and adds up every Mesh node. index is the number of bytes three
// indices of a face take: 12 at 32 bits, 6 otherwise. held_mb counts 7 * 16 bytes a vertex and
// index + 20 bytes a face.
void count_meshes(Node* node, Result& r)
{
    if (Mesh* mesh = dynamic_cast<Mesh*>(node)) {
        const MeshData* d = mesh->get_mesh_data();
        r.triangles += d->num_faces;
        const double index = d->index_width == 32 ? 12 : 6;
        r.vertex_index_mb += (double(d->num_vertices) * sizeof(Vertex) + double(d->num_faces) * index) / 1048576.0;
        r.held_mb += (double(d->num_vertices) * 7 * 16 + double(d->num_faces) * (index + 20)) / 1048576.0;
    }
    for (unsigned long i = 0; i < node->get_num_children(); ++i)
        count_meshes(node->get_child(i), r);
}

void engine_load(const std::string& path, Result& r)
{
    // The directory, with its trailing slash, and the file name are passed apart, so sphere.gltf
    // finds sphere.bin by its relative uri. With no slash, rfind gives npos, npos + 1 wraps to 0,
    // and the directory is empty.
    const size_t slash = path.rfind('/');
    Loader3D_glTF loader;
    loader.set_model_dir(path.substr(0, slash + 1).c_str());
    Model* model = new Model;
    if (!loader.load_from_file(model, path.substr(slash + 1).c_str()))
        std::fprintf(stderr, "engine: %s did not load\n", path.c_str());
    // r is reset after the load, and measure fills ms and peak_kb afterwards.
    r = Result();
    count_meshes(model, r);
    // The model is released and the material and texture managers are emptied inside the timed
    // call, so engine times include this teardown.
    model->release(nullptr, nullptr);
    MaterialMgr::get()->stop(nullptr);
    TextureMgr::get()->release_all_textures(nullptr, nullptr);
}

void assimp_load(const std::string& path, Result& r)
{
    Assimp::Importer importer;
    // Flags 0 request no post-processing. Only faces are counted, a failed read counts 0, and the
    // importer frees the scene as it goes out of scope, still inside the timing.
    const aiScene* scene = importer.ReadFile(path, 0);
    r.triangles = 0;
    for (unsigned i = 0; scene && i < scene->mNumMeshes; ++i)
        r.triangles += scene->mMeshes[i]->mNumFaces;
}

void measure(const Loader& load, const std::string& path, Result& best)
{
    Result r;
    reset_peak();
    // Peak growth is VmHWM after the load minus VmRSS before it, both taken just after the reset.
    const long base_kb = read_status_kb("VmRSS:");
    const auto t0 = std::chrono::steady_clock::now();
    load(path, r);
    const auto t1 = std::chrono::steady_clock::now();
    r.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    r.peak_kb = read_status_kb("VmHWM:") - base_kb;
    // Across rounds, the least time and the largest peak and sizes are kept.
    best.ms = std::min(best.ms, r.ms);
    best.peak_kb = std::max(best.peak_kb, r.peak_kb);
    // The triangle count is the last round's, not a minimum or maximum.
    best.triangles = r.triangles;
    best.vertex_index_mb = std::max(best.vertex_index_mb, r.vertex_index_mb);
    best.held_mb = std::max(best.held_mb, r.held_mb);
}

void run_file(const std::string& label, const std::string& path)
{
    const double mb = file_mb(path);
    const char* names[2] = {"morva Loader3D_glTF", "assimp ReadFile"};
    const Loader loaders[2] = {engine_load, assimp_load};
    Result results[2];
    // Rounds alternate the two loaders, engine first, so results[0] is always the engine that the
    // ratio lines divide.
    for (int round = 0; round < kRounds; ++round)
        for (int i = 0; i < 2; ++i)
            measure(loaders[i], path, results[i]);
    std::printf("\n%s (%.1f MB): best of %d interleaved rounds\n", label.c_str(), mb, kRounds);
    std::printf("  %-24s %10s %12s %12s\n", "loader", "ms", "peak RSS MB", "triangles");
    for (int i = 0; i < 2; ++i)
        std::printf("  %-24s %10.1f %12.1f %12lu\n", names[i], results[i].ms, double(results[i].peak_kb) / 1024.0,
                    results[i].triangles);
    const double peak_mb = double(results[0].peak_kb) / 1024.0;
    // Below 1 means the engine was faster; 400 ms against 1000 ms prints 0.40.
    std::printf("  time ratio morva / assimp: %.2f (goal <= 0.5)\n", results[0].ms / results[1].ms);
    std::printf("  morva peak RSS / vertices (96 B) and indices produced (%.1f MB): %.2f (goal <= 1.5)\n",
                results[0].vertex_index_mb, peak_mb / results[0].vertex_index_mb);
    std::printf("  morva peak RSS / mesh data held (%.1f MB): %.2f\n", results[0].held_mb,
                peak_mb / results[0].held_mb);
}

} // namespace

int main(int argc, char** argv)
{
    run_file("assimp-testmodels 2CylinderEngine.glb",
             "/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb");
    // argv[1], when given, chooses the parent directory for the generated sphere; otherwise /tmp.
    std::string dir = argc > 1 ? argv[1] : "/tmp";
    char tmpl[] = "/morva-gltf-bench-XXXXXX";
    dir += tmpl;
    // mkdtemp creates the directory and rewrites the trailing XXXXXX in dir's own buffer, which is
    // reached through &dir[0].
    if (!mkdtemp(&dir[0])) {
        std::perror("mkdtemp");
        return 1;
    }
    // 2 * 1000 * (751 - 1) triangles.
    const std::string sphere = write_sphere(dir, 751, 1000);
    if (sphere.empty())
        return 1;
    run_file("generated sphere.gltf + .bin, 1,500,000 triangles", sphere);
    // Both files are removed before rmdir, which only removes an empty directory.
    std::remove(sphere.c_str());
    std::remove((dir + "/sphere.bin").c_str());
    rmdir(dir.c_str());
    return 0;
}
