// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/renderer_opengl/renderer_types.h>

namespace morva {

class Camera;
class GpuProgram;
class MeshQuad;
class Renderer;
class Texture;

namespace aux {

// Draws a texture as a screen-aligned quad filling a rectangle of the
// window, over whatever is there. The camera, program and quad are built
// on the first render. Rendering leaves depth testing on, blending off and
// the viewport as it was.
class MORVA_API Hud {
public:
    Hud();
    ~Hud();
    Hud(const Hud&) = delete;
    Hud& operator=(const Hud&) = delete;

    // Loads and uploads the HUD's own texture, replacing the previous one.
    // 1 on success, 0 (logged) on failure.
    int init_texture(Renderer* renderer, const char* filename);
    // The HUD's own texture; nothing without one.
    void render(Renderer* renderer, int x, int y, int width, int height, bool blend,
                RENDERER_BLEND_FACTOR src, RENDERER_BLEND_FACTOR dst);
    // Nothing, and no state touched, for a null renderer or texture. The
    // host's culling, depth test, depth writes, blending, scissor test and
    // viewport are as they were afterwards.
    void render(Renderer* renderer, Texture* texture, int x, int y, int width, int height, bool blend,
                RENDERER_BLEND_FACTOR src, RENDERER_BLEND_FACTOR dst);
    void cleanup(Renderer* renderer);

private:
    bool build(Renderer* renderer, int x, int y, int width, int height);

    Camera* m_camera = nullptr;
    GpuProgram* m_program = nullptr;
    MeshQuad* m_quad = nullptr;
    Texture* m_texture = nullptr;
};

} // namespace aux
} // namespace morva
