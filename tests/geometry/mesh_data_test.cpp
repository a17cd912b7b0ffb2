// SPDX-License-Identifier: MIT
#include <morva/geometry/aligned_new.h>
#include <morva/geometry/mesh_data.h>
#include <morva/geometry/mesh_data_32.h>
#include <morva/geometry/mesh_data_64.h>
#include <morva/geometry/mesh_data_physx_cloth.h>

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace morva;

namespace {

// Returns the MeshData subclass that matches each vertex format. Any other format value gets the
// base class.
std::unique_ptr<MeshData> make_data(VERTEX_FORMAT format)
{
    switch (format) {
    case VERTEX_FORMAT_64:
        return std::make_unique<MeshData_64>();
    case VERTEX_FORMAT_32:
        return std::make_unique<MeshData_32>();
    case VERTEX_FORMAT_PHYSX_CLOTH:
        return std::make_unique<MeshData_PhysXCloth>();
    default:
        return std::make_unique<MeshData>();
    }
}

// Every vertex format, used by the loops that need only the format and not its layout table.
const VERTEX_FORMAT kFormats[] = {VERTEX_FORMAT_DEFAULT, VERTEX_FORMAT_64, VERTEX_FORMAT_32,
                                  VERTEX_FORMAT_PHYSX_CLOTH};

// The order of Attr values gives the indices into Layout::attr and kDefaultLocation.
enum Attr { POSITION, COLOR, NORMAL, UV0, UV1, TANGENT };

// Where each attribute lives in each layout: dimension (0 = absent) and
// byte offset inside the interleaved vertex.
struct AttrLayout {
    // Float count of the attribute. A value of 0 marks an attribute the layout does not store.
    unsigned int dim;
    // Byte offset from the start of one interleaved vertex.
    size_t offset;
};

struct Layout {
    VERTEX_FORMAT format;
    // Bytes per interleaved vertex, which is also the stride between vertices.
    unsigned int vertex_size;
    AttrLayout attr[6];
};

// For example, the 64-byte layout ends with a 4-float tangent at byte 48 (48 + 16 = 64). The
// 32-byte layout ends with 2 uv floats at byte 24 (24 + 8 = 32), and the default layout is six
// vec4s (6 × 16 = 96).
const Layout kLayouts[] = {
    {VERTEX_FORMAT_DEFAULT, 96, {{4, 0}, {4, 16}, {4, 32}, {4, 48}, {4, 64}, {4, 80}}},
    {VERTEX_FORMAT_64, 64, {{3, 0}, {4, 12}, {3, 28}, {2, 40}, {0, 0}, {4, 48}}},
    {VERTEX_FORMAT_32, 32, {{3, 0}, {0, 0}, {3, 12}, {2, 24}, {0, 0}, {0, 0}}},
    {VERTEX_FORMAT_PHYSX_CLOTH, 64, {{4, 0}, {4, 16}, {3, 32}, {2, 44}, {0, 0}, {3, 52}}},
};

// Each present attribute is expected at the location equal to its Attr index. Absent attributes
// are expected at -1.
const int kDefaultLocation[6] = {0, 1, 2, 3, 4, 5};

// A distinct value per attribute, so a byte found at the wrong offset shows.
vec4 sample(Attr a)
{
    // COLOR (index 1) gives base 20, so its sample is (21, 22, 23, 24). No two attributes share a
    // value.
    const float base = 10.0f * (static_cast<int>(a) + 1);
    return vec4(base + 1, base + 2, base + 3, base + 4);
}

void set_attr(MeshData& d, Attr a, unsigned long i, const vec4& v)
{
    switch (a) {
    case POSITION:
        d.set_position(i, v);
        break;
    case COLOR:
        d.set_color(i, v);
        break;
    case NORMAL:
        // Normals are written through the vec3 setter, so the sample's w never reaches the
        // storage.
        d.set_normal(i, v.get_vec3());
        break;
    case UV0:
        d.set_uv0(i, v);
        break;
    case UV1:
        d.set_uv1(i, v);
        break;
    case TANGENT:
        d.set_tangent(i, v);
        break;
    }
}

// Wraps each attribute's getters in function objects so the checks can loop over attributes
// instead of naming each one.
struct AttrAccess {
    std::function<unsigned int(MeshData&)> elt_size;
    std::function<unsigned int(MeshData&)> dim;
    std::function<unsigned int(MeshData&)> size;
    std::function<void*(MeshData&)> ptr;
    std::function<int(MeshData&)> location;
};

AttrAccess access(Attr a)
{
    // The default branch serves TANGENT, the last remaining attribute.
    switch (a) {
    case POSITION:
        return {[](MeshData& d) { return d.get_position_elt_size(); },
                [](MeshData& d) { return d.get_position_vector_dim(); },
                [](MeshData& d) { return d.get_position_size(); },
                [](MeshData& d) { return d.get_position_ptr(); },
                [](MeshData& d) { return d.get_position_attrib_location(); }};
    case COLOR:
        return {[](MeshData& d) { return d.get_color_elt_size(); },
                [](MeshData& d) { return d.get_color_vector_dim(); },
                [](MeshData& d) { return d.get_color_size(); }, [](MeshData& d) { return d.get_color_ptr(); },
                [](MeshData& d) { return d.get_color_attrib_location(); }};
    case NORMAL:
        return {[](MeshData& d) { return d.get_normal_elt_size(); },
                [](MeshData& d) { return d.get_normal_vector_dim(); },
                [](MeshData& d) { return d.get_normal_size(); },
                [](MeshData& d) { return d.get_normal_ptr(); },
                [](MeshData& d) { return d.get_normal_attrib_location(); }};
    case UV0:
        return {[](MeshData& d) { return d.get_uv0_elt_size(); },
                [](MeshData& d) { return d.get_uv0_vector_dim(); },
                [](MeshData& d) { return d.get_uv0_size(); }, [](MeshData& d) { return d.get_uv0_ptr(); },
                [](MeshData& d) { return d.get_uv0_attrib_location(); }};
    case UV1:
        return {[](MeshData& d) { return d.get_uv1_elt_size(); },
                [](MeshData& d) { return d.get_uv1_vector_dim(); },
                [](MeshData& d) { return d.get_uv1_size(); }, [](MeshData& d) { return d.get_uv1_ptr(); },
                [](MeshData& d) { return d.get_uv1_attrib_location(); }};
    default:
        return {[](MeshData& d) { return d.get_tangent_elt_size(); },
                [](MeshData& d) { return d.get_tangent_vector_dim(); },
                [](MeshData& d) { return d.get_tangent_size(); },
                [](MeshData& d) { return d.get_tangent_ptr(); },
                [](MeshData& d) { return d.get_tangent_attrib_location(); }};
    }
}

std::vector<float> floats_at(const void* base, size_t byte_offset, unsigned int count)
{
    std::vector<float> out(count);
    // Copies the bytes out instead of casting, so reading floats at an arbitrary byte offset needs
    // no alignment.
    std::memcpy(out.data(), static_cast<const unsigned char*>(base) + byte_offset, count * sizeof(float));
    return out;
}

std::vector<float> expected_floats(const vec4& v, unsigned int dim)
{
    const float all[4] = {v.x, v.y, v.z, v.w};
    // Keeps only the first dim components, for example x and y for a 2-float uv.
    return std::vector<float>(all, all + dim);
}

const Attr kAttrs[] = {POSITION, COLOR, NORMAL, UV0, UV1, TANGENT};

} // namespace

TEST(MeshData, FreshDataDefaults)
{
    for (const Layout& layout : kLayouts) {
        auto d = make_data(layout.format);
        SCOPED_TRACE(layout.format);
        EXPECT_EQ(d->get_vertex_format(), layout.format);
        // New data uses separate arrays and a 32-bit index width until faces are allocated.
        EXPECT_TRUE(d->has_separate_vertex_arrays());
        EXPECT_EQ(d->index_width, 32u);
        EXPECT_TRUE(d->get_use_generic_vertex_attribs_state());
        EXPECT_EQ(d->get_num_vertices(), 0u);
        // Nothing holds a fresh record, so its count is 0.
        EXPECT_EQ(d->get_ref(), 0);
        EXPECT_EQ(d->get_vertex_elt_size(), layout.vertex_size);
        EXPECT_TRUE(d->check_thread());
        for (Attr a : kAttrs) {
            const int expected = layout.attr[a].dim ? kDefaultLocation[a] : -1;
            EXPECT_EQ(access(a).location(*d), expected) << "attribute " << a;
        }
        // Instance attributes take locations 6 to 10, after the six vertex attributes.
        EXPECT_EQ(d->instance_positions.location, 6);
        EXPECT_EQ(d->instance_rotations.location, 7);
        EXPECT_EQ(d->instance_scales.location, 8);
        EXPECT_EQ(d->instance_colors.location, 9);
        EXPECT_EQ(d->instance_miscs.location, 10);
    }
}

TEST(MeshData, AttributeTableOfEveryLayout)
{
    const size_t n = 5;
    for (const Layout& layout : kLayouts) {
        auto d = make_data(layout.format);
        ASSERT_EQ(d->alloc_vertex_data(n), 1);
        for (Attr a : kAttrs) {
            SCOPED_TRACE(testing::Message() << "format " << layout.format << " attribute " << a);
            const unsigned int dim = layout.attr[a].dim;
            AttrAccess acc = access(a);
            EXPECT_EQ(acc.dim(*d), dim);
            // Sizes are 4 bytes per float. For uv0 in the 64-byte layout, dim 2 gives an element
            // of 8 bytes and 8 × 5 = 40 bytes in all.
            EXPECT_EQ(acc.elt_size(*d), dim * 4);
            EXPECT_EQ(acc.size(*d), dim * 4 * n);
            // A separate array exists exactly when the layout stores that attribute.
            EXPECT_EQ(acc.ptr(*d) != nullptr, dim != 0);
        }
    }
}

TEST(MeshData, InterleavedByteOffsetsOfEveryLayout)
{
    for (const Layout& layout : kLayouts) {
        auto d = make_data(layout.format);
        // Switching to interleaved storage must happen before allocating, so that one vertex block
        // is made.
        d->separate_arrays = false;
        ASSERT_EQ(d->alloc_vertex_data(3), 1);
        for (Attr a : kAttrs) {
            // Writes go to vertex 2, so a wrong stride would move every offset.
            set_attr(*d, a, 2, sample(a));
        }
        const void* base = d->get_vertex_ptr();
        ASSERT_NE(base, nullptr);
        for (Attr a : kAttrs) {
            SCOPED_TRACE(testing::Message() << "format " << layout.format << " attribute " << a);
            // Interleaved mode has no per-attribute arrays, so each getter returns null.
            EXPECT_EQ(access(a).ptr(*d), nullptr) << "no separate arrays in interleaved mode";
            const unsigned int dim = layout.attr[a].dim;
            if (dim == 0) {
                continue;
            }
            // For example, the normal in the 64-byte layout sits at 2 × 64 + 28 = 156.
            const size_t offset = 2 * layout.vertex_size + layout.attr[a].offset;
            std::vector<float> expected = expected_floats(sample(a), dim);
            if (a == NORMAL && dim == 4) {
                expected[3] = 0.0f; // the base layout stores normals with w = 0
            }
            EXPECT_EQ(floats_at(base, offset, dim), expected);
        }
    }
}

TEST(MeshData, SeparateArrayOffsetsOfEveryLayout)
{
    for (const Layout& layout : kLayouts) {
        auto d = make_data(layout.format);
        ASSERT_EQ(d->alloc_vertex_data(4), 1);
        // The interleaved pointer is null while separate arrays are in use.
        EXPECT_EQ(d->get_vertex_ptr(), nullptr);
        for (Attr a : kAttrs) {
            set_attr(*d, a, 3, sample(a));
        }
        for (Attr a : kAttrs) {
            SCOPED_TRACE(testing::Message() << "format " << layout.format << " attribute " << a);
            const unsigned int dim = layout.attr[a].dim;
            if (dim == 0) {
                continue;
            }
            std::vector<float> expected = expected_floats(sample(a), dim);
            if (a == NORMAL && dim == 4) {
                expected[3] = 0.0f;
            }
            // In a separate array, vertex 3 starts at 3 × dim × 4 bytes. For a 2-float uv that is
            // 24.
            EXPECT_EQ(floats_at(access(a).ptr(*d), 3 * dim * 4, dim), expected);
        }
    }
}

TEST(MeshData, ConversionsAtTheStorageType)
{
    MeshData base;
    base.separate_arrays = false;
    ASSERT_EQ(base.alloc_vertex_data(2), 1);
    base.set_position(1, vec3(1, 2, 3));
    base.set_normal(1, vec3(4, 5, 6));
    const Vertex* v = base.get_vertex(1);
    ASSERT_NE(v, nullptr);
    // A vec3 position is widened with w = 1, and a vec3 normal with w = 0.
    EXPECT_EQ(v->position, vec4(1, 2, 3, 1));
    EXPECT_EQ(v->normal, vec4(4, 5, 6, 0));

    MeshData_64 d64;
    ASSERT_EQ(d64.alloc_vertex_data(2), 1);
    d64.set_uv0(1, vec4(0.25f, 0.5f, 7, 9));
    // The 64-byte layout keeps two uv floats, so z and w read back as 0 and 1 whatever was passed.
    EXPECT_EQ(d64.get_uv0(1), vec4(0.25f, 0.5f, 0, 1));
    d64.set_position(1, vec4(1, 2, 3, 9));
    // Position keeps three floats, so the 9 given as w comes back as 1.
    EXPECT_EQ(d64.get_position_4f(1), vec4(1, 2, 3, 1));
    // get_vertex gives no pointer here. get_vertex_v2 instead builds a full Vertex by value,
    // leaving attributes this layout lacks equal to vec4().
    EXPECT_EQ(d64.get_vertex(1), nullptr);
    const Vertex widened = d64.get_vertex_v2(1);
    EXPECT_EQ(widened.position, vec4(1, 2, 3, 1));
    EXPECT_EQ(widened.uv0, vec4(0.25f, 0.5f, 0, 1));
    EXPECT_EQ(widened.uv1, vec4());

    MeshData_PhysXCloth cloth;
    ASSERT_EQ(cloth.alloc_vertex_data(1), 1);
    cloth.set_position(0, vec3(1, 2, 3));
    EXPECT_EQ(cloth.get_position_4f(0), vec4(1, 2, 3, 1));
    cloth.set_tangent(0, vec4(1, 2, 3, 4));
    // The cloth tangent keeps three floats, so w reads back as 1.
    EXPECT_EQ(cloth.get_tangent(0), vec4(1, 2, 3, 1));
}

TEST(MeshData, MissingAttributesReadDefaultAndIgnoreWrites)
{
    MeshData_32 d;
    ASSERT_EQ(d.alloc_vertex_data(2), 1);
    d.set_color(0, vec4(1, 2, 3, 4));
    d.set_uv1(0, vec4(1, 2, 3, 4));
    d.set_tangent(0, vec4(1, 2, 3, 4));
    // The 32-byte layout has no colour, uv1 or tangent. Reads return (0, 0, 0, 1) and writes
    // neither store anything nor raise a flag.
    EXPECT_EQ(d.get_color(0), vec4(0, 0, 0, 1));
    EXPECT_EQ(d.get_uv1(0), vec4(0, 0, 0, 1));
    EXPECT_EQ(d.get_tangent(0), vec4(0, 0, 0, 1));
    EXPECT_FALSE(d.colors_dirty || d.uv1_dirty || d.tangents_dirty);
}

TEST(MeshData, EveryWriterRaisesItsOwnDirtyFlag)
{
    struct Case {
        const char* name;
        std::function<void(MeshData&)> write;
        std::function<bool(MeshData&)> flag;
    };
    const Case cases[] = {
        {"position3", [](MeshData& d) { d.set_position(1, vec3(1, 2, 3)); },
         [](MeshData& d) { return d.positions_dirty; }},
        {"position4", [](MeshData& d) { d.set_position(1, vec4(1, 2, 3, 1)); },
         [](MeshData& d) { return d.positions_dirty; }},
        {"normal", [](MeshData& d) { d.set_normal(1, vec3(0, 1, 0)); },
         [](MeshData& d) { return d.normals_dirty; }},
        {"color", [](MeshData& d) { d.set_color(1, vec4(1, 0, 0, 1)); },
         [](MeshData& d) { return d.colors_dirty; }},
        {"uv0", [](MeshData& d) { d.set_uv0(1, vec4(1, 0, 0, 1)); }, [](MeshData& d) { return d.uv0_dirty; }},
        {"uv1", [](MeshData& d) { d.set_uv1(1, vec4(1, 0, 0, 1)); }, [](MeshData& d) { return d.uv1_dirty; }},
        {"tangent", [](MeshData& d) { d.set_tangent(1, vec4(1, 0, 0, 1)); },
         [](MeshData& d) { return d.tangents_dirty; }},
        {"face", [](MeshData& d) { d.set_face(0, 0, 1, 2); }, [](MeshData& d) { return d.faces_dirty; }},
        {"user", [](MeshData& d) { d.set_user_attrib(0, 1, vec4(1, 2, 3, 4)); },
         [](MeshData& d) { return d.user_attribs[0].dirty; }},
    };
    auto any_flag = [](MeshData& d) {
        return d.positions_dirty || d.normals_dirty || d.colors_dirty || d.uv0_dirty || d.uv1_dirty ||
               d.tangents_dirty || d.faces_dirty || d.user_attribs[0].dirty;
    };
    for (bool separate : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (separate ? " separate" : " interleaved"));
            MeshData d;
            d.separate_arrays = separate;
            // Allocates 2 vertices and one user attribute, so the user writer has an array to set.
            ASSERT_EQ(d.alloc_vertex_data_v2(2, 1), 1);
            // One face, with no forced 32-bit width, so set_face has a slot.
            ASSERT_EQ(d.alloc_face_data(1, false), 1);
            EXPECT_FALSE(any_flag(d));
            c.write(d);
            EXPECT_TRUE(c.flag(d));
            // Exactly that one flag: clear it and nothing else may remain.
            d.positions_dirty = d.normals_dirty = d.colors_dirty = false;
            d.uv0_dirty = d.uv1_dirty = d.tangents_dirty = d.faces_dirty = false;
            d.user_attribs[0].dirty = false;
            c.write(d);
            // The bools add up as 0 or 1 each, so a writer that raised two flags would sum to 2.
            int raised = d.positions_dirty + d.normals_dirty + d.colors_dirty + d.uv0_dirty + d.uv1_dirty +
                         d.tangents_dirty + d.faces_dirty + d.user_attribs[0].dirty;
            EXPECT_EQ(raised, 1);
        }
    }
}

TEST(MeshData, IndexAtOrPastCountIsIgnored)
{
    for (VERTEX_FORMAT format : kFormats) {
        for (bool separate : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "format " << format << (separate ? " separate" : " interleaved"));
            auto d = make_data(format);
            d->separate_arrays = separate;
            ASSERT_EQ(d->alloc_vertex_data_v2(3, 1), 1);
            for (Attr a : kAttrs) {
                // Index 3 equals the vertex count, and 1000000 is far past it. Both must be
                // dropped in every format and layout.
                set_attr(*d, a, 3, vec4(9, 9, 9, 9));
                set_attr(*d, a, 1000000, vec4(9, 9, 9, 9));
            }
            d->set_user_attrib(0, 3, vec4(9, 9, 9, 9));
            // Attribute index 1 is past the single user attribute.
            d->set_user_attrib(1, 0, vec4(9, 9, 9, 9));
            EXPECT_FALSE(d->positions_dirty || d->normals_dirty || d->colors_dirty || d->uv0_dirty ||
                         d->uv1_dirty || d->tangents_dirty || d->user_attribs[0].dirty);
            EXPECT_EQ(d->get_vertex(3), nullptr);
            EXPECT_EQ(d->get_position_4f(3), vec4());
            EXPECT_EQ(d->get_color(3), vec4());
            EXPECT_EQ(d->get_uv0(1000000), vec4());
            EXPECT_EQ(d->get_user_attrib(0, 3), vec4());
            EXPECT_EQ(d->get_user_attrib(1, 0), vec4());
            // Asking for a missing user attribute's location returns -1.
            EXPECT_EQ(d->get_user_attrib_location(1), -1);
            const Vertex v = d->get_vertex_v2(3);
            EXPECT_EQ(v.position, vec4());
            EXPECT_EQ(v.normal, vec4());
        }
    }
}

TEST(MeshData, AlignedAllocationAlignsEveryArray)
{
    // Covers alignments from 16 bytes up to 4096.
    for (int alignment : {16, 32, 64, 4096}) {
        for (const Layout& layout : kLayouts) {
            for (bool separate : {true, false}) {
                SCOPED_TRACE(testing::Message() << "align " << alignment << " format " << layout.format
                                                << (separate ? " separate" : " interleaved"));
                auto d = make_data(layout.format);
                d->alignment = alignment;
                d->separate_arrays = separate;
                ASSERT_EQ(d->alloc_vertex_data_v2(7, 2), 1);
                std::vector<const void*> arrays;
                if (separate) {
                    for (Attr a : kAttrs) {
                        if (void* p = access(a).ptr(*d)) {
                            arrays.push_back(p);
                        }
                    }
                } else {
                    arrays.push_back(d->get_vertex_ptr());
                }
                // User attribute arrays are checked only for the default format.
                if (layout.format == VERTEX_FORMAT_DEFAULT) {
                    arrays.push_back(d->user_attribs[0].data);
                    arrays.push_back(d->user_attribs[1].data);
                    // The raw block behind each aligned array is kept so that it, and not the
                    // aligned pointer, can be released.
                    EXPECT_NE(d->user_attribs[1].raw, nullptr);
                }
                for (const void* p : arrays) {
                    ASSERT_NE(p, nullptr);
                    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
                }
                // Writes land in the aligned arrays; the raw blocks are what
                // gets freed (the sanitizer build checks the release).
                d->set_position(6, vec3(1, 2, 3));
                EXPECT_EQ(d->get_position(6).z, 3.0f);
                // The free reports 1 because arrays existed.
                EXPECT_EQ(d->free_vertex_data(), 1);
            }
        }
    }
}

TEST(AlignedNew, RoundsUpAndKeepsRawBlock)
{
    unsigned char* raw = nullptr;
    vec4* v = AlignedNew_vec4(5, 64, &raw);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % 64, 0u);
    // The aligned pointer lies inside the raw block, less than one alignment (64 bytes) past its
    // start.
    EXPECT_GE(reinterpret_cast<unsigned char*>(v), raw);
    EXPECT_LT(reinterpret_cast<unsigned char*>(v), raw + 64);
    for (int i = 0; i < 5; ++i) {
        // vec4 elements start at (0, 0, 0, 1).
        EXPECT_EQ(v[i], vec4(0, 0, 0, 1));
    }
    // Deleting sets both the aligned pointer and the raw pointer to null.
    AlignedDelete_vec4(&v, 5, &raw);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(raw, nullptr);

    uint32_t* u = AlignedNew_u32(3, 32, &raw);
    ASSERT_NE(u, nullptr);
    // u32 elements start at zero.
    EXPECT_EQ(u[0] + u[1] + u[2], 0u);
    AlignedDelete_u32(&u, 3, &raw);

    // size_t max / 4 elements of 8-byte vec2 cannot be sized in size_t. The call returns null and
    // leaves raw null.
    EXPECT_EQ(AlignedNew_vec2(std::numeric_limits<size_t>::max() / 4, 16, &raw), nullptr);
    EXPECT_EQ(raw, nullptr);
}

TEST(MeshData, FacesOf16And32Bits)
{
    struct Case {
        unsigned long vertices;
        bool force;
        unsigned int width;
    };
    // Up to 65535 vertices use 16-bit indices. 65536 vertices need 32 bits, and forcing gives 32
    // bits even for 3 vertices.
    const Case cases[] = {{3, false, 16}, {65535, false, 16}, {65536, false, 32}, {3, true, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertices << " vertices, forced " << c.force);
        MeshData d;
        ASSERT_EQ(d.alloc_vertex_data(c.vertices), 1);
        ASSERT_EQ(d.alloc_face_data(100, c.force), 1);
        EXPECT_EQ(d.index_width, c.width);
        EXPECT_EQ(d.num_faces, 100u);
        EXPECT_EQ(d.faces_u16 != nullptr, c.width == 16);
        EXPECT_EQ(d.faces_u32 != nullptr, c.width == 32);
        ASSERT_NE(d.face_normals, nullptr);
        // Face normals start at (0, 0, 0, 1).
        EXPECT_EQ(d.face_normals[99], vec4(0, 0, 0, 1));
        // 65535 is the largest index that fits in 16 bits, so both widths must store it exactly.
        EXPECT_EQ(d.set_face(99, 1, 2, 65535), 1);
        uint32_t a = 0, b = 0, cc = 0;
        EXPECT_EQ(d.get_face(99, &a, &b, &cc), 1);
        EXPECT_EQ(a, 1u);
        EXPECT_EQ(b, 2u);
        EXPECT_EQ(cc, 65535u);
        // Null outputs are allowed. The face index is still checked, and the call returns 1.
        EXPECT_EQ(d.get_face(99, nullptr, nullptr, nullptr), 1);
        // Face 100 equals the face count, so both set and get refuse it.
        EXPECT_EQ(d.set_face(100, 0, 0, 0), 0);
        EXPECT_EQ(d.get_face(100, &a, &b, &cc), 0);
        const unsigned char* bytes = c.width == 16 ? reinterpret_cast<const unsigned char*>(d.faces_u16)
                                                   : reinterpret_cast<const unsigned char*>(d.faces_u32);
        // A face is three indices, so 3 × 2 = 6 bytes at 16 bits and 3 × 4 = 12 bytes at 32 bits.
        const size_t stride = c.width == 16 ? 6 : 12;
        if (c.width == 16) {
            uint16_t third;
            // The third index of face 99 starts at 99 × 6 + 4 bytes.
            std::memcpy(&third, bytes + 99 * stride + 4, 2);
            EXPECT_EQ(third, 65535);
        } else {
            uint32_t third;
            std::memcpy(&third, bytes + 99 * stride + 8, 4);
            EXPECT_EQ(third, 65535u);
        }
        d.free_face_data();
        EXPECT_EQ(d.num_faces, 0u);
        EXPECT_EQ(d.faces_u16, nullptr);
    }
}

TEST(MeshData, CopyBetweenDifferentFormatsIsRefused)
{
    MeshData base;
    MeshData_32 small;
    ASSERT_EQ(base.alloc_vertex_data(4), 1);
    ASSERT_EQ(small.alloc_vertex_data(2), 1);
    // Copies between different vertex formats are refused in both directions.
    EXPECT_EQ(small.copy_vertex_data(&base), 0);
    EXPECT_EQ(base.copy_vertex_data(&small), 0);
    EXPECT_EQ(small.get_num_vertices(), 2u) << "a refused copy leaves the target as it was";
    EXPECT_EQ(base.copy_vertex_data(nullptr), 0);
    MeshData empty;
    // A source with no vertices is refused too.
    EXPECT_EQ(base.copy_vertex_data(&empty), 0);
}

TEST(MeshData, CopyWithinAFormatCopiesBytes)
{
    for (const Layout& layout : kLayouts) {
        for (bool separate : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "format " << layout.format << (separate ? " separate" : " interleaved"));
            auto src = make_data(layout.format);
            src->separate_arrays = separate;
            ASSERT_EQ(src->alloc_vertex_data(3), 1);
            for (Attr a : kAttrs) {
                set_attr(*src, a, 2, sample(a));
            }
            auto dst = make_data(layout.format);
            // The target starts with 10 vertices and ends with the source's 3, taking the source's
            // layout.
            ASSERT_EQ(dst->alloc_vertex_data(10), 1);
            ASSERT_EQ(dst->copy_vertex_data(src.get()), 1);
            EXPECT_EQ(dst->get_num_vertices(), 3u);
            EXPECT_EQ(dst->has_separate_vertex_arrays(), separate);
            EXPECT_EQ(dst->get_vertex_v2(2).position.x, src->get_vertex_v2(2).position.x);
            const Vertex a = dst->get_vertex_v2(2);
            const Vertex b = src->get_vertex_v2(2);
            // The widened vertices must match byte for byte, including attributes the format
            // lacks.
            EXPECT_EQ(std::memcmp(&a, &b, sizeof(Vertex)), 0);
        }
    }
}

TEST(MeshData, FailedVertexAllocationResetsCountsAndLogs)
{
    // Records log lines so the failure messages can be counted below.
    morva_test::LogCapture log;
    // A vertex count this large cannot be allocated in any layout.
    const unsigned long huge = std::numeric_limits<size_t>::max() / 4;
    for (VERTEX_FORMAT format : kFormats) {
        for (int alignment : {0, 16}) {
            for (bool separate : {true, false}) {
                SCOPED_TRACE(testing::Message() << "format " << format << " align " << alignment
                                                << (separate ? " separate" : " interleaved"));
                auto d = make_data(format);
                d->alignment = alignment;
                d->separate_arrays = separate;
                // The successful allocation first means the failed one must also drop the earlier
                // arrays and counts.
                ASSERT_EQ(d->alloc_vertex_data(4), 1);
                EXPECT_EQ(d->alloc_vertex_data(huge), 0);
                EXPECT_EQ(d->get_num_vertices(), 0u);
                EXPECT_EQ(d->draw_end_vertex, 0u);
                EXPECT_EQ(d->vertex_particles, nullptr);
                EXPECT_EQ(d->get_position_size(), 0u);
                EXPECT_EQ(d->get_position_4f(0), vec4());
                // A write after the failure hits no arrays and must be ignored.
                d->set_position(0, vec3(1, 2, 3));
                // Nothing is left to free, so the call returns 0.
                EXPECT_EQ(d->free_vertex_data(), 0);
            }
        }
    }
    size_t base_lines = 0;
    for (const std::string& text : log.texts()) {
        // rfind at position 0 is a starts-with test. It matches lines whose fixed prefix is
        // followed by the error text.
        if (text.rfind("Mesh data allocation failed - " + std::to_string(huge) +
                           " vertices required - error: ",
                       0) == 0) {
            ++base_lines;
        }
    }
    // 4 = 2 alignments × 2 layouts, so this line comes only from the runs of one format.
    EXPECT_EQ(base_lines, 4u);
    for (const char* variant : {"MeshData_64", "MeshData_32", "MeshData_PhysXCloth"}) {
        size_t lines = 0;
        for (const std::string& text : log.texts()) {
            if (text.rfind(std::string(variant) + "::alloc_vertex_data() - exception: ", 0) == 0) {
                ++lines;
            }
        }
        // Each subclass writes its own exception line once per alignment and layout pair, 4 times
        // in all.
        EXPECT_EQ(lines, 4u) << variant;
    }
}

TEST(MeshData, FailedFaceAllocationResetsCount)
{
    MeshData d;
    ASSERT_EQ(d.alloc_vertex_data(3), 1);
    std::string error;
    EXPECT_EQ(d.alloc_face_data(std::numeric_limits<size_t>::max() / 4, false, &error), 0);
    EXPECT_EQ(d.num_faces, 0u);
    EXPECT_EQ(d.faces_u16, nullptr);
    // The failure fills the caller's error string.
    EXPECT_FALSE(error.empty());
    // With no faces left, set_face refuses index 0.
    EXPECT_EQ(d.set_face(0, 0, 1, 2), 0);
}

TEST(MeshData, FreeTwiceAndReallocate)
{
    MeshData d;
    ASSERT_EQ(d.alloc_vertex_data_v2(4, 2), 1);
    EXPECT_EQ(d.num_user_attribs, 2u);
    EXPECT_TRUE(d.user_attribs_present);
    // A second allocation replaces the first without leaking it.
    ASSERT_EQ(d.alloc_vertex_data(6), 1);
    EXPECT_EQ(d.num_user_attribs, 0u);
    EXPECT_EQ(d.draw_end_vertex, 6u);
    ASSERT_NE(d.vertex_particles, nullptr);
    // The per-vertex particle array is allocated too, with elements set to (0, 0, 0, 1).
    EXPECT_EQ(d.vertex_particles[5], vec4(0, 0, 0, 1));
    EXPECT_EQ(d.free_vertex_data(), 1);
    // The second free finds nothing and returns 0.
    EXPECT_EQ(d.free_vertex_data(), 0);
    EXPECT_EQ(d.get_num_vertices(), 0u);
    EXPECT_EQ(d.vertex_particles, nullptr);
}

TEST(MeshData, UserAttributes)
{
    MeshData d;
    ASSERT_EQ(d.alloc_vertex_data_v2(3, 2), 1);
    // Each user attribute holds one value per vertex.
    EXPECT_EQ(d.user_attribs[1].count, 3u);
    // User attribute locations start at -1 until set.
    EXPECT_EQ(d.get_user_attrib_location(0), -1);
    d.set_user_attrib_location(1, 9);
    EXPECT_EQ(d.get_user_attrib_location(1), 9);
    d.set_user_attrib(1, 2, vec4(1, 2, 3, 4));
    EXPECT_EQ(d.get_user_attrib(1, 2), vec4(1, 2, 3, 4));
    EXPECT_EQ(d.get_user_attrib(0, 2), vec4(0, 0, 0, 1));
    // Zero is refused with 0, and the existing arrays and values are kept.
    EXPECT_EQ(d.alloc_user_vertex_attribs(0), 0);
    EXPECT_EQ(d.num_user_attribs, 2u) << "zero keeps the existing arrays";
    EXPECT_EQ(d.get_user_attrib(1, 2), vec4(1, 2, 3, 4));
}

// Attribute locations can be set before any vertex data exists.
TEST(MeshData, AttributeLocationsReachSeparateArrays)
{
    MeshData d;
    d.set_normal_attrib_location(7);
    EXPECT_EQ(d.get_normal_attrib_location(), 7);
    d.set_tangent_attrib_location(-1);
    EXPECT_EQ(d.get_tangent_attrib_location(), -1);
}

TEST(MeshData, ReferenceCountStopsAtZero)
{
    MeshData d;
    // Decrementing at 0 leaves the count at 0 instead of going negative.
    d.dec_ref();
    EXPECT_EQ(d.get_ref(), 0);
    d.inc_ref();
    d.inc_ref();
    d.dec_ref();
    EXPECT_EQ(d.get_ref(), 1);
}

TEST(MeshData, QuadEdgesSubsetsAndInstances)
{
    MeshData d;
    ASSERT_EQ(d.alloc_quad_edge_data(8), 1);
    EXPECT_EQ(d.num_quad_edge_indices, 8u);
    d.quad_edge_indices[7] = 3;
    d.render_wireframe_quads = true;
    d.quad_edge_upload_needed = true;
    // Allocating again replaces the previous quad-edge array with the new size.
    ASSERT_EQ(d.alloc_quad_edge_data(4), 1);
    EXPECT_EQ(d.num_quad_edge_indices, 4u);
    // Freeing also clears the wireframe and upload flags.
    d.free_quad_edge_data();
    EXPECT_FALSE(d.render_wireframe_quads);
    EXPECT_FALSE(d.quad_edge_upload_needed);
    EXPECT_EQ(d.num_quad_edge_indices, 0u);
    EXPECT_EQ(d.quad_edge_indices, nullptr);

    ASSERT_EQ(d.alloc_subsets(3), 1);
    EXPECT_EQ(d.num_subsets, 3u);
    EXPECT_EQ(d.subsets[2].first_face, 0u);
    // A new subset starts at face 0 with last_face -1 and material 0.
    EXPECT_EQ(d.subsets[2].last_face, -1);
    EXPECT_EQ(d.subsets[2].material_id, 0u);

    // A count of zero instances is refused with 0.
    EXPECT_EQ(d.alloc_instance_arrays(0, true, true, true, true, true, 0), 0);
    // Five instances with 32-byte alignment. Positions and colours are requested, and rotations
    // are not.
    ASSERT_EQ(d.alloc_instance_arrays(5, true, false, false, true, false, 32), 1);
    EXPECT_EQ(d.num_instances, 5u);
    ASSERT_NE(d.instance_positions.data, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d.instance_positions.data) % 32, 0u);
    EXPECT_EQ(d.instance_positions.data[4], vec4(0, 0, 0, 1));
    EXPECT_EQ(d.instance_rotations.data, nullptr);
    EXPECT_EQ(d.instance_colors.count, 5u);
    // 5 instances × 16 bytes per vec4 = 80 bytes.
    EXPECT_EQ(d.instance_colors.get_size(), 80u);
    d.free_instance_arrays();
    EXPECT_EQ(d.num_instances, 0u);
    EXPECT_EQ(d.instance_positions.data, nullptr);
}
