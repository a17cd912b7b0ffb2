// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/vec.h>
#include <morva/scene/object.h>
#include <morva/scene/viewport.h>

#include <cstddef>

namespace morva {

class Curve;
class Line;
class Renderer;

// Line plots for a 2D overlay: curves drawn as line strips plus an x and a
// y axis. Values are written point by point, or streamed as scalars that
// scroll: the newest values that fit a curve are spread along the x axis.
// With viewport mode on, pixel coordinates (origin bottom-left) are moved
// to coordinates centred on the viewport, for a centred orthographic
// projection.
//
// A curve keeps only the newest streamed scalars it can show (its point
// count, up to twice that between trims) and counts the older ones, so a
// host may stream for as long as it runs.
class MORVA_API Graph2d : public Object {
public:
    Graph2d();
    ~Graph2d() override;

    int _cleanup(Renderer* renderer) override;
    void _render(Renderer* renderer) override;

    // A line strip of n points; null, logged, when memory runs out.
    Curve* create_curve(size_t n);
    int kill_curve(Renderer* renderer, Curve* curve);
    int kill_all_curves(Renderer* renderer);
    size_t get_num_curves() const;
    Curve* get_curve(size_t index) const;

    int add_curve_position(size_t curve, const vec4& position);
    int add_curve_scalar(size_t curve, float value);
    // Shows the newest scalars of the curve; 0 when there are none.
    int sync_curve_scalars(size_t curve);
    // Scalars left out at the last sync.
    size_t curve_get_diff_points(size_t curve) const;
    int set_curve_value(size_t curve, size_t point, const vec4& value);
    int set_curve_value(size_t curve, size_t point, float x, float y, float z, float w);
    int set_curve_color(size_t curve, float r, float g, float b, float a);
    int draw_curve(Renderer* renderer, size_t curve);
    int draw_all_curves(Renderer* renderer);

    void set_x_axis_positions(const vec4& start, const vec4& end);
    void set_y_axis_positions(const vec4& start, const vec4& end);
    void set_x_axis_color(const vec4& start, const vec4& end);
    void set_y_axis_color(const vec4& start, const vec4& end);
    void draw_axis(Renderer* renderer);

    void enable_viewport(bool state);
    bool is_viewport_enabled() const;
    void set_viewport(int x, int y, int width, int height);

    struct Graph2dData;

private:
    vec4 centred(vec4 v) const;

    Graph2dData* m_data;
    Line* m_axis;
    Viewport m_viewport;
    bool m_viewport_mode = true;
    vec4 m_x_axis_start{0.0f, 0.0f, 0.0f, 1.0f};
    vec4 m_x_axis_end{100.0f, 0.0f, 0.0f, 1.0f};
    vec4 m_x_axis_start_color{1.0f, 1.0f, 1.0f, 1.0f};
    vec4 m_x_axis_end_color{1.0f, 1.0f, 1.0f, 1.0f};
    vec4 m_y_axis_start{0.0f, 0.0f, 0.0f, 1.0f};
    vec4 m_y_axis_end{0.0f, 100.0f, 0.0f, 1.0f};
    vec4 m_y_axis_start_color{1.0f, 1.0f, 1.0f, 1.0f};
    vec4 m_y_axis_end_color{1.0f, 1.0f, 1.0f, 1.0f};
    vec4 m_raw_x_axis_start{0.0f, 0.0f, 0.0f, 1.0f};
    vec4 m_raw_x_axis_end{0.0f, 0.0f, 0.0f, 1.0f};
    vec4 m_raw_y_axis_start{0.0f, 0.0f, 0.0f, 1.0f};
    vec4 m_raw_y_axis_end{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace morva
