// SPDX-License-Identifier: MIT
// 2D graphs: written and streamed values, scrolling and viewport centring.

#include <morva/geometry/curve.h>
#include <morva/geometry/graph2d.h>

#include <gtest/gtest.h>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The AddressSanitizer runtime's own count (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace morva;

namespace {

vec4 point(Curve* c, size_t i) { return c->get_polyline_data()->vertices[i].position; }

// Bytes the process holds on the heap now, large blocks (mapped on their
// own) included.
size_t heap_in_use()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace

TEST(Graph2d, StreamedScalarsShowTheNewestAlongTheAxis)
{
    Graph2d graph;
    graph.enable_viewport(false);
    graph.set_x_axis_positions(vec4(0, 10, 0, 1), vec4(200, 10, 0, 1));
    Curve* curve = graph.create_curve(100);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(graph.get_curve(0), curve);
    EXPECT_EQ(graph.get_curve(1), nullptr);

    struct Step {
        int streamed;     // total scalars streamed so far
        size_t dropped;   // left out at the sync
        int first_shown;  // scalar drawn at point 0
        int points_drawn; // vertex end offset after a draw
    };
    // Scalar k has the value k; x advances by (200 - 0) / 100 per point and
    // y sits on the axis (+10).
    const Step steps[] = {{30, 0, 0, 30}, {100, 0, 0, 100}, {150, 50, 50, 100}};
    int streamed = 0;
    for (const Step& s : steps) {
        for (; streamed < s.streamed; ++streamed) {
            ASSERT_EQ(graph.add_curve_scalar(0, static_cast<float>(streamed)), 1);
        }
        ASSERT_EQ(graph.sync_curve_scalars(0), 1);
        EXPECT_EQ(graph.curve_get_diff_points(0), s.dropped);
        EXPECT_FLOAT_EQ(point(curve, 0).y, static_cast<float>(s.first_shown) + 10.0f);
        EXPECT_FLOAT_EQ(point(curve, 0).x, 0.0f);
        EXPECT_FLOAT_EQ(point(curve, 1).x, 2.0f);
        EXPECT_FLOAT_EQ(point(curve, 1).y, static_cast<float>(s.first_shown + 1) + 10.0f);
        graph.draw_all_curves(nullptr);
        EXPECT_EQ(curve->get_vertex_end_offset(), s.points_drawn);
    }
    EXPECT_FLOAT_EQ(point(curve, 99).y, 149.0f + 10.0f);
}

TEST(Graph2d, BadCurveOrPointIndexesChangeNothing)
{
    Graph2d graph;
    ASSERT_NE(graph.create_curve(4), nullptr);
    ASSERT_NE(graph.create_curve(4), nullptr);
    EXPECT_EQ(graph.add_curve_scalar(5, 1.0f), 0);
    EXPECT_EQ(graph.sync_curve_scalars(5), 0);
    EXPECT_EQ(graph.sync_curve_scalars(0), 0); // nothing streamed yet
    EXPECT_EQ(graph.curve_get_diff_points(5), 0u);
    EXPECT_EQ(graph.set_curve_value(5, 0, vec4(1, 1, 0, 1)), 0);
    // A point past the curve's end is refused instead of written.
    EXPECT_EQ(graph.set_curve_value(0, 4, vec4(1, 1, 0, 1)), 0);
    EXPECT_EQ(graph.set_curve_value(0, 3, 1, 1, 0, 1), 1);
    EXPECT_EQ(graph.set_curve_color(2, 1, 0, 0, 1), 0);
    EXPECT_EQ(graph.draw_curve(nullptr, 2), 0);
    EXPECT_EQ(graph.kill_curve(nullptr, nullptr), 0);
    Curve stranger;
    EXPECT_EQ(graph.kill_curve(nullptr, &stranger), 0);
    EXPECT_EQ(graph.kill_curve(nullptr, graph.get_curve(0)), 1);
    EXPECT_EQ(graph.get_num_curves(), 1u);
}

TEST(Graph2d, ViewportModeCentresPixelCoordinates)
{
    Graph2d graph;
    EXPECT_TRUE(graph.is_viewport_enabled());
    Curve* curve = graph.create_curve(2);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(graph.set_curve_value(0, 0, vec4(400, 300, 0, 1)), 1);
    EXPECT_FLOAT_EQ(point(curve, 0).x, 400.0f); // no viewport size yet
    graph.set_viewport(0, 0, 800, 600);
    EXPECT_FLOAT_EQ(point(curve, 0).x, 0.0f);
    EXPECT_FLOAT_EQ(point(curve, 0).y, 0.0f);
    // Odd sizes halve by integer division.
    graph.set_viewport(0, 0, 101, 51);
    EXPECT_FLOAT_EQ(point(curve, 0).x, 350.0f);
    EXPECT_FLOAT_EQ(point(curve, 0).y, 275.0f);

    graph.enable_viewport(false);
    graph.set_viewport(0, 0, 800, 600);
    EXPECT_FLOAT_EQ(point(curve, 0).x, 350.0f);
}

TEST(Graph2d, EndlessStreamKeepsOnlyWhatTheCurveCanShow)
{
    Graph2d graph;
    graph.enable_viewport(false);
    graph.set_x_axis_positions(vec4(0, 5, 0, 1), vec4(100, 5, 0, 1));
    Curve* curve = graph.create_curve(100);
    ASSERT_NE(curve, nullptr);
    const size_t before = heap_in_use();
    constexpr int kStreamed = 1000000; // 16 MB if every scalar were kept
    for (int k = 0; k < kStreamed; ++k) {
        ASSERT_EQ(graph.add_curve_scalar(0, static_cast<float>(k % 1000)), 1);
    }
    const size_t after = heap_in_use();
    EXPECT_LT(after > before ? after - before : 0, 64u * 1024u);

    ASSERT_EQ(graph.sync_curve_scalars(0), 1);
    EXPECT_EQ(graph.curve_get_diff_points(0), static_cast<size_t>(kStreamed - 100));
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_FLOAT_EQ(point(curve, i).y, static_cast<float>((kStreamed - 100 + i) % 1000) + 5.0f) << i;
    }
    // Streaming goes on across a trim: still the newest, still counted.
    for (int k = 0; k < 30; ++k) {
        graph.add_curve_scalar(0, 2000.0f + static_cast<float>(k));
    }
    ASSERT_EQ(graph.sync_curve_scalars(0), 1);
    EXPECT_EQ(graph.curve_get_diff_points(0), static_cast<size_t>(kStreamed + 30 - 100));
    EXPECT_FLOAT_EQ(point(curve, 99).y, 2029.0f + 5.0f);
    EXPECT_FLOAT_EQ(point(curve, 70).y, 2000.0f + 5.0f);
    EXPECT_FLOAT_EQ(point(curve, 69).y, 999.0f + 5.0f);
}

TEST(Graph2d, ViewportChangeKeepsStreamedPoints)
{
    Graph2d graph;
    graph.set_viewport(0, 0, 200, 100);
    graph.set_x_axis_positions(vec4(0, 10, 0, 1), vec4(40, 10, 0, 1));
    Curve* curve = graph.create_curve(4);
    ASSERT_NE(curve, nullptr);
    for (float v : {1.0f, 2.0f, 3.0f}) {
        graph.add_curve_scalar(0, v);
    }
    ASSERT_EQ(graph.sync_curve_scalars(0), 1);
    EXPECT_FLOAT_EQ(point(curve, 2).x, 20.0f - 100.0f);
    EXPECT_FLOAT_EQ(point(curve, 2).y, 13.0f - 50.0f);

    graph.set_viewport(0, 0, 800, 600);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(point(curve, k).x, 10.0f * static_cast<float>(k) - 400.0f) << k;
        EXPECT_FLOAT_EQ(point(curve, k).y, 11.0f + static_cast<float>(k) - 300.0f) << k;
    }
}
