// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/polyline.h>

#include <cstddef>

namespace morva {

// A line strip fed from a table of values: setting value i also moves
// vertex i there.
class MORVA_API Curve : public Polyline {
public:
    Curve();
    ~Curve() override;

    int _cleanup(Renderer* renderer) override;

    // n values (0, 0, 0, 1) and a strip of n vertices; 0, logged, when
    // memory runs out.
    int alloc(size_t n);
    void free();
    size_t get_num_points() const;

    int set_value(size_t index, const vec4& value);
    int set_value(size_t index, const vec3& value);
    int set_value(size_t index, float x, float y, float z, float w);
    int set_value(size_t index, const float* xyzw);
    vec4 get_value_vec4(size_t index) const;
    vec3 get_value_vec3(size_t index) const;
    vec4* get_value_vec4_ptr(size_t index) const;
    float* get_value_xyzw_ptr(size_t index) const;

private:
    vec4* m_values = nullptr;
    size_t m_num_values = 0;
};

} // namespace morva
