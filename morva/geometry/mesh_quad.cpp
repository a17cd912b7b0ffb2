// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh_quad.h>

#include <morva/geometry/internal/procedural_mesh.h>

namespace morva {

namespace {

// Listed in corners() order: u is 0 on the left corners and 1 on the right, v is 0 at the bottom
// and 1 at the top.
const vec4 kQuadUvs[4] = {vec4(0.0f, 0.0f, 0.0f, 1.0f), vec4(0.0f, 1.0f, 0.0f, 1.0f),
                          vec4(1.0f, 1.0f, 1.0f, 1.0f), vec4(1.0f, 0.0f, 1.0f, 1.0f)};

// Corners in the order bottom left, top left, top right, bottom right.
void corners(float left, float bottom, float right, float top, vec3 out[4])
{
    out[0] = vec3(left, bottom, 0.0f);
    out[1] = vec3(left, top, 0.0f);
    out[2] = vec3(right, top, 0.0f);
    out[3] = vec3(right, bottom, 0.0f);
}

// Four vertices, all with normal +z, and two faces: (bottom left, top left, top right) and (top
// right, bottom right, bottom left).
int build_rectangle(Mesh& mesh, const vec3 positions[4], bool quad_edges)
{
    if (!procedural::allocate(mesh, 4, 2, quad_edges)) {
        return 0;
    }
    MeshData* d = mesh.get_mesh_data();
    for (unsigned long i = 0; i < 4; ++i) {
        procedural::set_vertex(d, i, positions[i], vec3(0.0f, 0.0f, 1.0f), kQuadUvs[i], procedural::kWhite);
    }
    d->set_face(0, 0, 1, 2);
    d->set_face(1, 2, 3, 0);
    // Only MeshQuad asks for quad edges; MeshQuadHud passes false.
    if (quad_edges) {
        procedural::set_quad_edges(d, 0, 0, 1, 2, 3);
    }
    return 1;
}

} // namespace

MeshQuad::MeshQuad() : MeshQuad(VERTEX_FORMAT_DEFAULT) {}

MeshQuad::MeshQuad(VERTEX_FORMAT format) : Mesh(format)
{
    set_type(NODE_TYPE_MESH_QUAD);
    update_build_state(true);
}

int MeshQuad::build(Node*)
{
    // The node is ignored; the stored size goes to _build_quad.
    return procedural::build(*this, [this] { return _build_quad(m_width, m_height); });
}

int MeshQuad::set_build_params(float width, float height)
{
    m_width = width;
    m_height = height;
    update_build_state(true);
    return 1;
}

// Recomputes the corners exactly as _build_quad does, but leaves m_width and m_height unchanged,
// so the next build() restores the stored size. It returns 0 only without mesh data.
int MeshQuad::update_params(float width, float height)
{
    MeshData* d = get_mesh_data();
    if (!d) {
        return 0;
    }
    vec3 positions[4];
    corners(-width / 2.0f, -height / 2.0f, width / 2.0f, height / 2.0f, positions);
    // Writes past the vertex count are ignored: an unbuilt quad stays empty.
    for (unsigned long i = 0; i < 4; ++i) {
        d->set_position(i, positions[i]);
    }
    // Raised even when no position was written.
    d->positions_dirty = true;
    return 1;
}

int MeshQuad::_build_quad(float width, float height)
{
    vec3 positions[4];
    // Width 10 and height 4 give corners from (-5, -2) at the bottom left to (5, 2) at the top
    // right.
    corners(-width / 2.0f, -height / 2.0f, width / 2.0f, height / 2.0f, positions);
    return build_rectangle(*this, positions, true);
}

MeshQuadHud::MeshQuadHud() : MeshQuadHud(VERTEX_FORMAT_DEFAULT) {}

MeshQuadHud::MeshQuadHud(VERTEX_FORMAT format) : Mesh(format)
{
    set_type(NODE_TYPE_MESH_QUAD_HUD);
    update_build_state(true);
}

int MeshQuadHud::build(Node*)
{
    return procedural::build(*this, [this] { return _build_quad_hud(); });
}

int MeshQuadHud::_build_quad_hud()
{
    vec3 positions[4];
    // The unit square has its corner at the origin, not its centre.
    corners(0.0f, 0.0f, 1.0f, 1.0f, positions);
    return build_rectangle(*this, positions, false);
}

} // namespace morva
