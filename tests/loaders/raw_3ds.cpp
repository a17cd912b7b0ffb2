// SPDX-License-Identifier: MIT
#include "raw_3ds.h"

#include <cstring>
#include <fstream>

namespace morva_test {

namespace {

// Writes low byte first, so the output is little-endian whatever the host's byte order.
void put16(Bytes3ds& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(Bytes3ds& out, uint32_t v)
{
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}

void put_float(Bytes3ds& out, float f)
{
    uint32_t v;
    // Copies the float's bits unchanged, so they are written as the same 32-bit pattern.
    std::memcpy(&v, &f, 4);
    put32(out, v);
}

// Names are stored as their bytes followed by a terminating zero.
void put_name(Bytes3ds& out, const std::string& name)
{
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
}

void append(Bytes3ds& out, const Bytes3ds& more) { out.insert(out.end(), more.begin(), more.end()); }

// One key at frame 0 with no spline parameters.
Bytes3ds track(uint16_t id, const std::vector<float>& value)
{
    // The key header is written field by field ahead of the value floats.
    Bytes3ds t;
    put16(t, 0);
    for (int i = 0; i < 8; ++i)
        t.push_back(0);
    put32(t, 1);
    put32(t, 0);
    put16(t, 0);
    for (float f : value)
        put_float(t, f);
    return chunk_3ds(id, t);
}

} // namespace

Bytes3ds chunk_3ds(uint16_t id, const Bytes3ds& payload)
{
    Bytes3ds out;
    put16(out, id);
    // The length counts the 6-byte header, 2 bytes of id plus 4 of length, so a 12-byte payload is
    // recorded as 18.
    put32(out, uint32_t(payload.size() + 6));
    append(out, payload);
    return out;
}

Bytes3ds raw_mesh_3ds(const RawTriangleMesh& mesh)
{
    Bytes3ds points;
    // The point and face counts are truncated to 16 bits and count whole triples; the loop below
    // likewise ignores a trailing partial triple.
    put16(points, uint16_t(mesh.points.size() / 3));
    for (float f : mesh.points)
        put_float(points, f);
    Bytes3ds faces;
    put16(faces, uint16_t(mesh.faces.size() / 3));
    for (size_t i = 0; i + 2 < mesh.faces.size(); i += 3) {
        put16(faces, mesh.faces[i]);
        put16(faces, mesh.faces[i + 1]);
        put16(faces, mesh.faces[i + 2]);
        // Each face is followed by a zero 16-bit field.
        put16(faces, 0);
    }
    Bytes3ds matrix;
    for (float f : mesh.matrix)
        put_float(matrix, f);
    Bytes3ds tri = chunk_3ds(0x4110, points);
    append(tri, chunk_3ds(0x4120, faces));
    append(tri, chunk_3ds(0x4160, matrix));
    Bytes3ds named;
    // The mesh chunk holds the terminated name, followed by one chunk that wraps the points, faces
    // and matrix.
    put_name(named, mesh.name);
    append(named, chunk_3ds(0x4100, tri));
    return chunk_3ds(0x4000, named);
}

Bytes3ds raw_material_3ds(const std::string& name)
{
    Bytes3ds n;
    put_name(n, name);
    return chunk_3ds(0xAFFF, chunk_3ds(0xA000, n));
}

Bytes3ds raw_node_3ds(const RawNode& node)
{
    Bytes3ds id;
    put16(id, node.id);
    Bytes3ds header;
    put_name(header, node.name);
    put16(header, 0);
    put16(header, 0);
    put16(header, node.parent);
    Bytes3ds body = chunk_3ds(0xB030, id);
    append(body, chunk_3ds(0xB010, header));
    append(body, track(0xB020, {node.position[0], node.position[1], node.position[2]}));
    // Only object nodes get the extra two tracks; every node gets the position track.
    if (node.kind == RawNodeKind::object) {
        append(body, track(0xB021, {0, 0, 0, 1}));
        append(body, track(0xB022, {1, 1, 1}));
    }
    // The node kind's value is used directly as the chunk id.
    return chunk_3ds(uint16_t(node.kind), body);
}

Bytes3ds raw_file_3ds(const std::vector<Bytes3ds>& meshes, const std::vector<Bytes3ds>& nodes, bool keyframes)
{
    Bytes3ds version;
    // The same four-byte version payload is used for two chunks.
    put32(version, 3);
    Bytes3ds mdata = chunk_3ds(0x3D3E, version);
    for (const Bytes3ds& m : meshes)
        append(mdata, m);
    Bytes3ds body = chunk_3ds(0x0002, version);
    append(body, chunk_3ds(0x3D3D, mdata));
    // Without keyframes, the node list is ignored and no keyframe section is written.
    if (keyframes) {
        Bytes3ds header;
        put16(header, 5);
        put_name(header, "MAXSCENE");
        put32(header, 100);
        Bytes3ds kf = chunk_3ds(0xB00A, header);
        for (const Bytes3ds& n : nodes)
            append(kf, n);
        append(body, chunk_3ds(0xB000, kf));
    }
    return chunk_3ds(0x4D4D, body);
}

void write_bytes(const std::string& path, const Bytes3ds& bytes)
{
    // Binary mode writes the bytes without any line-ending translation.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace morva_test
