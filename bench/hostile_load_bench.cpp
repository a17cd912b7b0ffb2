// SPDX-License-Identifier: MIT
// Files built to make a model load slow or large, each under 10 MB: the
// time and peak resident memory of one load through the kernel's generic
// path (3DS loader first, then OBJ), which must stay within a few seconds
// and well under a gigabyte. Files that ask past the 3DS loader's limits
// are refused; the figures show what refusing them costs.
#include <morva/core/kernel.h>
#include <morva/scene/model.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace morva;

namespace {

using Bytes = std::vector<unsigned char>;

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

// Resets the peak resident size (VmHWM) to the current size before each load.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Writes least significant byte first: put32(b, 0x12345678) appends 78 56 34 12.
void put16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v)
{
    put16(b, uint16_t(v));
    put16(b, uint16_t(v >> 16));
}
// Copies the float's bit pattern unchanged and writes it in the same byte order.
void put_float(Bytes& b, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(b, v);
}
void put_name(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}
// Each chunk is a 2-byte id, a 4-byte length that counts those 6 header bytes plus the payload,
// then the payload; an empty payload gives a length of 6.
Bytes chunk(uint16_t id, const Bytes& payload)
{
    Bytes c;
    put16(c, id);
    put32(c, uint32_t(payload.size() + 6));
    c.insert(c.end(), payload.begin(), payload.end());
    return c;
}
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// Counts are stored in 16 bits. Points lie on a grid 100 wide, and face i uses points i, i + 1 and
// i + 2 modulo points, then a 16-bit 0.
Bytes mesh(const std::string& name, size_t points, size_t faces)
{
    Bytes p;
    put16(p, uint16_t(points));
    for (size_t i = 0; i < points; ++i) {
        put_float(p, float(i % 100));
        put_float(p, float(i / 100));
        put_float(p, 0.0f);
    }
    Bytes f;
    put16(f, uint16_t(faces));
    for (size_t i = 0; i < faces; ++i) {
        put16(f, uint16_t(i % points));
        put16(f, uint16_t((i + 1) % points));
        put16(f, uint16_t((i + 2) % points));
        put16(f, 0);
    }
    Bytes tri = chunk(0x4110, p);
    append(tri, chunk(0x4120, f));
    Bytes named;
    put_name(named, name);
    append(named, chunk(0x4100, tri));
    return chunk(0x4000, named);
}

// nested chains node i to node i - 1 and gives the first node 0xFFFF, the parent that many_meshes
// and instanced give every node.
Bytes node(uint16_t id, const std::string& name, uint16_t parent)
{
    Bytes idb;
    put16(idb, id);
    Bytes header;
    put_name(header, name);
    put16(header, 0);
    put16(header, 0);
    put16(header, parent);
    Bytes body = chunk(0xB030, idb);
    append(body, chunk(0xB010, header));
    return chunk(0xB002, body);
}

// The same 4-byte version payload goes into two chunks, and the node chunk is appended only when
// there are nodes.
Bytes file_3ds(const Bytes& meshes, const Bytes& nodes)
{
    Bytes version;
    put32(version, 3);
    Bytes mdata = chunk(0x3D3E, version);
    append(mdata, meshes);
    Bytes body = chunk(0x0002, version);
    append(body, chunk(0x3D3D, mdata));
    if (!nodes.empty())
        append(body, chunk(0xB000, nodes));
    return chunk(0x4D4D, body);
}

// Each of the count tiny meshes gets one node with the same name and index i, so the file's size
// grows with count alone.
Bytes many_meshes(size_t count)
{
    Bytes meshes, nodes;
    for (size_t i = 0; i < count; ++i) {
        append(meshes, mesh("m" + std::to_string(i), 3, 1));
        append(nodes, node(uint16_t(i), "m" + std::to_string(i), 0xFFFF));
    }
    return file_3ds(meshes, nodes);
}

// All depth nodes are named m and each is the child of the one before, so the tree is depth deep
// over a single mesh. Ids are 16 bits, and 65534 sits close to their limit.
Bytes nested(size_t depth)
{
    Bytes nodes;
    for (size_t i = 0; i < depth; ++i)
        append(nodes, node(uint16_t(i), "m", i ? uint16_t(i - 1) : 0xFFFF));
    return file_3ds(mesh("m", 3, 1), nodes);
}

// Every one of the count nodes names the same mesh of 10,000 points and 9,800 faces, so the file
// stays small however many nodes point at that mesh.
Bytes instanced(size_t count)
{
    Bytes nodes;
    for (size_t i = 0; i < count; ++i)
        append(nodes, node(uint16_t(i), "big", 0xFFFF));
    return file_3ds(mesh("big", 10000, 9800), nodes);
}

// head, followed by pattern repeated count times with %zu filled in by the index. Each expansion
// must fit in 128 bytes, or snprintf cuts it short.
std::string obj_lines(const char* head, const char* pattern, size_t count)
{
    std::string out = head;
    char line[128];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(line, sizeof(line), pattern, i);
        out += line;
    }
    return out;
}

// A null model prints as refused. The "+" figure is the peak's growth over its level after the
// reset, and both figures are kB / 1024 rounded down.
void run(const std::string& dir, const char* name, const std::string& bytes)
{
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    reset_peak();
    const long before = read_status_kb("VmHWM:");
    const auto start = std::chrono::steady_clock::now();
    Model* model = Kernel::get()->load_model_from_file(path.c_str(), nullptr, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = read_status_kb("VmHWM:");
    std::printf("%-28s %6.2f MB  %-8s %7.3f s  peak %6ld MB (+%ld)\n", name, double(bytes.size()) / 1048576.0,
                model ? "loaded" : "refused", seconds, peak / 1024, (peak - before) / 1024);
    if (model)
        model->release(nullptr, nullptr);
}

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

} // namespace

int main()
{
    char dir[] = "/tmp/morva-hostile-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    // The kernel runs across all loads. The temporary directory and every file in it are removed
    // by a shell rm -rf, whose result becomes the exit code.
    Kernel::get()->start();
    const char* tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // The three OBJ files share one triangle's vertices. usemtl and groups repeat a face for each
    // line, while mtllib names 50,000 libraries, none of which is written to disk.
    run(dir, "usemtl_50000.obj", obj_lines(tri, "usemtl m%zu\nf 1 2 3\n", 50000));
    run(dir, "mtllib_50000.obj",
        obj_lines("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "mtllib l%zu.mtl\n", 50000));
    run(dir, "groups_50000.obj", obj_lines(tri, "g g%zu\nf 1 2 3\n", 50000));
    run(dir, "meshes_10000.3ds", text(many_meshes(10000)));
    run(dir, "meshes_40000.3ds", text(many_meshes(40000)));
    run(dir, "nested_250.3ds", text(nested(250)));
    run(dir, "nested_65534.3ds", text(nested(65534)));
    run(dir, "instanced_199.3ds", text(instanced(199)));
    run(dir, "instanced_2000.3ds", text(instanced(2000)));
    Kernel::get()->stop();
    std::string cleanup = std::string("rm -rf ") + dir;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
