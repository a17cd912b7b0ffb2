// SPDX-License-Identifier: MIT
// Vertex pools, points, polylines, lines, curves and splines on the CPU side.

#include <morva/geometry/curve.h>
#include <morva/geometry/mini_spline.h>
#include <morva/geometry/polyline.h>
#include <morva/geometry/vertex_pool.h>

#include "procedural_checks.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace morva;
using morva_test::vec_near;

// Runs one set of checks against both storage layouts. The answers must match, while the change
// flags and direct vertex access must differ by layout.
TEST(VertexPool, InterleavedAndSeparateLayoutsAnswerAlike)
{
    for (bool separate : {false, true}) {
        SCOPED_TRACE(separate ? "separate" : "interleaved");
        VertexPool pool;
        // A size of zero is refused with 0. The pool stays usable for the real initialisation that
        // follows.
        EXPECT_EQ(pool.init_pool(0, separate), 0);
        ASSERT_EQ(pool.init_pool(4, separate), 1);
        EXPECT_EQ(pool.get_pool_size(), 4u);
        EXPECT_EQ(pool.get_num_vertices(nullptr), 4u);
        // Vertices that were never written read back white, with alpha 1.
        EXPECT_TRUE(vec_near(pool.get_vertex_color(3), vec4(1, 1, 1, 1)));

        VertexPoolData* d = pool.get_vertex_pool_data();
        pool.set_vertex_color(0, 0.1f, 0.2f, 0.3f, 1.0f);
        pool.set_vertex_position(2, 1.0f, 2.0f, 3.0f);
        EXPECT_TRUE(vec_near(pool.get_vertex_color(0), vec4(0.1f, 0.2f, 0.3f, 1)));
        EXPECT_TRUE(vec_near(pool.get_vertex_position(2), vec4(1, 2, 3, 1)));
        EXPECT_TRUE(vec_near(pool.get_vertex_v2(2).position, vec4(1, 2, 3, 1)));
        // A separate layout raises one flag per attribute, while an interleaved layout raises the
        // single vertices_changed flag instead. Each flag must be in the state its layout calls
        // for.
        EXPECT_EQ(separate, d->positions_changed && d->colors_changed);
        EXPECT_EQ(!separate, d->vertices_changed);
        // A raw vertex pointer exists only in the interleaved layout. With separate arrays,
        // callers must use get_vertex_v2 or the per-attribute getters.
        EXPECT_EQ(pool.get_vertex(2) != nullptr, !separate);

        // Out of range: ignored, defaults read back.
        pool.set_vertex_position(4, vec4(9, 9, 9, 1));
        // Index 4 equals the pool size. The write above is dropped, and reads return the position
        // default (0, 0, 0, 1).
        EXPECT_TRUE(vec_near(pool.get_vertex_position(4), vec4(0, 0, 0, 1)));
        EXPECT_EQ(pool.get_vertex(4), nullptr);
        EXPECT_TRUE(vec_near(pool.get_vertex_v2(4).position, vec4(0, 0, 0, 1)));

        // Storage sharing needs an interleaved pool and a renderer.
        EXPECT_FALSE(pool.shader_storage_init(nullptr, BUFFER_OBJECT_USAGE_DYNAMIC_DRAW));
        EXPECT_EQ(pool.shader_storage_buffer_map(nullptr), nullptr);
        EXPECT_EQ(pool.map_vertex_buffer(nullptr), nullptr);
    }
}

// A Point is checked as a vertex pool of one vertex that starts white at the given position.
TEST(VertexPool, PointIsAWhitePoolOfOne)
{
    Point p(vec3(1, 2, 3));
    EXPECT_EQ(p.get_type(), NODE_TYPE_POINT);
    EXPECT_TRUE(p.is_type_of(NODE_TYPE_VERTEX_POOL));
    EXPECT_EQ(p.get_pool_size(), 1u);
    EXPECT_TRUE(vec_near(p.get_vertex_position(0), vec4(1, 2, 3, 1)));
    EXPECT_TRUE(vec_near(p.get_vertex_color(0), vec4(1, 1, 1, 1)));
    // The Point setters act on its only vertex, index 0.
    p.set_position(4, 5, 6);
    p.set_color(0, 1, 0, 0.5f);
    EXPECT_TRUE(vec_near(p.get_vertex_position(0), vec4(4, 5, 6, 1)));
    EXPECT_TRUE(vec_near(p.get_vertex_color(0), vec4(0, 1, 0, 0.5f)));
}

// Each setter returns 1 when its index is valid. With an invalid index it returns 0 and raises no
// change flag.
TEST(Polyline, SettersCheckTheirIndex)
{
    Polyline line;
    ASSERT_EQ(line.initialize(3, LINE_RENDER_MODE_LINE_LOOP), 1);
    PolylineData* d = line.get_polyline_data();
    EXPECT_EQ(d->render_mode, LINE_RENDER_MODE_LINE_LOOP);
    EXPECT_EQ(d->line_count, 1u);
    // Index 3 equals the vertex count, so the write is rejected before it reaches any flag.
    EXPECT_EQ(line.set_vertex_position(3, 1.0f, 1.0f, 1.0f), 0);
    EXPECT_EQ(line.set_vertex_color(3, vec4(1, 0, 0, 1)), 0);
    EXPECT_FALSE(d->positions_changed || d->colors_changed);
    // The four-float form stores w exactly as given (4 here) instead of forcing it to 1.
    EXPECT_EQ(line.set_vertex_position(2, 1.0f, 2.0f, 3.0f, 4.0f), 1);
    EXPECT_TRUE(vec_near(d->vertices[2].position, vec4(1, 2, 3, 4)));
    EXPECT_EQ(line.set_vertex_color(2, vec4(1, 0, 0, 1)), 1);
    EXPECT_TRUE(d->positions_changed && d->colors_changed);

    vec4 p0(1, 1, 1, 1), p1(2, 2, 2, 1);
    line.set_line_position(1, p0, p1); // line 1 does not exist (3 vertices = 1 line)
    EXPECT_TRUE(vec_near(d->vertices[2].position, vec4(1, 2, 3, 4)));
    line.set_line_color(0, p0, p1);
    EXPECT_TRUE(vec_near(d->vertices[1].color, p1));

    // Colours every vertex at once.
    EXPECT_EQ(line.set_vertices_color(0, 0, 1, 1), 1);
    EXPECT_TRUE(vec_near(d->vertices[0].color, vec4(0, 0, 1, 1)));
    // The first free releases the record and returns 1. The second free finds nothing and returns
    // 0, and from then on setters return 0.
    EXPECT_EQ(line.free_polyline_data(), 1);
    EXPECT_EQ(line.free_polyline_data(), 0);
    EXPECT_EQ(line.set_vertices_color(0, 0, 1, 1), 0);
}

// With 10 vertices in LINES mode there are 5 lines, so line offsets are capped at 5 and vertex
// offsets at 10.
TEST(Polyline, OffsetsClampToTheCounts)
{
    Polyline line;
    ASSERT_EQ(line.initialize(10, LINE_RENDER_MODE_LINES), 1);
    line.set_line_end_offset(8);
    // The requested 8 is past the 5 lines, so it is clamped to 5.
    EXPECT_EQ(line.get_line_end_offset(), 5);
    EXPECT_EQ(line.get_vertex_end_offset(), 10);
    line.set_line_start_offset(2);
    EXPECT_EQ(line.get_vertex_start_offset(), 4);
    line.set_vertex_end_offset(25);
    EXPECT_EQ(line.get_vertex_end_offset(), 10);
}

// add_line only stages segments. They become vertices when _build runs, two per line in order.
TEST(Polyline, AddedLinesBecomeVerticesAtTheNextBuild)
{
    Polyline line;
    line.initialize(0, LINE_RENDER_MODE_LINES);
    // add_line returns the index of the staged line: 0, then 1.
    EXPECT_EQ(line.add_line(vec4(0, 0, 0, 1), vec4(1, 0, 0, 1)), 0u);
    EXPECT_EQ(line.add_line(vec4(0, 1, 0, 1), vec4(1, 1, 0, 1)), 1u);
    EXPECT_TRUE(line.get_build_state());
    ASSERT_EQ(line._build(), 1);
    PolylineData* d = line.get_polyline_data();
    ASSERT_EQ(d->vertex_count, 4u);
    EXPECT_EQ(d->line_count, 2u);
    for (size_t i = 0; i < 4; ++i) {
        // The start vertex of each line is red and the end vertex green. Every built vertex gets
        // the normal (0, 1, 0, 0).
        EXPECT_TRUE(vec_near(d->vertices[i].color, i % 2 ? vec4(0, 1, 0, 1) : vec4(1, 0, 0, 1)));
        EXPECT_TRUE(vec_near(d->vertices[i].normal, vec4(0, 1, 0, 0)));
    }
    EXPECT_TRUE(vec_near(d->vertices[3].position, vec4(1, 1, 0, 1)));
    // Nothing staged: building again is no failure and changes nothing.
    line.update_build_state(true);
    // Building with nothing staged still reports success and leaves the vertex count at 4.
    EXPECT_EQ(line._build(), 1);
    EXPECT_EQ(d->vertex_count, 4u);
}

// The shared record's reference count follows its holders. It is freed only when the last Polyline
// holding it is deleted.
TEST(Polyline, SharingKeepsTheRecordUntilItsLastHolder)
{
    Polyline* a = new Polyline;
    Polyline* b = new Polyline;
    a->initialize(4, LINE_RENDER_MODE_LINE_STRIP);
    PolylineData* d = a->get_polyline_data();
    // Sharing its own record with itself changes nothing (it used to free it).
    EXPECT_EQ(a->share_polyline_data(nullptr, a), 1);
    EXPECT_EQ(a->get_polyline_data(), d);
    EXPECT_EQ(d->get_ref(), 1);
    EXPECT_EQ(d->vertex_count, 4u);

    EXPECT_EQ(b->share_polyline_data(nullptr, a), 1);
    EXPECT_EQ(b->get_polyline_data(), d);
    EXPECT_EQ(d->get_ref(), 2);
    // A null source is refused with 0, and b keeps the record it already shares.
    EXPECT_EQ(b->share_polyline_data(nullptr, nullptr), 0);
    // Deleting one of two holders drops the count from 2 to 1, and the record stays readable
    // through b.
    delete a;
    EXPECT_EQ(d->get_ref(), 1);
    EXPECT_EQ(b->get_num_vertices(nullptr), 4u);
    delete b; // the leak checker sees the record go with its last holder
}

TEST(Polyline, UserAttributesDefaultAndBounds)
{
    PolylineData d;
    // User attributes need vertex storage first, so this call fails with 0.
    EXPECT_EQ(d.alloc_user_vertex_attribs(2), 0); // no vertices yet
    ASSERT_EQ(d.alloc_vertices(3), 1);
    ASSERT_EQ(d.alloc_user_vertex_attribs(2), 1);
    EXPECT_TRUE(d.user_attribs_present);
    // A new user attribute has no location (-1) until one is set.
    EXPECT_EQ(d.user_attribs[1].location, -1);
    // Unwritten user attribute values read as (0, 0, 0, 1).
    EXPECT_TRUE(vec_near(d.get_user_attrib(1, 2), vec4(0, 0, 0, 1)));
    d.set_user_attrib(1, 2, vec4(1, 2, 3, 4));
    EXPECT_TRUE(d.user_attribs[1].dirty);
    EXPECT_TRUE(vec_near(d.get_user_attrib(1, 2), vec4(1, 2, 3, 4)));
    // Attribute index 2 is past the two allocated attributes, so the write is ignored.
    d.set_user_attrib(2, 0, vec4(5, 5, 5, 5));
    EXPECT_TRUE(vec_near(d.get_user_attrib(2, 0), vec4(0, 0, 0, 1)));
    // Vertex 3 is past the three vertices, so the default comes back.
    EXPECT_TRUE(vec_near(d.get_user_attrib(0, 3), vec4(0, 0, 0, 1)));
}

TEST(Polyline, AlignedVerticesStartOnTheBoundary)
{
    Polyline line;
    // The alignment must be set before allocating for it to apply to the vertex array.
    line.set_vertex_alloc_params(64);
    ASSERT_EQ(line.alloc_vertex_data(5), 1);
    PolylineData* d = line.get_polyline_data();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d->vertices) % 64, 0u);
    // New vertices start at (0, 0, 0, 1).
    EXPECT_TRUE(vec_near(d->vertices[4].position, vec4(0, 0, 0, 1)));
}

TEST(Line, FactorsShortenTheDrawnSegmentOnly)
{
    Line line;
    PolylineData* d = line.get_polyline_data();
    // A fresh Line already has two white vertices, starting at x = -1.
    EXPECT_TRUE(vec_near(d->vertices[0].position, vec4(-1, 0, 0, 1)));
    EXPECT_TRUE(vec_near(d->vertices[1].color, vec4(1, 1, 1, 1)));
    line.set_start_position(0, 0, 0);
    line.set_end_position(4, 0, 0);
    line.set_start_factor(0.25f);
    // A start factor of 0.25 on the 0-to-4 segment moves the drawn start to x = 0.25 × 4 = 1.
    EXPECT_TRUE(vec_near(d->vertices[0].position, vec4(1, 0, 0, 1)));
    line.set_end_factor(0.5f);
    // An end factor of 0.5 puts the drawn end at x = 2 on the same 0-to-4 segment.
    EXPECT_TRUE(vec_near(d->vertices[1].position, vec4(2, 0, 0, 1)));
    // The factors change only the drawn vertices. The stored end points stay at 0 and 4.
    EXPECT_EQ(line.get_start_position().x, 0.0f);
    EXPECT_EQ(line.get_end_position().x, 4.0f);
}

TEST(Curve, ValuesMoveTheirVertices)
{
    Curve curve;
    // Before alloc there is no value table, so set_value returns 0 and the value pointer is null.
    EXPECT_EQ(curve.set_value(0, vec4(1, 1, 1, 1)), 0); // no table yet
    EXPECT_EQ(curve.get_value_vec4_ptr(0), nullptr);
    ASSERT_EQ(curve.alloc(3), 1);
    EXPECT_EQ(curve.get_num_points(), 3u);
    // alloc also sets the polyline to strip mode.
    EXPECT_EQ(curve.get_polyline_data()->render_mode, LINE_RENDER_MODE_LINE_STRIP);
    const float xyzw[4] = {1, 2, 3, 1};
    EXPECT_EQ(curve.set_value(1, xyzw), 1);
    // A null float pointer is refused with 0.
    EXPECT_EQ(curve.set_value(2, static_cast<const float*>(nullptr)), 0);
    // Index 3 equals the point count, so it is refused.
    EXPECT_EQ(curve.set_value(3, vec3(1, 1, 1)), 0);
    EXPECT_TRUE(vec_near(curve.get_value_vec4(1), vec4(1, 2, 3, 1)));
    // Setting a value also moves the matching polyline vertex.
    EXPECT_TRUE(vec_near(curve.get_polyline_data()->vertices[1].position, vec4(1, 2, 3, 1)));
    EXPECT_EQ(curve.get_value_xyzw_ptr(1)[2], 3.0f);
    EXPECT_EQ(curve.get_value_vec4_ptr(3), nullptr);
}

TEST(MiniSpline, CatmullRomThroughTheKeys)
{
    MiniSpline spline;
    spline.add_keyframe(0.0f, 0, 0, 0);
    spline.add_keyframe(0.5f, 1, 2, 0);
    // add_keyframe returns the index of the new key, 2 for the third one.
    EXPECT_EQ(spline.add_keyframe(1.0f, 2, 0, 0), 2u);
    EXPECT_TRUE(spline.is_drawable());
    struct Case {
        float t;
        float x, y;
    };
    // Hand-computed: at u = 0.5 the weights are (-1/16, 9/16, 9/16, -1/16).
    const Case cases[] = {
        {0.0f, 0, 0}, {0.25f, 0.4375f, 1.125f}, {0.5f, 1, 2}, {0.75f, 1.5625f, 1.125f}, {1.0f, 2, 0}};
    // The end keys are repeated. At t = 0.25 the segment keys are k0, k0, k1, k2, so x = 9/16 × 1
    // − 1/16 × 2 = 0.4375 and y = 9/16 × 2 = 1.125. At t = 0.75 they are k0, k1, k2, k2, so x =
    // 9/16 + 18/16 − 2/16 = 1.5625.
    for (const Case& c : cases) {
        // The outputs are prefilled with -1, so an untouched output would fail the checks.
        float xyz[3] = {-1, -1, -1};
        spline.get_value(c.t, xyz);
        EXPECT_NEAR(xyz[0], c.x, 1e-5f) << "t = " << c.t;
        EXPECT_NEAR(xyz[1], c.y, 1e-5f) << "t = " << c.t;
        EXPECT_NEAR(xyz[2], 0.0f, 1e-5f) << "t = " << c.t;
    }
    EXPECT_EQ(spline.set_keyframe(1, 0.5f, 1, 4, 0), 1);
    // Index 3 is past the three keys, so the keyframe is not changed.
    EXPECT_EQ(spline.set_keyframe(3, 0.5f, 1, 4, 0), 0);
    float xyz[3];
    spline.get_value(0.5f, xyz);
    // At a key's own time the curve passes through that key, so y becomes the new 4.
    EXPECT_NEAR(xyz[1], 4.0f, 1e-5f);
    // A null output buffer is tolerated.
    spline.get_value(0.5f, nullptr);
}

TEST(MiniSpline, DegenerateKeysAreNotDrawnAndStayFinite)
{
    MiniSpline none;
    float xyz[3] = {-1, -1, -1};
    none.get_value(0.3f, xyz);
    // With no keys, get_value writes zeros.
    EXPECT_EQ(xyz[0], 0.0f);
    EXPECT_FALSE(none.is_drawable());

    MiniSpline one;
    one.add_keyframe(0.2f, 3, 4, 5);
    one.get_value(0.7f, xyz);
    // With one key, every time returns that key's value, here y = 4 at t = 0.7.
    EXPECT_EQ(xyz[1], 4.0f);
    EXPECT_FALSE(one.is_drawable());

    MiniSpline same_time;
    same_time.add_keyframe(0.5f, 0, 0, 0);
    same_time.add_keyframe(0.5f, 1, 1, 1);
    same_time.get_value(0.5f, xyz);
    // Two keys with the same time must not divide by a zero span into NaN or infinity.
    EXPECT_TRUE(std::isfinite(xyz[0]) && std::isfinite(xyz[1]));
    EXPECT_FALSE(same_time.is_drawable());
    // Without a renderer nothing is drawn or created.
    same_time.render(nullptr, nullptr);
}
