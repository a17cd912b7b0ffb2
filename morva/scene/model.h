// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/scene/object.h>

namespace morva {

class Mesh;
class Renderer;

/// A group object that model loaders fill with meshes. It remembers the
/// vertex allocation parameters to give the meshes it creates.
class MORVA_API Model : public Object {
public:
    Model();
    ~Model() override;

    /// Draws the children of `node` (or of the model), then runs the node
    /// walk on the model, which draws them once more: each child is drawn
    /// twice per call, and once even while the model's render state is off
    /// (the first pass does not look at it). A host that wants every child
    /// drawn once runs the walk alone: model->Object::render(renderer, nullptr).
    ///@{
    void render(Renderer* renderer, Node* node) override;
    void render_geometry(Renderer* renderer) override;
    ///@}

    /// New, not attached to the model.
    ///@{
    Mesh* create_mesh();
    Object* create_object();
    void set_mesh_vertex_alloc_params(bool separate_arrays, int alignment);
    bool get_separate_vertex_arrays_state() const;
    int get_vertex_alignment() const;
    ///@}

private:
    bool m_separate_vertex_arrays = true;
    int m_vertex_alignment = 0;
};

} // namespace morva
