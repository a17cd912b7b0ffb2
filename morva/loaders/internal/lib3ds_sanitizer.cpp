// SPDX-License-Identifier: MIT
#include <morva/loaders/internal/lib3ds_sanitizer.h>

#include <morva/loaders/loader3d_lib3ds.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

namespace morva {

namespace {

enum : uint16_t {
    M3DMAGIC = 0x4D4D,
    M3D_VERSION = 0x0002,
    MASTER_SCALE = 0x0100,
    MDATA = 0x3D3D,
    MESH_VERSION = 0x3D3E,
    MAT_ENTRY = 0xAFFF,
    MAT_NAME = 0xA000,
    MAT_AMBIENT = 0xA010,
    MAT_DIFFUSE = 0xA020,
    MAT_SPECULAR = 0xA030,
    MAT_SHININESS = 0xA040,
    MAT_TRANSPARENCY = 0xA050,
    MAT_TEXMAP = 0xA200,
    MAT_MAPNAME = 0xA300,
    COLOR_F = 0x0010,
    COLOR_24 = 0x0011,
    LIN_COLOR_24 = 0x0012,
    LIN_COLOR_F = 0x0013,
    INT_PERCENTAGE = 0x0030,
    FLOAT_PERCENTAGE = 0x0031,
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
    AMBIENT_NODE_TAG = 0xB001,
    OBJECT_NODE_TAG = 0xB002,
    CAMERA_NODE_TAG = 0xB003,
    TARGET_NODE_TAG = 0xB004,
    LIGHT_NODE_TAG = 0xB005,
    L_TARGET_NODE_TAG = 0xB006,
    SPOTLIGHT_NODE_TAG = 0xB007,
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
    FOV_TRACK_TAG = 0xB023,
    ROLL_TRACK_TAG = 0xB024,
    COL_TRACK_TAG = 0xB025,
    HOT_TRACK_TAG = 0xB027,
    FALL_TRACK_TAG = 0xB028,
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
// Names are read into 64-byte fields, the key-frame header's into 13.
constexpr size_t kMaxName = 64;
constexpr size_t kMaxKeyframeName = 13;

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
    size_t name_end(size_t at, size_t end, size_t field = kMaxName) const
    {
        const size_t limit = std::min(end, at + field);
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

constexpr size_t kNoOwner = size_t(-1);

// What the file asks of a load, gathered on the way: its meshes by name
// with their sizes, and its nodes with their nesting.
struct Census {
    struct Size {
        uint64_t points = 0;
        uint64_t faces = 0;
    };
    uint64_t meshes = 0;
    uint64_t materials = 0;
    std::unordered_map<std::string, Size> mesh_sizes;
    uint64_t nodes = 0;
    uint64_t deepest = 0;
    std::vector<uint32_t> depth = std::vector<uint32_t>(0x10000, 0);
    // Names of the object nodes: each places the mesh of that name.
    std::vector<std::string> placements;
};

// Walks the chunks between `begin` and `end` (the contents of the chunk at
// `owner`), cutting each to its parent. lib3ds reads a header wherever a
// parent has bytes left, so fewer bytes than a header are never left over:
// they join the chunk before them, or, when there is none, the owner is
// skipped as a whole.
template <class Visit> void for_each_chunk(Bytes& b, size_t begin, size_t end, size_t owner, Visit visit)
{
    size_t at = begin;
    if (end > begin && end - begin < kHeader) {
        if (owner != kNoOwner)
            b.skip(owner);
        return;
    }
    while (at + kHeader <= end) {
        uint32_t length = b.u32(at + 2);
        if (length < kHeader || length > end - at)
            length = uint32_t(end - at);
        if (end - (at + length) < kHeader)
            length = uint32_t(end - at);
        b.put32(at + 2, length);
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
    for_each_chunk(b, list + size_t(faces) * 8, c.end, c.at, [&](const Chunk& sub) {
        if (sub.id == SMOOTH_GROUP) {
            if (size_t(faces) * 4 > sub.end - sub.data)
                b.skip(sub.at);
            return;
        }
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

// Bytes lib3ds reads from a chunk of fixed layout; unknown ids need none
// (they are turned into skipped ones).
size_t value_size(uint16_t id)
{
    switch (id) {
    case COLOR_F:
    case LIN_COLOR_F:
        return 12;
    case COLOR_24:
    case LIN_COLOR_24:
        return 3;
    case INT_PERCENTAGE:
        return 2;
    case FLOAT_PERCENTAGE:
        return 4;
    default:
        return size_t(-1);
    }
}

// Colours and percentages are small chunks of their own inside the
// material's chunk.
void sanitize_value_chunk(Bytes& b, const Chunk& c)
{
    for_each_chunk(b, c.data, c.end, c.at, [&](const Chunk& value) {
        if (value.end - value.data < value_size(value.id))
            b.skip(value.at);
    });
}

void sanitize_material(Bytes& b, const Chunk& material, Census& census)
{
    ++census.materials;
    for_each_chunk(b, material.data, material.end, material.at, [&](const Chunk& c) {
        switch (c.id) {
        case MAT_NAME:
            if (!b.name_end(c.data, c.end))
                b.skip(material.at);
            return;
        case MAT_AMBIENT:
        case MAT_DIFFUSE:
        case MAT_SPECULAR:
        case MAT_SHININESS:
        case MAT_TRANSPARENCY:
            sanitize_value_chunk(b, c);
            return;
        case MAT_TEXMAP:
            for_each_chunk(b, c.data, c.end, c.at, [&](const Chunk& map) {
                if (map.id == MAT_MAPNAME) {
                    if (!b.name_end(map.data, map.end))
                        b.skip(map.at);
                } else if (map.id != INT_PERCENTAGE || map.end - map.data < 2) {
                    b.skip(map.at);
                }
            });
            return;
        default:
            b.skip(c.at);
        }
    });
}

Census::Size sanitize_mesh(Bytes& b, const Chunk& mesh)
{
    Census::Size size;
    // The smallest point array of the mesh is what every face must fit;
    // none at all (or one after the faces) means no usable vertex.
    uint32_t points = 0;
    bool seen_points = false;
    for_each_chunk(b, mesh.data, mesh.end, mesh.at, [&](const Chunk& c) {
        if (c.id == FACE_ARRAY) {
            sanitize_faces(b, c, seen_points ? points : 0);
            if (b.u16(c.at) == FACE_ARRAY)
                size.faces = std::max<uint64_t>(size.faces, b.u16(c.data));
            return;
        }
        // Arrays must hold what their counts promise.
        const size_t item = c.id == POINT_ARRAY        ? 12
                            : c.id == TEX_VERTS        ? 8
                            : c.id == POINT_FLAG_ARRAY ? 2
                                                       : 0;
        const size_t length = c.end - c.data;
        if (c.id == MESH_MATRIX) {
            if (length < 48)
                b.skip(c.at);
            return;
        }
        if (!item || length < 2 || size_t(b.u16(c.data)) * item > length - 2) {
            b.skip(c.at);
            return;
        }
        if (c.id == POINT_ARRAY) {
            const uint32_t n = b.u16(c.data);
            points = seen_points ? std::min(points, n) : n;
            seen_points = true;
            size.points = std::max<uint64_t>(size.points, n);
        }
    });
    return size;
}

void sanitize_named_object(Bytes& b, const Chunk& c, Census& census)
{
    const size_t name_end = b.name_end(c.data, c.end);
    if (!name_end) {
        b.skip(c.at);
        return;
    }
    ++census.meshes;
    const std::string name(reinterpret_cast<const char*>(&b.b[c.data]), name_end - 1 - c.data);
    for_each_chunk(b, name_end, c.end, c.at, [&](const Chunk& sub) {
        if (sub.id != N_TRI_OBJECT) {
            b.skip(sub.at);
            return;
        }
        // Meshes of one name: the largest is the bound.
        const Census::Size size = sanitize_mesh(b, sub);
        Census::Size& known = census.mesh_sizes[name];
        known.points = std::max(known.points, size.points);
        known.faces = std::max(known.faces, size.faces);
    });
}

// Every key must lie within the track: frame, flags, one float per spline
// parameter the flags name, then the value.
void sanitize_track(Bytes& b, const Chunk& c, size_t value_bytes)
{
    const size_t keys_at = c.data + 10;
    if (c.end < keys_at + 4) {
        b.skip(c.at);
        return;
    }
    const uint32_t keys = b.u32(keys_at);
    if (keys > kMaxKeys || size_t(keys) * kMinKeySize > c.end - (keys_at + 4)) {
        b.skip(c.at);
        return;
    }
    size_t at = keys_at + 4;
    for (uint32_t k = 0; k < keys; ++k) {
        if (c.end - at < kMinKeySize) {
            b.skip(c.at);
            return;
        }
        const unsigned flags = b.u16(at + 4);
        const size_t size = kMinKeySize + 4 * size_t(__builtin_popcount(flags & 0x1F)) + value_bytes;
        if (c.end - at < size) {
            b.skip(c.at);
            return;
        }
        at += size;
    }
}

// Node ids seen so far, so that a parent is always an earlier node.
struct Nodes {
    std::vector<bool> seen = std::vector<bool>(0x10000, false);
};

// Bytes of one key's value in the tracks a node of this kind has; 0 for
// tracks lib3ds does not read there.
size_t track_value_size(uint16_t node_tag, uint16_t track)
{
    switch (track) {
    case POS_TRACK_TAG:
        return node_tag == AMBIENT_NODE_TAG ? 0 : 12;
    case ROT_TRACK_TAG:
        return node_tag == OBJECT_NODE_TAG ? 16 : 0;
    case SCL_TRACK_TAG:
        return node_tag == OBJECT_NODE_TAG ? 12 : 0;
    case FOV_TRACK_TAG:
    case ROLL_TRACK_TAG:
        return node_tag == CAMERA_NODE_TAG ? 4 : 0;
    case COL_TRACK_TAG:
        return node_tag == AMBIENT_NODE_TAG || node_tag == LIGHT_NODE_TAG || node_tag == SPOTLIGHT_NODE_TAG
                   ? 12
                   : 0;
    case HOT_TRACK_TAG:
    case FALL_TRACK_TAG:
        return node_tag == SPOTLIGHT_NODE_TAG ? 4 : 0;
    default:
        return 0;
    }
}

bool is_node_tag(uint16_t id) { return id >= AMBIENT_NODE_TAG && id <= SPOTLIGHT_NODE_TAG; }

void sanitize_node(Bytes& b, const Chunk& node, Nodes& nodes, Census& census)
{
    int id = -1;
    bool has_header = false;
    for_each_chunk(b, node.data, node.end, node.at, [&](const Chunk& c) {
        has_header = has_header || c.id == NODE_HDR;
        if (c.id == NODE_ID && c.end - c.data < 2) {
            b.skip(c.at);
        } else if (c.id == NODE_ID) {
            // The "no parent" id would make every top-level node its child.
            if (b.u16(c.data) == NO_PARENT)
                b.put16(c.data, NO_PARENT - 1);
            id = b.u16(c.data);
        }
    });
    // Without an id or a header lib3ds leaves both at 0: a node that is its
    // own parent.
    if (id < 0 || !has_header) {
        b.skip(node.at);
        return;
    }
    bool dropped = false;
    const bool object = node.id == OBJECT_NODE_TAG;
    uint16_t parent = NO_PARENT;
    std::string name;
    for_each_chunk(b, node.data, node.end, node.at, [&](const Chunk& c) {
        if (dropped)
            return;
        if (!object && c.id != NODE_ID && c.id != NODE_HDR && !track_value_size(node.id, c.id)) {
            b.skip(c.at);
            return;
        }
        switch (c.id) {
        case NODE_ID:
            return;
        case PIVOT:
        case BOUNDBOX:
        case MORPH_SMOOTH:
            if (c.end - c.data < (c.id == PIVOT ? 12u : c.id == BOUNDBOX ? 24u : 4u))
                b.skip(c.at);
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
            parent = b.u16(name_end + 4);
            if (parent != NO_PARENT && (!nodes.seen[parent] || parent == id)) {
                parent = NO_PARENT;
                b.put16(name_end + 4, NO_PARENT);
            }
            name.assign(reinterpret_cast<const char*>(&b.b[c.data]), name_end - 1 - c.data);
            return;
        }
        default:
            if (const size_t value = track_value_size(node.id, c.id))
                sanitize_track(b, c, value);
            else
                b.skip(c.at);
        }
    });
    if (dropped)
        return;
    nodes.seen[size_t(id)] = true;
    ++census.nodes;
    // A parent came before, so its depth is known. Ids may repeat: the
    // deepest node of an id bounds whichever the reader links to.
    const uint32_t depth = parent == NO_PARENT ? 1 : census.depth[parent] + 1;
    census.depth[size_t(id)] = std::max(census.depth[size_t(id)], depth);
    census.deepest = std::max<uint64_t>(census.deepest, depth);
    if (object)
        census.placements.push_back(name);
}

void sanitize_keyframes(Bytes& b, const Chunk& kf, Census& census)
{
    Nodes nodes;
    for_each_chunk(b, kf.data, kf.end, kf.at, [&](const Chunk& c) {
        const size_t length = c.end - c.data;
        if (is_node_tag(c.id))
            sanitize_node(b, c, nodes, census);
        else if (c.id == KFSEG ? length < 8 : c.id == KFCURTIME ? length < 4 : c.id != KFHDR)
            b.skip(c.at);
        else if (c.id == KFHDR && (length < 2 || !b.name_end(c.data + 2, c.end, kMaxKeyframeName) ||
                                   c.end - b.name_end(c.data + 2, c.end, kMaxKeyframeName) < 4))
            b.skip(c.at);
    });
}

// The reason the file asks too much of a load; empty when it does not.
std::string exceeded(const Census& census, const Lib3dsLimits& limits)
{
    uint64_t vertices = 0;
    uint64_t faces = 0;
    if (census.placements.empty() && census.nodes == 0) {
        // Without key-frame data each mesh is placed once.
        for (const auto& mesh : census.mesh_sizes) {
            vertices += mesh.second.points;
            faces += mesh.second.faces;
        }
    }
    for (const std::string& name : census.placements) {
        const auto it = census.mesh_sizes.find(name);
        if (it == census.mesh_sizes.end())
            continue;
        vertices += it->second.points;
        faces += it->second.faces;
    }
    const struct {
        uint64_t value;
        unsigned long limit;
        const char* what;
    } checks[] = {
        {census.meshes, limits.max_meshes, "meshes"},
        {census.materials, limits.max_materials, "materials"},
        {census.nodes, limits.max_nodes, "nodes"},
        {census.deepest, limits.max_depth, "levels of nested nodes"},
        {vertices, limits.max_instanced_vertices, "placed vertices"},
        {faces, limits.max_instanced_faces, "placed faces"},
    };
    for (const auto& check : checks) {
        if (check.value > check.limit)
            return std::to_string(check.value) + " " + check.what + ", more than the limit of " +
                   std::to_string(check.limit);
    }
    return std::string();
}

} // namespace

bool sanitize_3ds(std::vector<unsigned char>& bytes, const Lib3dsLimits& limits, std::string* refusal)
{
    if (bytes.size() < kHeader)
        return false;
    Bytes b{bytes};
    if (b.u16(0) != M3DMAGIC)
        return false;
    bool ok = false;
    Census census;
    for_each_chunk(b, 0, bytes.size(), kNoOwner, [&](const Chunk& top) {
        if (ok || top.id != M3DMAGIC) {
            b.skip(top.at);
            return;
        }
        ok = true;
        for_each_chunk(b, top.data, top.end, top.at, [&](const Chunk& c) {
            if (c.id == MDATA) {
                for_each_chunk(b, c.data, c.end, c.at, [&](const Chunk& d) {
                    if (d.id == NAMED_OBJECT)
                        sanitize_named_object(b, d, census);
                    else if (d.id == MAT_ENTRY)
                        sanitize_material(b, d, census);
                    else if ((d.id != MESH_VERSION && d.id != MASTER_SCALE) || d.end - d.data < 4)
                        b.skip(d.at);
                });
            } else if (c.id == KFDATA) {
                sanitize_keyframes(b, c, census);
            } else if (c.id != M3D_VERSION || c.end - c.data < 4) {
                b.skip(c.at);
            }
        });
    });
    // lib3ds must not start on anything but a whole main chunk: a read it
    // gives up on leaves its chunk bookkeeping behind for good.
    if (!ok || b.u16(0) != M3DMAGIC)
        return false;
    const std::string why = exceeded(census, limits);
    if (!why.empty()) {
        if (refusal)
            *refusal = why;
        return false;
    }
    return true;
}

} // namespace morva
