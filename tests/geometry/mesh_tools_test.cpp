// SPDX-License-Identifier: MIT
// Mesh instancing, material subsets, user-built geometry, cloth particles
// and geometry transfer, on the CPU side.

#include <morva/geometry/mesh.h>
#include <morva/shading/material.h>

#include "procedural_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace morva;
using morva_test::vec_near;

namespace {

// A mesh released through the node reference count at scope end.
struct MeshRef {
    // The mesh is built with the given vertex format and gets one added reference, which the
    // destructor releases with a null renderer.
    explicit MeshRef(VERTEX_FORMAT format = VERTEX_FORMAT_DEFAULT) : mesh(new Mesh(format))
    {
        mesh->add_ref();
    }
    ~MeshRef() { mesh->release(nullptr, nullptr); }
    // Lets tests write m->call(...); helpers that take a Mesh& are passed *m.mesh instead.
    Mesh* operator->() const { return mesh; }
    Mesh* mesh;
};

// `n` vertices along x and one face per consecutive triple.
void fill_strip(Mesh& m, unsigned long n, unsigned long faces, bool force32 = false)
{
    // ASSERT inside a void helper returns only from the helper, so the calling test goes on after
    // a failed allocation.
    ASSERT_EQ(m.alloc_vertex_data(n), 1);
    for (unsigned long i = 0; i < n; ++i) {
        // y alternates 0, 1, 0 ... so no triple of consecutive vertices is collinear; vertex 5
        // sits at (5,1,0,1), as the copy test checks.
        m.set_vertex_position(i, vec4(static_cast<float>(i), static_cast<float>(i % 2), 0, 1));
        m.set_vertex_normal(i, vec4(0, 0, 1, 0));
    }
    ASSERT_EQ(m.alloc_face_data(faces, force32), 1);
    for (unsigned long f = 0; f < faces; ++f) {
        // Indices wrap modulo n, so any face count stays in range; for n = 6, face 4 would be
        // (4,5,0).
        m.set_face_indexes(f, static_cast<unsigned>(f % n), static_cast<unsigned>((f + 1) % n),
                           static_cast<unsigned>((f + 2) % n));
    }
}

// A flat grid of w x d vertices in the XZ plane, x and z from 0.
void fill_grid(Mesh& m, int w, int d)
{
    // Faces are never allocated: only vertex positions are set, which is all the particle tests
    // need.
    ASSERT_EQ(m.alloc_vertex_data(static_cast<unsigned long>(w * d)), 1);
    for (int z = 0; z < d; ++z) {
        for (int x = 0; x < w; ++x) {
            // Vertex index is z * w + x; in a 4 x 3 grid, vertex 7 is at (3,0,1).
            m.set_vertex_position(static_cast<unsigned long>(z * w + x),
                                  vec4(static_cast<float>(x), 0, static_cast<float>(z), 1));
        }
    }
}

// Lists the vertices whose particle w is 0; the tests use w = 0 for an attached vertex and w = 1
// for a free one.
std::vector<unsigned long> attached(Mesh& m)
{
    std::vector<unsigned long> out;
    const vec4* p = m.get_vertex_particles();
    for (unsigned long i = 0; i < m.get_num_vertices(nullptr); ++i) {
        if (p[i].w == 0.0f) {
            out.push_back(i);
        }
    }
    return out;
}

} // namespace

TEST(MeshInstancing, ArraysFollowTheParametersAndIgnoreBadIndices)
{
    MeshRef m;
    InstancingInitParams params;
    params.positions = true;
    params.scales = true;
    // A count of zero is refused and leaves no instances behind.
    EXPECT_EQ(m->instancing_init(0, params, 0), 0);
    EXPECT_EQ(m->get_num_instances(), 0u);

    // The third argument is an alignment; the position array's address is then checked to be a
    // multiple of 16.
    ASSERT_EQ(m->instancing_init(4, params, 16), 1);
    EXPECT_EQ(m->get_num_instances(), 4u);
    ASSERT_NE(m->get_instances_positions_vec4_ptr(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m->get_instances_positions_vec4_ptr()) % 16, 0u);
    EXPECT_EQ(m->get_instances_colors(), nullptr);
    // An instance that was never written reads back as (0,0,0,1).
    EXPECT_TRUE(vec_near(m->get_instance_position(3), vec4(0, 0, 0, 1)));

    MeshData* d = m->get_mesh_data();
    // The dirty flag is cleared by hand so the next setter alone must raise it.
    d->instance_positions_dirty = false;
    m->set_instance_position(2, vec4(5, 6, 7, 1));
    EXPECT_TRUE(vec_near(m->get_instance_position(2), vec4(5, 6, 7, 1)));
    EXPECT_TRUE(d->instance_positions_dirty);

    // Past the count, or into an array that was not asked for: nothing.
    d->instance_positions_dirty = false;
    // Index 4 equals the count, so the write is dropped. Colours were not requested, so the colour
    // write is dropped too and the getter falls back to (0,0,0,1).
    m->set_instance_position(4, vec4(9, 9, 9, 1));
    EXPECT_FALSE(d->instance_positions_dirty);
    m->set_instance_color(0, vec4(1, 0, 0, 1));
    EXPECT_FALSE(d->instance_colors_dirty);
    EXPECT_TRUE(vec_near(m->get_instance_color(0), vec4(0, 0, 0, 1)));

    // Writing through the raw pointer leaves the flag as it was; instance_scale_need_update is the
    // call that raises it.
    m->get_instances_scales_vec4_ptr()[1] = vec4(2, 2, 2, 1);
    d->instance_scales_dirty = false;
    m->instance_scale_need_update();
    EXPECT_TRUE(d->instance_scales_dirty);
    EXPECT_TRUE(vec_near(m->get_instance_scale(1), vec4(2, 2, 2, 1)));

    m->instancing_cleanup();
    EXPECT_EQ(m->get_num_instances(), 0u);
    EXPECT_EQ(m->get_instances_positions_vec4_ptr(), nullptr);
    EXPECT_EQ(m->get_instances_scales_vec4_ptr(), nullptr);
    // After cleanup the getter returns the same default as for a never-written instance.
    EXPECT_TRUE(vec_near(m->get_instance_position(0), vec4(0, 0, 0, 1)));
}

TEST(MeshSubsets, OneRangePerMaterialIncludingSingleFaces)
{
    MeshRef m;
    // 12 vertices and 10 faces. Faces 0-2 and 8 get no material and belong to no subset.
    fill_strip(*m.mesh, 12, 10);
    Material* a = new Material;
    Material* b = new Material;
    Material* unused = new Material;
    m->add_material(a, nullptr);
    m->add_material(b, nullptr);
    m->add_material(unused, nullptr);
    for (unsigned long f = 3; f <= 7; ++f) {
        m->set_face_material(a->get_id(), f);
    }
    m->set_face_material(b->get_id(), 9);

    ASSERT_EQ(m->init_subsets(), 1);
    // There is one subset per added material, in add order, including the one on no face.
    ASSERT_EQ(m->get_num_subsets(), 3u);
    const MaterialSubset* s = m->get_mesh_data()->subsets;
    EXPECT_EQ(s[0].first_face, 3u);
    EXPECT_EQ(s[0].last_face, 7);
    EXPECT_EQ(s[0].material_id, static_cast<uint32_t>(a->get_id()));
    // A material on one face draws that face.
    EXPECT_EQ(s[1].first_face, 9u);
    EXPECT_EQ(s[1].last_face, 9);
    // A material on no face keeps the empty range.
    EXPECT_EQ(s[2].last_face, -1);
    EXPECT_EQ(s[2].material_id, static_cast<uint32_t>(unused->get_id()));

    MaterialSubset probe;
    // Per the test, index 1 (b, on face 9) builds a subset, index 2 (the material on no face) does
    // not, and index 3 is past the three materials.
    EXPECT_EQ(m->_init_material_subset(1, &probe), 1);
    EXPECT_EQ(m->_init_material_subset(2, &probe), 0);
    EXPECT_EQ(m->_init_material_subset(3, &probe), 0);
}

TEST(MeshSubsets, SubsetDrawsWithoutRendererLeaveNoCurrentSubset)
{
    MeshRef m;
    fill_strip(*m.mesh, 4, 2);
    Material* a = new Material;
    m->add_material(a, nullptr);
    m->set_material_to_all_faces(a->get_id());
    ASSERT_EQ(m->init_subsets(), 1);
    // A null renderer and, on the last call, subset index 5 past the single subset: neither leaves
    // current_subset set.
    m->render_subset(nullptr, 0);
    m->render_subset_geometry(nullptr, 0);
    m->render_subset_geometry_draw(nullptr, 5);
    EXPECT_EQ(m->get_mesh_data()->current_subset, nullptr);
}

TEST(MeshUserGeometry, StagedTriangleBuildsAWhiteSixteenBitMesh)
{
    MeshRef m;
    // Staged vertices get consecutive indices from 0.
    EXPECT_EQ(m->user_geometry_add_vertex(vec4(0, 0, 0, 1)), 0u);
    EXPECT_EQ(m->user_geometry_add_vertex(vec4(1, 0, 0, 1)), 1u);
    EXPECT_EQ(m->user_geometry_add_vertex(vec4(0, 1, 0, 1)), 2u);
    EXPECT_EQ(m->user_geometry_set_vertex_normal(2, vec4(0, 0, 1, 0)), 1);
    EXPECT_EQ(m->user_geometry_set_vertex_uv0(1, vec4(1, 0, 0, 0)), 1);
    // Vertex 3 was never staged, so the setter returns 0. That is why every colour below is the
    // default white.
    EXPECT_EQ(m->user_geometry_set_vertex_color(3, vec4(1, 0, 0, 1)), 0);
    EXPECT_EQ(m->user_geometry_add_face32(0, 1, 2), 1);
    // Adding a face is what switches the build state on.
    EXPECT_TRUE(m->get_build_state());

    ASSERT_EQ(m->_build(), 1);
    EXPECT_EQ(m->get_num_vertices(nullptr), 3u);
    EXPECT_EQ(m->get_num_faces(nullptr), 1u);
    // Three vertices fit in 16-bit indices, so the built mesh uses them even though the face was
    // staged with 32-bit values.
    EXPECT_EQ(m->get_mesh_data()->index_width, 16u);
    for (unsigned long i = 0; i < 3; ++i) {
        EXPECT_TRUE(vec_near(m->get_vertex_color(i), vec4(1, 1, 1, 1)));
    }
    EXPECT_TRUE(vec_near(m->get_vertex_position(1), vec4(1, 0, 0, 1)));
    EXPECT_TRUE(vec_near(m->get_vertex_normal(2), vec4(0, 0, 1, 0)));
    EXPECT_TRUE(vec_near(m->get_vertex_uv(1, 0), vec4(1, 0, 0, 0)));
    // The staging area is gone: setters have nothing to write to.
    EXPECT_EQ(m->user_geometry_set_vertex_position(0, vec4(5, 5, 5, 1)), 0);
    // cleanup returns 0 here because the build already freed the staging data; compare the 1
    // returned when staging is still present.
    EXPECT_EQ(m->user_geometry_cleanup(), 0);
}

TEST(MeshUserGeometry, UnusableStagingLeavesTheMeshAlone)
{
    MeshRef m;
    fill_strip(*m.mesh, 5, 3);
    // Vertices but no face: the build fails and the mesh keeps its geometry.
    m->user_geometry_add_vertex(vec4(0, 0, 0, 1));
    // A build that fails keeps the 5 vertices and 3 faces that fill_strip made.
    EXPECT_EQ(m->_user_geometry_build(), 0);
    EXPECT_EQ(m->get_num_vertices(nullptr), 5u);
    EXPECT_EQ(m->get_num_faces(nullptr), 3u);
    // A face naming a vertex that was never staged is refused as well.
    m->user_geometry_add_face32(0, 0, 7);
    EXPECT_EQ(m->_user_geometry_build(), 0);
    EXPECT_EQ(m->get_num_vertices(nullptr), 5u);
    // The staging survives both failed builds, so cleanup still finds it and returns 1.
    EXPECT_EQ(m->user_geometry_cleanup(), 1);
}

TEST(MeshParticles, WholeBorderAndItsTwoCorners)
{
    MeshRef m;
    fill_grid(*m.mesh, 4, 3);
    ASSERT_NE(m->get_vertex_particles(), nullptr);
    // Particles are copied from the positions before any w is set; the array exists as soon as the
    // grid is filled.
    ASSERT_EQ(m->update_vertex_particle_from_position(), 1);
    // Each case first resets every particle to w = 1, so attached() shows only that case's border.
    m->set_vertices_particle_w(1.0f);
    ASSERT_EQ(m->vertex_particle_attach_border(MESH_PLANE_BORDER_X_MIN), 1);
    // With w = 4 the x = 0 column is vertices 0, 4 and 8; the two-point variant keeps just the
    // ends, 0 and 8.
    EXPECT_EQ(attached(*m.mesh), (std::vector<unsigned long>{0, 4, 8}));

    m->set_vertices_particle_w(1.0f);
    ASSERT_EQ(m->vertex_particle_attach_border_two_points(MESH_PLANE_BORDER_X_MIN), 1);
    EXPECT_EQ(attached(*m.mesh), (std::vector<unsigned long>{0, 8}));

    m->set_vertices_particle_w(1.0f);
    const auto both = static_cast<MESH_PLANE_BORDER_TYPE>(MESH_PLANE_BORDER_X_MAX | MESH_PLANE_BORDER_Z_MAX);
    ASSERT_EQ(m->vertex_particle_attach_border(both), 1);
    // The x = 3 column (3, 7, 11) joined with the z = 2 row (8..11); corner 11 appears once.
    EXPECT_EQ(attached(*m.mesh), (std::vector<unsigned long>{3, 7, 8, 9, 10, 11}));

    m->set_vertices_particle_w(1.0f);
    m->set_vertex_particle_w(5, 0.0f);
    // The grid has 12 vertices, so index 12 is one past the last.
    m->set_vertex_particle_w(12, 0.0f); // past the end: ignored
    EXPECT_EQ(attached(*m.mesh), (std::vector<unsigned long>{5}));
}

TEST(MeshParticles, SeparateFourFloatPositionsAreCopiedAsTheyAre)
{
    MeshRef m(VERTEX_FORMAT_DEFAULT);
    // Set before the vertices are allocated, so the grid below uses separate four-float positions.
    ASSERT_EQ(m->set_vertex_alloc_params(true, 0), 1);
    fill_grid(*m.mesh, 2, 2);
    m->set_vertex_position_w(3, 0.25f);
    ASSERT_EQ(m->update_vertex_particle_from_position(), 1);
    // Vertex 3 of the 2 x 2 grid is at x = 1, z = 1; the w of 0.25 set on the position is carried
    // into the particle unchanged.
    EXPECT_TRUE(vec_near(m->get_vertex_particles()[3], vec4(1, 0, 1, 0.25f)));
}

TEST(MeshCopy, FacesKeepTheSourceWidth)
{
    MeshRef src;
    fill_strip(*src.mesh, 6, 4, /*force32=*/true);
    ASSERT_EQ(src->get_mesh_data()->index_width, 32u);
    MeshRef dst;
    ASSERT_EQ(dst->copy_geometry(src.mesh), 1);
    EXPECT_EQ(dst->get_num_vertices(nullptr), 6u);
    ASSERT_EQ(dst->get_num_faces(nullptr), 4u);
    for (unsigned long f = 0; f < 4; ++f) {
        // Starting at 99 shows that get_face_indexes really writes all three outputs.
        unsigned a = 99, b = 99, c = 99;
        dst->get_face_indexes(f, &a, &b, &c);
        EXPECT_EQ(a, f % 6);
        EXPECT_EQ(b, (f + 1) % 6);
        EXPECT_EQ(c, (f + 2) % 6);
    }
    EXPECT_TRUE(vec_near(dst->get_vertex_position(5), vec4(5, 1, 0, 1)));
}

TEST(MeshCopy, RefusedCopiesLeaveTheMeshAsItWas)
{
    MeshRef other_format(VERTEX_FORMAT_32);
    fill_strip(*other_format.mesh, 3, 1);
    MeshRef dst;
    fill_strip(*dst.mesh, 5, 2);
    // Refused sources: a different vertex format, the mesh itself, null, and a mesh with no
    // geometry. Each returns 0 and leaves the 5 vertices and 2 faces alone.
    EXPECT_EQ(dst->copy_geometry(other_format.mesh), 0);
    EXPECT_EQ(dst->copy_geometry(dst.mesh), 0);
    EXPECT_EQ(dst->copy_geometry(nullptr), 0);
    MeshRef empty;
    EXPECT_EQ(dst->copy_geometry(empty.mesh), 0);
    EXPECT_EQ(dst->get_num_vertices(nullptr), 5u);
    EXPECT_EQ(dst->get_num_faces(nullptr), 2u);
}

TEST(MeshTweening, BlendsPositionsAndNormalsWithClampedWeight)
{
    MeshRef a;
    MeshRef b;
    fill_strip(*a.mesh, 3, 1);
    fill_strip(*b.mesh, 3, 1);
    for (unsigned long i = 0; i < 3; ++i) {
        b->set_vertex_position(i, vec4(10, 20, 30, 1));
        b->set_vertex_normal(i, vec4(1, 0, 0, 0));
    }
    MeshRef out;
    ASSERT_EQ(out->do_linear_tweening(a.mesh, b.mesh, 0.5f), 1);
    ASSERT_EQ(out->get_num_vertices(nullptr), 3u);
    // Vertex 1 of a is (1,1,0,1) and of b is (10,20,30,1); halfway between them is
    // (5.5,10.5,15,1).
    EXPECT_TRUE(vec_near(out->get_vertex_position(1), vec4(5.5f, 10.5f, 15, 1)));
    const float h = std::sqrt(0.5f);
    // Halfway between (0,0,1) and (1,0,0) is (0.5,0,0.5), which is renormalised to length 1:
    // (h,0,h) with h = sqrt(0.5).
    EXPECT_TRUE(vec_near(out->get_vertex_normal(1), vec4(h, 0, h, 0)));
    EXPECT_TRUE(out->get_mesh_data()->positions_dirty);

    // Weight 1.5 is clamped to 1 and gives b; -3 is clamped to 0 and gives a's vertex 2,
    // (2,0,0,1).
    ASSERT_EQ(out->do_linear_tweening(a.mesh, b.mesh, 1.5f), 1);
    EXPECT_TRUE(vec_near(out->get_vertex_position(2), vec4(10, 20, 30, 1)));
    ASSERT_EQ(out->do_linear_tweening(a.mesh, b.mesh, -3.0f), 1);
    EXPECT_TRUE(vec_near(out->get_vertex_position(2), vec4(2, 0, 0, 1)));

    MeshRef shorter;
    fill_strip(*shorter.mesh, 2, 1);
    // 3 vertices against 2 is refused, as is a null source.
    EXPECT_EQ(out->do_linear_tweening(a.mesh, shorter.mesh, 0.5f), 0);
    EXPECT_EQ(out->do_linear_tweening(nullptr, b.mesh, 0.5f), 0);
}
