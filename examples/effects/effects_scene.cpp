// SPDX-License-Identifier: MIT
#include "effects_scene.h"

#include <morva/math/math_utils.h>

#include <cmath>
#include <cstring>

using namespace morva;

namespace effects {

namespace {

// Round, soft point sprites whose size shrinks with distance.
const char* const kSpriteProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Color;
uniform mat4 morva_ModelViewProjectionMatrix;
out vec4 colour;
void main()
{
  gl_Position = morva_ModelViewProjectionMatrix * morva_Position;
  gl_PointSize = 120.0 / gl_Position.w;
  float age = 1.0 - morva_Color.a;
  colour = vec4(mix(vec3(1.0, 0.9, 0.4), vec3(0.9, 0.2, 0.1), age), morva_Color.a);
}
[Pixel_Shader]
#version 150
in vec4 colour;
out vec4 c;
void main()
{
  float r = length(gl_PointCoord - vec2(0.5));
  c = vec4(colour.rgb, colour.a * smoothstep(0.5, 0.2, r));
}
)";

// Each instance moved, scaled and coloured by its instance attributes.
const char* const kInstanceProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Normal;
in vec4 morva_Instance_Position;
in vec4 morva_Instance_Scale;
in vec4 morva_Instance_Color;
uniform mat4 morva_ModelViewProjectionMatrix;
out vec3 colour;
void main()
{
  vec3 p = morva_Position.xyz * morva_Instance_Scale.xyz + morva_Instance_Position.xyz;
  float light = 0.35 + 0.65 * max(dot(normalize(morva_Normal.xyz), normalize(vec3(0.4, 1.0, 0.6))), 0.0);
  colour = morva_Instance_Color.rgb * light;
  gl_Position = morva_ModelViewProjectionMatrix * vec4(p, 1.0);
}
[Pixel_Shader]
#version 150
in vec3 colour;
out vec4 c;
void main()
{
  c = vec4(colour, 1.0);
}
)";

// Passes each vertex colour through unchanged; the frame-time graph draws with it.
const char* const kLineProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Color;
uniform mat4 morva_ModelViewProjectionMatrix;
out vec4 colour;
void main()
{
  colour = morva_Color;
  gl_Position = morva_ModelViewProjectionMatrix * morva_Position;
}
[Pixel_Shader]
#version 150
in vec4 colour;
out vec4 c;
void main()
{
  c = colour;
}
)";

// kGrid² = 576 box instances; kGraphPoints is the number of samples the curve is created with.
constexpr int kGrid = 24;
constexpr size_t kGraphPoints = 200;

// Returns null when creation fails or the program is not valid, so build() tests one pointer per
// program.
GpuProgram* program(Renderer* renderer, const char* text, const char* name)
{
    GpuProgram* p = GpuProgramMgr::get()->create_gpu_program_from_memory(renderer, text, strlen(text), name);
    return p && p->is_valid() ? p : nullptr;
}

} // namespace

// All three programs must build before any node is made. The camera, fountain, boxes and graph
// each take a reference, which destroy() gives back. An early false leaves the nodes made so far
// for destroy().
bool EffectsScene::build(Renderer* renderer, int w, int h)
{
    width = w;
    height = h;
    sprite_program = program(renderer, kSpriteProgram, "effects_sprites");
    instance_program = program(renderer, kInstanceProgram, "effects_instances");
    line_program = program(renderer, kLineProgram, "effects_lines");
    if (!sprite_program || !instance_program || !line_program)
        return false;

    camera = new Camera();
    camera->add_ref();
    camera->set_viewport(0, 0, w, h);
    camera->build_projection_persp(60.0f, static_cast<float>(w) / static_cast<float>(h), 0.1f, 200.0f, true);

    Math::srnd(2026);
    fountain = new ParticleSystem();
    fountain->add_ref();
    fountain->set_opengl_2_3_rendering_states(false, nullptr);
    // A capacity of 6000 matches the steady state: 2400 particles/s × 2.5 s lifetime = 6000 alive.
    if (!fountain->initialize(6000))
        return false;
    fountain->set_particle_lifetime(2.5f);
    ParticleEmitter* jet = fountain->create_emitter();
    jet->set_position(0.0f, 0.5f, 0.0f);
    jet->set_particle_rate(2400.0f);
    jet->set_particle_speed(9.0f);
    jet->set_particle_speed_variance(1.5f);
    // Particles spawn in a 0.4 × 0.4 square at the emitter's height and head mostly upward, with
    // up to ±0.25 sideways spread.
    jet->set_spawn_positions(vec3(-0.2f, 0.0f, -0.2f), vec3(0.2f, 0.0f, 0.2f));
    jet->set_spawn_directions(vec3(-0.25f, 1.0f, -0.25f), vec3(0.25f, 1.0f, 0.25f));
    fountain->create_action()->set_gravity(0.0f, -9.81f, 0.0f);

    boxes = new MeshBox();
    boxes->add_ref();
    boxes->set_build_params(0.6f, 0.6f, 0.6f, 1, 1, 1);
    boxes->build(nullptr);
    boxes->set_opengl_2_3_rendering_states(false, nullptr);
    InstancingInitParams params;
    params.positions = true;
    params.scales = true;
    params.colors = true;
    if (!boxes->instancing_init(kGrid * kGrid, params, 16))
        return false;
    for (int z = 0; z < kGrid; ++z) {
        for (int x = 0; x < kGrid; ++x) {
            // Instances are indexed row by row, i = z × 24 + x; animate() uses the same index.
            const unsigned long i = static_cast<unsigned long>(z * kGrid + x);
            const float u = static_cast<float>(x) / (kGrid - 1);
            const float v = static_cast<float>(z) / (kGrid - 1);
            // The colours are set once here; animate() changes only positions and scales. Grid (0,
            // 0) gets (0.2, 0.35, 0.9) and (23, 23) gets (0.8, 0.35, 0.3).
            boxes->set_instance_color(i, vec4(0.2f + 0.6f * u, 0.35f, 0.9f - 0.6f * v, 1.0f));
        }
    }

    graph = new Graph2d();
    graph->add_ref();
    graph->set_opengl_2_3_rendering_states(false, nullptr);
    graph->set_viewport(0, 0, w, h);
    // The x axis runs from 20 to 380 px and the y axis from 20 to 140 px, both measured from the
    // window centre in the overlay projection. The 120 px y span is the cap animate() puts on each
    // sample.
    const float left = 20.0f;
    const float right = 20.0f + 360.0f;
    graph->set_x_axis_positions(vec4(left, 20.0f, 0, 1), vec4(right, 20.0f, 0, 1));
    graph->set_y_axis_positions(vec4(left, 20.0f, 0, 1), vec4(left, 140.0f, 0, 1));
    graph->set_x_axis_color(vec4(0.7f, 0.7f, 0.7f, 1), vec4(0.7f, 0.7f, 0.7f, 1));
    graph->set_y_axis_color(vec4(0.7f, 0.7f, 0.7f, 1), vec4(0.7f, 0.7f, 0.7f, 1));
    if (!graph->create_curve(kGraphPoints))
        return false;
    graph->set_curve_color(0, 0.3f, 1.0f, 0.4f, 1.0f);
    return true;
}

void EffectsScene::animate(float seconds, float dt, float frame_ms)
{
    const float angle = seconds * 0.25f;
    // The camera orbits at radius 22 and height 11 at 0.25 rad/s, one loop in about 25 s, always
    // looking at (0, 2, 0).
    camera->set_view_params(vec4(std::sin(angle) * 22.0f, 11.0f, std::cos(angle) * 22.0f, 1.0f),
                            vec4(0.0f, 2.0f, 0.0f, 1.0f), vec4(0.0f, 1.0f, 0.0f, 0.0f), true);
    fountain->update(dt, nullptr);
    vec4* positions = boxes->get_instances_positions_vec4_ptr();
    vec4* scales = boxes->get_instances_scales_vec4_ptr();
    for (int z = 0; z < kGrid; ++z) {
        for (int x = 0; x < kGrid; ++x) {
            const size_t i = static_cast<size_t>(z * kGrid + x);
            // kGrid / 2 is the integer 12, so px runs from (0 − 12) × 1.2 = −14.4 to (23 − 12) ×
            // 1.2 = 13.2.
            const float px = (static_cast<float>(x) - kGrid / 2) * 1.2f;
            const float pz = (static_cast<float>(z) - kGrid / 2) * 1.2f;
            // The phase grows with distance from the centre, so rings of height travel outward
            // over time.
            const float wave = std::sin(seconds * 2.0f + std::sqrt(px * px + pz * pz) * 0.5f);
            // The height factor ranges from 1 to 2.5. The box is 0.6 tall, so its half-height is
            // 0.3 × tall, and a centre at 0.3 × tall − 0.5 keeps every box's base at y = −0.5.
            const float tall = 1.0f + 1.5f * (wave * 0.5f + 0.5f);
            positions[i] = vec4(px, tall * 0.3f - 0.5f, pz, 0.0f);
            scales[i] = vec4(1.0f, tall, 1.0f, 1.0f);
        }
    }
    // Both arrays were written through raw pointers above, so each is flagged as changed; the
    // colours are not touched.
    boxes->instance_position_need_update();
    boxes->instance_scale_need_update();
    // 2 px of the graph per millisecond, cut at the top of the y axis.
    graph->add_curve_scalar(0, std::fmin(frame_ms * 2.0f, 120.0f));
    graph->sync_curve_scalars(0);
}

void EffectsScene::render(Renderer* renderer)
{
    // Drawing goes in three passes: opaque boxes with depth writes, then additive sparks, then the
    // graph with no depth test.
    camera->bind(renderer, true, false, true, true, false);
    instance_program->bind(renderer);
    boxes->render(renderer, nullptr);
    instance_program->unbind(renderer);

    // Additive sparks are tested against the boxes but write no depth: a
    // spark's faint edge would otherwise hide the sparks behind it.
    renderer->set_blend_state(true);
    // Source alpha with a factor of one adds the sparks' light onto what is already drawn.
    renderer->set_blend_factors(RENDERER_BLEND_FACTOR_SRC_ALPHA, RENDERER_BLEND_FACTOR_ONE);
    renderer->set_depth_buffer_writing_state(false);
    sprite_program->bind(renderer);
    fountain->render(renderer, nullptr);
    sprite_program->unbind(renderer);
    // Depth writes come back on and blending off, so the next frame's boxes draw opaque.
    renderer->set_depth_buffer_writing_state(true);
    renderer->set_blend_state(false);

    // The graph overlays the window in centred pixel coordinates.
    mat4 overlay;
    // For 960 × 540 the projection spans −480..480 by −270..270.
    overlay.buildRHOrthographicProjectionMatrix(-width / 2.0f, width / 2.0f, -height / 2.0f, height / 2.0f,
                                                -1.0f, 1.0f);
    mat4 identity;
    renderer->set_projection_matrix(overlay, false);
    renderer->set_view_matrix(identity, false);
    // With the depth test off, the graph draws over the scene regardless of depth; it is switched
    // back on after.
    renderer->set_depth_test_state(false);
    line_program->bind(renderer);
    graph->render(renderer, nullptr);
    line_program->unbind(renderer);
    renderer->set_depth_test_state(true);
}

void EffectsScene::destroy(Renderer* renderer)
{
    // Nodes are released in the reverse of build() order and null entries are skipped, so this
    // also runs after a build that stopped early. The programs are not released here.
    for (Node* n : {static_cast<Node*>(graph), static_cast<Node*>(boxes), static_cast<Node*>(fountain),
                    static_cast<Node*>(camera)}) {
        if (n)
            n->release(renderer, nullptr);
    }
    graph = nullptr;
    boxes = nullptr;
    fountain = nullptr;
    camera = nullptr;
}

} // namespace effects
