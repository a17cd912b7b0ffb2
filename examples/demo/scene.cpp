#include "scene.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace morva;

namespace demo {

namespace {

// One quad per cube face: its own normal and texture coordinates, so the
// edges stay sharp under the light.
void add_face(Mesh* mesh, unsigned long& v, unsigned long& f, const vec4& n, const vec4& u, const vec4& w)
{
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int c = 0; c < 4; ++c) {
        const float a = corners[c][0];
        const float b = corners[c][1];
        vec4 p(n.x + a * u.x + b * w.x, n.y + a * u.y + b * w.y, n.z + a * u.z + b * w.z, 1.0f);
        mesh->set_vertex_position(v + c, p);
        mesh->set_vertex_normal(v + c, vec4(n.x, n.y, n.z, 0.0f));
        mesh->set_vertex_uv(v + c, vec4((a + 1) * 0.5f, (b + 1) * 0.5f, 0, 1), 0);
        mesh->set_vertex_color(v + c, vec4(1, 1, 1, 1));
    }
    const unsigned int base = static_cast<unsigned int>(v);
    mesh->set_face_indexes(f++, base, base + 1, base + 2);
    mesh->set_face_indexes(f++, base, base + 2, base + 3);
    v += 4;
}

Mesh* make_cube(float half_size)
{
    Mesh* mesh = new Mesh();
    if (!mesh->alloc_vertex_data(24) || !mesh->alloc_face_data(12, false)) {
        mesh->release(nullptr, nullptr);
        return nullptr;
    }
    unsigned long v = 0, f = 0;
    add_face(mesh, v, f, vec4(1, 0, 0, 0), vec4(0, 0, -1, 0), vec4(0, 1, 0, 0));
    add_face(mesh, v, f, vec4(-1, 0, 0, 0), vec4(0, 0, 1, 0), vec4(0, 1, 0, 0));
    add_face(mesh, v, f, vec4(0, 1, 0, 0), vec4(1, 0, 0, 0), vec4(0, 0, -1, 0));
    add_face(mesh, v, f, vec4(0, -1, 0, 0), vec4(1, 0, 0, 0), vec4(0, 0, 1, 0));
    add_face(mesh, v, f, vec4(0, 0, 1, 0), vec4(1, 0, 0, 0), vec4(0, 1, 0, 0));
    add_face(mesh, v, f, vec4(0, 0, -1, 0), vec4(-1, 0, 0, 0), vec4(0, 1, 0, 0));
    mesh->scale_vertices_position(vec4(half_size, half_size, half_size, 1), nullptr);
    mesh->update_bounding_sphere(nullptr);
    return mesh;
}

// A flat grid of quads, so the light's falloff shows across it.
Mesh* make_ground(float size, int cells)
{
    Mesh* mesh = new Mesh();
    const unsigned long side = static_cast<unsigned long>(cells) + 1;
    if (!mesh->alloc_vertex_data(side * side) ||
        !mesh->alloc_face_data(static_cast<unsigned long>(cells * cells * 2), false)) {
        mesh->release(nullptr, nullptr);
        return nullptr;
    }
    for (unsigned long z = 0; z < side; ++z) {
        for (unsigned long x = 0; x < side; ++x) {
            const unsigned long i = z * side + x;
            const float fx = static_cast<float>(x) / cells;
            const float fz = static_cast<float>(z) / cells;
            mesh->set_vertex_position(i, vec4((fx - 0.5f) * size, 0, (fz - 0.5f) * size, 1));
            mesh->set_vertex_normal(i, vec4(0, 1, 0, 0));
            mesh->set_vertex_uv(i, vec4(fx * 4, fz * 4, 0, 1), 0);
            mesh->set_vertex_color(i, vec4(1, 1, 1, 1));
        }
    }
    unsigned long f = 0;
    for (unsigned long z = 0; z < static_cast<unsigned long>(cells); ++z) {
        for (unsigned long x = 0; x < static_cast<unsigned long>(cells); ++x) {
            const unsigned int a = static_cast<unsigned int>(z * side + x);
            const unsigned int b = a + 1;
            const unsigned int c = static_cast<unsigned int>(a + side);
            const unsigned int d = c + 1;
            mesh->set_face_indexes(f++, a, c, d);
            mesh->set_face_indexes(f++, a, d, b);
        }
    }
    mesh->update_bounding_sphere(nullptr);
    return mesh;
}

} // namespace

bool Scene::build(Renderer* renderer, const char* data_dir, int width, int height)
{
    const std::string dir = data_dir;
    program = GpuProgramMgr::get()->create_gpu_program_from_file(
        renderer, (dir + "lit_textured.glsl").c_str(), "demo_lit_textured");
    if (!program || !program->is_valid()) {
        fprintf(stderr, "morva-demo: the GPU program did not build (see the log)\n");
        return false;
    }
    material = MaterialMgr::get()->create_material("demo_material");
    material->set_gpu_program(program);
    if (!material->load_texture(renderer, (dir + "checker.png").c_str(), PIXEL_FORMAT_UNKNOWN, false)) {
        fprintf(stderr, "morva-demo: the texture did not load\n");
        return false;
    }

    camera = new Camera();
    camera->set_viewport(0, 0, width, height);
    camera->build_projection_persp(55.0f, static_cast<float>(width) / static_cast<float>(height), 0.1f,
                                   200.0f, true);
    camera->set_view_params(vec4(0, 5, 11, 1), vec4(0, 0.5f, 0, 1), vec4(0, 1, 0, 0), true);

    light = new Light();
    light->set_index(0);
    light->set_position(4, 6, 4);
    light->set_ambient(0.18f, 0.18f, 0.22f, 1);
    light->set_diffuse(1.0f, 0.95f, 0.85f, 1);
    light->set_specular(0.5f, 0.5f, 0.5f, 1);

    scene = SceneMgr::get()->create_scene();
    scene->set_name("demo");
    // Scene renderers draw the plain groups under the root, with all they hold.
    Object* group = new Object();
    scene->add_node(group);
    layer.set_renderer(renderer);
    layer.set_camera(camera);
    layer.set_viewport(0, 0, width, height);
    layer.set_scene(scene);
    layer.set_scene_renderer(&scene_renderer);

    ground = make_ground(16.0f, 16);
    if (!ground)
        return false;
    ground->add_material(material, nullptr);
    ground->init(renderer, nullptr);
    group->add_child(ground);

    const float spots[3][3] = {{-3.0f, 1.0f, 0.0f}, {0.0f, 1.6f, -1.5f}, {3.0f, 1.0f, 0.5f}};
    for (const auto& spot : spots) {
        Mesh* cube = make_cube(spot[1] == 1.0f ? 1.0f : 1.2f);
        if (!cube)
            return false;
        cube->set_position(spot[0], spot[1], spot[2]);
        cube->add_material(material, nullptr);
        cube->init(renderer, nullptr);
        group->add_child(cube);
        cubes.push_back(cube);
    }
    return true;
}

void Scene::animate(float seconds)
{
    for (size_t i = 0; i < cubes.size(); ++i) {
        const float speed = 40.0f + 25.0f * static_cast<float>(i);
        cubes[i]->set_orientation_euler_xyz(seconds * speed * 0.5f, seconds * speed, 0.0f);
    }
    const float a = seconds * 0.6f;
    light->set_position(6.0f * std::cos(a), 6.0f, 6.0f * std::sin(a));
}

void Scene::render(Renderer* renderer)
{
    program->bind(renderer);
    const vec4 eye = camera->get_position();
    program->set_uniform_4f(renderer, "camera_position", eye.x, eye.y, eye.z, 1.0f);
    program->set_uniform_1i(renderer, "tex0", 0);
    light->bind(renderer);
    layer.render();
    program->unbind(renderer);
}

void Scene::destroy(Renderer* renderer)
{
    // The scene's tree goes with it: the group, the ground and the cubes.
    if (scene)
        SceneMgr::get()->kill_scene(renderer, scene);
    scene = nullptr;
    ground = nullptr;
    cubes.clear();
    if (light)
        light->release(renderer, nullptr);
    if (camera)
        camera->release(renderer, nullptr);
    light = nullptr;
    camera = nullptr;
}

} // namespace demo
