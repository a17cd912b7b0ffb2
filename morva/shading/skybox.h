// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/scene/object.h>
#include <morva/shading/image.h>

namespace morva {

class GpuProgram;
class MeshQuad;
class Renderer;
class Texture;

// A cube-map background. Each pixel shows the cube map along its view
// direction: the sky turns with the camera and never moves with it. Draw
// it first in a frame; it writes no depth, so everything drawn after it
// lands in front.
//
// The sky is seen from inside the cube: x is mirrored, so a camera looking
// along -x sees the +x face and one looking along +x the -x face; the y
// and z faces show where the camera looks.
//
// Without a program of the host's (set_cubemap_gpu_program) the first
// render builds one: "morva_skybox_gl2_prog" when the object uses OpenGL 2
// vertex arrays, "morva_skybox_gl3_prog" otherwise. A host program reads
// the cube map from the sampler "cubemap" (unit 0) and the quad's corners
// as clip-space positions; the built-in OpenGL 2 program also takes the
// unprojection from clip space to world directions, computed here, as
// "morva_SkyboxUnprojectMatrix".
class MORVA_API Skybox : public Object {
public:
    Skybox();
    ~Skybox() override;

    int _cleanup(Renderer* renderer) override;
    void _render(Renderer* renderer) override;
    void render_geometry(Renderer* renderer) override;
    void render_geometry_prepare(Renderer* renderer) override;
    void render_geometry_draw(Renderer* renderer) override;
    void render_geometry_finish(Renderer* renderer) override;

    // Faces in CUBEMAP_FACE order (+x, -x, +y, -y, +z, -z). The current cube
    // map is dropped first: when a face fails to load, the skybox is left
    // without one.
    bool load_all_faces_from_files(Renderer* renderer, const char* const paths[6], PIXEL_FORMAT format);
    bool load_all_faces_from_files(Renderer* renderer, const char* px, const char* nx, const char* py,
                                   const char* ny, const char* pz, const char* nz, PIXEL_FORMAT format);

    // Replaces the built-in program; null goes back to it.
    void set_cubemap_gpu_program(GpuProgram* program);
    GpuProgram* get_cubemap_gpu_program() const;
    Texture* get_cubemap() const;

    // The quad's size. The built-in programs read its corners as clip-space
    // positions: anything from 2 x 2 up covers the whole viewport.
    void resize(float width, float height);

    struct SkyboxData;

private:
    void drop_cubemap(Renderer* renderer);
    void drop_program(Renderer* renderer);
    GpuProgram* program_for_render(Renderer* renderer);

    SkyboxData* m_data;
};

} // namespace morva
