// SPDX-License-Identifier: MIT
#include <morva/geometry/graph2d.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/geometry/curve.h>
#include <morva/geometry/polyline.h>

#include <algorithm>
#include <exception>
#include <new>
#include <vector>

namespace morva {

namespace {

struct Curve2D {
    // Scalars left out at the last sync; curve_get_diff_points reports it.
    size_t dropped = 0;
    // Set to n when the curve is created and to the synced count after each sync. draw_all_curves
    // hands it to the curve as the vertex end offset.
    size_t points_to_draw = 0;
    Curve* curve = nullptr;
    // Uncentred value of every point, streamed or set, so that a viewport
    // change can centre the points again.
    std::vector<vec4> raw;
    // The newest streamed scalars (at least what the curve can show), and
    // how many older ones were let go before them.
    std::vector<vec4> scalars;
    // Added to the size of scalars, so sync knows how many scalars have been streamed in total.
    size_t scalars_let_go = 0;
};

// Internal lines draw with the graph's placement and matrix path.
void follow(Object& line, Graph2d& graph)
{
    // Copied every time a line is drawn, so the lines follow any change to the graph's transform
    // or matrix mode since the last frame.
    line.set_transform(graph.get_absolute_transform());
    line.set_use_fixed_mvp_matrices_state(graph.get_use_fixed_mvp_matrices_state(), nullptr);
}

void destroy_record(Curve2D* record, Renderer* renderer)
{
    // The curve is null when new Curve threw inside create_curve, so only the record is deleted
    // then.
    if (record->curve) {
        record->curve->cleanup(renderer, nullptr);
        delete record->curve;
    }
    delete record;
}

} // namespace

struct Graph2d::Graph2dData {
    std::vector<Curve2D*> curves;

    // An index past the end gives null, so each per-curve call returns 0 instead of reading past
    // the vector.
    Curve2D* at(size_t i) const { return i < curves.size() ? curves[i] : nullptr; }
};

Graph2d::Graph2d() : m_data(new Graph2dData), m_axis(new Line)
{
    set_type(NODE_TYPE_GRAPH2D);
    // This reference is given back by the release() in the destructor.
    m_axis->add_ref();
}

Graph2d::~Graph2d()
{
    kill_all_curves(nullptr);
    m_axis->release(nullptr, nullptr);
    delete m_data;
}

int Graph2d::_cleanup(Renderer* renderer)
{
    kill_all_curves(renderer);
    m_axis->cleanup(renderer, nullptr);
    // The result of the Object cleanup is ignored; this always returns 1.
    Object::_cleanup(renderer);
    return 1;
}

void Graph2d::_render(Renderer* renderer)
{
    // The axes are drawn first, so the curves are drawn over them.
    draw_axis(renderer);
    draw_all_curves(renderer);
}

Curve* Graph2d::create_curve(size_t n)
{
    Curve2D* record = nullptr;
    try {
        record = new Curve2D;
        record->curve = new Curve;
        // A failed alloc is turned into bad_alloc, so one catch path logs the failure and frees
        // the partly built record.
        if (!record->curve->alloc(n)) {
            throw std::bad_alloc();
        }
        // raw starts with one (0, 0, 0, 1) per point, the same size as the curve, so set_viewport
        // can re-centre every point.
        record->raw.assign(n, vec4(0.0f, 0.0f, 0.0f, 1.0f));
        record->points_to_draw = n;
        m_data->curves.push_back(record);
        return record->curve;
    } catch (const std::bad_alloc& e) {
        log_line(LOG_LEVEL_ERROR, nullptr, "std::bad_alloc exception caught - what: %s", e.what());
    } catch (const std::exception& e) {
        log_line(LOG_LEVEL_ERROR, nullptr, "std::exception exception caught - what: %s", e.what());
    } catch (...) {
        log_text(LOG_LEVEL_ERROR, nullptr, "unknown exception caught");
    }
    if (record) {
        destroy_record(record, nullptr);
    }
    return nullptr;
}

int Graph2d::kill_curve(Renderer* renderer, Curve* curve)
{
    if (!curve) {
        return 0;
    }
    std::vector<Curve2D*>& curves = m_data->curves;
    auto it = std::find_if(curves.begin(), curves.end(), [curve](Curve2D* r) { return r->curve == curve; });
    if (it == curves.end()) {
        return 0;
    }
    Curve2D* record = *it;
    // The record is erased before it is destroyed, so the vector never holds a deleted pointer.
    curves.erase(it);
    destroy_record(record, renderer);
    return 1;
}

int Graph2d::kill_all_curves(Renderer* renderer)
{
    for (Curve2D* record : m_data->curves) {
        destroy_record(record, renderer);
    }
    m_data->curves.clear();
    return 1;
}

size_t Graph2d::get_num_curves() const { return m_data->curves.size(); }

Curve* Graph2d::get_curve(size_t index) const
{
    Curve2D* record = m_data->at(index);
    return record ? record->curve : nullptr;
}

int Graph2d::add_curve_position(size_t curve, const vec4& position)
{
    Curve2D* record = m_data->at(curve);
    if (!record) {
        return 0;
    }
    // A host streams one scalar a frame for as long as it runs; only the
    // newest the curve can show are ever drawn, so the list keeps those and
    // counts the rest. Trimming at twice that keeps appends amortised O(1).
    const size_t keep = std::max<size_t>(record->raw.size(), 1);
    try {
        if (record->scalars.size() >= 2 * keep) {
            const size_t let_go = record->scalars.size() - keep + 1;
            record->scalars.erase(record->scalars.begin(),
                                  record->scalars.begin() + static_cast<long>(let_go));
            record->scalars_let_go += let_go;
        }
        record->scalars.push_back(position);
    } catch (const std::bad_alloc& e) {
        log_line(LOG_LEVEL_ERROR, nullptr, "std::bad_alloc exception caught - what: %s", e.what());
        return 0;
    }
    return 1;
}

int Graph2d::add_curve_scalar(size_t curve, float value)
{
    // The scalar goes in y; sync_curve_scalars fills in x.
    return add_curve_position(curve, vec4(0.0f, value, 0.0f, 1.0f));
}

int Graph2d::sync_curve_scalars(size_t curve)
{
    Curve2D* record = m_data->at(curve);
    if (!record || record->scalars.empty()) {
        return 0;
    }
    const size_t n = record->curve->get_num_points();
    const size_t held = record->scalars.size();
    // length is every scalar ever streamed to this curve, including those trimmed away.
    const size_t length = record->scalars_let_go + held;
    // count is capped by both the point count and the scalars still held. With n = 100, 101 let go
    // and 150 held: length 251, count 100, dropped 151, first 50. With 30 streamed: count 30,
    // dropped 0.
    const size_t count = std::min(length > n ? n : length, held);
    record->dropped = length - count;
    const size_t first = held - count;
    float x = m_raw_x_axis_start.x;
    // The x-axis span is divided by n, not by count, so spacing stays fixed and a partly filled
    // curve covers only the left part of the axis.
    const float step = (m_raw_x_axis_end.x - m_raw_x_axis_start.x) / static_cast<float>(n);
    for (size_t k = 0; k < count; ++k) {
        vec4 v = record->scalars[first + k];
        v.x = x;
        // y is shifted by the x axis's start so that scalars sit relative to that axis.
        v.y += m_raw_x_axis_start.y;
        // Only indices inside raw are stored.
        if (k < record->raw.size()) {
            record->raw[k] = v;
        }
        // The curve gets the centred value while raw keeps the uncentred one, so set_viewport can
        // centre it again later.
        record->curve->set_value(k, centred(v));
        x += step;
    }
    record->points_to_draw = count;
    return 1;
}

size_t Graph2d::curve_get_diff_points(size_t curve) const
{
    Curve2D* record = m_data->at(curve);
    return record ? record->dropped : 0;
}

int Graph2d::set_curve_value(size_t curve, size_t point, const vec4& value)
{
    Curve2D* record = m_data->at(curve);
    // The point index is checked as well: past the curve's points it would
    // write outside the raw values.
    if (!record || point >= record->raw.size()) {
        return 0;
    }
    // Stored uncentred, for a later re-centre.
    record->raw[point] = value;
    return record->curve->set_value(point, centred(value));
}

int Graph2d::set_curve_value(size_t curve, size_t point, float x, float y, float z, float w)
{
    return set_curve_value(curve, point, vec4(x, y, z, w));
}

int Graph2d::set_curve_color(size_t curve, float r, float g, float b, float a)
{
    Curve2D* record = m_data->at(curve);
    if (!record) {
        return 0;
    }
    record->curve->set_vertices_color(r, g, b, a);
    return 1;
}

int Graph2d::draw_curve(Renderer* renderer, size_t curve)
{
    Curve2D* record = m_data->at(curve);
    if (!record) {
        return 0;
    }
    // Unlike draw_all_curves, this leaves the curve's vertex end offset as it is.
    follow(*record->curve, *this);
    record->curve->render(renderer, nullptr);
    return 1;
}

int Graph2d::draw_all_curves(Renderer* renderer)
{
    for (Curve2D* record : m_data->curves) {
        record->curve->set_vertex_end_offset(static_cast<int>(record->points_to_draw));
        follow(*record->curve, *this);
        record->curve->render(renderer, nullptr);
    }
    return 1;
}

void Graph2d::set_x_axis_positions(const vec4& start, const vec4& end)
{
    m_raw_x_axis_start = start;
    m_raw_x_axis_end = end;
    // Both forms are kept: the raw ones for sync spacing and for re-centring, the centred ones for
    // drawing.
    m_x_axis_start = centred(start);
    m_x_axis_end = centred(end);
}

void Graph2d::set_y_axis_positions(const vec4& start, const vec4& end)
{
    m_raw_y_axis_start = start;
    m_raw_y_axis_end = end;
    m_y_axis_start = centred(start);
    m_y_axis_end = centred(end);
}

void Graph2d::set_x_axis_color(const vec4& start, const vec4& end)
{
    m_x_axis_start_color = start;
    m_x_axis_end_color = end;
}

void Graph2d::set_y_axis_color(const vec4& start, const vec4& end)
{
    m_y_axis_start_color = start;
    m_y_axis_end_color = end;
}

void Graph2d::draw_axis(Renderer* renderer)
{
    follow(*m_axis, *this);
    // One Line object draws both axes, so its ends and colours are reset before each of the two
    // renders.
    m_axis->set_start_position(m_x_axis_start.get_vec3());
    m_axis->set_end_position(m_x_axis_end.get_vec3());
    m_axis->set_start_color(m_x_axis_start_color);
    m_axis->set_end_color(m_x_axis_end_color);
    m_axis->render(renderer, nullptr);
    m_axis->set_start_position(m_y_axis_start.get_vec3());
    m_axis->set_end_position(m_y_axis_end.get_vec3());
    m_axis->set_start_color(m_y_axis_start_color);
    m_axis->set_end_color(m_y_axis_end_color);
    m_axis->render(renderer, nullptr);
}

void Graph2d::enable_viewport(bool state) { m_viewport_mode = state; }

bool Graph2d::is_viewport_enabled() const { return m_viewport_mode; }

void Graph2d::set_viewport(int x, int y, int width, int height)
{
    // The viewport is always stored, but points are only re-centred when viewport mode is on.
    m_viewport.set(x, y, width, height);
    if (!m_viewport_mode) {
        return;
    }
    for (Curve2D* record : m_data->curves) {
        for (size_t j = 0; j < record->raw.size(); ++j) {
            // Each curve's points are re-centred from their raw values for the new viewport size.
            record->curve->set_value(j, centred(record->raw[j]));
        }
    }
    // Passing the raw axis ends back in recomputes their centred copies.
    set_x_axis_positions(m_raw_x_axis_start, m_raw_x_axis_end);
    set_y_axis_positions(m_raw_y_axis_start, m_raw_y_axis_end);
}

vec4 Graph2d::centred(vec4 v) const
{
    if (m_viewport_mode) {
        // Half the size is taken with integer division: width 801 gives 400. With an 800 x 600
        // viewport, the point (400, 300) becomes (0, 0).
        v.x -= static_cast<float>(m_viewport.width / 2);
        v.y -= static_cast<float>(m_viewport.height / 2);
    }
    return v;
}

} // namespace morva
