// SPDX-License-Identifier: MIT
// Particles and instancing.
//
// 1. A particle system of 100,000 and 1,000,000 particles, all alive, one
//    emitter and gravity: ns per particle for the update (emitters, gravity,
//    ageing), for the refresh of the point pool plus its upload and draw
//    (the render step), and for the whole frame. Points are drawn into a
//    1 x 1 viewport so the rasterizer costs next to nothing.
// 2. 10,000 small boxes drawn as one instanced mesh against 10,000 separate
//    meshes, both through the engine: ns per copy and the ratio.
//
// Everything runs in one context on the display of the process (run it
// through scripts/with-x.sh); each figure is the median of several frames.
#include <morva/math/math_utils.h>
#include <morva/morva.h>

#include "bench_window.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace morva;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kPointProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Color;
uniform mat4 morva_ModelViewProjectionMatrix;
out vec4 colour;
void main()
{
  colour = morva_Color;
  gl_PointSize = 1.0;
  gl_Position = morva_ModelViewProjectionMatrix * morva_Position;
}
[Pixel_Shader]
#version 150
in vec4 colour;
out vec4 c;
void main() { c = colour; }
)";

const char* const kInstanceProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Instance_Position;
uniform mat4 morva_ModelViewProjectionMatrix;
void main()
{
  gl_Position = morva_ModelViewProjectionMatrix * vec4(morva_Position.xyz + morva_Instance_Position.xyz, 1.0);
}
[Pixel_Shader]
#version 150
out vec4 c;
void main() { c = vec4(1.0); }
)";

const char* const kPlainProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
uniform mat4 morva_ModelViewProjectionMatrix;
void main() { gl_Position = morva_ModelViewProjectionMatrix * morva_Position; }
[Pixel_Shader]
#version 150
out vec4 c;
void main() { c = vec4(1.0); }
)";

double ns_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

GpuProgram* program(Renderer* renderer, const char* text, const char* name)
{
    return GpuProgramMgr::get()->create_gpu_program_from_memory(renderer, text, strlen(text), name);
}

void bench_particles(Renderer* renderer, GpuProgram* points, size_t n)
{
    Math::srnd(1);
    ParticleSystem* system = new ParticleSystem;
    system->add_ref();
    system->initialize(n);
    system->set_opengl_2_3_rendering_states(false, nullptr);
    // Lifetimes long enough that everyone stays alive during the run.
    system->set_particle_lifetime(1000.0f);
    ParticleEmitter* emitter = system->create_emitter();
    emitter->set_particle_rate(static_cast<float>(n) * 60.0f);
    system->create_action();
    system->update(1.0f / 60.0f, nullptr); // everyone revived once
    system->get_particle_pool()->point_pool->get_vertex_pool_data()->buffer_usage =
        BUFFER_OBJECT_USAGE_STREAM_DRAW;
    emitter->set_particle_rate(0.0f);

    std::vector<double> update, refresh, render, frame;
    points->bind(renderer);
    for (int i = 0; i < 12; ++i) {
        const auto t0 = Clock::now();
        system->update(1.0f / 60.0f, nullptr);
        const double u = ns_since(t0);
        // Without a renderer the render step only packs the living
        // particles into the point pool: that part alone.
        const auto t2 = Clock::now();
        system->render(nullptr, nullptr);
        const double p = ns_since(t2);
        const auto t1 = Clock::now();
        system->render(renderer, nullptr);
        glFinish();
        const double r = ns_since(t1);
        if (i >= 2) { // the first frames create the buffers
            update.push_back(u);
            refresh.push_back(p);
            render.push_back(r);
            frame.push_back(u + r);
        }
    }
    points->unbind(renderer);
    const double count = static_cast<double>(n);
    printf("particles %8zu   update %6.2f   pack %6.2f   pack+upload+draw %6.2f   frame %6.2f ns/particle "
           "(%.1f ms)\n",
           n, median(update) / count, median(refresh) / count, median(render) / count, median(frame) / count,
           median(frame) * 1e-6);
    system->release(renderer, nullptr);
}

// A 0.01-unit box far from the camera: rasterization stays negligible.
void fill_box(Mesh* mesh)
{
    mesh->alloc_vertex_data(8);
    for (unsigned long i = 0; i < 8; ++i) {
        mesh->set_vertex_position(
            i, vec4((i & 1) ? 0.01f : 0.0f, (i & 2) ? 0.01f : 0.0f, (i & 4) ? 0.01f : 0.0f, 1));
    }
    static const unsigned faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                          {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    mesh->alloc_face_data(12, false);
    for (unsigned long f = 0; f < 12; ++f) {
        mesh->set_face_indexes(f, faces[f][0], faces[f][1], faces[f][2]);
    }
    mesh->set_opengl_2_3_rendering_states(false, nullptr);
}

void bench_instancing(Renderer* renderer, GpuProgram* instanced_program, GpuProgram* plain_program, size_t n)
{
    Mesh* instanced = new Mesh;
    instanced->add_ref();
    fill_box(instanced);
    InstancingInitParams params;
    params.positions = true;
    instanced->instancing_init(n, params, 16);
    std::vector<Mesh*> separate;
    for (size_t i = 0; i < n; ++i) {
        const vec4 p(static_cast<float>(i % 100) * 0.02f - 1.0f, static_cast<float>(i / 100) * 0.02f - 1.0f,
                     -5.0f, 0.0f);
        instanced->set_instance_position(i, p);
        Mesh* m = new Mesh;
        m->add_ref();
        fill_box(m);
        m->set_position(p.x, p.y, p.z);
        separate.push_back(m);
    }
    std::vector<double> one, many;
    for (int i = 0; i < 12; ++i) {
        auto t0 = Clock::now();
        instanced_program->bind(renderer);
        instanced->render(renderer, nullptr);
        instanced_program->unbind(renderer);
        glFinish();
        const double a = ns_since(t0);
        t0 = Clock::now();
        plain_program->bind(renderer);
        for (Mesh* m : separate) {
            m->render(renderer, nullptr);
        }
        plain_program->unbind(renderer);
        glFinish();
        const double b = ns_since(t0);
        if (i >= 2) {
            one.push_back(a);
            many.push_back(b);
        }
    }
    const double count = static_cast<double>(n);
    printf(
        "copies %zu   instanced %8.1f ns/copy   separate meshes %8.1f ns/copy   separate / instanced %.1f\n",
        n, median(one) / count, median(many) / count, median(many) / median(one));
    instanced->release(renderer, nullptr);
    for (Mesh* m : separate) {
        m->release(renderer, nullptr);
    }
}

} // namespace

int main()
{
    BenchWindow bench_window("particles/instancing bench", 64, 64);
    Renderer* renderer = bench_window.renderer();
    if (!renderer)
        return 1;
    GpuProgram* points = program(renderer, kPointProgram, "bench_points");
    GpuProgram* instanced = program(renderer, kInstanceProgram, "bench_instanced");
    GpuProgram* plain = program(renderer, kPlainProgram, "bench_plain");
    if (!points || !instanced || !plain) {
        fprintf(stderr, "particles/instancing bench: programs did not build\n");
        return 1;
    }
    Camera* camera = new Camera;
    camera->add_ref();
    camera->set_viewport(0, 0, 1, 1);
    camera->build_projection_persp(60, 1, 0.1f, 100, true);
    camera->set_view_params(vec4(0, 0, 0, 1), vec4(0, 0, -1, 1), vec4(0, 1, 0, 0), true);
    camera->bind(renderer, true, false, true, true, false);

    printf("particles and instancing, %s\n", renderer->get_renderer_model());
    for (size_t n : {size_t(100000), size_t(1000000)}) {
        bench_particles(renderer, points, n);
    }
    bench_instancing(renderer, instanced, plain, 10000);

    camera->release(renderer, nullptr);
    return 0;
}
