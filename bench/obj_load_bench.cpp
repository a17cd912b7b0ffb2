// SPDX-License-Identifier: MIT
// OBJ load: the engine's Loader3D_OBJ into a Model, against tinyobjloader's
// LoadObj and assimp's importer, on glmark2's bunny and on a sphere of
// 2,000,000 triangles the bench writes itself. Runs are interleaved; each
// prints its time, throughput and peak resident memory (the peak is reset
// before every run through /proc/self/clear_refs).
#include <morva/geometry/mesh.h>
#include <morva/loaders/loader3d_obj.h>
#include <morva/loaders/obj_reader.h>
#include <morva/scene/model.h>
#include <morva/shading/material_mgr.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <tiny_obj_loader.h>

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

// Each loader runs this many times, and run_file interleaves the rounds so every round runs all
// three loaders in turn; a Result keeps the best time and the largest peak.
constexpr int kRounds = 3;

// Scans /proc/self/status for the line starting with key and parses the number after it, skipping
// one character past the key; atol skips the remaining whitespace and stops at " kB", so "VmHWM:\t
// 5120 kB" gives 5120. It returns 0 when the key is absent or the file cannot be read.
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

// On Linux, writing "5" to clear_refs resets the process's peak resident size (VmHWM) to the
// current resident size, so each measured run starts its own peak.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Size in MiB; 0 when stat fails, so a missing file prints as 0.0 MB.
double file_mb(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? double(st.st_size) / (1024.0 * 1024.0) : 0.0;
}

// A UV sphere with positions, texture coordinates and normals, in quads and
// triangles as exporters write them: 2 * segments * (rings - 1) triangles.
std::string write_sphere(const std::string& path, int rings, int segments)
{
    // Returns an empty string when the file cannot be opened, which main treats as failure.
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return "";
    std::fprintf(f, "# UV sphere\ng sphere\n");
    // A grid of (rings + 1) x (segments + 1) vertices. The seam column and the pole rows are
    // repeated so each copy gets its own texture coordinate, and the normal equals the position on
    // the unit sphere.
    for (int r = 0; r <= rings; ++r) {
        const double phi = M_PI * r / rings;
        for (int s = 0; s <= segments; ++s) {
            const double theta = 2 * M_PI * s / segments;
            const double x = std::sin(phi) * std::cos(theta), y = std::cos(phi),
                         z = std::sin(phi) * std::sin(theta);
            std::fprintf(f, "v %.6f %.6f %.6f\nvt %.6f %.6f\nvn %.6f %.6f %.6f\n", x, y, z,
                         double(s) / segments, double(r) / rings, x, y, z);
        }
    }
    // OBJ indices start at 1, hence the +1. a and b lie on ring r, and c and d on ring r + 1; with
    // 1000 segments, r = 0 and s = 0 give a = 1, b = 2, c = 1002, d = 1003.
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const int a = r * row + s + 1, b = a + 1, c = a + row, d = c + 1;
            // On the first ring a and b share the pole, so the triangle a, d, c is written; on the
            // last ring c and d share it, so a, b, c is written. The rings between give quads, for
            // 2 * segments * (rings - 1) triangles in all.
            if (r == 0)
                std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, d, d, d, c, c, c);
            else if (r == rings - 1)
                std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c);
            else
                std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, d, d, d, c, c,
                             c);
        }
    }
    std::fclose(f);
    return path;
}

struct Result {
    // Starts huge so the first measured time always becomes the best.
    double ms = 1e30;
    long peak_kb = 0;
    unsigned long triangles = 0;
    // Bytes of the vertices and indices the engine produced.
    double output_mb = 0.0;
};

using Loader = std::function<void(const std::string&, Result&)>;

void engine_load(const std::string& path, Result& r)
{
    // With no slash, npos + 1 wraps to 0: the directory is empty and the file name is the whole
    // path.
    const size_t slash = path.rfind('/');
    Loader3D_OBJ loader;
    loader.set_model_dir(path.substr(0, slash + 1).c_str());
    Model* model = new Model;
    if (!loader.load_from_file(model, path.substr(slash + 1).c_str()))
        std::fprintf(stderr, "engine: %s did not load\n", path.c_str());
    r.triangles = 0;
    r.output_mb = 0;
    for (unsigned long i = 0; i < model->get_num_children(); ++i) {
        Mesh* mesh = static_cast<Mesh*>(model->get_child(i));
        MeshData* d = mesh->get_mesh_data();
        r.triangles += d->num_faces;
        // Each face has three indices of 4 or 2 bytes, hence 12 or 6 bytes per face.
        r.output_mb += (double(d->num_vertices) * sizeof(Vertex) +
                        double(d->num_faces) * (d->index_width == 32 ? 12 : 6)) /
                       (1024.0 * 1024.0);
    }
    // The model and the material manager are released inside the timed call, so their teardown
    // counts toward the engine's time.
    model->release(nullptr, nullptr);
    MaterialMgr::get()->stop(nullptr);
}

void tinyobj_load(const std::string& path, Result& r)
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    const size_t slash = path.rfind('/');
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(),
                          path.substr(0, slash + 1).c_str()))
        std::fprintf(stderr, "tinyobjloader: %s\n", err.c_str());
    r.triangles = 0;
    // LoadObj triangulates by default, so each num_face_vertices entry is one triangle and a quad
    // counts as two.
    for (const tinyobj::shape_t& s : shapes)
        r.triangles += s.mesh.num_face_vertices.size();
}

void assimp_load(const std::string& path, Result& r)
{
    Assimp::Importer importer;
    // Triangulate, so the face count matches the other loaders; a null scene leaves the count at
    // 0.
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    r.triangles = 0;
    for (unsigned i = 0; scene && i < scene->mNumMeshes; ++i)
        r.triangles += scene->mMeshes[i]->mNumFaces;
}

void measure(const Loader& load, const std::string& path, Result& best)
{
    Result r;
    reset_peak();
    // The peak is reported relative to the resident size just before loading.
    const long base_kb = read_status_kb("VmRSS:");
    const auto t0 = std::chrono::steady_clock::now();
    load(path, r);
    const auto t1 = std::chrono::steady_clock::now();
    r.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    r.peak_kb = read_status_kb("VmHWM:") - base_kb;
    best.ms = std::min(best.ms, r.ms);
    best.peak_kb = std::max(best.peak_kb, r.peak_kb);
    // The triangle count comes from the latest run, while the time is the minimum and the memory
    // figures are maxima across rounds.
    best.triangles = r.triangles;
    best.output_mb = std::max(best.output_mb, r.output_mb);
}

void run_file(const std::string& label, const std::string& path)
{
    const double mb = file_mb(path);
    const char* names[3] = {"morva Loader3D_OBJ", "tinyobjloader LoadObj", "assimp ReadFile"};
    const Loader loaders[3] = {engine_load, tinyobj_load, assimp_load};
    Result results[3];
    for (int round = 0; round < kRounds; ++round)
        for (int i = 0; i < 3; ++i)
            measure(loaders[i], path, results[i]);
    // MB/s is file size over best seconds; the ratios divide the engine's best time by each
    // peer's.
    std::printf("\n%s (%.1f MB): best of %d interleaved rounds\n", label.c_str(), mb, kRounds);
    std::printf("  %-24s %10s %9s %12s %12s\n", "loader", "ms", "MB/s", "peak RSS MB", "triangles");
    for (int i = 0; i < 3; ++i)
        std::printf("  %-24s %10.1f %9.1f %12.1f %12lu\n", names[i], results[i].ms,
                    mb / (results[i].ms / 1000.0), double(results[i].peak_kb) / 1024.0, results[i].triangles);
    std::printf("  time ratio morva / tinyobjloader: %.2f (goal <= 0.5)\n", results[0].ms / results[1].ms);
    std::printf("  time ratio morva / assimp:        %.2f\n", results[0].ms / results[2].ms);
    std::printf("  morva peak RSS / bytes of vertices and indices produced (%.1f MB): %.2f (goal <= 1.5)\n",
                results[0].output_mb, double(results[0].peak_kb) / 1024.0 / results[0].output_mb);
}

} // namespace

int main(int argc, char** argv)
{
    run_file("glmark2 bunny.obj", "/usr/share/glmark2/models/bunny.obj");
    // 2 * 1000 * (1001 - 1) triangles.
    std::string dir = argc > 1 ? argv[1] : "/tmp";
    // mkdtemp replaces the trailing XXXXXX in place, so the string must end with it and its buffer
    // must be writable; argv[1] replaces the default /tmp parent.
    char tmpl[] = "/morva-obj-bench-XXXXXX";
    dir += tmpl;
    if (!mkdtemp(&dir[0])) {
        std::perror("mkdtemp");
        return 1;
    }
    // 1001 rings and 1000 segments give 2 * 1000 * 1000 = 2,000,000 triangles.
    const std::string sphere = write_sphere(dir + "/sphere.obj", 1001, 1000);
    if (sphere.empty())
        return 1;
    run_file("generated sphere.obj, 2,000,000 triangles", sphere);
    // The directory is removed only after the file, since rmdir needs it empty.
    std::remove(sphere.c_str());
    rmdir(dir.c_str());
    return 0;
}
