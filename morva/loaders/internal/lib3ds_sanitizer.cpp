#include <morva/loaders/internal/lib3ds_sanitizer.h>

#include <algorithm>
#include <cstring>

namespace morva {

namespace {

enum : uint16_t {
    M3DMAGIC = 0x4D4D,
    M3D_VERSION = 0x0002,
    MASTER_SCALE = 0x0100,
    MDATA = 0x3D3D,
    MESH_VERSION = 0x3D3E,
    MAT_ENTRY = 0xAFFF,
    NAMED_OBJECT = 0x4000,
    N_TRI_OBJECT = 0x4100,
    POINT_ARRAY = 0x4110,
    POINT_FLAG_ARRAY = 0x4111,
    FACE_ARRAY = 0x4120,
    MSH_MAT_GROUP = 0x4130,
    TEX_VERTS = 0x4140,
    SMOOTH_GROUP = 0x4150,
    MESH_MATRIX = 0x4160,
    KFDATA = 0xB000,
    OBJECT_NODE_TAG = 0xB002,
    KFSEG = 0xB008,
    KFCURTIME = 0xB009,
    KFHDR = 0xB00A,
    NODE_HDR = 0xB010,
    INSTANCE_NAME = 0xB011,
    PIVOT = 0xB013,
    BOUNDBOX = 0xB014,
    MORPH_SMOOTH = 0xB015,
    POS_TRACK_TAG = 0xB020,
    ROT_TRACK_TAG = 0xB021,
    SCL_TRACK_TAG = 0xB022,
    NODE_ID = 0xB030,
    // No 3DS reader knows this id: lib3ds skips such chunks.
    SKIPPED = 0x7F7F,
    NO_PARENT = 0xFFFF,
};

constexpr size_t kHeader = 6;
// Keys are inserted one by one in sorted order (quadratic time): a frame-0
// reader has no use for long animations.
constexpr uint32_t kMaxKeys = 4096;
// A track key is at least its frame and flags.
constexpr size_t kMinKeySize = 6;
// Names are read into 64-byte fields.
constexpr size_t kMaxName = 64;

struct Bytes {
    std::vector<unsigned char>& b;

    uint16_t u16(size_t at) const { return uint16_t(b[at] | b[at + 1] << 8); }
    uint32_t u32(size_t at) const { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; }
    void put16(size_t at, uint16_t v)
    {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
    }
    void put32(size_t at, uint32_t v)
    {
        put16(at, uint16_t(v));
        put16(at + 2, uint16_t(v >> 16));
    }
    void skip(size_t chunk) { put16(chunk, SKIPPED); }

    // The end of the zero-terminated name at `at` (past the zero), or 0
    // when it does not end within `end` or the name field.
    size_t name_end(size_t at, size_t end) const
    {
        const size_t limit = std::min(end, at + kMaxName);
        for (size_t i = at; i < limit; ++i)
            if (b[i] == 0)
                return i + 1;
        return 0;
    }
};

struct Chunk {
    size_t at; // header
    uint16_t id;
    size_t data; // first byte after the header
    size_t end;
};

// Walks the chunks between `begin` and `end`, cutting each to its parent.
template <class Visit> void for_each_chunk(Bytes& b, size_t begin, size_t end, Visit visit)
{
    size_t at = begin;
    while (at + kHeader <= end) {
        uint32_t length = b.u32(at + 2);
        if (length < kHeader || length > end - at) {
            length = uint32_t(end - at);
            b.put32(at + 2, length);
        }
        visit(Chunk{at, b.u16(at), at + kHeader, at + length});
        at += length;
    }
}

void sanitize_faces(Bytes& b, const Chunk& c, uint32_t points)
{
    if (c.end - c.data < 2 || points == 0) {
        b.skip(c.at);
        return;
    }
    const uint32_t faces = b.u16(c.data);
    const size_t list = c.data + 2;
    if (size_t(faces) * 8 > c.end - list) {
        b.skip(c.at);
        return;
    }
    for (uint32_t f = 0; f < faces; ++f) {
        const size_t at = list + size_t(f) * 8;
        if (b.u16(at) < points && b.u16(at + 2) < points && b.u16(at + 4) < points)
            continue;
        b.put16(at, 0);
        b.put16(at + 2, 0);
        b.put16(at + 4, 0);
        b.put16(at + 6, kLib3dsDroppedFaceFlags);
    }
    for_each_chunk(b, list + size_t(faces) * 8, c.end, [&](const Chunk& sub) {
        if (sub.id == SMOOTH_GROUP)
            return;
        if (sub.id != MSH_MAT_GROUP) {
            b.skip(sub.at);
            return;
        }
        const size_t name_end = b.name_end(sub.data, sub.end);
        if (!name_end || sub.end - name_end < 2) {
            b.skip(sub.at);
            return;
        }
        const uint32_t count = b.u16(name_end);
        const size_t list2 = name_end + 2;
        if (size_t(count) * 2 > sub.end - list2) {
            b.skip(sub.at);
            return;
        }
        uint16_t valid = NO_PARENT;
        for (uint32_t i = 0; i < count; ++i)
            if (b.u16(list2 + i * 2) < faces)
                valid = b.u16(list2 + i * 2);
        for (uint32_t i = 0; i < count; ++i) {
            if (b.u16(list2 + i * 2) < faces)
                continue;
            if (valid == NO_PARENT) {
                b.skip(sub.at);
                return;
            }
            b.put16(list2 + i * 2, valid);
        }
    });
}

void sanitize_mesh(Bytes& b, const Chunk& mesh)
{
    // The smallest point array of the mesh is what every face must fit;
    // none at all (or one after the faces) means no usable vertex.
    uint32_t points = 0;
    bool seen_points = false;
    for_each_chunk(b, mesh.data, mesh.end, [&](const Chunk& c) {
        if (c.id == POINT_ARRAY) {
            const uint32_t n = c.end - c.data >= 2 ? b.u16(c.data) : 0;
            points = seen_points ? std::min(points, n) : n;
            seen_points = true;
        } else if (c.id == FACE_ARRAY) {
            sanitize_faces(b, c, seen_points ? points : 0);
        } else if (c.id != POINT_FLAG_ARRAY && c.id != TEX_VERTS && c.id != MESH_MATRIX) {
            b.skip(c.at);
        }
    });
}

void sanitize_named_object(Bytes& b, const Chunk& c)
{
    const size_t name_end = b.name_end(c.data, c.end);
    if (!name_end) {
        b.skip(c.at);
        return;
    }
    for_each_chunk(b, name_end, c.end, [&](const Chunk& sub) {
        if (sub.id == N_TRI_OBJECT)
            sanitize_mesh(b, sub);
        else
            b.skip(sub.at);
    });
}

void sanitize_track(Bytes& b, const Chunk& c)
{
    const size_t keys_at = c.data + 10;
    if (c.end < keys_at + 4) {
        b.skip(c.at);
        return;
    }
    const uint32_t keys = b.u32(keys_at);
    if (keys > kMaxKeys || size_t(keys) * kMinKeySize > c.end - (keys_at + 4))
        b.skip(c.at);
}

// Node ids seen so far, so that a parent is always an earlier node.
struct Nodes {
    std::vector<bool> seen = std::vector<bool>(0x10000, false);
};

void sanitize_node(Bytes& b, const Chunk& node, Nodes& nodes)
{
    int id = -1;
    for_each_chunk(b, node.data, node.end, [&](const Chunk& c) {
        if (c.id == NODE_ID && c.end - c.data >= 2) {
            // The "no parent" id would make every top-level node its child.
            if (b.u16(c.data) == NO_PARENT)
                b.put16(c.data, NO_PARENT - 1);
            id = b.u16(c.data);
        }
    });
    if (id < 0) {
        b.skip(node.at);
        return;
    }
    bool dropped = false;
    for_each_chunk(b, node.data, node.end, [&](const Chunk& c) {
        switch (c.id) {
        case NODE_ID:
        case PIVOT:
        case BOUNDBOX:
        case MORPH_SMOOTH:
            return;
        case INSTANCE_NAME:
            if (!b.name_end(c.data, c.end))
                b.skip(c.at);
            return;
        case NODE_HDR: {
            const size_t name_end = b.name_end(c.data, c.end);
            if (!name_end || c.end - name_end < 6) {
                b.skip(node.at);
                dropped = true;
                return;
            }
            const uint16_t parent = b.u16(name_end + 4);
            if (parent != NO_PARENT && (!nodes.seen[parent] || parent == id))
                b.put16(name_end + 4, NO_PARENT);
            return;
        }
        case POS_TRACK_TAG:
        case ROT_TRACK_TAG:
        case SCL_TRACK_TAG:
            sanitize_track(b, c);
            return;
        default:
            b.skip(c.at);
        }
    });
    if (!dropped)
        nodes.seen[size_t(id)] = true;
}

void sanitize_keyframes(Bytes& b, const Chunk& kf)
{
    Nodes nodes;
    for_each_chunk(b, kf.data, kf.end, [&](const Chunk& c) {
        if (c.id == OBJECT_NODE_TAG)
            sanitize_node(b, c, nodes);
        else if (c.id != KFHDR && c.id != KFSEG && c.id != KFCURTIME)
            b.skip(c.at);
    });
}

} // namespace

bool sanitize_3ds(std::vector<unsigned char>& bytes)
{
    if (bytes.size() < kHeader)
        return false;
    Bytes b{bytes};
    if (b.u16(0) != M3DMAGIC)
        return false;
    bool ok = false;
    for_each_chunk(b, 0, bytes.size(), [&](const Chunk& top) {
        if (ok || top.id != M3DMAGIC) {
            b.skip(top.at);
            return;
        }
        ok = true;
        for_each_chunk(b, top.data, top.end, [&](const Chunk& c) {
            if (c.id == MDATA) {
                for_each_chunk(b, c.data, c.end, [&](const Chunk& d) {
                    if (d.id == NAMED_OBJECT)
                        sanitize_named_object(b, d);
                    else if (d.id != MESH_VERSION && d.id != MASTER_SCALE && d.id != MAT_ENTRY)
                        b.skip(d.at);
                });
            } else if (c.id == KFDATA) {
                sanitize_keyframes(b, c);
            } else if (c.id != M3D_VERSION) {
                b.skip(c.at);
            }
        });
    });
    return ok;
}

} // namespace morva
