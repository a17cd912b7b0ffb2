// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/record_memory.h>
#include <morva/math/mat4.h>
#include <morva/math/quat.h>
#include <morva/math/vec.h>

namespace morva {

// Position, orientation and scale of an object and the model matrix they
// make. The matrix and the orientation are rebuilt on the first read after
// a change, so an object that does not move costs no matrix work.
class MORVA_API Tripod : public RecordMemory {
public:
    Tripod();
    virtual ~Tripod();
    Tripod(const Tripod&) = delete;
    Tripod& operator=(const Tripod&) = delete;

    void set_position(float x, float y, float z, float w);
    void set_position(const vec4& position);
    vec4 get_position() const;
    float* get_position_ptr();
    vec4* get_position_vec4_ptr();

    // A quaternion stands until euler angles are set again.
    void set_orientation(const quat& orientation);
    quat get_orientation();
    // Degrees, applied as X, then Y, then Z quaternion factors.
    void set_orientation_euler_angles(float x, float y, float z);
    vec4 get_orientation_euler_angles() const;

    void set_scale(float x, float y, float z);
    void set_scale(const vec4& scale);
    vec4 get_scale() const;
    float* get_scale_ptr();
    vec4* get_scale_vec4_ptr();

    void update_orientation();
    void update_transform();

    // The matrix stands until position, orientation or scale change again.
    void set_transform(const mat4& transform);
    // Sixteen floats in the matrix's own element order.
    void set_transform(const float* transform);
    mat4 get_transform();
    float* get_transform_ptr();
    mat4* get_transform_mat4_ptr();

    struct TripodData;

private:
    TripodData* m_data;
};

} // namespace morva
