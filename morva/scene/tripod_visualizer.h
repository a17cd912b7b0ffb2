// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/mat4.h>

namespace morva {

class Camera;
class GpuProgram;
class Object;
class Polyline;
class Renderer;

namespace aux {

// Three axis lines from the origin, x red, y green and z blue, drawn with a
// built-in program of the renderer's path (OpenGL 2 fixed-function inputs
// below version 3, generic attributes from 3 on). Everything is built by
// init() and released by cleanup().
class MORVA_API TripodVisualizer {
public:
    TripodVisualizer();
    virtual ~TripodVisualizer();
    TripodVisualizer(const TripodVisualizer&) = delete;
    TripodVisualizer& operator=(const TripodVisualizer&) = delete;

    // True when the program and the axis lines exist.
    virtual bool init(Renderer* renderer);
    virtual void cleanup(Renderer* renderer);

protected:
    // Draws the axes under `transform` with the camera the renderer has bound.
    void render_axes(Renderer* renderer, const mat4& transform);

    GpuProgram* m_program = nullptr;
    Polyline* m_polyline = nullptr;
    bool m_modern = false;
};

// A camera's orientation, in a small viewport of its own.
class MORVA_API TripodVisualizerCamera : public TripodVisualizer {
public:
    TripodVisualizerCamera();
    ~TripodVisualizerCamera() override;

    bool init(Renderer* renderer) override;
    void cleanup(Renderer* renderer) override;
    // Leaves the renderer's viewport at (x, y, width, height).
    virtual void render(Renderer* renderer, Camera* camera, int x, int y, int width, int height);

private:
    Camera* m_camera = nullptr;
};

// An object's local transform, seen through the renderer's current camera.
class MORVA_API TripodVisualizerObject : public TripodVisualizer {
public:
    virtual void render(Renderer* renderer, Object* object);
};

} // namespace aux
} // namespace morva
