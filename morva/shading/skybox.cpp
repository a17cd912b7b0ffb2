// SPDX-License-Identifier: MIT
#include <morva/shading/skybox.h>

#include <morva/core/internal/held_resource.h>
#include <morva/shading/internal/automatic_names.h>

#include <morva/geometry/mesh_quad.h>
#include <morva/math/mat4.h>
#include <morva/renderer_opengl/renderer.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_data.h>
#include <morva/shading/gpu_program_mgr.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

namespace morva {

namespace {

constexpr const char* kGl2ProgramName = "morva_skybox_gl2_prog";
constexpr const char* kGl3ProgramName = "morva_skybox_gl3_prog";

// OpenGL 2 drivers offer GLSL 1.20, which has no inverse(): the unprojection
// comes computed from the CPU.
constexpr const char* kGl2VertexStage = "#version 120\n"
                                        "uniform mat4 morva_SkyboxUnprojectMatrix;\n"
                                        "void main() \n"
                                        "{\n"
                                        "  gl_TexCoord[0] = morva_SkyboxUnprojectMatrix * gl_Vertex;\n"
                                        "  gl_Position = gl_Vertex;\n"
                                        "}";

constexpr const char* kGl2PixelStage = "#version 120\n"
                                       "uniform samplerCube cubemap;\n"
                                       "void main() \n"
                                       "{\n"
                                       "vec3 uv = gl_TexCoord[0].xyz;\n"
                                       "uv.x *= -1.0;\n"
                                       "  gl_FragColor = textureCube(cubemap, normalize(uv.xyz)); \n"
                                       "}";

constexpr const char* kGl3VertexStage =
    "#version 150\n"
    "in vec4 morva_Position;\n"
    "out vec4 Vertex_UV;\n"
    "uniform mat4 morva_ModelViewMatrix;\n"
    "uniform mat4 morva_ProjectionMatrix;\n"
    "void main() \n"
    "{\n"
    "  mat4 r = morva_ModelViewMatrix;\n"
    "  r[3][0] = 0.0;\n"
    "  r[3][1] = 0.0;\n"
    "  r[3][2] = 0.0;\n"
    "  vec4 v = inverse(r) * inverse(morva_ProjectionMatrix) * morva_Position;\n"
    "  Vertex_UV = v;\n"
    "  gl_Position = morva_Position;\n"
    "}";

constexpr const char* kGl3PixelStage = "#version 150\n"
                                       "in vec4 Vertex_UV;\n"
                                       "out vec4 Out_Color;\n"
                                       "uniform samplerCube cubemap;\n"
                                       "void main() \n"
                                       "{\n"
                                       "vec3 uv = Vertex_UV.xyz;\n"
                                       "uv.x *= -1.0;\n"
                                       "  Out_Color = texture(cubemap, normalize(uv.xyz)); \n"
                                       "}";

} // namespace

struct Skybox::SkyboxData {
    MeshQuad* quad = nullptr;
    Texture* cubemap = nullptr;
    GpuProgram* program = nullptr;
    // The built-in OpenGL 2 program, which takes the unprojection computed here.
    bool needs_unprojection = false;
};

Skybox::Skybox() : m_data(new SkyboxData)
{
    set_type(NODE_TYPE_SKYBOX);
    MeshQuad* quad = new MeshQuad;
    quad->add_ref();
    quad->set_build_params(800.0f, 600.0f);
    quad->build(nullptr);
    m_data->quad = quad;
}

Skybox::~Skybox()
{
    // Normally released by _cleanup; without it nothing may be kept.
    if (m_data->quad) {
        m_data->quad->release(nullptr, nullptr);
    }
    drop_cubemap(nullptr);
    drop_program(nullptr);
    delete m_data;
}

int Skybox::_cleanup(Renderer* renderer)
{
    if (m_data->quad) {
        m_data->quad->release(renderer, nullptr);
        m_data->quad = nullptr;
    }
    drop_cubemap(renderer);
    drop_program(renderer);
    return Object::_cleanup(renderer);
}

void Skybox::drop_cubemap(Renderer* renderer)
{
    Texture* cubemap = m_data->cubemap;
    m_data->cubemap = nullptr;
    TextureMgr* mgr = TextureMgr::get();
    let_go(cubemap, mgr, renderer, [&](Resource*) { mgr->release_texture(renderer, cubemap, nullptr); });
}

void Skybox::drop_program(Renderer* renderer)
{
    GpuProgram* program = m_data->program;
    m_data->program = nullptr;
    m_data->needs_unprojection = false;
    GpuProgramMgr* mgr = GpuProgramMgr::get();
    let_go(program, mgr, renderer, [&](Resource*) { mgr->release_resource(renderer, program, nullptr); });
}

GpuProgram* Skybox::program_for_render(Renderer* renderer)
{
    if (m_data->program) {
        m_data->program->bind(renderer);
        return m_data->program;
    }
    const bool gl2 = get_use_gl2_vertex_array_state();
    GpuProgram* program = GpuProgramMgr::get()->create_gpu_program_from_shaders(
        renderer, gl2 ? kGl2VertexStage : kGl3VertexStage, gl2 ? kGl2PixelStage : kGl3PixelStage, nullptr,
        nullptr, nullptr, nullptr, gl2 ? kGl2ProgramName : kGl3ProgramName);
    if (!program) {
        return nullptr;
    }
    // Kept even when it did not compile: it is not built again every frame.
    program->add_ref();
    m_data->program = program;
    m_data->needs_unprojection = gl2;
    program->bind(renderer);
    program->set_uniform_1i(renderer, "cubemap", 0);
    return program;
}

void Skybox::_render(Renderer* renderer)
{
    if (renderer && m_data->cubemap && m_data->quad) {
        GpuProgram* program = program_for_render(renderer);
        GpuProgramData* active = renderer->gpu_program_get_active_program();
        if (active && m_data->needs_unprojection) {
            // The direction of a clip-space point as seen by the camera
            // turned but not moved.
            mat4 rotation = renderer->get_view_matrix() * get_absolute_transform();
            rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
            rotation.inverse();
            mat4 unproject_projection = renderer->get_projection_matrix();
            unproject_projection.inverse();
            mat4 unproject = rotation * unproject_projection;
            program->set_uniform_4x4fv(renderer, kSkyboxUnprojectUniform, unproject.m, 1);
        }
        render_apply_automatic_uniforms(renderer, active, get_use_fixed_mvp_matrices_state());
        m_data->cubemap->bind(renderer, 0);
        // The background hides nothing drawn after it, and shows whatever
        // the host culls (its quad faces away); the host's states come back.
        RendererDrawStates host;
        if (renderer->get_draw_states(&host)) {
            RendererDrawStates own = host;
            own.cull = false;
            own.depth_write = false;
            renderer->set_draw_states(own);
            render_geometry(renderer);
            renderer->set_draw_states(host);
        } else {
            renderer->set_depth_buffer_writing_state(false);
            render_geometry(renderer);
            renderer->set_depth_buffer_writing_state(true);
        }
        m_data->cubemap->unbind(renderer, 0);
        if (program) {
            program->unbind(renderer);
        }
    }
    Object::_render(renderer);
}

void Skybox::render_geometry(Renderer* renderer)
{
    if (m_data->quad) {
        m_data->quad->render_geometry(renderer);
    }
}

void Skybox::render_geometry_prepare(Renderer* renderer)
{
    if (m_data->quad) {
        m_data->quad->render_geometry_prepare(renderer);
    }
}

void Skybox::render_geometry_draw(Renderer* renderer)
{
    if (m_data->quad) {
        m_data->quad->render_geometry_draw(renderer);
    }
}

void Skybox::render_geometry_finish(Renderer* renderer)
{
    if (m_data->quad) {
        m_data->quad->render_geometry_finish(renderer);
    }
}

bool Skybox::load_all_faces_from_files(Renderer* renderer, const char* const paths[6], PIXEL_FORMAT format)
{
    drop_cubemap(renderer);
    if (!paths) {
        return false;
    }
    TextureMgr* mgr = TextureMgr::get();
    Texture* cubemap = mgr->create_texture_cube_from_files(paths, false);
    if (!cubemap) {
        return false;
    }
    cubemap->gen_mipmaps(false);
    cubemap->update_pixel_format(format);
    if (!mgr->upload_to_renderer(renderer, cubemap, 0)) {
        mgr->release_texture(renderer, cubemap, nullptr);
        return false;
    }
    cubemap->add_ref();
    m_data->cubemap = cubemap;
    return true;
}

bool Skybox::load_all_faces_from_files(Renderer* renderer, const char* px, const char* nx, const char* py,
                                       const char* ny, const char* pz, const char* nz, PIXEL_FORMAT format)
{
    const char* const paths[6] = {px, nx, py, ny, pz, nz};
    return load_all_faces_from_files(renderer, paths, format);
}

void Skybox::set_cubemap_gpu_program(GpuProgram* program)
{
    if (program == m_data->program) {
        return;
    }
    if (program) {
        program->add_ref();
    }
    if (m_data->program) {
        m_data->program->release(nullptr, nullptr);
    }
    m_data->program = program;
    m_data->needs_unprojection = false;
}

GpuProgram* Skybox::get_cubemap_gpu_program() const { return m_data->program; }

Texture* Skybox::get_cubemap() const { return m_data->cubemap; }

void Skybox::resize(float width, float height)
{
    if (m_data->quad) {
        m_data->quad->update_params(width, height);
    }
}

} // namespace morva
