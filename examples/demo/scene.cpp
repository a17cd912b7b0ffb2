// SPDX-License-Identifier: MIT
#include "demo/scene.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

using namespace morva;

namespace demo {

namespace {

// The eight files build() reads, each joined to the data folder with no separator, so a folder of
// "data/" gives "data/checker.png".
const char* const kDataFiles[] = {"lit_textured.glsl", "checker.png", "sky_px.png", "sky_nx.png",
                                  "sky_py.png",        "sky_ny.png",  "sky_pz.png", "sky_nz.png"};

// Named here, with the path looked at: the loaders' failures would not say
// that the data folder itself is wrong or missing.
bool data_files_present(const std::string& dir)
{
    // Stops at the first file that is not readable, so one run reports at most one missing file.
    for (const char* name : kDataFiles) {
        const std::string path = dir + name;
        // access() with R_OK tests read permission for the real user; a missing file and an
        // unreadable one both land here.
        if (access(path.c_str(), R_OK) != 0) {
            fprintf(stderr, "%s: missing data file %s (--data DIR names the folder)\n",
                    program_invocation_short_name, path.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

// Work runs in a fixed order: check the files, then the program, the material with its texture,
// camera, light, the scene and layer, the sky and finally the meshes. It returns false at the
// first failure and leaves whatever it made in the fields, so destroy() is still the way out.
bool Scene::build(Renderer* renderer, const char* data_dir, int width, int height)
{
    // A null data_dir becomes an empty prefix, so the names are looked up in the working
    // directory.
    const std::string dir = data_dir ? data_dir : "";
    if (!data_files_present(dir))
        return false;
    program = GpuProgramMgr::get()->create_gpu_program_from_file(
        renderer, (dir + "lit_textured.glsl").c_str(), "demo_lit_textured");
    // The manager can hand back null or a program that failed to build; both count as failure.
    if (!program || !program->is_valid()) {
        fprintf(stderr, "%s: the GPU program %slit_textured.glsl did not build\n",
                program_invocation_short_name, dir.c_str());
        return false;
    }
    material = MaterialMgr::get()->create_material("demo_material");
    material->set_gpu_program(program);
    if (!material->load_texture(renderer, (dir + "checker.png").c_str(), PIXEL_FORMAT_UNKNOWN, false)) {
        fprintf(stderr, "%s: the texture %schecker.png did not load\n", program_invocation_short_name,
                dir.c_str());
        return false;
    }

    camera = new Camera();
    camera->set_viewport(0, 0, width, height);
    camera->build_projection_persp(55.0f, static_cast<float>(width) / static_cast<float>(height), 0.1f,
                                   200.0f, true);
    // The eye sits at (0, 5, 11) looking at (0, 0.5, 0) with y up; points carry w = 1 and the up
    // direction carries w = 0.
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
    // Hosts built on the engine draw with culling on: meshes wholly outside
    // the view cost no draw.
    layer.set_frustum_culling(true);

    sky = new Skybox();
    sky->set_opengl_2_3_rendering_states(false, nullptr);
    // The faces are passed in the order +x, -x, +y, -y, +z, -z, matching the file names, and all
    // load as RGB_U8.
    if (!sky->load_all_faces_from_files(renderer, (dir + "sky_px.png").c_str(), (dir + "sky_nx.png").c_str(),
                                        (dir + "sky_py.png").c_str(), (dir + "sky_ny.png").c_str(),
                                        (dir + "sky_pz.png").c_str(), (dir + "sky_nz.png").c_str(),
                                        PIXEL_FORMAT_RGB_U8)) {
        fprintf(stderr, "%s: the sky did not load from %s\n", program_invocation_short_name, dir.c_str());
        return false;
    }

    MeshPlane* plane = new MeshPlane();
    plane->set_build_params(16.0f, 16.0f, 16, 16);
    // Kept as a plain Mesh* so destroy() can clear it; the group, not this field, holds the mesh.
    ground = plane;
    ground->build(nullptr);
    ground->add_material(material, nullptr);
    ground->init(renderer, nullptr);
    group->add_child(ground);

    // The box keeps its default build parameters; only the sphere and torus set theirs.
    MeshBox* box = new MeshBox();
    MeshSphere* sphere = new MeshSphere();
    sphere->set_build_params(1.2f, 32, 24);
    MeshTorus* torus = new MeshTorus();
    torus->set_build_params(1.2f, 0.4f, 32);
    Mesh* made[3] = {box, sphere, torus};
    // Row i is the position of made[i]: box at (-3, 1, 0), sphere at (0, 1.6, -1.5), torus at (3,
    // 1, 0.5).
    const float spots[3][3] = {{-3.0f, 1.0f, 0.0f}, {0.0f, 1.6f, -1.5f}, {3.0f, 1.0f, 0.5f}};
    for (int i = 0; i < 3; ++i) {
        const float* spot = spots[i];
        Mesh* shape = made[i];
        // Each shape builds its geometry before it gets the material, and init() with the renderer
        // comes after both, the same order as for the ground.
        shape->build(nullptr);
        shape->set_position(spot[0], spot[1], spot[2]);
        shape->add_material(material, nullptr);
        shape->init(renderer, nullptr);
        group->add_child(shape);
        // shapes holds the same pointers as the group, for animate(); destroy() clears it without
        // releasing anything.
        shapes.push_back(shape);
    }
    return true;
}

void Scene::animate(float seconds)
{
    for (size_t i = 0; i < shapes.size(); ++i) {
        // Each shape spins at its own rate: 40, 65 and 90 for the box, sphere and torus. At
        // seconds = 2 the sphere gets x = 65 and y = 130.
        const float speed = 40.0f + 25.0f * static_cast<float>(i);
        shapes[i]->set_orientation_euler_xyz(seconds * speed * 0.5f, seconds * speed, 0.0f);
    }
    const float a = seconds * 0.6f;
    // The light circles the y axis at radius 6 and height 6, at 0.6 rad/s, which is one loop in
    // about 10.5 s.
    light->set_position(6.0f * std::cos(a), 6.0f, 6.0f * std::sin(a));
}

void Scene::render(Renderer* renderer)
{
    camera->bind(renderer, true, false, true, true, false);
    // The sky is drawn right after the camera binds and before the lit program, so the meshes land
    // on top of it.
    sky->render(renderer, nullptr);
    program->bind(renderer);
    const vec4 eye = camera->get_position();
    // The uniforms are set while the program is bound and before layer.render() draws the meshes
    // with it.
    program->set_uniform_4f(renderer, "camera_position", eye.x, eye.y, eye.z, 1.0f);
    // The sampler tex0 reads texture unit 0.
    program->set_uniform_1i(renderer, "tex0", 0);
    light->bind(renderer);
    layer.render();
    program->unbind(renderer);
}

void Scene::destroy(Renderer* renderer)
{
    // The scene's tree goes with it: the group, the ground and the shapes.
    if (scene)
        SceneMgr::get()->kill_scene(renderer, scene);
    // The fields are nulled after the kill, so a second destroy() skips the scene, sky, light and
    // camera.
    scene = nullptr;
    ground = nullptr;
    shapes.clear();
    if (sky)
        sky->release(renderer, nullptr);
    sky = nullptr;
    if (light)
        light->release(renderer, nullptr);
    if (camera)
        camera->release(renderer, nullptr);
    light = nullptr;
    camera = nullptr;
}

} // namespace demo
