// SPDX-License-Identifier: MIT
#include <morva/geometry/mini_spline.h>

#include <morva/geometry/polyline.h>

#include <algorithm>
#include <vector>

namespace morva {

// keyframes holds the keys; flat is the copy eval_spline reads. values_changed asks for a recopy,
// reallocate for a resize of flat, and resample for new polyline samples at the next render.
struct MiniSpline::MiniSplineData {
    std::vector<vec4> keyframes;
    std::vector<vec4> flat;
    bool values_changed = true;
    bool reallocate = true;
    bool resample = true;
    Polyline* polyline = nullptr;
    size_t sample_count = 1000;
};

namespace {

constexpr int kKeyStride = 4;

// Catmull-Rom basis weights of the four keys around a segment, at u.
float basis(int k, float u)
{
    // Evaluated in Horner form. At u = 0 the four weights are 0, 1, 0, 0 and at u = 1 they are 0,
    // 0, 1, 0, so a segment starts on its first key and ends on its second.
    static const float coeffs[4][4] = {{-1, 2, -1, 0}, {3, -5, 0, 2}, {-3, 4, 1, 0}, {1, -1, 0, 0}};
    const float* c = coeffs[k];
    return 0.5f * (((c[0] * u + c[1]) * u + c[2]) * u + c[3]);
}

} // namespace

MiniSpline::MiniSpline() : m_data(new MiniSplineData) { set_type(NODE_TYPE_MINI_SPLINE); }

MiniSpline::~MiniSpline()
{
    if (m_data->polyline) {
        m_data->polyline->release(nullptr, nullptr);
    }
    delete m_data;
}

// Empties the keys and raises every flag so the spline can be refilled from scratch; the next
// render creates a new polyline.
int MiniSpline::_cleanup(Renderer* renderer)
{
    m_data->keyframes.clear();
    m_data->flat.clear();
    m_data->values_changed = m_data->reallocate = m_data->resample = true;
    if (m_data->polyline) {
        m_data->polyline->release(renderer, nullptr);
        m_data->polyline = nullptr;
    }
    return Object::_cleanup(renderer);
}

// Keys are appended, not sorted. A new key changes the count, so flat must be resized as well as
// recopied.
size_t MiniSpline::add_keyframe(float t, float x, float y, float z)
{
    m_data->keyframes.push_back(vec4(t, x, y, z));
    m_data->values_changed = m_data->reallocate = m_data->resample = true;
    return m_data->keyframes.size() - 1;
}

// Returns 0 for an index past the end. The count stays the same, so flat needs no resize.
int MiniSpline::set_keyframe(size_t index, float t, float x, float y, float z)
{
    if (index >= m_data->keyframes.size()) {
        return 0;
    }
    m_data->keyframes[index] = vec4(t, x, y, z);
    m_data->values_changed = m_data->resample = true;
    return 1;
}

size_t MiniSpline::get_num_keyframes() const { return m_data->keyframes.size(); }

// The x of each stored key holds its time. Only two neighbouring keys with exactly equal times
// make it undrawable; the order of times is not checked.
bool MiniSpline::is_drawable() const
{
    const std::vector<vec4>& keys = m_data->keyframes;
    if (keys.size() < 2) {
        return false;
    }
    for (size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].x == keys[i - 1].x) {
            return false;
        }
    }
    return true;
}

void MiniSpline::get_value(float t, float* xyz)
{
    if (!xyz) {
        return;
    }
    // The resize must come before the copy, which writes into flat in place.
    if (m_data->reallocate) {
        m_data->reallocate = false;
        m_data->flat.resize(m_data->keyframes.size());
    }
    if (m_data->values_changed) {
        m_data->values_changed = false;
        std::copy(m_data->keyframes.begin(), m_data->keyframes.end(), m_data->flat.begin());
    }
    // flat's vec4s are read as consecutive floats, four per key: a time and three values, which
    // matches n = 3.
    eval_spline(m_data->flat.empty() ? nullptr : &m_data->flat[0].x, static_cast<int>(m_data->flat.size()), 3,
                t, xyz);
}

void MiniSpline::eval_spline(const float* keys, int count, int n, float t, float* out)
{
    for (int j = 0; j < n; ++j) {
        out[j] = 0.0f;
    }
    if (!keys || count < 1) {
        return;
    }
    const int stride = n + 1;
    if (count < 2) {
        for (int j = 0; j < n; ++j) {
            out[j] = keys[1 + j];
        }
        return;
    }
    // i ends at the first key whose time is not below t and is then clamped to [1, count - 1]:
    // times 0, 1, 2 with t = 1.5 give i = 2, t0 = 1, t1 = 2, u = 0.5. Outside the key times u
    // leaves [0, 1] and the end segment extrapolates.
    int i = 0;
    while (i < count && keys[i * stride] < t) {
        ++i;
    }
    i = std::clamp(i, 1, count - 1);
    const float t0 = keys[(i - 1) * stride];
    const float t1 = keys[i * stride];
    const float u = t1 != t0 ? (t - t0) / (t1 - t0) : 0.0f;
    for (int k = 0; k < 4; ++k) {
        const float w = basis(k, u);
        // The four keys used are i - 2 to i + 1, clamped into range: for i = 2 of 3 keys they are
        // 0, 1, 2, 2.
        const int m = std::clamp(i + k - 2, 0, count - 1);
        for (int j = 0; j < n; ++j) {
            out[j] += w * keys[m * stride + 1 + j];
        }
    }
}

void MiniSpline::sample_into_polyline(Renderer* renderer)
{
    PolylineData* data = m_data->polyline->get_polyline_data();
    if (!data || !data->vertices) {
        return;
    }
    // Samples at times i / count, so they cover 0 up to just below 1 whatever the key times are:
    // with 1000 samples, 0, 0.001, ..., 0.999.
    const size_t count = std::min(m_data->sample_count, data->vertex_count);
    for (size_t i = 0; i < count; ++i) {
        float xyz[3];
        get_value(static_cast<float>(i) / static_cast<float>(count), xyz);
        data->vertices[i].position = vec4(xyz[0], xyz[1], xyz[2], 1.0f);
    }
    // The CPU copy stays the reference so that a later full upload does not
    // bring old samples back; the mapping only spares that upload now. A
    // buffer that cannot be mapped gets the samples at the next draw.
    void* mapped = m_data->polyline->map_vertex_buffer(renderer);
    if (!mapped) {
        data->positions_changed = true;
        return;
    }
    std::copy(data->vertices, data->vertices + count, static_cast<Vertex*>(mapped));
    m_data->polyline->unmap_vertex_buffer(renderer);
}

void MiniSpline::render(Renderer* renderer, Node* node)
{
    if (!renderer || !get_render_state()) {
        return;
    }
    // Created on the first render, when a renderer is at hand; the reference taken here is the one
    // the destructor and _cleanup release.
    if (!m_data->polyline) {
        Polyline* line = new Polyline;
        line->add_ref();
        line->free_polyline_data();
        line->alloc_vertex_data(m_data->sample_count);
        line->set_vertices_color(vec4(1.0f, 1.0f, 1.0f, 1.0f));
        line->render_geometry_prepare(renderer);
        line->render_geometry_finish(renderer);
        m_data->polyline = line;
    }
    if (is_drawable()) {
        // Samples only when the keys changed, not every frame.
        if (m_data->resample) {
            m_data->resample = false;
            sample_into_polyline(renderer);
        }
        // The internal polyline draws as this spline would.
        m_data->polyline->set_transform(get_absolute_transform());
        m_data->polyline->set_use_fixed_mvp_matrices_state(get_use_fixed_mvp_matrices_state(), nullptr);
        m_data->polyline->render(renderer, nullptr);
    }
    // Children render even when the spline itself draws nothing.
    Node::render(renderer, node);
}

} // namespace morva
