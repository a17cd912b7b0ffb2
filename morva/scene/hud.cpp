// SPDX-License-Identifier: MIT
#include <morva/scene/hud.h>

#include <morva/core/internal/held_resource.h>
#include <morva/core/internal/log_line.h>
#include <morva/geometry/mesh_quad.h>
#include <morva/renderer_opengl/renderer.h>
#include <morva/scene/camera.h>
#include <morva/scene/internal/builtin_program.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_mgr.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_data.h>
#include <morva/shading/texture_mgr.h>

namespace morva {
namespace aux {

namespace {

// The log tag for every message this file writes, including the GPU program errors.
constexpr const char* kTag = "aux::Hud";

// The quad's v runs 0 to 1 from the top of the rectangle down (the HUD's
// projection turns y over). A picture's rows come top row first and show
// upright with v as it is; what was drawn into a render target has its
// bottom row first and takes 1 - v. Both stay inside [0, 1], so a texture
// clamped at its edges is sampled as it is meant to be.
constexpr BuiltinProgramSources kSources = {
    "#version 120\nuniform mat4 morva_ModelViewProjectionMatrix;\nvoid main()\n{\n  gl_Position = "
    "morva_ModelViewProjectionMatrix * gl_Vertex;\n  gl_TexCoord[0] = gl_MultiTexCoord0; \n}",
    "#version 120\nuniform sampler2D tex0;\nuniform float rows_bottom_up;\nvoid main()\n{\n  vec2 uv = "
    "gl_TexCoord[0].xy; \n  uv.y = mix(uv.y, 1.0 - uv.y, rows_bottom_up); \n  gl_FragColor = texture2D(tex0, "
    "uv); \n}",
    "#version 150\nin vec4 morva_Position;\nin vec4 morva_TexCoord0;\nout vec4 Vertex_UV;\nuniform mat4 "
    "morva_ModelViewProjectionMatrix;\nvoid main()\n{\n  gl_Position = morva_ModelViewProjectionMatrix * "
    "morva_Position;\n  Vertex_UV = morva_TexCoord0;\n}",
    "#version 150\nuniform sampler2D tex0;\nuniform float rows_bottom_up;\nin vec4 Vertex_UV;\nout vec4 "
    "Out_Color;\nvoid main()\n{\n  vec2 uv = Vertex_UV.xy; \n  uv.y = mix(uv.y, 1.0 - uv.y, rows_bottom_up); "
    "\n  Out_Color = texture(tex0, uv); \n}",
};

constexpr BuiltinProgramMessages kMessages = {
    kTag,
    "morva_hud_tex_ortho_proj_XXXX GPU program error: %s",
    "morva_hud_tex_ortho_proj_XXXX GPU program has erros",
    "unable to create the GPU program morva_hud_tex_ortho_proj_XXXX.",
};

// Handed to build_builtin_program; sets sampler tex0 to unit 0, the unit render() binds the
// texture to.
void bind_texture_unit(Renderer* renderer, GpuProgram* program)
{
    program->set_uniform_1i(renderer, "tex0", 0);
}

void drop_texture(Renderer* renderer, Texture*& texture)
{
    // The member is cleared before the release runs, so nothing reaches the texture through it
    // during or after the release.
    Texture* held = texture;
    texture = nullptr;
    TextureMgr* mgr = TextureMgr::get();
    let_go(held, mgr, renderer, [&](Resource*) { mgr->release_texture(renderer, held, nullptr); });
}

// Null-safe and clears the pointer, so cleanup followed by the destructor's own cleanup releases
// nothing twice.
template <class T> void release_node(Renderer* renderer, T*& node)
{
    if (node) {
        node->release(renderer, nullptr);
        node = nullptr;
    }
}

} // namespace

Hud::Hud() = default;

// Runs cleanup without a renderer, so anything not already released earlier goes without one.
Hud::~Hud() { cleanup(nullptr); }

int Hud::init_texture(Renderer* renderer, const char* filename)
{
    if (!renderer || !filename) {
        return 0;
    }
    // The old texture goes before the load, so a failed load leaves the HUD with no texture;
    // render() then draws nothing.
    drop_texture(renderer, m_texture);
    TextureMgr* mgr = TextureMgr::get();
    Texture* texture = mgr->create_texture_2d_from_file(filename, false);
    if (!texture) {
        log_line(LOG_LEVEL_ERROR, kTag, "Unable to load texture (%s).", filename);
        return 0;
    }
    if (!mgr->upload_to_renderer(renderer, texture, 0)) {
        log_line(LOG_LEVEL_ERROR, kTag, "Unable to upload texture (%s) to renderer.", filename);
        mgr->release_texture(renderer, texture, nullptr);
        return 0;
    }
    // The HUD's own reference, kept until drop_texture lets it go.
    texture->add_ref();
    m_texture = texture;
    return 1;
}

void Hud::render(Renderer* renderer, int x, int y, int width, int height, bool blend,
                 RENDERER_BLEND_FACTOR src, RENDERER_BLEND_FACTOR dst)
{
    // Draws the texture from init_texture; with none loaded, the other overload returns at once.
    render(renderer, m_texture, x, y, width, height, blend, src, dst);
}

// Creates the camera, program and quad lazily, each once. It returns false only when the program
// cannot be built, so a later call tries the program again.
bool Hud::build(Renderer* renderer, int x, int y, int width, int height)
{
    const bool modern = renderer_is_modern(renderer);
    if (!m_camera) {
        m_camera = new Camera;
        m_camera->add_ref();
        m_camera->set_viewport(x, y, width, height);
        // With bottom 1 and top -1 the y axis is turned over. This is why the shaders' v runs
        // downward from the top of the rectangle.
        m_camera->build_projection_ortho(-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, -1.0f, true);
        // From (0,0,1), the look-at point gives the direction (0,0,-1), which is the identity
        // orientation. The viewport set just above is reset by every render.
        m_camera->set_view_params(vec4(0.0f, 0.0f, 1.0f, 0.0f), vec4(0.0f, 0.0f, 0.0f, 1.0f),
                                  vec4(0.0f, 1.0f, 0.0f, 0.0f), true);
    }
    if (!m_program) {
        m_program = build_builtin_program(renderer, modern, kSources, kMessages, bind_texture_unit);
        if (!m_program) {
            return false;
        }
        m_program->add_ref();
    }
    if (!m_quad) {
        m_quad = new MeshQuad;
        m_quad->add_ref();
        m_quad->set_vertex_alloc_params(false, 0);
        // Two by two matches the orthographic range -1 to 1, so the quad fills the viewport.
        m_quad->set_build_params(2.0f, 2.0f);
        m_quad->build(nullptr);
        // On a renderer that is not modern, the quad uses the legacy vertex array and
        // fixed-function matrix paths.
        m_quad->set_use_gl2_vertex_array_state(!modern, nullptr);
        m_quad->set_use_fixed_mvp_matrices_state(!modern, nullptr);
    }
    return true;
}

void Hud::render(Renderer* renderer, Texture* texture, int x, int y, int width, int height, bool blend,
                 RENDERER_BLEND_FACTOR src, RENDERER_BLEND_FACTOR dst)
{
    if (!renderer || !texture) {
        return;
    }
    // Built before any state is saved; when it fails, states are still changed and restored but
    // nothing is drawn.
    const bool ready = build(renderer, x, y, width, height);

    // Saved because the camera bind below replaces the viewport.
    int saved[4] = {0, 0, 0, 0};
    renderer->get_viewport(&saved[0], &saved[1], &saved[2], &saved[3]);
    // The overlay changes culling, depth testing, blending and scissoring
    // for its quad; the host finds its own states again afterwards.
    RendererDrawStates host;
    // RendererDrawStates has no polygon-mode field, so the fill mode set below stays in place
    // after the overlay.
    const bool host_known = renderer->get_draw_states(&host) != 0;
    renderer->rasterizer_set_cull_state(false);
    renderer->rasterizer_set_cull_face(RENDERER_POLYGON_FACE_BACK);
    renderer->rasterizer_set_polygon_mode(RENDERER_POLYGON_FACE_FRONT_AND_BACK, RENDERER_POLYGON_MODE_FILL);
    renderer->rasterizer_apply_state();
    renderer->set_depth_test_state(false);
    renderer->set_blend_state(blend);
    if (blend) {
        renderer->set_blend_factors(src, dst);
    }

    if (ready && m_camera && m_program && m_quad) {
        // Scissoring to the same rectangle as the viewport keeps the quad from drawing outside the
        // requested area.
        renderer->set_scissor_state(true);
        m_camera->set_viewport(x, y, width, height);
        m_camera->bind(renderer, true, true, true, true, false);
        m_program->bind(renderer);
        const TextureData* data = texture->get_data_ptr();
        // A texture whose data does not own its texture object is treated as a render-target
        // image, stored bottom row first. rows_bottom_up = 1 then flips v, so v 0.25 samples 0.75.
        const bool drawn = data && !data->owns_texture_object;
        m_program->set_uniform_1f(renderer, "rows_bottom_up", drawn ? 1.0f : 0.0f);
        texture->bind(renderer, 0);
        m_quad->render(renderer, nullptr);
        texture->unbind(renderer, 0);
        m_program->unbind(renderer);
        renderer->set_scissor_state(false);
    }

    // When the host states could not be read, blending is turned off and depth testing on.
    if (host_known) {
        renderer->set_draw_states(host);
    } else {
        renderer->set_blend_state(false);
        renderer->set_depth_test_state(true);
    }
    renderer->set_viewport(saved[0], saved[1], saved[2], saved[3]);
}

// Each member is cleared before its release, so a repeated cleanup, such as the destructor's after
// an explicit call, finds nothing left to release.
void Hud::cleanup(Renderer* renderer)
{
    GpuProgram* program = m_program;
    m_program = nullptr;
    GpuProgramMgr* mgr = GpuProgramMgr::get();
    let_go(program, mgr, renderer, [&](Resource*) { mgr->release_resource(renderer, program, nullptr); });
    drop_texture(renderer, m_texture);
    release_node(renderer, m_quad);
    release_node(renderer, m_camera);
}

} // namespace aux
} // namespace morva
