// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh_triangle.h>

#include <morva/geometry/internal/procedural_mesh.h>

namespace morva {

MeshTriangle::MeshTriangle() : MeshTriangle(VERTEX_FORMAT_DEFAULT) {}

MeshTriangle::MeshTriangle(VERTEX_FORMAT format) : Mesh(format)
{
    set_type(NODE_TYPE_MESH_TRIANGLE);
    update_build_state(true);
}

int MeshTriangle::build(Node*)
{
    // The node is ignored; the three stored points go to _build_triangle.
    return procedural::build(*this,
                             [this] { return _build_triangle(m_points[0], m_points[1], m_points[2]); });
}

int MeshTriangle::set_build_params(const vec4& p0, const vec4& p1, const vec4& p2)
{
    m_points[0] = p0;
    m_points[1] = p1;
    m_points[2] = p2;
    update_build_state(true);
    return 1;
}

// Three vertices and one face, with no quad edges. Each point's w is dropped, and every normal is
// +z whatever the points are. The corners get red, green and blue, and uvs (0,0), (0,1) and (1,1).
int MeshTriangle::_build_triangle(const vec4& p0, const vec4& p1, const vec4& p2)
{
    if (!procedural::allocate(*this, 3, 1, false)) {
        return 0;
    }
    MeshData* d = get_mesh_data();
    const vec4* points[3] = {&p0, &p1, &p2};
    const vec4 colors[3] = {vec4(1.0f, 0.0f, 0.0f, 1.0f), vec4(0.0f, 1.0f, 0.0f, 1.0f),
                            vec4(0.0f, 0.0f, 1.0f, 1.0f)};
    const vec4 uvs[3] = {vec4(0.0f, 0.0f, 0.0f, 1.0f), vec4(0.0f, 1.0f, 0.0f, 1.0f),
                         vec4(1.0f, 1.0f, 1.0f, 1.0f)};
    for (unsigned long i = 0; i < 3; ++i) {
        procedural::set_vertex(d, i, points[i]->get_vec3(), vec3(0.0f, 0.0f, 1.0f), uvs[i], colors[i]);
    }
    // The winding follows the order of the arguments: p0, p1, p2.
    d->set_face(0, 0, 1, 2);
    return 1;
}

} // namespace morva
