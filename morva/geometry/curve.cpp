// SPDX-License-Identifier: MIT
#include <morva/geometry/curve.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>

#include <exception>
#include <new>

namespace morva {

Curve::Curve() { set_type(NODE_TYPE_CURVE); }

Curve::~Curve() { free(); }

int Curve::_cleanup(Renderer* renderer)
{
    // The value table is freed before the Polyline cleanup, whose result is returned.
    free();
    return Polyline::_cleanup(renderer);
}

int Curve::alloc(size_t n)
{
    // Any previous table is freed first, so alloc can be called again. On failure the curve is
    // left with no values and a count of zero.
    free();
    try {
        m_values = new vec4[n];
        // The count is set only after new succeeds, so it never describes a table that is not
        // there.
        m_num_values = n;
    } catch (const std::bad_alloc& e) {
        log_line(LOG_LEVEL_ERROR, nullptr, "std::bad_alloc exception caught - what: %s", e.what());
        return 0;
    } catch (const std::exception& e) {
        log_line(LOG_LEVEL_ERROR, nullptr, "std::exception exception caught - what: %s", e.what());
        return 0;
    } catch (...) {
        log_text(LOG_LEVEL_ERROR, nullptr, "unknown exception caught");
        return 0;
    }
    // The strip of n vertices is made after the table, and its result is the result of alloc. The
    // table stays allocated even if this call fails.
    return initialize(n, LINE_RENDER_MODE_LINE_STRIP);
}

void Curve::free()
{
    delete[] m_values;
    m_values = nullptr;
    m_num_values = 0;
}

size_t Curve::get_num_points() const { return m_num_values; }

int Curve::set_value(size_t index, const vec4& value)
{
    // An unallocated table or an index past the end returns 0 and leaves the vertices untouched.
    if (!m_values || index >= m_num_values) {
        return 0;
    }
    m_values[index] = value;
    // Keeps vertex i at the same place as value i.
    set_vertex_position(index, value);
    return 1;
}

// A three-component point gets w = 1.
int Curve::set_value(size_t index, const vec3& v) { return set_value(index, vec4(v.x, v.y, v.z, 1.0f)); }

int Curve::set_value(size_t index, float x, float y, float z, float w)
{
    return set_value(index, vec4(x, y, z, w));
}

int Curve::set_value(size_t index, const float* xyzw)
{
    if (!xyzw) {
        return 0;
    }
    // xyzw must point to at least four floats.
    return set_value(index, vec4(xyzw[0], xyzw[1], xyzw[2], xyzw[3]));
}

vec4 Curve::get_value_vec4(size_t index) const
{
    // An unallocated table or an index past the end yields a default vec4 rather than a failure.
    return m_values && index < m_num_values ? m_values[index] : vec4();
}

vec3 Curve::get_value_vec3(size_t index) const { return get_value_vec4(index).get_vec3(); }

vec4* Curve::get_value_vec4_ptr(size_t index) const
{
    // The pointer is valid only until the next alloc() or free(), which both delete the table.
    return m_values && index < m_num_values ? &m_values[index] : nullptr;
}

float* Curve::get_value_xyzw_ptr(size_t index) const
{
    vec4* v = get_value_vec4_ptr(index);
    return v ? &v->x : nullptr;
}

} // namespace morva
