// SPDX-License-Identifier: MIT
// Bytes -> 3DS loader (sanitizer, lib3ds through the adapter) -> Model.
//
// Inputs that start with the 3DS magic (4D 4D) are taken as they are.
// Others are a program that builds a file, so that small inputs reach what
// byte mutations of a real file hardly do: thousands of meshes and nodes,
// deep nesting, one mesh placed by many nodes, objects below cameras and
// lights. Each operation takes a byte and its arguments from the input:
//   0 mesh: points (byte, +1), faces (byte), translation of its matrix
//   1 object node: mesh (byte, among those made), parent (byte: 255 none,
//     else among the nodes made)
//   2 camera or light node: position, parent as above
//   3 repeat the last operation count (two bytes) times; nodes made by a
//     repeat hang below the node before them when the flag byte is odd
//   4 material: name (byte), then meshes use it
//   5 no key-frame section at all
// The loader runs with limits far below its defaults (the defaults are
// tested on their own), so that a program crosses them in a few
// milliseconds and the fuzzer spends its time on both sides of them.
// Run: build-fuzz/lib3ds_loader_fuzz fuzz/corpus/lib3ds_loader -timeout=10 -rss_limit_mb=2048
#include <morva/loaders/loader3d_lib3ds.h>
#include <morva/scene/model.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace morva;

namespace {

using Bytes = std::vector<unsigned char>;

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool done() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint16_t u16() { return uint16_t(byte() | byte() << 8); }
    float coordinate() { return float(int8_t(byte())); }
};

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
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
Bytes chunk(uint16_t id, const Bytes& payload)
{
    Bytes c;
    put16(c, id);
    put32(c, uint32_t(payload.size() + 6));
    append(c, payload);
    return c;
}
Bytes track(uint16_t id, std::initializer_list<float> value)
{
    Bytes t;
    put16(t, 0);
    t.insert(t.end(), 8, 0);
    put32(t, 1);
    put32(t, 0);
    put16(t, 0);
    for (float f : value)
        put_float(t, f);
    return chunk(id, t);
}

struct Builder {
    Bytes meshes;
    Bytes materials;
    Bytes nodes;
    size_t mesh_count = 0;
    size_t material_count = 0;
    size_t node_count = 0;
    bool keyframes = true;
    std::string material;
    // Mesh bodies by shape: a repeated mesh differs only in its name.
    std::map<std::tuple<uint8_t, uint8_t, float, std::string>, Bytes> shapes;

    void mesh(uint8_t points, uint8_t faces, float tx)
    {
        Bytes& tri = shapes[std::make_tuple(points, faces, tx, material)];
        if (tri.empty())
            tri = mesh_body(points, faces, tx);
        Bytes named;
        put_name(named, "m" + std::to_string(mesh_count++));
        append(named, chunk(0x4100, tri));
        append(meshes, chunk(0x4000, named));
    }

    Bytes mesh_body(uint8_t points, uint8_t faces, float tx) const
    {
        const size_t n = size_t(points) + 1;
        Bytes p;
        put16(p, uint16_t(n));
        for (size_t i = 0; i < n; ++i) {
            put_float(p, float(i % 7));
            put_float(p, float(i / 7));
            put_float(p, float(i % 3));
        }
        Bytes f;
        put16(f, faces);
        for (size_t i = 0; i < faces; ++i) {
            put16(f, uint16_t(i % n));
            put16(f, uint16_t((i + 1) % n));
            put16(f, uint16_t((i + 2) % n));
            put16(f, 0);
        }
        Bytes tri = chunk(0x4110, p);
        if (!material.empty()) {
            Bytes group;
            put_name(group, material);
            put16(group, faces);
            for (size_t i = 0; i < faces; ++i)
                put16(group, uint16_t(i));
            append(f, chunk(0x4130, group));
        }
        append(tri, chunk(0x4120, f));
        Bytes matrix;
        for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, tx, 0.f, 0.f})
            put_float(matrix, v);
        append(tri, chunk(0x4160, matrix));
        return tri;
    }

    void add_material(uint8_t name)
    {
        material = "mat" + std::to_string(name);
        Bytes body;
        Bytes n;
        put_name(n, material);
        append(body, chunk(0xA000, n));
        Bytes colour;
        for (float v : {float(name) / 255.f, 0.5f, 0.25f})
            put_float(colour, v);
        append(body, chunk(0xA020, chunk(0x0010, colour)));
        append(materials, chunk(0xAFFF, body));
        ++material_count;
    }

    // Returns the new node's id.
    uint16_t node(uint16_t kind, const std::string& name, uint16_t parent, float x, float y, float z)
    {
        const uint16_t id = uint16_t(node_count++);
        Bytes body;
        Bytes idb;
        put16(idb, id);
        append(body, chunk(0xB030, idb));
        Bytes header;
        put_name(header, name);
        put16(header, 0);
        put16(header, 0);
        put16(header, parent);
        append(body, chunk(0xB010, header));
        append(body, track(0xB020, {x, y, z}));
        if (kind == 0xB002) {
            append(body, track(0xB021, {0.f, 0.f, 0.f, 1.f}));
            append(body, track(0xB022, {1.f, 1.f, 1.f}));
        }
        append(nodes, chunk(kind, body));
        return id;
    }

    size_t size() const { return meshes.size() + materials.size() + nodes.size(); }

    uint16_t parent_for(uint8_t choice) const
    {
        if (choice == 255 || node_count == 0)
            return 0xFFFF;
        return uint16_t(choice % node_count);
    }

    Bytes file() const
    {
        Bytes version;
        put32(version, 3);
        Bytes mdata = chunk(0x3D3E, version);
        append(mdata, materials);
        append(mdata, meshes);
        Bytes body = chunk(0x0002, version);
        append(body, chunk(0x3D3D, mdata));
        if (keyframes) {
            Bytes header;
            put16(header, 5);
            put_name(header, "MAXSCENE");
            put32(header, 100);
            Bytes kf = chunk(0xB00A, header);
            append(kf, nodes);
            append(body, chunk(0xB000, kf));
        }
        return chunk(0x4D4D, body);
    }
};

// Keeps generated files within what a fuzzer can run quickly; the limits
// of the loader are far below anyway.
constexpr size_t kMaxGenerated = 4u << 20;
// Operations a program may run in all, repeats included: past the limits
// the loader is set to, more only costs time.
constexpr uint32_t kMaxOperations = 20000;

Bytes generate(Input in)
{
    Builder b;
    struct Op {
        uint8_t code = 0xFF;
        uint8_t a = 0, c = 0;
        float x = 0, y = 0, z = 0;
        uint16_t kind = 0xB002;
    } last;
    uint16_t last_node = 0xFFFF;
    uint32_t operations = 0;
    auto run = [&](const Op& op, bool chain) {
        switch (op.code % 6) {
        case 0:
            b.mesh(op.a, op.c, op.x);
            break;
        case 1: {
            const std::string mesh = b.mesh_count ? "m" + std::to_string(op.a % b.mesh_count) : "none";
            const uint16_t parent = chain && last_node != 0xFFFF ? last_node : b.parent_for(op.c);
            last_node = b.node(0xB002, mesh, parent, op.x, op.y, op.z);
            break;
        }
        case 2: {
            const uint16_t parent = chain && last_node != 0xFFFF ? last_node : b.parent_for(op.c);
            last_node = b.node(op.kind, "holder", parent, op.x, op.y, op.z);
            break;
        }
        case 4:
            b.add_material(op.a);
            break;
        case 5:
            b.keyframes = false;
            break;
        default:
            break;
        }
    };
    while (!in.done()) {
        Op op;
        op.code = in.byte();
        if (op.code % 6 == 3) {
            const uint16_t count = in.u16();
            const bool chain = in.byte() & 1;
            for (uint32_t i = 0; i < count && b.size() < kMaxGenerated && operations < kMaxOperations;
                 ++i, ++operations)
                run(last, chain);
            continue;
        }
        op.a = in.byte();
        op.c = in.byte();
        op.x = in.coordinate();
        op.y = in.coordinate();
        op.z = in.coordinate();
        op.kind = in.byte() & 1 ? 0xB003 : 0xB005;
        if (++operations > kMaxOperations || b.size() >= kMaxGenerated)
            break;
        if (b.node_count >= 0xFFFE && (op.code % 6 == 1 || op.code % 6 == 2))
            break;
        run(op, false);
        last = op;
    }
    return b.file();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Loader3D_Lib3ds* loader = [] {
        Lib3dsLimits limits;
        limits.max_meshes = 3000;
        limits.max_materials = 3000;
        limits.max_nodes = 3000;
        limits.max_instanced_vertices = 300000;
        limits.max_instanced_faces = 300000;
        Loader3D_Lib3ds::set_limits(limits);
        return new Loader3D_Lib3ds;
    }();
    Model* model = new Model;
    if (size >= 2 && data[0] == 0x4D && data[1] == 0x4D) {
        loader->load_from_memory(model, data, size);
    } else {
        const Bytes file = generate(Input{data, size});
        loader->load_from_memory(model, file.data(), file.size());
    }
    model->release(nullptr, nullptr);
    return 0;
}
