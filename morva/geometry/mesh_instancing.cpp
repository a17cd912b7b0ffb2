// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh.h>

#include <morva/shading/material.h>

namespace morva {

namespace {

// The value get_instance returns when there is no mesh data, the array is not allocated or the
// index is out of range: zero in x, y and z, with w = 1.
const vec4 kMissingInstanceValue(0.0f, 0.0f, 0.0f, 1.0f);

// Pairs one of MeshData's instance arrays with its dirty flag, so that a write and its flag go
// through one lookup; both are null when no array was selected.
struct InstanceArrayRef {
    VertexAttribArray* array;
    bool* dirty;
};

enum InstanceArrayKind { kPositions, kRotations, kScales, kColors, kMiscs };

// Maps a kind to the matching member pair of `d`; a null `d`, or a value outside the five kinds,
// gives the null pair that every caller checks.
InstanceArrayRef instance_array(MeshData* d, InstanceArrayKind kind)
{
    if (!d) {
        return {nullptr, nullptr};
    }
    switch (kind) {
    case kPositions:
        return {&d->instance_positions, &d->instance_positions_dirty};
    case kRotations:
        return {&d->instance_rotations, &d->instance_rotations_dirty};
    case kScales:
        return {&d->instance_scales, &d->instance_scales_dirty};
    case kColors:
        return {&d->instance_colors, &d->instance_colors_dirty};
    case kMiscs:
        return {&d->instance_miscs, &d->instance_miscs_dirty};
    }
    return {nullptr, nullptr};
}

// Ignores the write, and leaves the flag as it is, when the array is unallocated or `index` is not
// below num_instances. For example, index 5 with 5 instances writes nothing. The flag is raised
// only after a real write.
void set_instance(MeshData* d, InstanceArrayKind kind, unsigned long index, const vec4& value)
{
    InstanceArrayRef ref = instance_array(d, kind);
    if (!ref.array || !ref.array->data || index >= d->num_instances) {
        return;
    }
    ref.array->data[index] = value;
    *ref.dirty = true;
}

// Returns a copy, so changing the result does not touch the array. With 3 instances, index 3
// returns kMissingInstanceValue rather than reading past the end.
vec4 get_instance(MeshData* d, InstanceArrayKind kind, unsigned long index)
{
    InstanceArrayRef ref = instance_array(d, kind);
    if (!ref.array || !ref.array->data || index >= d->num_instances) {
        return kMissingInstanceValue;
    }
    return ref.array->data[index];
}

// Raises the flag without writing, for data changed through instance_ptr. It checks only the flag,
// so it works even when the array itself was never allocated.
void mark_instances(MeshData* d, InstanceArrayKind kind)
{
    InstanceArrayRef ref = instance_array(d, kind);
    if (ref.dirty) {
        *ref.dirty = true;
    }
}

// A raw pointer to the whole array, or null without mesh data or allocation. Writes through it
// raise no flag; call the matching *_need_update afterwards.
vec4* instance_ptr(MeshData* d, InstanceArrayKind kind)
{
    InstanceArrayRef ref = instance_array(d, kind);
    return ref.array ? ref.array->data : nullptr;
}

} // namespace

// A count of 0, or no mesh data, returns 0 before cleanup, so the existing arrays and
// instancing_active stay as they were. `params` picks which arrays alloc_instance_arrays receives.
int Mesh::instancing_init(unsigned long count, InstancingInitParams& params, int alignment)
{
    if (count == 0 || !m_mesh_data) {
        return 0;
    }
    // Cleanup runs before allocating, so if allocation fails instancing_active is already false
    // and the call returns 0.
    instancing_cleanup();
    if (!m_mesh_data->alloc_instance_arrays(count, params.positions, params.rotations, params.scales,
                                            params.colors, params.misc, alignment)) {
        return 0;
    }
    instancing_active = true;
    return 1;
}

// Clears the flag even without mesh data, so instancing is off after any call.
void Mesh::instancing_cleanup()
{
    instancing_active = false;
    if (m_mesh_data) {
        m_mesh_data->free_instance_arrays();
    }
}

unsigned long Mesh::get_num_instances() const { return m_mesh_data ? m_mesh_data->num_instances : 0; }

// Each instance setter and getter below differs only in its kind; all share set_instance's bounds
// rule and get_instance's fallback value.
void Mesh::set_instance_position(unsigned long i, const vec4& v)
{
    set_instance(m_mesh_data, kPositions, i, v);
}
vec4 Mesh::get_instance_position(unsigned long i) const { return get_instance(m_mesh_data, kPositions, i); }
void Mesh::instance_position_need_update() { mark_instances(m_mesh_data, kPositions); }
vec4* Mesh::get_instances_positions_vec4_ptr() const { return instance_ptr(m_mesh_data, kPositions); }

void Mesh::set_instance_rotation(unsigned long i, const vec4& v)
{
    set_instance(m_mesh_data, kRotations, i, v);
}
vec4 Mesh::get_instance_rotation(unsigned long i) const { return get_instance(m_mesh_data, kRotations, i); }
void Mesh::instance_rotation_need_update() { mark_instances(m_mesh_data, kRotations); }
vec4* Mesh::get_instances_rotations_vec4_ptr() const { return instance_ptr(m_mesh_data, kRotations); }

void Mesh::set_instance_scale(unsigned long i, const vec4& v) { set_instance(m_mesh_data, kScales, i, v); }
vec4 Mesh::get_instance_scale(unsigned long i) const { return get_instance(m_mesh_data, kScales, i); }
void Mesh::instance_scale_need_update() { mark_instances(m_mesh_data, kScales); }
vec4* Mesh::get_instances_scales_vec4_ptr() const { return instance_ptr(m_mesh_data, kScales); }

void Mesh::set_instance_color(unsigned long i, const vec4& v) { set_instance(m_mesh_data, kColors, i, v); }
vec4 Mesh::get_instance_color(unsigned long i) const { return get_instance(m_mesh_data, kColors, i); }
void Mesh::instance_color_need_update() { mark_instances(m_mesh_data, kColors); }
vec4* Mesh::get_instances_colors() const { return instance_ptr(m_mesh_data, kColors); }

void Mesh::set_instance_misc(unsigned long i, const vec4& v) { set_instance(m_mesh_data, kMiscs, i, v); }
vec4 Mesh::get_instance_misc(unsigned long i) const { return get_instance(m_mesh_data, kMiscs, i); }
void Mesh::instance_misc_need_update() { mark_instances(m_mesh_data, kMiscs); }
vec4* Mesh::get_instances_miscs() const { return instance_ptr(m_mesh_data, kMiscs); }

// Builds one subset per material, in material index order. The material count is read before
// free_subsets, and the old subsets are freed even when the new count is 0 or allocation fails;
// both of those cases return 0.
int Mesh::init_subsets()
{
    if (!m_mesh_data) {
        return 0;
    }
    const unsigned long count = get_num_materials();
    m_mesh_data->free_subsets();
    if (count == 0) {
        return 0;
    }
    if (!m_mesh_data->alloc_subsets(count)) {
        return 0;
    }
    for (unsigned long i = 0; i < count; ++i) {
        // The result is ignored. A material that no face uses still gets its subset and its
        // material_id, but its face range is not written, and the function still returns 1.
        _init_material_subset(i, &m_mesh_data->subsets[i]);
    }
    return 1;
}

// The range runs from the first face with the material's id to the last, found by one linear scan.
// Faces of other materials lying between them are included: ids {2, 5, 2, 2} give 0..3 for id 2.
int Mesh::_init_material_subset(unsigned long index, MaterialSubset* subset)
{
    Material* material = get_material_by_index(index);
    if (!material || !subset || !m_mesh_data) {
        return 0;
    }
    const int id = material->get_id();
    // Written before the face-id checks, so the id is set even when the function returns 0 for a
    // missing id array or an unused material.
    subset->material_id = static_cast<uint32_t>(id);
    const int* ids = m_mesh_data->face_material_ids;
    if (!ids) {
        return 0;
    }
    bool found = false;
    size_t first = 0;
    size_t last = 0;
    for (size_t f = 0; f < m_mesh_data->num_faces; ++f) {
        if (ids[f] != id) {
            continue;
        }
        if (!found) {
            first = f;
            found = true;
        }
        last = f;
    }
    // A material on a single face is a one-face range, not an empty one.
    if (!found) {
        return 0;
    }
    subset->first_face = static_cast<uint32_t>(first);
    subset->last_face = static_cast<int32_t>(last);
    return 1;
}

unsigned long Mesh::get_num_subsets() const { return m_mesh_data ? m_mesh_data->num_subsets : 0; }

namespace {

// Runs `draw` with subset `index` current; nothing when there is no such subset.
template <class Draw> void with_subset(MeshData* d, unsigned long index, Draw draw)
{
    if (!d || !d->subsets || index >= d->num_subsets) {
        return;
    }
    // The subset is current only while `draw` runs and is reset to null afterwards, so it never
    // stays set past this call.
    d->current_subset = &d->subsets[index];
    draw();
    d->current_subset = nullptr;
}

} // namespace

// The three subset renderers differ only in the render path called while the subset is current. An
// index with no subset draws nothing.
void Mesh::render_subset(Renderer* renderer, unsigned long index)
{
    with_subset(m_mesh_data, index, [&] { _render(renderer); });
}

void Mesh::render_subset_geometry(Renderer* renderer, unsigned long index)
{
    with_subset(m_mesh_data, index, [&] { render_geometry(renderer); });
}

void Mesh::render_subset_geometry_draw(Renderer* renderer, unsigned long index)
{
    with_subset(m_mesh_data, index, [&] { render_geometry_draw(renderer); });
}

} // namespace morva
