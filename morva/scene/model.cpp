// SPDX-License-Identifier: MIT
#include <morva/scene/model.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/geometry/mesh.h>

#include <new>

namespace morva {

// The node constructor pushes the node kind and the object constructor pushes the object kind
// before this runs. Adding the model kind on top lets is_type_of answer true for all three kinds,
// while get_type reports the model kind.
Model::Model() { set_type(NODE_TYPE_MODEL); }

Model::~Model() = default;

void Model::render(Renderer* renderer, Node* node)
{
    Node* parent = node ? node : this;
    // Walks the children of the given node, or of the model when it is null. Each child is passed
    // itself as the node argument, so each child visits its own children.
    for (unsigned long i = 0; i < parent->get_num_children(); ++i) {
        if (Node* child = parent->get_child(i)) {
            child->render(renderer, child);
        }
    }
    Object::render(renderer, node);
}

void Model::render_geometry(Renderer* renderer)
{
    // Goes only one level deep, and only children in the object kind chain are drawn; plain nodes
    // are skipped. Whether an object child goes further is up to its own override.
    for (unsigned long i = 0; i < get_num_children(); ++i) {
        Node* child = get_child(i);
        if (child && child->is_type_of(NODE_TYPE_OBJECT)) {
            static_cast<Object*>(child)->render_geometry(renderer);
        }
    }
}

Mesh* Model::create_mesh()
{
    try {
        Mesh* mesh = new Mesh;
        // The mesh copies the model's allocation parameters when it is created. Changing them
        // later through set_mesh_vertex_alloc_params affects only meshes created afterwards.
        mesh->set_vertex_alloc_params(m_separate_vertex_arrays, m_vertex_alignment);
        return mesh;
    } catch (const std::bad_alloc&) {
        log_line(LOG_LEVEL_ERROR, "morva::Model", "no memory for a mesh.");
    }
    return nullptr;
}

Object* Model::create_object()
{
    try {
        return new Object;
    } catch (const std::bad_alloc&) {
        log_line(LOG_LEVEL_ERROR, "morva::Model", "no memory for an object.");
    }
    return nullptr;
}

void Model::set_mesh_vertex_alloc_params(bool separate_arrays, int alignment)
{
    m_separate_vertex_arrays = separate_arrays;
    m_vertex_alignment = alignment;
}

bool Model::get_separate_vertex_arrays_state() const { return m_separate_vertex_arrays; }

int Model::get_vertex_alignment() const { return m_vertex_alignment; }

} // namespace morva
