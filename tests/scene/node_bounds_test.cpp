// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <morva/geometry/mesh.h>
#include <morva/math/mat4.h>
#include <morva/scene/camera.h>
#include <morva/scene/light.h>
#include <morva/scene/model.h>
#include <morva/scene/node_bounds.h>

#include <cmath>
#include <initializer_list>

using namespace morva;

namespace {

// A mesh holding the given points (no faces needed for bounds).
Mesh* points(std::initializer_list<vec4> list)
{
    Mesh* mesh = new Mesh();
    mesh->alloc_vertex_data(list.size());
    unsigned long i = 0;
    for (const vec4& p : list)
        mesh->set_vertex_position(i++, p);
    return mesh;
}

void expect_vec(const vec4& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

class NodeBoundsTest : public ::testing::Test {
protected:
    void TearDown() override { model->release(nullptr, nullptr); }
    Model* model = new Model();
};

// Meshes at any depth, each through its own transform and its parents':
// a group scaled by 2 and moved, with a mesh moved again inside it.
TEST_F(NodeBoundsTest, CoverEveryMeshOfTheSubtreeInWorldSpace)
{
    model->add_child(points({{-1, -1, -1, 1}, {1, 1, 1, 1}}));
    Object* group = model->create_object();
    model->add_child(group);
    group->set_position(10, 0, 0);
    group->set_scale(2, 2, 2);
    Mesh* inner = points({{0, 0, 0, 1}, {1, 0, 0, 1}});
    inner->set_position(0, 3, 0);
    group->add_child(inner);
    // Nodes that draw without vertices take no part.
    model->add_child(new Light());

    NodeBounds b;
    ASSERT_TRUE(compute_node_bounds(model, b));
    EXPECT_EQ(b.num_vertices, 4ul);
    expect_vec(b.box_min, -1, -1, -1);
    expect_vec(b.box_max, 12, 6, 1);
    expect_vec(b.sphere_center, 5.5f, 2.5f, 0);
    // The farthest vertex from the centre is (-1, -1, -1).
    EXPECT_NEAR(b.sphere_radius, std::sqrt(6.5f * 6.5f + 3.5f * 3.5f + 1.0f), 1e-4f);

    // The model itself moved moves everything; a subtree gives its own part.
    model->set_position(0, 0, 5);
    ASSERT_TRUE(compute_node_bounds(model, b));
    expect_vec(b.box_min, -1, -1, 4);
    ASSERT_TRUE(compute_node_bounds(group, b));
    expect_vec(b.box_min, 10, 6, 5);
    expect_vec(b.box_max, 12, 6, 5);
    EXPECT_NEAR(b.sphere_radius, 1.0f, 1e-5f);
}

TEST_F(NodeBoundsTest, FailWithoutVertices)
{
    NodeBounds b;
    b.num_vertices = 7;
    EXPECT_FALSE(compute_node_bounds(nullptr, b));
    EXPECT_EQ(b.num_vertices, 0ul);
    model->add_child(new Mesh());
    EXPECT_FALSE(compute_node_bounds(model, b));
    Camera camera;
    EXPECT_FALSE(frame_camera_on_node(&camera, model, vec4(0, 0, 1, 0), vec4(0, 1, 0, 0)));
}

// Framed from any side, every vertex is inside the frustum and the model
// reaches the picture's edge on at least one side.
TEST_F(NodeBoundsTest, FramingFitsTheModelToThePicture)
{
    Mesh* mesh =
        points({{-4, 0, 0, 1}, {4, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0.5f, 1}, {1, 0, 2, 1}, {2, 0, -3, 1}});
    mesh->set_position(3, -2, 7);
    model->add_child(mesh);
    for (const vec4& direction :
         {vec4(0, 0, 1, 0), vec4(1, 0.5f, 1.5f, 0), vec4(-2, 1, 0, 0), vec4(0, 1, 0.01f, 0)}) {
        Camera camera;
        camera.set_aspect(1.5f);
        ASSERT_TRUE(frame_camera_on_node(&camera, model, direction, vec4(0, 1, 0, 0)));
        const mat4 clip = camera.get_projection_matrix() * camera.get_view_matrix();
        float reach = 0.0f;
        for (unsigned long i = 0; i < mesh->get_num_vertices(nullptr); ++i) {
            vec4 p = mesh->get_vertex_position(i);
            p = clip * (mesh->get_absolute_transform() * vec4(p.x, p.y, p.z, 1.0f));
            ASSERT_GT(p.w, 0.0f);
            const float x = p.x / p.w, y = p.y / p.w, z = p.z / p.w;
            EXPECT_LE(std::fabs(x), 1.0f);
            EXPECT_LE(std::fabs(y), 1.0f);
            EXPECT_LT(std::fabs(z), 1.0f) << "outside the near or far plane";
            reach = std::max({reach, std::fabs(x), std::fabs(y)});
        }
        EXPECT_GT(reach, 0.9f) << "direction " << direction.x << " " << direction.y << " " << direction.z;
    }
    // Another up turns the picture about the view direction.
    Camera side;
    side.set_aspect(1.5f);
    ASSERT_TRUE(frame_camera_on_node(&side, model, vec4(0, 1, 0.3f, 0), vec4(0, 0, 1, 0)));
    const vec4 up = side.get_up_vector();
    EXPECT_GT(up.z, 0.9f);
    // An up along the direction gives no view.
    Camera camera;
    EXPECT_FALSE(frame_camera_on_node(&camera, model, vec4(0, 2, 0, 0), vec4(0, 1, 0, 0)));
}

TEST(ModelFileUpright, TurnDependsOnTheFileKindAndItsUpAxis)
{
    const struct {
        const char* path;
        char up;
        float angle;
    } kCases[] = {{"horse.3ds", 'y', 90},    {"dir.x/Horse.3DS", 'Y', 90},
                  {"horse.3ds", 'z', 0},     {"bunny.obj", 'y', 0},
                  {"bunny.obj", 'Z', -90},   {"bunny.obj", 'x', 0},
                  {"dir.3ds/bunny", 'y', 0}, {nullptr, 'y', 0}};
    for (const auto& c : kCases)
        EXPECT_EQ(model_file_upright_angle(c.path, c.up), c.angle)
            << (c.path ? c.path : "null") << " " << c.up;
}

} // namespace
