// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <morva/core/resource.h>
#include <morva/geometry/mesh.h>
#include <morva/math/mat4.h>
#include <morva/scene/model.h>
#include <morva/scene/object.h>
#include <morva/scene/tripod.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/material.h>

#include <string>
#include <vector>

#include "support/math_near.h"

using namespace morva;
using morva_test::mat_near;
using morva_test::vec_near;

namespace {

// These helpers build independent reference matrices to compare with the ones the objects compose
// themselves.
mat4 translation(float x, float y, float z)
{
    mat4 m;
    m.init_translate(x, y, z);
    return m;
}

mat4 rotation(const quat& q)
{
    mat4 m;
    m.from_quat(q);
    return m;
}

mat4 scaling(float x, float y, float z)
{
    mat4 m;
    m.init_scale(x, y, z);
    return m;
}

// Counts the draws the node walks make.
class CountingObject : public Object {
public:
    // Counts each draw, then calls the base so the object's normal drawing still runs.
    void _render(Renderer* renderer) override
    {
        ++draws;
        Object::_render(renderer);
    }
    int draws = 0;
};

} // namespace

TEST(ObjectTransform, FreshObjectIsIdentityAndPositionFillsTranslationColumn)
{
    Object o;
    EXPECT_TRUE(mat_near(o.get_transform(), mat4()));
    o.set_position(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(mat_near(o.get_transform(), translation(1.0f, 2.0f, 3.0f)));
    // The position comes back as a point with w = 1.
    EXPECT_TRUE(vec_near(o.get_position(), vec4(1, 2, 3, 1)));
}

TEST(ObjectTransform, ComposesScaleThenRotationThenTranslation)
{
    Object o;
    o.set_position(4.0f, -2.0f, 7.0f);
    o.set_orientation_euler_xyz(0.0f, 0.0f, 90.0f);
    o.set_scale(2.0f, 3.0f, 0.5f);
    // Worked by hand: scaled, then a quarter turn about Z (X to Y, Y to -X),
    // then moved.
    const vec4 x = o.get_transform() * vec4(1.0f, 0.0f, 0.0f, 1.0f);
    const vec4 y = o.get_transform() * vec4(0.0f, 1.0f, 0.0f, 1.0f);
    const vec4 z = o.get_transform() * vec4(0.0f, 0.0f, 1.0f, 1.0f);
    // Traced: (1,0,0) is scaled to (2,0,0), turned to (0,2,0), moved to (4,0,7). (0,1,0) becomes
    // (0,3,0), then (-3,0,0), then (1,-2,7). (0,0,1) becomes (0,0,0.5), which the turn leaves,
    // then (4,-2,7.5).
    EXPECT_TRUE(vec_near(x, vec4(4.0f, 0.0f, 7.0f, 1.0f)));
    EXPECT_TRUE(vec_near(y, vec4(1.0f, -2.0f, 7.0f, 1.0f)));
    EXPECT_TRUE(vec_near(z, vec4(4.0f, -2.0f, 7.5f, 1.0f)));
}

TEST(ObjectTransform, AQuarterTurnAboutEachAxisMovesKnownPoints)
{
    struct Case {
        vec4 angles;
        vec4 from;
        vec4 to;
    };
    // Right-handed turns, counter-clockwise seen from the positive axis.
    const Case cases[] = {
        {vec4(90, 0, 0, 0), vec4(0, 1, 0, 1), vec4(0, 0, 1, 1)},
        {vec4(90, 0, 0, 0), vec4(0, 0, 1, 1), vec4(0, -1, 0, 1)},
        {vec4(0, 90, 0, 0), vec4(0, 0, 1, 1), vec4(1, 0, 0, 1)},
        {vec4(0, 90, 0, 0), vec4(1, 0, 0, 1), vec4(0, 0, -1, 1)},
        {vec4(0, 0, 90, 0), vec4(1, 0, 0, 1), vec4(0, 1, 0, 1)},
        {vec4(0, 0, 90, 0), vec4(0, 1, 0, 1), vec4(-1, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        // A fresh object per case, so the transform is the rotation alone, with no translation or
        // scale.
        Object o;
        o.set_orientation_euler_xyz(c.angles.x, c.angles.y, c.angles.z);
        EXPECT_TRUE(vec_near(o.get_transform() * c.from, c.to))
            << c.angles.x << " " << c.angles.y << " " << c.angles.z << " on " << c.from.x << c.from.y
            << c.from.z;
    }
}

TEST(ObjectTransform, EulerAnglesCompoundAsXThenYThenZFactors)
{
    Object o;
    o.set_orientation_euler_xyz(90.0f, 0.0f, 90.0f);
    // qx * qz: Z turns first, then X. The X axis goes to Y under Z, and Y to Z under X.
    const vec4 x_axis = o.get_transform() * vec4(1.0f, 0.0f, 0.0f, 0.0f);
    // A direction with w = 0 ignores translation, so only the rotation product is checked.
    EXPECT_TRUE(vec_near(x_axis, vec4(0.0f, 0.0f, 1.0f, 0.0f)));
}

TEST(ObjectTransform, QuaternionStandsUntilEulerAnglesAreSetAgain)
{
    Object o;
    o.set_orientation_euler_xyz(0.0f, 90.0f, 0.0f);
    quat q;
    q.from_axis_angle(45.0f, vec4::UNIT_Z_AXIS);
    // The quaternion replaces the rotation built from the earlier angles, and get_orientation
    // hands it back.
    o.set_orientation(q);
    EXPECT_TRUE(mat_near(o.get_transform(), rotation(q)));
    EXPECT_NEAR(o.get_orientation().z, q.z, 1e-6f);

    o.set_orientation_euler_xyz(0.0f, 90.0f, 0.0f);
    // Setting angles again rebuilds the rotation from them: 90 degrees about Y sends (0,0,1) to
    // (1,0,0).
    EXPECT_TRUE(vec_near(o.get_transform() * vec4(0.0f, 0.0f, 1.0f, 1.0f), vec4(1.0f, 0.0f, 0.0f, 1.0f)));
}

TEST(ObjectTransform, StoredMatrixStandsUntilTheNextChange)
{
    Object o;
    o.set_position(1.0f, 1.0f, 1.0f);
    const mat4 m(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1);
    // The matrix is stored as given, overriding the earlier position, until something else
    // changes.
    o.set_transform(m);
    EXPECT_TRUE(mat_near(o.get_transform(), m));
    EXPECT_TRUE(mat_near(o.get_transform(), m)); // a second read does not rebuild it

    float raw[16];
    m.to_float_array(raw);
    raw[12] = -5.0f;
    // The float-array form is taken as is; element 12 holds the x translation.
    o.set_transform(raw);
    EXPECT_FLOAT_EQ(o.get_transform().m[12], -5.0f);

    o.set_scale(2.0f, 2.0f, 2.0f);
    // A change rebuilds from the stored position (1,1,1) and the new scale. The translation of -5
    // set through the matrix is lost.
    EXPECT_TRUE(mat_near(o.get_transform(), translation(1, 1, 1) * scaling(2, 2, 2)));
}

TEST(ObjectTransform, TripodRebuildsOnlyAfterAChange)
{
    Tripod t;
    t.set_position(3.0f, 0.0f, 0.0f, 1.0f);
    // The pointer exposes the stored matrix itself; element 12 is the x translation, 3 here.
    mat4* m = t.get_transform_mat4_ptr();
    EXPECT_FLOAT_EQ(m->m[12], 3.0f);
    // Writing through the pointer is kept while nothing changes...
    m->m[13] = 9.0f;
    EXPECT_FLOAT_EQ(t.get_transform().m[13], 9.0f);
    // ...and replaced by the composed matrix after a change.
    t.set_scale(1.0f, 1.0f, 1.0f);
    // The y translation written by hand is replaced by 0 from the rebuild, while x comes back from
    // the stored position.
    EXPECT_FLOAT_EQ(t.get_transform().m[13], 0.0f);
    EXPECT_FLOAT_EQ(t.get_transform().m[12], 3.0f);
}

struct AbsoluteCase {
    const char* name;
    // Parents from the root down; 'o' = Object at x = 10 * depth, 'n' = plain Node, 'r' = Resource.
    const char* chain;
    // The x of the leaf's origin in world space, summed from every Object ancestor the walk
    // reaches plus the leaf's own 1.
    float expected_x;
};

class AbsoluteTransform : public ::testing::TestWithParam<AbsoluteCase> {};

TEST_P(AbsoluteTransform, WalksObjectAncestorsOnly)
{
    const AbsoluteCase& c = GetParam();
    std::vector<Node*> chain;
    Node* parent = nullptr;
    float offset = 10.0f;
    // Each Object gets ten times the previous offset (10, 100, ...), so each one adds its own
    // decimal digit. For "ono", the walk stops at the Node, leaving 100 + 1 = 101 with the top 10
    // missing.
    for (const char* k = c.chain; *k; ++k) {
        Node* n = nullptr;
        if (*k == 'o') {
            Object* o = new Object;
            o->set_position(offset, 0.0f, 0.0f);
            offset *= 10.0f;
            n = o;
        } else if (*k == 'n') {
            n = new Node;
        } else {
            n = new Resource;
        }
        if (parent) {
            parent->add_child(n);
        } else {
            // The first node has no parent to give it a reference, so it takes one itself.
            n->add_ref();
        }
        chain.push_back(n);
        parent = n;
    }
    Object* leaf = new Object;
    leaf->set_position(1.0f, 0.0f, 0.0f);
    // The leaf's quarter turn does not move its own origin, so only x varies between the cases.
    leaf->set_orientation_euler_xyz(0.0f, 0.0f, 90.0f);
    if (parent) {
        parent->add_child(leaf);
    } else {
        leaf->add_ref();
    }

    const mat4 abs = leaf->get_absolute_transform();
    EXPECT_FLOAT_EQ(abs.m[12], c.expected_x) << c.name;
    EXPECT_TRUE(vec_near(leaf->get_absolute_position(), vec4(c.expected_x, 0.0f, 0.0f, 1.0f))) << c.name;
    // The float-pointer form must agree with the matrix: element 12 is the same x.
    const float* p = leaf->get_absolute_transform_float_ptr();
    EXPECT_FLOAT_EQ(p[12], c.expected_x);

    // The root's release takes the whole chain with it.
    (chain.empty() ? static_cast<Node*>(leaf) : chain.front())->release(nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Chains, AbsoluteTransform,
                         ::testing::Values(AbsoluteCase{"alone", "", 1.0f},
                                           AbsoluteCase{"one_object", "o", 11.0f},
                                           AbsoluteCase{"two_objects", "oo", 111.0f},
                                           AbsoluteCase{"node_above_objects", "noo", 111.0f},
                                           AbsoluteCase{"node_between_stops_walk", "ono", 101.0f},
                                           AbsoluteCase{"resource_parent_stops_walk", "or", 1.0f},
                                           AbsoluteCase{"node_parent", "n", 1.0f}),
                         [](const ::testing::TestParamInfo<AbsoluteCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ObjectTransform, AbsoluteTransformAppliesParentRotationAndScale)
{
    Object* parent = new Object;
    parent->add_ref();
    parent->set_position(10.0f, 0.0f, 0.0f);
    parent->set_orientation_euler_xyz(0.0f, 0.0f, 90.0f);
    parent->set_scale(2.0f, 2.0f, 2.0f);
    Object* child = new Object;
    parent->add_child(child);
    child->set_position(1.0f, 0.0f, 0.0f);
    // The child's origin: scaled to 2, turned onto +Y, moved by 10 on X.
    EXPECT_TRUE(vec_near(child->get_absolute_position(), vec4(10.0f, 2.0f, 0.0f, 1.0f)));
    // The parent's transform is applied after the child's, so it stands on the left of the
    // product.
    EXPECT_TRUE(mat_near(child->get_absolute_transform(), parent->get_transform() * child->get_transform()));
    parent->release(nullptr, nullptr);
}

TEST(ObjectMaterials, AddKeepsOneEntryAndOneReferencePerMaterial)
{
    Material* m = new Material;
    m->add_ref();
    m->set_name("steel");
    {
        Object o;
        // Null is refused with 0. A repeated material gives 1 but no second entry and no second
        // reference, so the count stays at 2: the test's plus the object's.
        EXPECT_EQ(o.add_material(nullptr, nullptr), 0);
        EXPECT_EQ(o.add_material(m, nullptr), 1);
        EXPECT_EQ(o.add_material(m, nullptr), 1);
        EXPECT_EQ(o.get_num_materials(), 1u);
        EXPECT_EQ(m->get_ref(), 2);
        EXPECT_EQ(o.get_material_by_index(0), m);
        EXPECT_EQ(o.get_material_by_index(1), nullptr);
        EXPECT_EQ(o.get_material_by_name("steel"), m);
        EXPECT_EQ(o.get_material_by_name("wood"), nullptr);
        EXPECT_EQ(o.get_material_by_name(nullptr), nullptr);
        EXPECT_EQ(o.get_material(m->get_id()), m);

        EXPECT_EQ(o.remove_material(m, nullptr), 1);
        // Removing a material that is no longer listed gives 0 and leaves the count alone.
        EXPECT_EQ(o.remove_material(m, nullptr), 0);
        EXPECT_EQ(m->get_ref(), 1);
        // Added back so that the object's destruction at the end of this scope must release it.
        o.add_material(m, nullptr);
    }
    // The object's reference went with it.
    EXPECT_EQ(m->get_ref(), 1);
    m->release(nullptr, nullptr);
}

// The first material is what a mesh draws with: it must follow every change
// of the list, whichever end the change is made at.
TEST(ObjectMaterials, TheFirstMaterialFollowsEveryChangeOfTheList)
{
    Material* a = new Material;
    Material* b = new Material;
    a->add_ref();
    b->add_ref();
    Object o;
    // An empty list gives null at index 0.
    EXPECT_EQ(o.get_material_by_index(0), nullptr);
    o.add_material(a, nullptr);
    o.add_material(b, nullptr);
    EXPECT_EQ(o.get_material_by_index(0), a);
    EXPECT_EQ(o.get_material_by_index(1), b);
    o.remove_material(b, nullptr);
    EXPECT_EQ(o.get_material_by_index(0), a);
    o.add_material(b, nullptr);
    o.remove_material(a, nullptr);
    // With a gone, b moved to the front, so the first material is b even though b was added after
    // a.
    EXPECT_EQ(o.get_material_by_index(0), b);
    o.remove_material(b, nullptr);
    EXPECT_EQ(o.get_material_by_index(0), nullptr);
    o.add_material(b, nullptr);
    o.add_material(a, nullptr);
    // Order of adding decides the front: b first, then a, so b leads.
    EXPECT_EQ(o.get_material_by_index(0), b);
    o.remove_all_materials(nullptr, nullptr);
    EXPECT_EQ(o.get_material_by_index(0), nullptr);
    o.add_material(a, nullptr);
    EXPECT_EQ(o.get_material_by_index(0), a);
    o.remove_all_materials(nullptr, nullptr);
    a->release(nullptr, nullptr);
    b->release(nullptr, nullptr);
}

TEST(ObjectMaterials, PropagationReachesObjectChildrenOnly)
{
    Object* root = new Object;
    root->add_ref();
    Object* child = new Object;
    Node* plain = new Node;
    Object* grandchild = new Object;
    root->add_child(child);
    root->add_child(plain);
    child->add_child(grandchild);
    Material* m = new Material;
    m->add_ref();

    // Passing the object itself spreads the material through Object descendants.
    root->add_material(m, root);
    EXPECT_EQ(root->get_num_materials(), 1u);
    EXPECT_EQ(child->get_num_materials(), 1u);
    EXPECT_EQ(grandchild->get_num_materials(), 1u);
    // Four references: the test's and one each for root, child and grandchild, so the plain Node
    // took none.
    EXPECT_EQ(m->get_ref(), 4);

    root->set_all_materials_texture_unit_offset(3, root);
    // The offset is stored on the shared material, so one call through the tree sets it once for
    // all holders.
    EXPECT_EQ(m->get_texture_unit_offset(), 3u);

    root->remove_all_materials(nullptr, root);
    EXPECT_EQ(grandchild->get_num_materials(), 0u);
    EXPECT_EQ(m->get_ref(), 1);

    root->set_opengl_2_3_rendering_states(true, root);
    EXPECT_TRUE(grandchild->get_use_fixed_mvp_matrices_state());
    EXPECT_TRUE(grandchild->get_use_gl2_vertex_array_state());
    // With nullptr only root changes. Turning the states off clears the fixed MVP flag and sets
    // generic vertex attributes, while child keeps the values set by the earlier call.
    root->set_opengl_2_3_rendering_states(false, nullptr);
    EXPECT_FALSE(root->get_use_fixed_mvp_matrices_state());
    EXPECT_TRUE(root->get_use_generic_vertex_attribs_state());
    EXPECT_FALSE(child->get_use_generic_vertex_attribs_state());

    root->release(nullptr, nullptr);
    m->release(nullptr, nullptr);
}

TEST(ObjectProgram, HoldsOneReferencePerSetAndReleasesOnChange)
{
    GpuProgram* a = new GpuProgram;
    GpuProgram* b = new GpuProgram;
    a->add_ref();
    b->add_ref();
    Object* o = new Object;
    o->add_ref();
    // Setting a program takes one reference on it; replacing it releases the old one, taking a
    // from 2 back to 1.
    o->set_gpu_program(a, nullptr);
    EXPECT_EQ(a->get_ref(), 2);
    o->set_gpu_program(b, nullptr);
    EXPECT_EQ(a->get_ref(), 1);
    EXPECT_EQ(b->get_ref(), 2);
    EXPECT_EQ(o->get_gpu_program(), b);
    o->release(nullptr, nullptr); // clean-up drops the program reference
    EXPECT_EQ(b->get_ref(), 1);
    a->release(nullptr, nullptr);
    b->release(nullptr, nullptr);
}

TEST(ObjectBuild, BuildUpdatesBoundingSphereThroughTheTree)
{
    Object* root = new Object;
    root->add_ref();
    Mesh* mesh = new Mesh;
    root->add_child(mesh);
    // alloc_vertex_data reports success with 1.
    ASSERT_EQ(mesh->alloc_vertex_data(2), 1);
    mesh->set_vertex_position(0, vec4(-1, -1, -1, 1));
    mesh->set_vertex_position(1, vec4(3, 1, 1, 1));
    EXPECT_EQ(root->build(nullptr), 1);
    // The centre is the middle of the box from (-1,-1,-1) to (3,1,1): ((−1+3)/2, 0, 0) = (1,0,0).
    EXPECT_TRUE(vec_near(mesh->get_bounding_sphere_center(), vec4(1, 0, 0, 1)));
    // Passing root counts vertices through the whole subtree, here the mesh's 2.
    EXPECT_EQ(root->get_num_vertices(root), 2u);
    root->release(nullptr, nullptr);
}

TEST(ModelRender, DrawsChildrenTwiceAndOnceWhenTheModelIsOff)
{
    Model* model = new Model;
    model->add_ref();
    CountingObject* child = new CountingObject;
    model->add_child(child);
    model->render(nullptr, nullptr);
    // One model render draws each child twice (0 to 2). With the model switched off, its children
    // are still drawn once (2 to 3).
    EXPECT_EQ(child->draws, 2);
    model->set_render_state(false, nullptr);
    model->render(nullptr, nullptr);
    EXPECT_EQ(child->draws, 3);
    model->release(nullptr, nullptr);
}

TEST(ModelRender, CreatedMeshesTakeTheModelAllocationParameters)
{
    Model model;
    // Meshes made by the model take these settings: single interleaved arrays, and an alignment of
    // 16.
    model.set_mesh_vertex_alloc_params(false, 16);
    Mesh* mesh = model.create_mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(mesh->get_mesh_data()->separate_arrays);
    EXPECT_EQ(mesh->get_mesh_data()->alignment, 16);
    // Created nodes are not adopted by the model and hold no reference, so the test deletes them
    // directly.
    EXPECT_EQ(mesh->get_parent(), nullptr);
    delete mesh;
    Object* o = model.create_object();
    ASSERT_NE(o, nullptr);
    // create_object gives a plain Object whose type chain does not include Mesh.
    EXPECT_TRUE(o->is_type_of(NODE_TYPE_OBJECT));
    EXPECT_FALSE(o->is_type_of(NODE_TYPE_MESH));
    delete o;
}
