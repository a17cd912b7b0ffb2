// SPDX-License-Identifier: MIT
#include "mesh_gl_support.h"

#include <morva/geometry/mesh_data.h>

#include <memory>
#include <string>

using namespace morva;
using namespace morva_test;

namespace {

// One vertex layout under test: the format, separate or interleaved arrays, and 32-bit or 16-bit
// indices.
struct LayoutCase {
    VERTEX_FORMAT format;
    bool separate;
    bool index_32bit;
};

std::string case_name(const LayoutCase& c)
{
    return std::string(format_name(c.format)) + (c.separate ? " separate" : " interleaved") +
           (c.index_32bit ? " 32-bit" : " 16-bit");
}

// 4 formats * 2 array layouts * 2 index widths = 16 cases.
std::vector<LayoutCase> every_layout()
{
    std::vector<LayoutCase> cases;
    for (VERTEX_FORMAT f :
         {VERTEX_FORMAT_DEFAULT, VERTEX_FORMAT_64, VERTEX_FORMAT_32, VERTEX_FORMAT_PHYSX_CLOTH}) {
        for (bool separate : {true, false}) {
            for (bool wide : {false, true}) {
                cases.push_back({f, separate, wide});
            }
        }
    }
    return cases;
}

// Used only on the client-array path; SHOW_USER and any other value count as present.
bool has_attribute(MeshData& data, Shown what)
{
    switch (what) {
    case SHOW_COLOR:
        return data.get_color_vector_dim() > 0;
    case SHOW_NORMAL:
        return data.get_normal_vector_dim() > 0;
    case SHOW_UV0:
        return data.get_uv0_vector_dim() > 0;
    case SHOW_UV1:
        return data.get_uv1_vector_dim() > 0;
    case SHOW_TANGENT:
        return data.get_tangent_vector_dim() > 0;
    default:
        return true;
    }
}

// Draws the two known triangles once per shown attribute and checks the
// colour inside each triangle and the background outside both. Missing
// attributes are checked only where their value is defined (generic
// attributes left unbound read (0, 0, 0, 1)).
void check_every_layout(RendererOpenGL* renderer, ShowProgram& program, bool generic)
{
    const Shown shown[] = {SHOW_COLOR, SHOW_NORMAL, SHOW_UV0, SHOW_UV1, SHOW_TANGENT, SHOW_USER};
    for (const LayoutCase& c : every_layout()) {
        SCOPED_TRACE(case_name(c));
        std::unique_ptr<MeshData> data = make_mesh_data(c.format);
        fill_two_triangles(*data, c.separate, c.index_32bit);
        data->set_use_generic_vertex_attribs_state(generic);
        // index_width must follow the 32-bit flag given to fill_two_triangles.
        ASSERT_EQ(data->index_width, c.index_32bit ? 32u : 16u);
        for (Shown what : shown) {
            SCOPED_TRACE("shown attribute " + std::to_string(what));
            // With client arrays a missing attribute has no defined value, so it is skipped.
            // Generic attributes read the default (0, 0, 0, 1) and are checked.
            if (!generic && !has_attribute(*data, what)) {
                continue;
            }
            program.show(what);
            ASSERT_EQ(draw_frame(renderer, *data), 1);
            // Vertex 0 belongs to triangle 0 and vertex 3 to triangle 1, so each interior is
            // compared with the value stored for that vertex.
            EXPECT_TRUE(pixel_near(read_pixel(kInsideTriangle0.x, kInsideTriangle0.y),
                                   shade(stored_value(*data, what, 0)), 2));
            EXPECT_TRUE(pixel_near(read_pixel(kInsideTriangle1.x, kInsideTriangle1.y),
                                   shade(stored_value(*data, what, 3)), 2));
            // Outside probes must be exactly black, with tolerance 0.
            for (const Probe& p : kOutside) {
                EXPECT_TRUE(pixel_near(read_pixel(p.x, p.y), Rgba{0, 0, 0, 255}, 0)) << p.x << "," << p.y;
            }
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Each mesh is killed, so the next case starts with new buffers.
        EXPECT_EQ(renderer->vertex_buffer_kill(data.get()), 1);
    }
}

class MeshDrawProfileTest : public GlProfileTest {};
class MeshDrawClientArrayTest : public GlTest {};

// Generic attributes, once per profile.
TEST_P(MeshDrawProfileTest, GenericAttributesDrawEveryLayout)
{
    ShowProgram program(profile(), false);
    ASSERT_TRUE(program.ok()) << program.error();
    check_every_layout(renderer(), program, true);
}

TEST_F(MeshDrawClientArrayTest, ClientArraysDrawEveryLayout)
{
    // The client-array cases use a compatibility-profile program built with the second flag set to
    // true.
    ShowProgram program(GlProfile::compatibility, true);
    ASSERT_TRUE(program.ok()) << program.error();
    check_every_layout(renderer(), program, false);
}

// Four triangles, one per quadrant, each coloured by its own face.
void fill_quadrant_triangles(MeshData& data, bool index_32bit)
{
    // Corner q is the right-angle vertex of quadrant q's triangle, whose legs are 0.8 long. Each
    // face's green channel is 0.2 * (q + 1), from 0.2 to 0.8, so the quadrants differ.
    const vec2 corners[4] = {vec2(-0.9f, -0.9f), vec2(0.1f, -0.9f), vec2(-0.9f, 0.1f), vec2(0.1f, 0.1f)};
    data.alloc_vertex_data(12);
    for (unsigned long q = 0; q < 4; ++q) {
        const vec2 c = corners[q];
        data.set_position(q * 3 + 0, vec3(c.x, c.y, 0));
        data.set_position(q * 3 + 1, vec3(c.x + 0.8f, c.y, 0));
        data.set_position(q * 3 + 2, vec3(c.x, c.y + 0.8f, 0));
        for (unsigned long k = 0; k < 3; ++k) {
            data.set_color(q * 3 + k, vec4(1.0f, 0.2f * static_cast<float>(q + 1), 0.0f, 1.0f));
        }
    }
    data.alloc_face_data(4, index_32bit);
    for (unsigned long f = 0; f < 4; ++f) {
        // Face f uses vertices 3f to 3f + 2, so face q is drawn in quadrant q.
        data.set_face(f, f * 3, f * 3 + 1, f * 3 + 2);
    }
}

// Inside the triangle of quadrant q.
Probe quadrant_probe(int q) { return Probe{px(q % 2 ? 0.25f : -0.75f), px(q / 2 ? 0.25f : -0.75f)}; }

TEST_P(MeshDrawProfileTest, SubsetsDrawOnlyTheirFaces)
{
    ShowProgram program(profile(), false);
    ASSERT_TRUE(program.ok()) << program.error();
    program.show(SHOW_COLOR);
    // first_face to last_face is inclusive: 1..2 draws faces 1 and 2, 0..0 only face 0, 0..-1
    // nothing, and 2..40 stops at face 3.
    struct Case {
        int32_t first;
        int32_t last;
        bool drawn[4];
    };
    // The last one reaches past the faces: it stops at the last face.
    const Case cases[] = {{1, 2, {false, true, true, false}},
                          {0, 0, {true, false, false, false}},
                          {3, 3, {false, false, false, true}},
                          {0, -1, {false, false, false, false}},
                          {2, 40, {false, false, true, true}}};
    for (bool wide : {false, true}) {
        std::unique_ptr<MeshData> data = make_mesh_data(VERTEX_FORMAT_DEFAULT);
        fill_quadrant_triangles(*data, wide);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(wide ? "32-bit " : "16-bit ") + std::to_string(c.first) + ".." +
                         std::to_string(c.last));
            MaterialSubset subset;
            subset.first_face = static_cast<uint32_t>(c.first);
            subset.last_face = c.last;
            // The subset is a local, so the pointer is cleared right after the draw and the mesh
            // never keeps it.
            data->current_subset = &subset;
            ASSERT_EQ(draw_frame(renderer(), *data), 1);
            data->current_subset = nullptr;
            for (int q = 0; q < 4; ++q) {
                const Probe p = quadrant_probe(q);
                // Drawn quadrants show their face's colour, read from vertex 3q; the rest show
                // background black.
                const Rgba expected = c.drawn[q] ? shade(data->get_color(q * 3)) : Rgba{0, 0, 0, 255};
                EXPECT_TRUE(pixel_near(read_pixel(p.x, p.y), expected, 2)) << "quadrant " << q;
            }
        }
        // Without a subset every face is drawn again.
        ASSERT_EQ(draw_frame(renderer(), *data), 1);
        for (int q = 0; q < 4; ++q) {
            const Probe p = quadrant_probe(q);
            EXPECT_TRUE(pixel_near(read_pixel(p.x, p.y), shade(data->get_color(q * 3)), 2)) << q;
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// A small triangle in the lower left; instance positions move copies of
// it to the right by 0.5 each.
void fill_instanced_triangle(MeshData& data, bool indexed, unsigned long instances)
{
    data.alloc_vertex_data(3);
    data.set_position(0, vec3(-0.9f, -0.9f, 0));
    data.set_position(1, vec3(-0.6f, -0.9f, 0));
    data.set_position(2, vec3(-0.9f, -0.6f, 0));
    for (unsigned long v = 0; v < 3; ++v) {
        data.set_color(v, vec4(0.2f, 1.0f, 0.6f, 1));
    }
    if (indexed) {
        data.alloc_face_data(1, false);
        data.set_face(0, 0, 1, 2);
    }
    data.alloc_instance_arrays(instances, true, false, false, true, false, 0);
    for (unsigned long i = 0; i < instances; ++i) {
        // Instance i is offset 0.5 * i along x.
        data.instance_positions.data[i] = vec4(0.5f * static_cast<float>(i), 0, 0, 1);
    }
    // Set by hand because the array is written directly.
    data.instance_positions_dirty = true;
}

TEST_P(MeshDrawProfileTest, InstancedDrawShowsOneCopyPerInstance)
{
    ShowProgram program(profile(), false);
    ASSERT_TRUE(program.ok()) << program.error();
    program.show(SHOW_COLOR);
    for (bool indexed : {true, false}) {
        for (unsigned long instances : {1ul, 3ul}) {
            SCOPED_TRACE(std::string(indexed ? "indexed, " : "arrays, ") + std::to_string(instances));
            std::unique_ptr<MeshData> data = make_mesh_data(VERTEX_FORMAT_DEFAULT);
            fill_instanced_triangle(*data, indexed, instances);
            ASSERT_EQ(draw_frame(renderer(), *data), 1);
            const Rgba drawn = shade(data->get_color(0));
            // Probes four slots from x = -0.85 upward in steps of 0.5, each inside one copy's
            // triangle. Slots at or past the instance count must stay black; with 1 instance, for
            // example, only slot 0 is drawn.
            for (unsigned long i = 0; i < 4; ++i) {
                const int x = px(-0.85f + 0.5f * static_cast<float>(i));
                const Rgba expected = i < instances ? drawn : Rgba{0, 0, 0, 255};
                EXPECT_TRUE(pixel_near(read_pixel(x, px(-0.85f)), expected, 2)) << "copy " << i;
            }
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            EXPECT_EQ(renderer()->vertex_buffer_kill(data.get()), 1);
        }
    }
}

// One small square per instance, on an 8 x 8 grid of 8-pixel cells. The
// offsets the program reads sit in the second of two instance blocks, so
// that block moves whenever the count changes.
void fill_instanced_grid(MeshData& data, unsigned long instances)
{
    // ASSERT_EQ in a void helper returns only from the helper; the caller carries on and draws.
    ASSERT_EQ(data.alloc_instance_arrays(instances, true, false, false, false, true, 0), 1);
    // Positions get location -1 and the miscs get the program's instance location, so the offsets
    // come from the second block.
    data.instance_positions.location = -1;
    data.instance_miscs.location = kInstanceLocation;
    for (unsigned long i = 0; i < instances; ++i) {
        data.instance_positions.data[i] = vec4(9, 9, 9, 1);
        // Each cell is 0.25 in clip space, which is 8 pixels at 32 pixels per unit. i % 8 gives
        // the column and i / 8 the row.
        data.instance_miscs.data[i] =
            vec4(0.25f * static_cast<float>(i % 8), 0.25f * static_cast<float>(i / 8), 0, 1);
    }
    data.instance_positions_dirty = true;
    data.instance_miscs_dirty = true;
}

TEST_P(MeshDrawProfileTest, GrowingInstanceCountDrawsEveryCopy)
{
    ShowProgram program(profile(), false);
    ASSERT_TRUE(program.ok()) << program.error();
    program.show(SHOW_COLOR);
    std::unique_ptr<MeshData> data = make_mesh_data(VERTEX_FORMAT_DEFAULT);
    data->alloc_vertex_data(4);
    const float lo = -1 + 2.0f / 32; // pixels 2 to 6 of the first cell
    const float hi = -1 + 6.0f / 32;
    data->set_position(0, vec3(lo, lo, 0));
    data->set_position(1, vec3(hi, lo, 0));
    data->set_position(2, vec3(hi, hi, 0));
    data->set_position(3, vec3(lo, hi, 0));
    for (unsigned long v = 0; v < 4; ++v) {
        data->set_color(v, vec4(1, 0.6f, 0.2f, 1));
    }
    // Two faces, 0-1-2 and 0-2-3, make the square.
    data->alloc_face_data(2, false);
    data->set_face(0, 0, 1, 2);
    data->set_face(1, 0, 2, 3);
    const Rgba drawn = shade(data->get_color(0));
    // The count grows, then shrinks. With 16-byte entries the second block starts at 16 * count:
    // 64, 1024, then 256 bytes.
    for (unsigned long instances : {4ul, 64ul, 16ul}) {
        SCOPED_TRACE(std::to_string(instances) + " instances");
        fill_instanced_grid(*data, instances);
        ASSERT_EQ(draw_frame(renderer(), *data), 1);
        for (unsigned long i = 0; i < 64; ++i) {
            // The centre pixel of cell i: column i % 8 and row i / 8, each cell 8 pixels wide,
            // plus 4.
            const int x = static_cast<int>(i % 8) * 8 + 4;
            const int y = static_cast<int>(i / 8) * 8 + 4;
            EXPECT_TRUE(pixel_near(read_pixel(x, y), i < instances ? drawn : Rgba{0, 0, 0, 255}, 2))
                << "copy " << i;
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    EXPECT_EQ(renderer()->vertex_buffer_kill(data.get()), 1);
}

TEST_P(MeshDrawProfileTest, UserArraysAddedAfterTheFirstDrawAreDrawn)
{
    ShowProgram program(profile(), false);
    ASSERT_TRUE(program.ok()) << program.error();
    program.show(SHOW_USER);
    const vec4 values[2] = {vec4(0.9f, 0.1f, 0.5f, 1), vec4(0.2f, 0.8f, 0.3f, 1)};
    for (bool separate : {false, true}) {
        SCOPED_TRACE(separate ? "separate" : "interleaved");
        std::unique_ptr<MeshData> data = make_mesh_data(VERTEX_FORMAT_DEFAULT);
        fill_two_triangles(*data, separate, false);
        ASSERT_EQ(draw_frame(renderer(), *data), 1);
        // The array shown is the last of three, past the storage made for one.
        ASSERT_EQ(data->alloc_user_vertex_attribs(3), 1);
        // Array 2 is tied to the location the program reads, so only it is shown.
        data->set_user_attrib_location(2, kUserLocation);
        for (unsigned long v = 0; v < 6; ++v) {
            // v / 3 gives values[0] to vertices 0 to 2 and values[1] to vertices 3 to 5, one value
            // per triangle.
            data->set_user_attrib(2, v, values[v / 3]);
        }
        ASSERT_EQ(draw_frame(renderer(), *data), 1);
        EXPECT_TRUE(pixel_near(read_pixel(kInsideTriangle0.x, kInsideTriangle0.y), shade(values[0]), 2));
        EXPECT_TRUE(pixel_near(read_pixel(kInsideTriangle1.x, kInsideTriangle1.y), shade(values[1]), 2));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(renderer()->vertex_buffer_kill(data.get()), 1);
    }
}

// A square of two faces whose quad edges are its four sides.
void fill_square(MeshData& data)
{
    // At 32 pixels per clip unit, (1 - e) * 32 = 6.5 and (1 + e) * 32 = 57.5, so each side runs
    // along a row or column of pixel centres.
    const float e = 0.796875f; // on pixel centres 6.5 and 57.5
    data.alloc_vertex_data(4);
    data.set_position(0, vec3(-e, -e, 0));
    data.set_position(1, vec3(e, -e, 0));
    data.set_position(2, vec3(e, e, 0));
    data.set_position(3, vec3(-e, e, 0));
    for (unsigned long v = 0; v < 4; ++v) {
        data.set_color(v, vec4(1, 1, 0.2f, 1));
    }
    data.alloc_face_data(2, true);
    data.set_face(0, 0, 1, 2);
    data.set_face(1, 0, 2, 3);
    data.alloc_quad_edge_data(8);
    // The four sides as vertex pairs 0-1, 1-2, 2-3 and 3-0; the diagonal 0-2 shared by the faces
    // is left out.
    const uint32_t edges[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    for (int i = 0; i < 8; ++i) {
        data.quad_edge_indices[i] = edges[i];
    }
}

// Anything but exact black counts as lit.
bool lit(int x, int y) { return !pixel_near(read_pixel(x, y), Rgba{0, 0, 0, 255}, 0); }

// Faces first (the vertex array object, if any, records the face buffer),
// then the quad edges, then faces again.
void check_quad_switch(RendererOpenGL* renderer, bool generic)
{
    std::unique_ptr<MeshData> data = make_mesh_data(VERTEX_FORMAT_DEFAULT);
    fill_square(*data);
    data->set_use_generic_vertex_attribs_state(generic);
    // Pixels (40, 20) and (20, 40) lie on either side of the 0-2 diagonal, one in each face.
    ASSERT_EQ(draw_frame(renderer, *data), 1);
    EXPECT_TRUE(lit(40, 20)) << "inside the first face";
    EXPECT_TRUE(lit(20, 40)) << "inside the second face";

    data->render_wireframe_quads = true;
    ASSERT_EQ(draw_frame(renderer, *data), 1);
    EXPECT_NE(data->quad_edge_buffer_id, 0u);
    EXPECT_FALSE(lit(40, 20)) << "faces are no longer filled";
    EXPECT_FALSE(lit(32, 32)) << "the diagonal shared by the faces is no quad edge";
    EXPECT_TRUE(lit(57, 32)) << "right edge";
    EXPECT_TRUE(lit(6, 32)) << "left edge";
    EXPECT_TRUE(lit(32, 6)) << "bottom edge";
    EXPECT_TRUE(lit(32, 57)) << "top edge";

    // Back to faces: (32, 32) on the diagonal lights again, so drawing the faces still works after
    // the edge draw.
    data->render_wireframe_quads = false;
    ASSERT_EQ(draw_frame(renderer, *data), 1);
    EXPECT_TRUE(lit(40, 20));
    EXPECT_TRUE(lit(32, 32));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Generic attributes, once per profile.
TEST_P(MeshDrawProfileTest, WireframeQuadsReplaceTheFacesAndBack)
{
    ShowProgram program(profile(), false);
    ASSERT_TRUE(program.ok()) << program.error();
    program.show(SHOW_COLOR);
    check_quad_switch(renderer(), true);
}

// Client arrays, in the compatibility profile only.
TEST_F(MeshDrawClientArrayTest, WireframeQuadsReplaceTheFacesAndBack)
{
    ShowProgram program(GlProfile::compatibility, true);
    ASSERT_TRUE(program.ok()) << program.error();
    program.show(SHOW_COLOR);
    check_quad_switch(renderer(), false);
}

// Instantiates MeshDrawProfileTest once per GL profile.
MORVA_INSTANTIATE_GL_PROFILES(MeshDrawProfileTest);

} // namespace
