// SPDX-License-Identifier: MIT
#include <morva/scene/tripod_visualizer.h>

#include <morva/core/internal/held_resource.h>
#include <morva/geometry/polyline.h>
#include <morva/math/mat4.h>
#include <morva/renderer_opengl/renderer.h>
#include <morva/scene/camera.h>
#include <morva/scene/internal/builtin_program.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_mgr.h>

namespace morva {
namespace aux {

namespace {

// Two vertex and fragment pairs. The GLSL 120 pair reads the fixed-function vertex and colour
// inputs; the GLSL 150 pair reads the morva_Position and morva_Color attributes. Both take the
// morva_ModelViewProjectionMatrix uniform.
constexpr BuiltinProgramSources kSources = {
    "#version 120\nuniform mat4 morva_ModelViewProjectionMatrix;\nvoid main()\n{\n  gl_Position = "
    "morva_ModelViewProjectionMatrix * gl_Vertex;\n  gl_FrontColor = gl_Color;\n}",
    "#version 120\nvoid main()\n{\n  gl_FragColor = gl_Color; \n}",
    "#version 150\nin vec4 morva_Position;\nin vec4 morva_Color;\nout vec4 Vertex_Color;\nuniform mat4 "
    "morva_ModelViewProjectionMatrix;\nvoid main()\n{\n  gl_Position = morva_ModelViewProjectionMatrix * "
    "morva_Position;\n  Vertex_Color = morva_Color;\n}",
    "#version 150\nin vec4 Vertex_Color;\nout vec4 Out_Color;\nvoid main()\n{\n  Out_Color = Vertex_Color; "
    "\n}",
};

constexpr BuiltinProgramMessages kMessages = {
    "aux::TripodVisualizer",
    "tripod visualizer GPU program error: %s",
    "tripod visualizer GPU program has erros",
    "unable to create the GPU program for the tripod visualizer.",
};

struct Axis {
    float x, y, z;
    vec4 color;
};

// Tips lie at unit length along each axis, with one colour for both ends of each axis's line.
constexpr Axis kAxes[3] = {
    {1.0f, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
    {0.0f, 1.0f, 0.0f, {0.0f, 1.0f, 0.0f, 1.0f}},
    {0.0f, 0.0f, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
};

// Clears the caller's pointer after the release, so a second call on the same variable does
// nothing.
void release_node(Renderer* renderer, Node*& node)
{
    if (node) {
        node->release(renderer, nullptr);
        node = nullptr;
    }
}

} // namespace

TripodVisualizer::TripodVisualizer() = default;

// A virtual call in a destructor runs this class's cleanup, not a derived one. That is why
// TripodVisualizerCamera releases its camera in its own destructor.
TripodVisualizer::~TripodVisualizer()
{
    // Without a renderer only CPU-side copies can go: hosts call cleanup() first.
    cleanup(nullptr);
}

bool TripodVisualizer::init(Renderer* renderer)
{
    if (!renderer) {
        return false;
    }
    // Each part is built only when missing, so calling init again after a partial failure retries
    // just the missing part.
    if (!m_program) {
        // The path is chosen once, together with the program. The polyline's states below depend
        // on it, so the program must come first.
        m_modern = renderer_is_modern(renderer);
        m_program = build_builtin_program(renderer, m_modern, kSources, kMessages);
        if (!m_program) {
            return false;
        }
        m_program->add_ref();
    }
    if (!m_polyline) {
        Polyline* polyline = new Polyline;
        polyline->add_ref();
        polyline->set_opengl_2_3_rendering_states(!m_modern, nullptr);
        // Six vertices in lines mode make three separate segments: vertices 2i and 2i+1 belong to
        // axis i.
        if (!polyline->initialize(6, LINE_RENDER_MODE_LINES)) {
            // Drops the one reference taken above. The program stays built, so init returns false
            // while m_program is set.
            polyline->release(renderer, nullptr);
            return false;
        }
        for (size_t axis = 0; axis < 3; ++axis) {
            const Axis& a = kAxes[axis];
            polyline->set_vertex_position(axis * 2, 0.0f, 0.0f, 0.0f);
            polyline->set_vertex_position(axis * 2 + 1, a.x, a.y, a.z);
            polyline->set_vertex_color(axis * 2, a.color);
            polyline->set_vertex_color(axis * 2 + 1, a.color);
        }
        m_polyline = polyline;
    }
    return m_program && m_polyline;
}

void TripodVisualizer::cleanup(Renderer* renderer)
{
    // Members are cleared before anything is released, so cleanup can run a second time, as the
    // destructor does. A null renderer is accepted.
    GpuProgram* program = m_program;
    m_program = nullptr;
    GpuProgramMgr* mgr = GpuProgramMgr::get();
    let_go(program, mgr, renderer, [&](Resource*) { mgr->release_resource(renderer, program, nullptr); });
    Node* polyline = m_polyline;
    m_polyline = nullptr;
    release_node(renderer, polyline);
}

void TripodVisualizer::render_axes(Renderer* renderer, const mat4& transform)
{
    // The model transform goes first, then the program is bound, since the automatic uniforms are
    // applied to the bound program's data.
    m_polyline->set_transform(transform);
    m_program->bind(renderer);
    // The fixed-function matrices only on the path that has them.
    m_polyline->render_apply_automatic_uniforms(renderer, m_program->get_data_ptr(), !m_modern);
    m_polyline->render(renderer, nullptr);
    m_program->unbind(renderer);
}

TripodVisualizerCamera::TripodVisualizerCamera() = default;

TripodVisualizerCamera::~TripodVisualizerCamera()
{
    // Released with a null renderer, as in the base destructor; hosts call cleanup with a renderer
    // first.
    Node* camera = m_camera;
    m_camera = nullptr;
    release_node(nullptr, camera);
}

bool TripodVisualizerCamera::init(Renderer* renderer)
{
    if (!TripodVisualizer::init(renderer)) {
        return false;
    }
    if (!m_camera) {
        Camera* camera = new Camera;
        camera->add_ref();
        // A placeholder: render() sets the viewport on each call.
        camera->set_viewport(0, 0, 100, 100);
        // Fov 45, aspect 1, near 1, far 100. Seen from z 3, the half-height at the origin is 3·tan
        // 22.5° ≈ 1.24, so the unit axes fit.
        camera->build_projection_persp(45.0f, 1.0f, 1.0f, 100.0f, true);
        camera->set_position(vec4(0.0f, 0.0f, 3.0f, 1.0f));
        camera->set_lookat(vec4(0.0f, 0.0f, 0.0f, 1.0f));
        camera->set_up(vec4(0.0f, 1.0f, 0.0f, 0.0f));
        m_camera = camera;
    }
    return true;
}

void TripodVisualizerCamera::cleanup(Renderer* renderer)
{
    Node* camera = m_camera;
    m_camera = nullptr;
    release_node(renderer, camera);
    // The camera goes before the base parts, the reverse of init's order.
    TripodVisualizer::cleanup(renderer);
}

void TripodVisualizerCamera::render(Renderer* renderer, Camera* camera, int x, int y, int width, int height)
{
    // Does nothing until init has succeeded and both a renderer and the viewed camera are given.
    if (!renderer || !camera || !m_polyline || !m_program || !m_camera) {
        return;
    }
    // Only the turn of the viewed camera, around the tripod's own origin.
    mat4 orientation = camera->get_view_matrix();
    // Clearing the translation leaves only the rotation, so the tripod stays centred before its
    // own camera however far away the viewed camera is.
    orientation.set_translate(0.0f, 0.0f, 0.0f);
    m_camera->set_viewport(x, y, width, height);
    m_camera->bind(renderer, true, false, true, true, !m_modern);
    render_axes(renderer, orientation);
}

void TripodVisualizerObject::render(Renderer* renderer, Object* object)
{
    // Needs init to have succeeded; the axes use the object's own transform under whatever camera
    // is bound.
    if (!renderer || !object || !m_polyline || !m_program) {
        return;
    }
    const mat4 transform = object->get_transform();
    render_axes(renderer, transform);
}

} // namespace aux
} // namespace morva
