// SPDX-License-Identifier: MIT
#include <morva/scene/tripod.h>

namespace morva {

// Both dirty flags start true, so the first read builds the orientation and matrix from the
// defaults: zero angles, origin position with w 1, and unit scale.
struct Tripod::TripodData : RecordMemory {
    // Every draw reads these two; the rest only when the transform changes.
    bool transform_dirty = true;
    mat4 transform;
    quat orientation;
    quat rotation_x;
    quat rotation_y;
    quat rotation_z;
    vec4 euler{0.0f, 0.0f, 0.0f, 1.0f};
    vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    vec4 scale{1.0f, 1.0f, 1.0f, 1.0f};
    bool euler_dirty = true;
    mat4 translation_matrix;
    mat4 scale_matrix;
    mat4 rotation_matrix;
};

Tripod::Tripod() : m_data(new TripodData) {}

Tripod::~Tripod() { delete m_data; }

void Tripod::set_position(float x, float y, float z, float w)
{
    m_data->position = vec4(x, y, z, w);
    m_data->transform_dirty = true;
}

void Tripod::set_position(const vec4& position)
{
    m_data->position = position;
    m_data->transform_dirty = true;
}

vec4 Tripod::get_position() const { return m_data->position; }

// Writes through this pointer leave the matrix as it is until some setter marks it dirty.
float* Tripod::get_position_ptr() { return &m_data->position.x; }

vec4* Tripod::get_position_vec4_ptr() { return &m_data->position; }

void Tripod::set_orientation(const quat& orientation)
{
    m_data->orientation = orientation;
    // Clearing euler_dirty keeps the stored angles from overwriting this quaternion;
    // get_orientation_euler_angles still returns the last angles set.
    m_data->euler_dirty = false;
    m_data->transform_dirty = true;
}

quat Tripod::get_orientation()
{
    // Rebuilds from the angles first when they changed, which is why this getter is not const.
    update_orientation();
    return m_data->orientation;
}

void Tripod::set_orientation_euler_angles(float x, float y, float z)
{
    m_data->euler = vec4(x, y, z, 1.0f);
    m_data->euler_dirty = true;
    m_data->transform_dirty = true;
}

vec4 Tripod::get_orientation_euler_angles() const { return m_data->euler; }

void Tripod::set_scale(float x, float y, float z)
{
    m_data->scale = vec4(x, y, z, 1.0f);
    m_data->transform_dirty = true;
}

void Tripod::set_scale(const vec4& scale)
{
    m_data->scale = scale;
    m_data->transform_dirty = true;
}

vec4 Tripod::get_scale() const { return m_data->scale; }

// As with the position pointer, writes here do not mark the matrix dirty.
float* Tripod::get_scale_ptr() { return &m_data->scale.x; }

vec4* Tripod::get_scale_vec4_ptr() { return &m_data->scale; }

void Tripod::update_orientation()
{
    TripodData& d = *m_data;
    if (!d.euler_dirty) {
        return;
    }
    d.rotation_x.from_euler(d.euler.x, 0.0f, 0.0f);
    d.rotation_y.from_euler(0.0f, d.euler.y, 0.0f);
    d.rotation_z.from_euler(0.0f, 0.0f, d.euler.z);
    // Each angle becomes a single-axis quaternion, and they multiply as X·Y·Z.
    d.orientation = d.rotation_x * d.rotation_y * d.rotation_z;
    d.euler_dirty = false;
}

void Tripod::update_transform()
{
    TripodData& d = *m_data;
    if (!d.transform_dirty) {
        return;
    }
    d.translation_matrix.init_translate(d.position);
    // Orientation first, since setting angles marks only the flags and the quaternion may still be
    // stale.
    update_orientation();
    d.rotation_matrix.identity();
    d.rotation_matrix.from_quat(d.orientation);
    d.scale_matrix.init_scale(d.scale);
    // Translation × rotation × scale; the three part matrices are kept in the data but read
    // nowhere else here.
    d.transform = d.translation_matrix * d.rotation_matrix * d.scale_matrix;
    d.transform_dirty = false;
}

void Tripod::set_transform(const mat4& transform)
{
    // Clears the flag, so this matrix is returned until position, orientation or scale is set.
    // Orientation state is untouched, so get_orientation still reports the angles or quaternion.
    m_data->transform = transform;
    m_data->transform_dirty = false;
}

void Tripod::set_transform(const float* transform)
{
    if (!transform) {
        return;
    }
    m_data->transform.from_float_array(transform);
    m_data->transform_dirty = false;
}

mat4 Tripod::get_transform()
{
    update_transform();
    return m_data->transform;
}

float* Tripod::get_transform_ptr()
{
    update_transform();
    // The pointer stays valid for the tripod's life and sees later rebuilds, but only a read
    // through these getters triggers one.
    return m_data->transform.m;
}

mat4* Tripod::get_transform_mat4_ptr()
{
    update_transform();
    return &m_data->transform;
}

} // namespace morva
