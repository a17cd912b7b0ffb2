// SPDX-License-Identifier: MIT
#include "procedural_checks.h"

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

using namespace morva;

namespace morva_test {

namespace {

// Prints a vector as (x, y, z, w) for failure messages.
std::string text(const vec4& v)
{
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
    return out.str();
}

float dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Cross product of the two edges from a. Its direction follows the a→b→c order by the right-hand
// rule, and its length is twice the triangle's area.
vec3 triangle_normal(const MeshData* d, unsigned a, unsigned b, unsigned c)
{
    const vec3 pa = d->get_position(a);
    return (d->get_position(b) - pa).cross(d->get_position(c) - pa);
}

} // namespace

::testing::AssertionResult vec_near(const vec4& a, const vec4& b, float eps)
{
    // Each of the four components must be within eps, with eps itself allowed; one component off
    // fails the whole vector.
    if (std::fabs(a.x - b.x) > eps || std::fabs(a.y - b.y) > eps || std::fabs(a.z - b.z) > eps ||
        std::fabs(a.w - b.w) > eps) {
        return ::testing::AssertionFailure() << text(a) << " instead of " << text(b);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult vertex_is(const Mesh& mesh, const ExpectedVertex& v, float eps)
{
    const MeshData* d = mesh.get_mesh_data();
    // A missing mesh data block or an index at or past the vertex count fails before any getter is
    // called.
    if (!d || v.index >= d->num_vertices) {
        return ::testing::AssertionFailure() << "no vertex " << v.index;
    }
    const vec4 position = mesh.get_vertex_position(v.index);
    const vec4 normal = mesh.get_vertex_normal(v.index);
    const vec4 uv = mesh.get_vertex_uv(v.index, 0);
    // Position, normal and uv set 0 are compared in that order. The first mismatch is reported
    // with the vertex, the attribute name and vec_near's message.
    for (auto [what, actual, expected] :
         {std::make_tuple("position", position, v.position), std::make_tuple("normal", normal, v.normal),
          std::make_tuple("uv", uv, v.uv)}) {
        ::testing::AssertionResult r = vec_near(actual, expected, eps);
        if (!r) {
            return ::testing::AssertionFailure()
                   << "vertex " << v.index << " " << what << ": " << r.message();
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult faces_in_range(Mesh& mesh)
{
    const MeshData* d = mesh.get_mesh_data();
    for (unsigned long f = 0; f < d->num_faces; ++f) {
        uint32_t idx[3] = {0, 0, 0};
        d->get_face(f, &idx[0], &idx[1], &idx[2]);
        for (uint32_t i : idx) {
            // Any index at or past the vertex count fails, naming the face and the bad index.
            if (i >= d->num_vertices) {
                return ::testing::AssertionFailure()
                       << "face " << f << " uses vertex " << i << " of " << d->num_vertices;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

namespace {

// Every face that is not degenerate (poles, seams) turns its
// counter-clockwise side towards wanted(face): positive dot product.
template <class Wanted>::testing::AssertionResult faces_wind(Mesh& mesh, Wanted wanted)
{
    const MeshData* d = mesh.get_mesh_data();
    unsigned long checked = 0;
    for (unsigned long f = 0; f < d->num_faces; ++f) {
        uint32_t a = 0, b = 0, c = 0;
        d->get_face(f, &a, &b, &c);
        const vec3 n = triangle_normal(d, a, b, c);
        // Zero-area faces, such as those at poles or seams, have no direction to test and are
        // skipped.
        if (n.length() < 1e-6f) {
            continue;
        }
        // A perpendicular face, with dot product 0, counts as wrong just like one facing away.
        if (dot(n, wanted(d, a, b, c)) <= 0.0f) {
            return ::testing::AssertionFailure()
                   << "face " << f << " (" << a << ", " << b << ", " << c << ") winds the wrong way";
        }
        ++checked;
    }
    // A mesh whose faces are all degenerate, or that has none, fails rather than passing with
    // nothing checked.
    if (checked == 0) {
        return ::testing::AssertionFailure() << "no face to check";
    }
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult faces_wind_towards(Mesh& mesh, const std::function<vec3(const vec3&)>& side)
{
    return faces_wind(mesh, [&](const MeshData* d, uint32_t a, uint32_t b, uint32_t c) {
        // side is given the triangle's centroid; for a sphere around the origin, returning the
        // point itself asks every face to point outward.
        return side((d->get_position(a) + d->get_position(b) + d->get_position(c)) * (1.0f / 3.0f));
    });
}

::testing::AssertionResult faces_wind_with_normals(Mesh& mesh)
{
    return faces_wind(mesh, [](const MeshData* d, uint32_t a, uint32_t b, uint32_t c) {
        // The three vertex normals are summed without normalising, since only the sign of the dot
        // product matters.
        return d->get_normal(a) + d->get_normal(b) + d->get_normal(c);
    });
}

::testing::AssertionResult quad_edges_outline_cells(Mesh& mesh)
{
    const MeshData* d = mesh.get_mesh_data();
    // Four quad-edge indices per face means eight per cell of two triangles.
    if (d->num_quad_edge_indices != d->num_faces * 4 || !d->quad_edge_indices) {
        return ::testing::AssertionFailure()
               << d->num_quad_edge_indices << " quad-edge indices for " << d->num_faces << " faces";
    }
    // Cell c is faces 2c and 2c + 1; with an odd face count the last face is not checked.
    for (unsigned long cell = 0; cell < d->num_faces / 2; ++cell) {
        const uint32_t* e = d->quad_edge_indices + cell * 8;
        std::set<uint32_t> corners;
        for (unsigned long f = 2 * cell; f < 2 * cell + 2; ++f) {
            uint32_t a = 0, b = 0, c = 0;
            d->get_face(f, &a, &b, &c);
            corners.insert({a, b, c});
        }
        const std::set<uint32_t> outline(e, e + 8);
        // The eight indices are four edges (e0,e1), (e2,e3) ... Each must start where the previous
        // one ends, and the last must end at e0, closing the loop.
        const bool chained = e[1] == e[2] && e[3] == e[4] && e[5] == e[6] && e[7] == e[0];
        // The loop must visit exactly the four distinct corners used by the cell's two triangles.
        if (!chained || outline != corners || outline.size() != 4) {
            return ::testing::AssertionFailure() << "cell " << cell << " is not outlined by its quad edges";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace morva_test
