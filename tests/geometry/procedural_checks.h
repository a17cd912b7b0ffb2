// SPDX-License-Identifier: MIT
#pragma once

// Checks shared by the tests of the procedural shapes: vertex attributes,
// index ranges, face winding against a stated side and quad-edge outlines.

#include <gtest/gtest.h>

#include <morva/geometry/mesh.h>

#include <functional>
#include <memory>
#include <ostream>

namespace morva_test {

// Meshes are reference-counted nodes: a test holds one reference.
struct MeshRelease {
    void operator()(morva::Mesh* mesh) const { mesh->release(nullptr, nullptr); }
};
using MeshPtr = std::unique_ptr<morva::Mesh, MeshRelease>;

template <class T> T* hold(T* mesh)
{
    mesh->add_ref();
    return mesh;
}

// A maker of a shape built with the given parameters (the defaults without
// any), holding one reference.
template <class T, class... Params> std::function<morva::Mesh*()> built(Params... params)
{
    return [=]() -> morva::Mesh* {
        T* mesh = hold(new T);
        if constexpr (sizeof...(Params) > 0) {
            mesh->set_build_params(params...);
        }
        mesh->build(nullptr);
        return mesh;
    };
}

::testing::AssertionResult vec_near(const morva::vec4& actual, const morva::vec4& expected,
                                    float eps = 1e-4f);

// One vertex as a generator must have written it.
struct ExpectedVertex {
    unsigned long index;
    morva::vec4 position;
    morva::vec4 normal;
    morva::vec4 uv;
};

::testing::AssertionResult vertex_is(const morva::Mesh& mesh, const ExpectedVertex& v, float eps = 1e-4f);

// Every face index lies below the vertex count.
::testing::AssertionResult faces_in_range(morva::Mesh& mesh);

// Every face that is not degenerate turns its counter-clockwise side
// towards `side(face centre)`: positive dot product.
::testing::AssertionResult faces_wind_towards(morva::Mesh& mesh,
                                              const std::function<morva::vec3(const morva::vec3&)>& side);

// Faces wind towards the average of their vertices' stored normals.
::testing::AssertionResult faces_wind_with_normals(morva::Mesh& mesh);

// Faces 2k and 2k + 1 make cell k; its eight quad-edge indices are a closed
// loop of four lines through exactly the cell's four corners.
::testing::AssertionResult quad_edges_outline_cells(morva::Mesh& mesh);

} // namespace morva_test
