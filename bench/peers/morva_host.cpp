// SPDX-License-Identifier: MIT
// The engine's side of the peer bench, written as a host application
// would: a scene of nodes drawn through a Window layer with frustum culling, models through the
// kernel's loader, a program per material.
#include "peer_common.h"
#include "peer_snapshot.h"

#include "../bench_window.h"

#include <morva/morva.h>

#include <GL/gl.h>

#include <string>
#include <vector>

using namespace morva;

namespace {

// The draw case's program: each vertex is lit in world space, 0.2 ambient plus 0.8 times the
// Lambert term toward light_position, and the pixel stage only writes the interpolated color. The
// [Vertex_Shader] and [Pixel_Shader] markers split the one text into its two stages.
const char* const kLitProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Normal;
uniform mat4 morva_ModelMatrix;
uniform mat4 morva_ModelViewProjectionMatrix;
uniform vec3 light_position;
out vec3 v_color;
void main()
{
    vec3 p = (morva_ModelMatrix * morva_Position).xyz;
    vec3 n = normalize(mat3(morva_ModelMatrix) * morva_Normal.xyz);
    v_color = vec3(0.2) + vec3(0.8) * max(dot(n, normalize(light_position - p)), 0.0);
    gl_Position = morva_ModelViewProjectionMatrix * morva_Position;
}
[Pixel_Shader]
#version 150
in vec3 v_color;
out vec4 color;
void main() { color = vec4(v_color, 1.0); }
)";

// The per-pixel light model of peer_common.h in the engine's program form.
const char* const kModelProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Normal;
uniform mat4 morva_ModelViewMatrix;
uniform mat4 morva_ModelViewProjectionMatrix;
out vec3 v_position;
out vec3 v_normal;
void main()
{
    v_position = (morva_ModelViewMatrix * morva_Position).xyz;
    v_normal = mat3(morva_ModelViewMatrix) * morva_Normal.xyz;
    gl_Position = morva_ModelViewProjectionMatrix * morva_Position;
}
[Pixel_Shader]
#version 150
in vec3 v_position;
in vec3 v_normal;
uniform vec3 view_light_position;
out vec4 color;
void main()
{
    vec3 e = normalize(-v_position);
    vec3 n = normalize(v_normal);
    vec3 l = normalize(view_light_position - v_position);
    float diffuse = max(dot(n, l), 0.0);
    float h = max(dot(reflect(-l, n), e), 0.0);
    h *= h; h *= h; h *= h; h *= h; h *= h;
    vec3 lit = vec3(0.8) * (vec3(0.25, 0.25, 0.28) + vec3(0.85, 0.85, 0.8) * diffuse);
    color = vec4(lit + vec3(h), 1.0);
}
)";

// Returns one pointer that is null both when creation fails and when the created program is not
// valid, so each caller tests only that. The text's length comes from strlen, without its
// terminating zero.
GpuProgram* make_program(Renderer* renderer, const char* text, const char* name)
{
    GpuProgram* program =
        GpuProgramMgr::get()->create_gpu_program_from_memory(renderer, text, std::strlen(text), name);
    return program && program->is_valid() ? program : nullptr;
}

// The draw case: one box mesh, count meshes built on it under a single group, a layer that renders
// the scene with culling, warm-up and timed frames, then a snapshot frame if asked. Returns 1 when
// there is no renderer or no valid program.
int draw(const peers::Args& args)
{
    BenchWindow bench("morva peer host", peers::kWidth, peers::kHeight);
    Renderer* renderer = bench.renderer();
    if (!renderer)
        return 1;
    // With vsync off the timed frames are not held to the display's refresh rate.
    bench.render_window()->vsync(false);

    GpuProgram* program = make_program(renderer, kLitProgram, "peer_lit");
    if (!program)
        return 1;
    // light_position is written once, while the program is bound, because the light stays put for
    // every frame.
    program->bind(renderer);
    program->set_uniform_3f(renderer, "light_position", peers::kLightPosition[0], peers::kLightPosition[1],
                            peers::kLightPosition[2]);
    program->unbind(renderer);
    Material* material = MaterialMgr::get()->create_material("peer_lit");
    material->set_gpu_program(program);

    // One mesh record, shared by every object.
    const peers::BoxGeometry box = peers::box_geometry(args.flat);
    Mesh* shape = new Mesh();
    // The box gives 72 floats and 36 indices, so 24 vertices and 12 faces; below, positions take w
    // = 1 and normals w = 0.
    shape->alloc_vertex_data(box.positions.size() / 3);
    shape->alloc_face_data(box.indices.size() / 3, false);
    for (size_t v = 0; v < box.positions.size() / 3; ++v) {
        shape->set_vertex_position(
            v, vec4(box.positions[3 * v], box.positions[3 * v + 1], box.positions[3 * v + 2], 1));
        shape->set_vertex_normal(v,
                                 vec4(box.normals[3 * v], box.normals[3 * v + 1], box.normals[3 * v + 2], 0));
    }
    for (size_t f = 0; f < box.indices.size() / 3; ++f)
        shape->set_face_indexes(f, box.indices[3 * f], box.indices[3 * f + 1], box.indices[3 * f + 2]);

    Scene* scene = SceneMgr::get()->create_scene();
    Object* group = new Object();
    scene->add_node(group);
    for (int i = 0; i < args.count; ++i) {
        Mesh* mesh = new Mesh();
        mesh->share_mesh_data(renderer, shape);
        float x, y, z;
        // For count 4 the grid has ceil(sqrt(16/3)) = 3 columns and 2 rows, so object 3 lands at
        // column 0, row 1. That is about (-13.86, 10.39, -20), from half sizes 20 * tan(30°) * 0.9
        // ≈ 10.39 and that times 800/600 ≈ 13.86.
        peers::object_position(i, args.count, args.out_of_view, x, y, z);
        mesh->set_position(x, y, z);
        mesh->add_material(material, nullptr);
        mesh->set_use_fixed_mvp_matrices_state(false, nullptr);
        group->add_child(mesh);
    }
    group->init(renderer, group);
    group->build(group);

    // The camera sits at the origin looking toward (0, 0, -1) with y up. The grid at z = -20 lies
    // between the near plane at 0.5 and the far one at 100, while out-of-view objects at z = +20
    // are behind the camera.
    Camera* camera = new Camera();
    camera->build_projection_persp(peers::kFovY, float(peers::kWidth) / peers::kHeight, peers::kNear,
                                   peers::kFar, true);
    camera->set_view_params(vec4(0, 0, 0, 1), vec4(0, 0, -1, 1), vec4(0, 1, 0, 0), true);
    SceneRenderer scene_renderer;
    // The layer ties renderer, camera, viewport, scene and scene renderer together; layer.render()
    // is the one scene call in each frame.
    morva::Window layer;
    layer.set_renderer(renderer);
    layer.set_camera(camera);
    layer.set_viewport(0, 0, peers::kWidth, peers::kHeight);
    layer.set_scene(scene);
    layer.set_scene_renderer(&scene_renderer);
    // As the peers do: skip what the camera cannot see.
    layer.set_frustum_culling(true);
    // Depth test and back-face culling: the box's triangles are counter-clockwise seen from
    // outside, so only faces turned away are dropped.
    renderer->set_depth_test_state(true);
    renderer->rasterizer_set_cull_face(RENDERER_POLYGON_FACE_BACK);
    renderer->rasterizer_set_cull_state(true);
    // Rasterizer settings wait for this before they reach the driver.
    renderer->rasterizer_apply_state();

    RenderWindow* window = bench.render_window();
    bool shoot = false;
    // The warm-up and timed frames all run with shoot false, so no readback falls inside the
    // measured time.
    const double ms = peers::time_frames([&] {
        renderer->clear_color_depth_buffers(0.1f, 0.1f, 0.1f, 1.0f, 1.0f);
        layer.render();
        if (shoot)
            peers::snapshot(peers::kWidth, peers::kHeight);
        window->display_framebuffer();
    });
    peers::report("frame_ms", ms);
    shoot = peers::snapshot_asked();
    // The snapshot frame is drawn and read back after timing, with no buffer swap before the
    // readback.
    if (shoot) {
        renderer->clear_color_depth_buffers(0.1f, 0.1f, 0.1f, 1.0f, 1.0f);
        layer.render();
        peers::snapshot(peers::kWidth, peers::kHeight);
    }

    // The scene, which holds every mesh, is killed before shape, whose data those meshes were
    // built from, is released.
    SceneMgr::get()->kill_scene(renderer, scene);
    shape->release(renderer, nullptr);
    camera->release(renderer, nullptr);
    return 0;
}

// Splits the path at its last slash: "models/a/b.obj" gives dir "models/a/" and file "b.obj", and
// a path without a slash gives an empty dir and the whole path as file. The same dir goes to both
// of the loader's folder arguments.
Model* load_model(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    return Kernel::get()->load_model_from_file(file.c_str(), dir.c_str(), dir.c_str());
}

// The meter is made after core::start, so the engine's own start-up is outside both the measured
// time and the resident-memory base. The model is released before core::stop.
int load(const peers::Args& args)
{
    core::start(nullptr, false, nullptr, nullptr);
    peers::LoadMeter meter;
    Model* model = load_model(args.file);
    meter.finish(model != nullptr);
    if (model)
        model->release(nullptr, nullptr);
    core::stop(nullptr);
    return model ? 0 : 1;
}

// The model case: bounds of the loaded model's vertices, a camera framed on them, one program on
// the model and on every material of its parts, and each part drawn once per frame. Returns 1 when
// there is no renderer, model or valid program.
int model(const peers::Args& args)
{
    BenchWindow bench("morva peer host", peers::kWidth, peers::kHeight);
    Renderer* renderer = bench.renderer();
    if (!renderer)
        return 1;
    bench.render_window()->vsync(false);
    Model* model = load_model(args.file);
    GpuProgram* program = make_program(renderer, kModelProgram, "peer_model");
    if (!model || !program)
        return 1;
    // lo and hi start at ±1e30 so the first vertex sets both. Only direct children that are Mesh
    // objects add vertices and bounds; any other child adds nothing.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    unsigned long vertices = 0;
    for (unsigned long i = 0; i < model->get_num_children(); ++i) {
        Mesh* mesh = dynamic_cast<Mesh*>(model->get_child(i));
        vertices += mesh ? mesh->get_num_vertices(nullptr) : 0;
        for (unsigned long v = 0; mesh && v < mesh->get_num_vertices(nullptr); ++v) {
            const vec4 p = mesh->get_vertex_position(v);
            const float c[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
            }
        }
    }
    // For bounds (-1, 0, -0.2) to (1, 3, 0.2): center (0, 1.5, 0), extents (2, 3, 0.4) and radius
    // sqrt(13.16) / 2 ≈ 1.81. The thinnest axis is z and up is y, so the eye sits at z ≈ 5.62 with
    // the light 3.63 above it.
    const peers::Framing f = peers::frame_model(lo, hi);
    peers::report("vertices", double(vertices));
    model->set_gpu_program(program, model);
    // Every material of the model draws with the one program.
    for (unsigned long i = 0; i < model->get_num_children(); ++i) {
        Object* part = dynamic_cast<Object*>(model->get_child(i));
        for (unsigned long m = 0; part && m < part->get_num_materials(); ++m)
            part->get_material_by_index(m)->set_gpu_program(program);
    }
    model->set_use_fixed_mvp_matrices_state(false, model);
    model->init(renderer, nullptr);

    Camera* camera = new Camera();
    camera->set_viewport(0, 0, peers::kWidth, peers::kHeight);
    // Near and far follow the radius, 0.01 r and 20 r. With the eye 3.1 r from the center, the
    // model lies about 2.1 r to 4.1 r away, well inside that range.
    camera->build_projection_persp(peers::kModelFovY, float(peers::kWidth) / peers::kHeight, f.radius * 0.01f,
                                   f.radius * 20.0f, true);
    camera->set_view_params(vec4(f.eye[0], f.eye[1], f.eye[2], 1),
                            vec4(f.center[0], f.center[1], f.center[2], 1),
                            vec4(f.up[0], f.up[1], f.up[2], 0), true);
    // The light goes into view space because the pixel stage compares view_light_position with
    // view-space positions; w = 1 lets the view's translation apply.
    const vec4 light = camera->get_view_matrix() * vec4(f.light[0], f.light[1], f.light[2], 1);
    renderer->set_depth_test_state(true);
    renderer->rasterizer_set_cull_face(RENDERER_POLYGON_FACE_BACK);
    renderer->rasterizer_set_cull_state(true);
    // Rasterizer settings wait for this before they reach the driver.
    renderer->rasterizer_apply_state();

    RenderWindow* window = bench.render_window();
    bool shoot = false;
    auto draw_frame = [&] {
        renderer->clear_color_depth_buffers(0.1f, 0.1f, 0.1f, 1.0f, 1.0f);
        camera->bind(renderer, true, true, true, true, false);
        program->bind(renderer);
        program->set_uniform_3f(renderer, "view_light_position", light.x, light.y, light.z);
        // Each part once: the model's own render draws its children twice.
        for (unsigned long i = 0; i < model->get_num_children(); ++i)
            if (Node* part = model->get_child(i))
                part->render(renderer, part);
        program->unbind(renderer);
        if (shoot)
            peers::snapshot(peers::kWidth, peers::kHeight);
        window->display_framebuffer();
    };
    // model_fps turns the mean milliseconds of the timed frames into frames per second, so 4 ms
    // gives 250.
    peers::report("fps", peers::model_fps(draw_frame));
    shoot = peers::snapshot_asked();
    if (shoot)
        draw_frame();
    model->release(renderer, nullptr);
    camera->release(renderer, nullptr);
    return 0;
}

} // namespace

// parse_args accepts only draw, load and model with their arguments, so any mode reaching the last
// line is model.
int main(int argc, char** argv)
{
    peers::Args args;
    if (!peers::parse_args(argc, argv, args))
        return peers::usage(argv[0]);
    if (args.mode == "draw")
        return draw(args);
    if (args.mode == "load")
        return load(args);
    return model(args);
}
