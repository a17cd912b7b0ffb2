// SPDX-License-Identifier: MIT
// Draw overhead: the CPU cost of drawing N small meshes, each with its own
// transform, through the engine against a hand-written OpenGL loop issuing
// what a minimal renderer would (program, vertex array, model-view-
// projection uniform, draw). Triangles have zero area, so the rasterizer
// does no work and only the CPU side is measured. Both run in one process
// and one context, interleaved, and the program prints ns per draw and the
// ratio engine / raw. A second case draws 10,000 meshes sharing 10
// materials, each with its own program, in mixed order, so that program
// changes are measured too; the hand-written loop then changes program
// only where the next object needs another one. Each case also times the
// hand-written loop on the engine meshes' own vertex arrays, which tells
// the driver's placement of its objects apart from the engine's work, and
// a floor: the least any engine keeping these meshes could do, that loop
// reading each mesh's vertex array, transform and program from the
// engine's records and asking the driver, as the engine must before each
// draw, whether a context is current and which program is.
#include <morva/morva.h>

#include "bench_window.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace morva;

namespace {

// The pixel stage's constant tells the programs apart.
std::string pixel_text(int shade)
{
    return "#version 150\nout vec4 color;\nvoid main() { color = vec4(" + std::to_string(shade) +
           ".0 / 10.0); }\n";
}

std::string engine_program_text(int shade)
{
    return "[Vertex_Shader]\n#version 150\nin vec4 morva_Position;\n"
           "uniform mat4 morva_ModelViewProjectionMatrix;\n"
           "void main() { gl_Position = morva_ModelViewProjectionMatrix * morva_Position; }\n"
           "[Pixel_Shader]\n" +
           pixel_text(shade);
}

const char* const kRawVertex = "#version 150\nin vec4 pos;\nuniform mat4 mvp;\n"
                               "void main() { gl_Position = mvp * pos; }\n";

// Material (and program) of object i: a fixed scramble, so that neighbours
// rarely share one.
size_t state_of(size_t i, size_t states) { return (i * 7 + i / 3) % states; }

using Clock = std::chrono::steady_clock;

// One degenerate triangle: three times the same point.
Mesh* make_mesh(Material* material, float x, float y)
{
    Mesh* mesh = new Mesh();
    mesh->alloc_vertex_data(3);
    mesh->alloc_face_data(1, false);
    for (unsigned long i = 0; i < 3; ++i)
        mesh->set_vertex_position(i, vec4(0, 0, 0, 1));
    mesh->set_face_indexes(0, 0, 1, 2);
    mesh->set_position(x, y, -5.0f);
    mesh->add_material(material, nullptr);
    return mesh;
}

struct RawScene {
    std::vector<GLuint> programs;
    std::vector<GLint> mvp_locations;
    std::vector<size_t> program_of;
    std::vector<GLuint> vaos;
    std::vector<GLuint> buffers;
    std::vector<mat4> models;
    // Drawn from instead of `vaos` when set: the engine meshes' own vertex
    // arrays and index type.
    std::vector<GLuint> engine_vaos;
    GLenum engine_index_type = GL_UNSIGNED_SHORT;
};

GLuint compile(GLenum type, const char* text)
{
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

void build_raw(RawScene& raw, size_t n, size_t states)
{
    GLuint vs = compile(GL_VERTEX_SHADER, kRawVertex);
    for (size_t k = 0; k < states; ++k) {
        const std::string pixel = pixel_text(static_cast<int>(k));
        GLuint ps = compile(GL_FRAGMENT_SHADER, pixel.c_str());
        GLuint program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, ps);
        glBindAttribLocation(program, 0, "pos");
        glLinkProgram(program);
        glDeleteShader(ps);
        raw.programs.push_back(program);
        raw.mvp_locations.push_back(glGetUniformLocation(program, "mvp"));
    }
    glDeleteShader(vs);
    raw.vaos.resize(n);
    raw.buffers.resize(2 * n);
    glGenVertexArrays(static_cast<GLsizei>(n), raw.vaos.data());
    glGenBuffers(static_cast<GLsizei>(2 * n), raw.buffers.data());
    const float vertices[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const unsigned int indices[3] = {0, 1, 2};
    for (size_t i = 0; i < n; ++i) {
        glBindVertexArray(raw.vaos[i]);
        glBindBuffer(GL_ARRAY_BUFFER, raw.buffers[2 * i]);
        glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw.buffers[2 * i + 1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        mat4 m;
        m.init_translate(static_cast<float>(i % 100) * 0.01f, static_cast<float>(i / 100) * 0.01f, -5.0f);
        raw.models.push_back(m);
        raw.program_of.push_back(state_of(i, states));
    }
    glBindVertexArray(0);
}

// What a hand-written renderer does per object: change program when the
// object needs another, bind its vertex array, send its model-view-
// projection, draw.
double raw_frame(const RawScene& raw, const mat4& view_projection, bool on_engine_arrays = false)
{
    const std::vector<GLuint>& vaos = on_engine_arrays ? raw.engine_vaos : raw.vaos;
    const GLenum index_type = on_engine_arrays ? raw.engine_index_type : GLenum(GL_UNSIGNED_INT);
    const auto start = Clock::now();
    size_t current = raw.programs.size();
    for (size_t i = 0; i < vaos.size(); ++i) {
        const size_t p = raw.program_of[i];
        if (p != current) {
            glUseProgram(raw.programs[p]);
            current = p;
        }
        const mat4 mvp = view_projection * raw.models[i];
        glBindVertexArray(vaos[i]);
        glUniformMatrix4fv(raw.mvp_locations[p], 1, GL_FALSE, mvp.m);
        glDrawElements(GL_TRIANGLES, 3, index_type, nullptr);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glFinish();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// The floor: per mesh, what the engine's records say and the two driver
// checks, then the calls of the hand-written loop. The model-view-projection
// location of each program, by program name, is looked up once.
double floor_frame(Renderer* renderer, Camera* camera, const std::vector<Mesh*>& meshes,
                   const std::vector<GLint>& mvp_location_of)
{
    const auto start = Clock::now();
    camera->bind(renderer, true, false, true, true, false);
    const mat4 view_projection = renderer->get_projection_matrix() * renderer->get_view_matrix();
    for (Mesh* mesh : meshes) {
        if (!glGetString(GL_VERSION))
            continue;
        const GpuProgramData* program = mesh->get_material_by_index(0)->get_gpu_program()->get_data_ptr();
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        if (GLuint(current) != program->program_id)
            glUseProgram(program->program_id);
        const mat4 mvp = view_projection * *mesh->get_tripod()->get_transform_mat4_ptr();
        const MeshData* data = mesh->get_mesh_data();
        glBindVertexArray(data->vertex_array_id);
        glUniformMatrix4fv(mvp_location_of[program->program_id], 1, GL_FALSE, mvp.m);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(data->num_faces * 3),
                       data->index_width == 16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glFinish();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

double engine_frame(Renderer* renderer, Camera* camera, const std::vector<Mesh*>& meshes)
{
    const auto start = Clock::now();
    camera->bind(renderer, true, false, true, true, false);
    for (Mesh* mesh : meshes)
        mesh->render(renderer, nullptr);
    glFinish();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void run(Renderer* renderer, const std::vector<Material*>& materials, Camera* camera, size_t n)
{
    std::vector<Mesh*> meshes;
    for (size_t i = 0; i < n; ++i) {
        Mesh* mesh = make_mesh(materials[state_of(i, materials.size())], static_cast<float>(i % 100) * 0.01f,
                               static_cast<float>(i / 100) * 0.01f);
        mesh->init(renderer, nullptr);
        meshes.push_back(mesh);
    }
    RawScene raw;
    build_raw(raw, n, materials.size());
    const mat4 view_projection = camera->get_projection_matrix() * camera->get_view_matrix();

    // Warm up both (buffer uploads happen on the first engine frame).
    for (int i = 0; i < 3; ++i) {
        engine_frame(renderer, camera, meshes);
        raw_frame(raw, view_projection);
    }
    // The same hand-written loop also draws from the engine meshes' vertex
    // arrays: how much of the gap is where the driver placed the objects it
    // reads per draw, rather than the engine's own work.
    for (Mesh* mesh : meshes) {
        const MeshData* data = mesh->get_mesh_data();
        raw.engine_vaos.push_back(data->vertex_array_id);
        raw.engine_index_type = data->index_width == 16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    }
    // Linked by the warm-up frames.
    std::vector<GLint> mvp_location_of;
    for (const Material* material : materials) {
        const GLuint program = material->get_gpu_program()->get_data_ptr()->program_id;
        mvp_location_of.resize(std::max<size_t>(mvp_location_of.size(), program + 1), -1);
        mvp_location_of[program] = glGetUniformLocation(program, "morva_ModelViewProjectionMatrix");
    }
    // Each timed frame follows one that drew from other objects, as the
    // engine and the hand-written loop alternate: a frame is never timed
    // on objects the frame before it left warm.
    std::vector<double> engine, hand, borrowed, least;
    for (int round = 0; round < 15; ++round) {
        engine.push_back(engine_frame(renderer, camera, meshes));
        hand.push_back(raw_frame(raw, view_projection));
        borrowed.push_back(raw_frame(raw, view_projection, true));
        hand.push_back(raw_frame(raw, view_projection));
        least.push_back(floor_frame(renderer, camera, meshes, mvp_location_of));
        hand.push_back(raw_frame(raw, view_projection));
    }
    const double e = median(engine) / static_cast<double>(n);
    const double r = median(hand) / static_cast<double>(n);
    const double b = median(borrowed) / static_cast<double>(n);
    const double f = median(least) / static_cast<double>(n);
    printf("N = %6zu, %2zu programs   engine %8.1f ns/draw   raw GL %8.1f ns/draw   ratio %.2f\n", n,
           materials.size(), e, r, e / r);
    printf("                  raw GL on engine arrays %8.1f ns/draw   engine / that %.2f   that / raw %.2f\n",
           b, e / b, b / r);
    printf(
        "                  floor on engine records %8.1f ns/draw   engine / floor %.2f  floor / raw %.2f\n",
        f, e / f, f / r);

    for (Mesh* mesh : meshes)
        mesh->release(renderer, nullptr);
    glDeleteVertexArrays(static_cast<GLsizei>(raw.vaos.size()), raw.vaos.data());
    glDeleteBuffers(static_cast<GLsizei>(raw.buffers.size()), raw.buffers.data());
    for (GLuint program : raw.programs)
        glDeleteProgram(program);
}

} // namespace

int main()
{
    BenchWindow bench_window("draw overhead bench", 256, 256);
    Renderer* renderer = bench_window.renderer();
    if (!renderer)
        return 1;
    std::vector<Material*> materials;
    for (int k = 0; k < 10; ++k) {
        const std::string name = "bench" + std::to_string(k);
        const std::string text = engine_program_text(k);
        GpuProgram* program = GpuProgramMgr::get()->create_gpu_program_from_memory(renderer, text.c_str(),
                                                                                   text.size(), name.c_str());
        Material* material = MaterialMgr::get()->create_material(name.c_str());
        material->set_gpu_program(program);
        materials.push_back(material);
    }
    Camera* camera = new Camera();
    camera->set_viewport(0, 0, 256, 256);
    camera->build_projection_persp(60, 1, 0.1f, 100, true);
    camera->set_view_params(vec4(0, 0, 0, 1), vec4(0, 0, -1, 1), vec4(0, 1, 0, 0), true);

    printf("draw overhead, %s\n", renderer->get_renderer_model());
    const std::vector<Material*> one(materials.begin(), materials.begin() + 1);
    for (size_t n : {size_t(1000), size_t(10000)})
        run(renderer, one, camera, n);
    run(renderer, materials, camera, 10000);

    camera->release(renderer, nullptr);
    return 0;
}
