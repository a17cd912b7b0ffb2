// SPDX-License-Identifier: MIT
#include "support/math_near.h"

#include <morva/geometry/mesh_plane.h>
#include <morva/geometry/vertex_pool.h>
#include <morva/scene/mad_led_bar.h>

#include <gtest/gtest.h>

using namespace morva;
using morva_test::vec3_near;

namespace {

// Each test gets a new bar, held by add_ref and let go by release in TearDown.
class MadLedBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar = new MadLedBar;
        bar->add_ref();
    }
    void TearDown() override { bar->release(nullptr, nullptr); }

    MadLedBar* bar = nullptr;
};

TEST_F(MadLedBarTest, PointModePlacesLedsUpToOneStepBeforeTheEnd)
{
    EXPECT_EQ(bar->get_type(), NODE_TYPE_MAD_LED_BAR);
    // Four LEDs from x 0 to 4 give a step of 4 / 4 = 1, so they sit at x 0, 1, 2 and 3, and none
    // at the end point 4.
    ASSERT_EQ(bar->initialize(vec3(0, 0, 0), vec3(4, 0, 0), 4), 1);
    EXPECT_EQ(bar->get_num_leds(), 4u);
    EXPECT_EQ(bar->get_num_vertices(nullptr), 4u);
    for (unsigned long i = 0; i < 4; ++i) {
        ASSERT_NE(bar->get_vertex(i), nullptr);
        EXPECT_TRUE(vec3_near(bar->get_vertex(i)->position, float(i), 0.0f, 0.0f));
        EXPECT_TRUE(vec3_near(bar->get_vertex_v2(i).color, 1.0f, 1.0f, 1.0f));
        EXPECT_TRUE(vec3_near(bar->get_vertex_v2(i).normal, 0.0f, 1.0f, 0.0f));
    }
    // An index past the last LED yields no vertex.
    EXPECT_EQ(bar->get_vertex(4), nullptr);

    // A second initialisation reuses the pool and places every LED again.
    VertexPool* pool = bar->get_vertex_pool();
    // Three LEDs over z 0 to 6 step by 2 and land at z 0, 2 and 4.
    ASSERT_EQ(bar->initialize(vec3(0, 2, 0), vec3(0, 2, 6), 3), 1);
    EXPECT_EQ(bar->get_vertex_pool(), pool);
    // The reused pool stays the bar's only child, not a second one added beside it.
    EXPECT_EQ(bar->get_num_children(), 1u);
    for (unsigned long i = 0; i < 3; ++i) {
        EXPECT_TRUE(vec3_near(bar->get_vertex(i)->position, 0.0f, 2.0f, 2.0f * float(i)));
    }
}

TEST_F(MadLedBarTest, LedColourOutOfRangeChangesNothing)
{
    ASSERT_EQ(bar->initialize(vec3(0, 0, 0), vec3(4, 0, 0), 4), 1);
    bar->set_led_color(2, 1.0f, 0.0f, 0.0f, 1.0f);
    // Index 4 is one past the last of four LEDs, so only LED 2 turns red and the rest stay white.
    bar->set_led_color(4, vec4(0.0f, 1.0f, 0.0f, 1.0f));
    for (unsigned long i = 0; i < 4; ++i) {
        const vec4 c = bar->get_vertex_v2(i).color;
        EXPECT_TRUE(vec3_near(c, 1.0f, i == 2 ? 0.0f : 1.0f, i == 2 ? 0.0f : 1.0f)) << i;
    }
}

TEST_F(MadLedBarTest, PlaneModeColoursTheEndOfEachCellInBothRows)
{
    // The width argument selects plane mode. The plane spans 8 from -4 to 4, with one segment per
    // LED and a single row of cells.
    ASSERT_EQ(bar->initialize(vec3(-4, 0, 0), vec3(4, 0, 0), 4, 2.0f), 1);
    MeshPlane* plane = bar->get_plane();
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->get_width(), 8.0f);
    EXPECT_EQ(plane->get_wsegs(), 4);
    EXPECT_EQ(plane->get_hsegs(), 1);
    bar->set_led_color(1, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(vec3_near(plane->get_vertex_color(2), 0.0f, 0.0f, 1.0f));
    // Four width segments give five vertices per row, so LED 1's cell ends at vertex 2 in the
    // first row and at 5 + 2 = 7 in the second.
    EXPECT_TRUE(vec3_near(plane->get_vertex_color(4 + 1 + 2), 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(vec3_near(plane->get_vertex_color(1), 1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(vec3_near(plane->get_vertex_color(3), 1.0f, 1.0f, 1.0f));
}

TEST_F(MadLedBarTest, CleanupForgetsChildrenTheHostAlreadyRemoved)
{
    ASSERT_EQ(bar->initialize(vec3(0, 0, 0), vec3(4, 0, 0), 4), 1);
    // Initialising again with a width switches the bar to plane mode.
    ASSERT_EQ(bar->initialize(vec3(0, 0, 0), vec3(4, 0, 0), 4, 1.0f), 1);
    // The removal destroys the pool: the bar must not touch it again.
    bar->remove_child(bar->get_vertex_pool());
    EXPECT_EQ(bar->cleanup(nullptr, nullptr), 1);
    EXPECT_EQ(bar->get_vertex_pool(), nullptr);
    EXPECT_EQ(bar->get_plane(), nullptr);
    EXPECT_EQ(bar->get_num_children(), 0u);
    // A second cleanup with nothing left still reports success.
    EXPECT_EQ(bar->cleanup(nullptr, nullptr), 1);
}

} // namespace
