// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/scene/object.h>

#include <cstddef>

namespace morva {

class Renderer;

// A keyframed Catmull-Rom curve (keys: time, x, y, z) that samples itself
// into an internal polyline when its keys change and draws that. Times
// must increase from key to key: a spline with fewer than two keys, or
// with two keys at the same time, draws nothing.
class MORVA_API MiniSpline : public Object {
public:
    MiniSpline();
    ~MiniSpline() override;

    void render(Renderer* renderer, Node* node) override;
    int _cleanup(Renderer* renderer) override;

    size_t add_keyframe(float t, float x, float y, float z);
    int set_keyframe(size_t index, float t, float x, float y, float z);
    size_t get_num_keyframes() const;
    // x, y, z at time t (nothing for a null output). With one key its
    // values; with none, zeros.
    void get_value(float t, float* xyz);
    // True when the keys describe a curve that can be drawn.
    bool is_drawable() const;

    // Uniform Catmull-Rom over `count` keys of n + 1 floats (time, then n
    // values); `out` receives n floats. Fewer than two keys give the first
    // key's values (or zeros); a zero-length segment gives its start.
    static void eval_spline(const float* keys, int count, int n, float t, float* out);

    struct MiniSplineData;

private:
    void sample_into_polyline(Renderer* renderer);

    MiniSplineData* m_data;
};

} // namespace morva
