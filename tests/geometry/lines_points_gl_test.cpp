// SPDX-License-Identifier: MIT
// Point pools, polylines, curves, splines, graphs and particles drawn for
// real and read back. Coordinates are window pixels (see use_pixel_frame).

#include "geometry_gl_support.h"

#include <morva/geometry/curve.h>
#include <morva/geometry/graph2d.h>
#include <morva/geometry/mini_spline.h>
#include <morva/geometry/particle_system.h>
#include <morva/geometry/polyline.h>
#include <morva/geometry/vertex_pool.h>
#include <morva/math/math_utils.h>
#include <morva/shading/gpu_program_mgr.h>

#include <GL/gl.h>

#include <cstring>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

const Rgba kBlack{0, 0, 0, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};

// Every case once per profile, drawn with the vertex-colour program.
class LinesAndPoints : public GlProfileTest {
protected:
    void SetUp() override
    {
        GlProfileTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        program = make_program(renderer(), kColorProgram, "colour");
        ASSERT_NE(program, nullptr);
    }

    void TearDown() override
    {
        GpuProgramMgr::get()->release_all_resources(renderer(), nullptr);
        GlProfileTest::TearDown();
    }

    void draw(Object& object) { draw_all({&object}); }

    void draw_all(std::initializer_list<Object*> objects)
    {
        use_pixel_frame(renderer(), false);
        renderer()->clear_color_depth_buffers(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        program->bind(renderer());
        for (Object* o : objects) {
            o->set_use_fixed_mvp_matrices_state(false, nullptr);
            o->render(renderer(), nullptr);
        }
        program->unbind(renderer());
        renderer()->finish_pipeline();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    GpuProgram* program = nullptr;
};

} // namespace

TEST_P(LinesAndPoints, PoolPointsAreSpritesOfTheProgramSize)
{
    for (bool separate : {false, true}) {
        SCOPED_TRACE(separate ? "separate layout" : "interleaved layout");
        VertexPool pool;
        ASSERT_EQ(pool.init_pool(2, separate), 1);
        pool.set_vertex_position(0, 16.5f, 16.5f, 0.0f);
        pool.set_vertex_color(0, 1, 0, 0, 1);
        pool.set_vertex_position(1, 44.5f, 40.5f, 0.0f);
        pool.set_vertex_color(1, 0, 1, 0, 1);
        draw(pool);
        // Nine pixels wide around the point's pixel: 12 to 20.
        EXPECT_TRUE(pixel_near(read_pixel(16, 16), kRed, 2));
        EXPECT_TRUE(pixel_near(read_pixel(12, 20), kRed, 2));
        EXPECT_TRUE(pixel_near(read_pixel(20, 12), kRed, 2));
        EXPECT_TRUE(pixel_near(read_pixel(11, 16), kBlack, 0));
        EXPECT_TRUE(pixel_near(read_pixel(21, 16), kBlack, 0));
        EXPECT_TRUE(pixel_near(read_pixel(48, 44), kGreen, 2));

        // Drawn range: from vertex 1 on.
        pool.set_render_start_offset(1);
        pool.set_render_num_vertices(0);
        draw(pool);
        EXPECT_TRUE(pixel_near(read_pixel(16, 16), kBlack, 0));
        EXPECT_TRUE(pixel_near(read_pixel(44, 40), kGreen, 2));

        // Moving a vertex after the first draw reaches the buffer.
        pool.set_render_start_offset(0);
        pool.set_vertex_position(0, 30.5f, 50.5f, 0.0f);
        draw(pool);
        EXPECT_TRUE(pixel_near(read_pixel(16, 16), kBlack, 0));
        EXPECT_TRUE(pixel_near(read_pixel(30, 50), kRed, 2));

        // A pool grown after its first draw gets storage for all its vertices.
        ASSERT_EQ(pool.init_pool(3, separate), 1);
        pool.set_vertex_position(2, 50.5f, 10.5f, 0.0f);
        pool.set_vertex_color(2, 1, 0, 0, 1);
        draw(pool);
        EXPECT_TRUE(pixel_near(read_pixel(50, 10), kRed, 2));
        pool.cleanup(renderer(), nullptr);
        EXPECT_EQ(pool.get_vertex_pool_data()->buffer_id, 0u);
    }
}

TEST_P(LinesAndPoints, LinesStripsAndLoops)
{
    // A(8, 16) B(24, 16) C(40, 16) D(40, 48): pixel (32, 16) lies on BC,
    // (40, 32) on CD and (24, 32) on the closing segment DA.
    struct Case {
        int mode;
        int start;
        bool bc, cd, da, ab;
    };
    const Case cases[] = {
        {LINE_RENDER_MODE_LINE_STRIP, 0, true, true, false, true},
        {LINE_RENDER_MODE_LINE_LOOP, 0, true, true, true, true},
        {LINE_RENDER_MODE_LINES, 0, false, true, false, true},
        {LINE_RENDER_MODE_LINE_STRIP, 1, true, true, false, false},
        {3, 0, false, false, false, false},
    };
    Polyline line;
    ASSERT_EQ(line.initialize(4, LINE_RENDER_MODE_LINE_STRIP), 1);
    const float xy[4][2] = {{8.5f, 16.5f}, {24.5f, 16.5f}, {40.5f, 16.5f}, {40.5f, 48.5f}};
    for (size_t i = 0; i < 4; ++i) {
        line.set_vertex_position(i, xy[i][0], xy[i][1], 0.0f);
    }
    line.set_vertices_color(0, 1, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " start " << c.start);
        line.get_polyline_data()->render_mode = static_cast<LINE_RENDER_MODE>(c.mode);
        line.set_vertex_start_offset(c.start);
        draw(line);
        EXPECT_EQ(lit_near(32, 16), c.bc);
        EXPECT_EQ(lit_near(40, 32), c.cd);
        EXPECT_EQ(lit_near(24, 32), c.da);
        EXPECT_EQ(lit_near(16, 16), c.ab);
    }
    line.cleanup(renderer(), nullptr);
}

TEST_P(LinesAndPoints, CurveAndSplineThroughTheirKeys)
{
    Curve curve;
    ASSERT_EQ(curve.alloc(3), 1);
    curve.set_value(0, vec4(4.5f, 60.5f, 0, 1));
    curve.set_value(1, vec4(20.5f, 60.5f, 0, 1));
    curve.set_value(2, vec4(20.5f, 44.5f, 0, 1));
    curve.set_vertices_color(1, 0, 0, 1);

    // Keys (8, 8), (32, 56), (56, 8) at times 0, 0.5, 1. By hand, at
    // t = 0.25 (u = 0.5 in the first segment, weights -1/16, 9/16, 9/16,
    // -1/16 on keys 0, 0, 1, 2) the curve is at (19.0, 35.5).
    MiniSpline spline;
    spline.add_keyframe(0.0f, 8.5f, 8.5f, 0.0f);
    spline.add_keyframe(0.5f, 32.5f, 56.5f, 0.0f);
    spline.add_keyframe(1.0f, 56.5f, 8.5f, 0.0f);
    draw_all({&curve, &spline});
    EXPECT_TRUE(pixel_near(read_pixel(12, 60), kRed, 2));
    EXPECT_TRUE(pixel_near(read_pixel(20, 52), kRed, 2));
    EXPECT_TRUE(lit_near(32, 56));
    EXPECT_TRUE(lit_near(19, 35));
    EXPECT_TRUE(lit_near(45, 35));
    EXPECT_TRUE(dark_around(32, 30, 3));
    EXPECT_TRUE(dark_around(32, 62, 1));

    // New keys are sampled again at the next draw.
    spline.set_keyframe(1, 0.5f, 32.5f, 30.5f, 0.0f);
    draw(spline);
    EXPECT_TRUE(dark_around(32, 56, 2));
    EXPECT_TRUE(lit_near(32, 30));

    // Equal key times: nothing is drawn.
    spline.set_keyframe(1, 0.0f, 32.5f, 30.5f, 0.0f);
    draw(spline);
    EXPECT_TRUE(all_pixels_near(read_pixels(0, 0, kWindowSize, kWindowSize), kBlack, 0));
    curve.cleanup(renderer(), nullptr);
    spline.cleanup(renderer(), nullptr);
}

TEST_P(LinesAndPoints, GraphScrollsStreamedValues)
{
    Graph2d graph;
    graph.set_viewport(0, 0, kWindowSize, kWindowSize);
    // Pixel coordinates, centred by the graph for a centred projection.
    graph.set_x_axis_positions(vec4(8.5f, 8.5f, 0, 1), vec4(56.5f, 8.5f, 0, 1));
    graph.set_y_axis_positions(vec4(8.5f, 8.5f, 0, 1), vec4(8.5f, 60.5f, 0, 1));
    ASSERT_NE(graph.create_curve(8), nullptr); // 6 pixels per point
    graph.set_curve_color(0, 1, 0, 0, 1);
    auto draw_graph = [&] {
        use_centred_pixel_frame(renderer(), false);
        renderer()->clear_color_depth_buffers(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        program->bind(renderer());
        graph.set_use_fixed_mvp_matrices_state(false, nullptr);
        graph.render(renderer(), nullptr);
        program->unbind(renderer());
        renderer()->finish_pipeline();
    };
    // Values 20, 20, then 40s: the first segment (x 8 to 14) sits 20 above
    // the axis, the rest 40 above.
    for (float v : {20.0f, 20.0f, 40.0f, 40.0f, 40.0f, 40.0f, 40.0f, 40.0f}) {
        graph.add_curve_scalar(0, v);
    }
    ASSERT_EQ(graph.sync_curve_scalars(0), 1);
    draw_graph();
    EXPECT_TRUE(pixel_near(read_pixel(11, 28), kRed, 2));
    EXPECT_TRUE(pixel_near(read_pixel(35, 48), kRed, 2));
    EXPECT_TRUE(pixel_near(read_pixel(30, 8), Rgba{255, 255, 255, 255}, 2)); // x axis
    EXPECT_TRUE(pixel_near(read_pixel(8, 40), Rgba{255, 255, 255, 255}, 2)); // y axis

    // Two more values scroll the 20s out to the left.
    graph.add_curve_scalar(0, 40.0f);
    graph.add_curve_scalar(0, 40.0f);
    ASSERT_EQ(graph.sync_curve_scalars(0), 1);
    EXPECT_EQ(graph.curve_get_diff_points(0), 2u);
    draw_graph();
    EXPECT_TRUE(dark_around(11, 28, 1));
    EXPECT_TRUE(pixel_near(read_pixel(11, 48), kRed, 2));
    graph.cleanup(renderer(), nullptr);
}

TEST_P(LinesAndPoints, ParticleSystemDrawsItsLivingParticles)
{
    Math::srnd(7);
    ParticleSystem* system = new ParticleSystem;
    system->add_ref();
    ASSERT_EQ(system->initialize(100), 1);
    system->set_particle_lifetime(2.0f);
    ParticleEmitter* emitter = system->create_emitter();
    emitter->set_position(32.5f, 32.5f, 0.0f);
    emitter->set_spawn_positions(vec3(0, 0, 0), vec3(0, 0, 0));
    emitter->set_spawn_directions(vec3(0, 0, 0), vec3(0, 0, 0));
    emitter->set_particle_rate(10.0f);
    system->set_opengl_2_3_rendering_states(false, nullptr);
    system->update(0.5f, nullptr); // 5 particles at the emitter, 0.5 s old
    ASSERT_EQ(system->get_num_alive_particles(), 5u);
    draw(*system);
    // White with alpha 0.75 (blending is off: the colour is written as is).
    const Rgba centre = read_pixel(32, 32);
    EXPECT_TRUE(pixel_near(centre, Rgba{255, 255, 255, centre.a}, 2)) << centre;
    EXPECT_TRUE(pixel_near(read_pixel(40, 40), kBlack, 0));

    // Once everyone has died nothing is drawn, stale vertices included.
    emitter->set_particle_rate(0.0f);
    system->update(2.0f, nullptr);
    draw(*system);
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kBlack, 0));
    system->release(renderer(), nullptr);
}

TEST_P(LinesAndPoints, ComputeShaderWritesThePoolThatIsDrawn)
{
    const char* const compute_text = R"([Compute_Shader]
#version 430
layout(local_size_x = 4) in;
struct Vertex { vec4 position; vec4 color; vec4 normal; vec4 uv0; vec4 uv1; vec4 tangent; };
layout(std430, binding = 3) buffer Pool { Vertex v[]; };
void main()
{
  uint i = gl_GlobalInvocationID.x;
  v[i].position = vec4(8.5 + 16.0 * float(i), 32.5, 0.0, 1.0);
  v[i].color = vec4(1.0, 0.0, 0.0, 1.0);
}
)";
    const std::string lacking = missing_gl_version(43, "compute shaders");
    if (!lacking.empty())
        GTEST_SKIP() << lacking;
    GpuProgram* compute = GpuProgramMgr::get()->create_gpu_program_from_memory(
        renderer(), compute_text, std::strlen(compute_text), "pool_compute");
    ASSERT_NE(compute, nullptr);
    ASSERT_TRUE(compute->is_valid()) << compute->get_shader_error_messages();
    auto is_buffer = gl_proc_as<PFNGLISBUFFERPROC>("glIsBuffer");
    // A pool may be drawn (and so get its vertex buffer) before its storage
    // buffer is made, and may be made a storage buffer more than once.
    for (bool drawn_first : {false, true}) {
        SCOPED_TRACE(drawn_first ? "drawn before" : "fresh pool");
        // Four black points at the origin on the CPU side; the compute
        // program spreads them along row 32 in red, in the buffer only.
        VertexPool pool;
        ASSERT_EQ(pool.init_pool(4, false), 1);
        for (size_t i = 0; i < 4; ++i) {
            pool.set_vertex_color(i, 0, 0, 0, 1);
        }
        std::vector<unsigned int> earlier;
        if (drawn_first) {
            draw(pool);
            earlier.push_back(pool.get_vertex_pool_data()->buffer_id);
            ASSERT_TRUE(pool.shader_storage_init(renderer(), BUFFER_OBJECT_USAGE_DYNAMIC_DRAW));
            earlier.push_back(pool.get_vertex_pool_data()->buffer_id);
        }
        ASSERT_TRUE(pool.shader_storage_init(renderer(), BUFFER_OBJECT_USAGE_DYNAMIC_DRAW));
        for (unsigned int name : earlier) {
            EXPECT_FALSE(is_buffer(name)) << "buffer " << name << " was left behind";
        }
        pool.shader_storage_buffer_bind_base(renderer(), 3);
        compute->bind(renderer());
        ASSERT_TRUE(compute->run_compute(renderer(), 1, 1, 1));
        compute->unbind(renderer());
        pool.shader_storage_buffer_unbind(renderer());
        pool.apply_memory_barriers(renderer());
        draw(pool);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(pixel_near(read_pixel(8 + 16 * i, 32), kRed, 2)) << i;
        }
        EXPECT_TRUE(pixel_near(read_pixel(0, 0), kBlack, 0));
        // Nothing came back through the CPU copy.
        EXPECT_TRUE(pixel_near(read_pixel(16, 32), kBlack, 0));
        EXPECT_EQ(pool.get_vertex_position(2).x, 0.0f);
        EXPECT_EQ(pool.shader_storage_cleanup(renderer()), 1);
        pool.cleanup(renderer(), nullptr);
    }
}

MORVA_INSTANTIATE_GL_PROFILES(LinesAndPoints);

namespace {

class FixedFunctionLines : public GlTest {};

} // namespace

TEST_F(FixedFunctionLines, ClientArraysDrawWithoutAProgram)
{
    Polyline line;
    ASSERT_EQ(line.initialize(2, LINE_RENDER_MODE_LINES), 1);
    line.set_vertex_position(0, 8.5f, 20.5f, 0.0f);
    line.set_vertex_position(1, 56.5f, 20.5f, 0.0f);
    line.set_vertices_color(0, 1, 0, 1);
    VertexPool pool;
    pool.init_pool(1, false);
    pool.set_vertex_position(0, 32.5f, 44.5f, 0.0f);
    pool.set_vertex_color(0, 1, 0, 0, 1);
    use_pixel_frame(renderer(), true);
    renderer()->clear_color_depth_buffers(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    line.render(renderer(), nullptr);
    pool.render(renderer(), nullptr);
    renderer()->finish_pipeline();
    EXPECT_FALSE(line.get_polyline_data()->use_generic_vertex_attribs);
    EXPECT_TRUE(pixel_near(read_pixel(30, 20), kGreen, 2));
    // The fixed pipeline's point size is one pixel.
    EXPECT_TRUE(pixel_near(read_pixel(32, 44), kRed, 2));
    EXPECT_TRUE(pixel_near(read_pixel(34, 44), kBlack, 0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    line.cleanup(renderer(), nullptr);
    pool.cleanup(renderer(), nullptr);
}
