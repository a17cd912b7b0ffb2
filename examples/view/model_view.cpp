#include "model_view.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace morva;

namespace view {

namespace {

const char* kProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Normal;
in vec4 morva_TexCoord0;
uniform mat4 morva_ModelMatrix;
uniform mat4 morva_ModelViewProjectionMatrix;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
void main()
{
    vec4 world = morva_ModelMatrix * morva_Position;
    v_world = world.xyz;
    v_normal = mat3(morva_ModelMatrix) * morva_Normal.xyz;
    v_uv = morva_TexCoord0.xy;
    gl_Position = morva_ModelViewProjectionMatrix * morva_Position;
}

[Pixel_Shader]
#version 150
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
uniform sampler2D tex0;
uniform vec4 morva_light_position_0;
uniform vec4 morva_light_ambient_0;
uniform vec4 morva_light_diffuse_0;
out vec4 frag_color;
void main()
{
    vec3 n = normalize(v_normal);
    vec3 l = normalize(morva_light_position_0.xyz - v_world);
    // Models come with either winding: light both sides.
    float diffuse = abs(dot(n, l));
    vec3 albedo = texture(tex0, v_uv).rgb;
    frag_color = vec4(albedo * (morva_light_ambient_0.rgb + morva_light_diffuse_0.rgb * diffuse), 1.0);
}
)";

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Texture names as model files carry them: Windows separators, and case
// that differs from the file's on a case-sensitive file system.
std::string resolve_texture(const std::string& dir, std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    if (exists(dir + name))
        return name;
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return exists(dir + lower) ? lower : name;
}

// A 1 x 1 white BMP: what untextured materials sample.
std::vector<unsigned char> white_bmp()
{
    std::vector<unsigned char> f(58, 0);
    auto put32 = [&f](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, 58);
    put32(10, 54);
    put32(14, 40);
    put32(18, 1);
    put32(22, 1);
    f[26] = 1;
    f[28] = 24;
    f[54] = f[55] = f[56] = 255;
    return f;
}

void collect_materials(Node* node, std::vector<Material*>& out)
{
    Object* object = dynamic_cast<Object*>(node);
    for (unsigned long i = 0; object && i < object->get_num_materials(); ++i) {
        Material* m = object->get_material_by_index(i);
        if (m && std::find(out.begin(), out.end(), m) == out.end())
            out.push_back(m);
    }
    for (unsigned long i = 0; node && i < node->get_num_children(); ++i)
        collect_materials(node->get_child(i), out);
}

} // namespace

bool ModelView::load(const std::string& path, std::string& why)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    const size_t slash = path.rfind('/');
    m_dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    m_model = Kernel::get()->load_model_from_file(file.c_str(), m_dir.c_str(), m_dir.c_str());
    if (!m_model) {
        why = "neither an OBJ nor a 3DS file with triangles in it";
        return false;
    }

    // Bounds of every vertex of every mesh.
    vec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (unsigned long i = 0; i < m_model->get_num_children(); ++i) {
        Mesh* mesh = dynamic_cast<Mesh*>(m_model->get_child(i));
        if (!mesh)
            continue;
        m_triangles += mesh->get_num_faces(nullptr);
        for (unsigned long v = 0; v < mesh->get_num_vertices(nullptr); ++v) {
            const vec4 p = mesh->get_vertex_position(v);
            lo = vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
    }
    m_center = vec3((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    m_radius = std::max((hi - lo).length() / 2, 1e-4f);

    m_camera = new Camera;
    m_light = new Light;
    m_light->set_index(0);
    m_light->set_ambient(0.25f, 0.25f, 0.28f, 1);
    m_light->set_diffuse(0.85f, 0.85f, 0.8f, 1);
    return true;
}

bool ModelView::prepare(Renderer* renderer)
{
    if (!build_program(renderer))
        return false;
    load_textures(renderer, m_dir);
    m_model->init(renderer, nullptr);
    return true;
}

bool ModelView::build_program(Renderer* renderer)
{
    m_program = GpuProgramMgr::get()->create_gpu_program_from_memory(renderer, kProgram,
                                                                     std::strlen(kProgram), "morva_view_lit");
    if (!m_program || !m_program->is_valid())
        return false;
    m_model->set_gpu_program(m_program, m_model);
    return true;
}

void ModelView::load_textures(Renderer* renderer, const std::string& dir)
{
    std::vector<Material*> materials;
    collect_materials(m_model, materials);
    std::vector<unsigned char> white = white_bmp();
    Texture* blank = TextureMgr::get()->create_texture_2d_from_memory(white.data(), white.size(), true);
    if (blank)
        TextureMgr::get()->upload_to_renderer(renderer, blank, 0);
    for (Material* m : materials) {
        std::vector<std::string> names;
        for (unsigned long i = 0; i < m->async_loading_get_num_texture_filenames(); ++i)
            names.push_back(resolve_texture(dir, m->async_loading_get_texture_filename(i)));
        m->async_loading_clear_texture_filenames_list();
        for (const std::string& name : names)
            m->async_loading_add_texture_filename(name.c_str());
        m->async_loading_process_all_texture_filenames(renderer, dir.c_str(), PIXEL_FORMAT_UNKNOWN, false);
        if (m->get_num_textures() == 0 && blank)
            m->add_texture(blank);
        m->set_gpu_program(m_program);
    }
}

void ModelView::frame(int width, int height)
{
    m_camera->set_viewport(0, 0, width, height);
    m_camera->build_projection_persp(40.0f, float(width) / float(std::max(height, 1)), m_radius * 0.01f,
                                     m_radius * 20.0f, true);
    place_camera();
}

void ModelView::orbit(float yaw_degrees, float pitch_degrees)
{
    m_yaw += yaw_degrees;
    m_pitch = std::max(-89.0f, std::min(89.0f, m_pitch + pitch_degrees));
    place_camera();
}

void ModelView::zoom(float factor)
{
    m_distance = std::max(1.05f, std::min(12.0f, m_distance * factor));
    place_camera();
}

void ModelView::place_camera()
{
    const float yaw = m_yaw * 3.14159265f / 180.0f;
    const float pitch = m_pitch * 3.14159265f / 180.0f;
    const float d = m_distance * m_radius;
    const vec4 eye(m_center.x + d * std::cos(pitch) * std::sin(yaw), m_center.y + d * std::sin(pitch),
                   m_center.z + d * std::cos(pitch) * std::cos(yaw), 1.0f);
    m_camera->set_view_params(eye, vec4(m_center.x, m_center.y, m_center.z, 1.0f), vec4(0, 1, 0, 0), true);
    // Over the camera's shoulder, so what is seen is lit.
    m_light->set_position(eye.x + m_radius, eye.y + 2 * m_radius, eye.z);
}

void ModelView::render(Renderer* renderer)
{
    m_camera->bind(renderer, true, true, true, true, true);
    m_program->bind(renderer);
    m_program->set_uniform_1i(renderer, "tex0", 0);
    m_light->bind(renderer);
    m_model->render(renderer, nullptr);
    m_program->unbind(renderer);
}

void ModelView::destroy(Renderer* renderer)
{
    if (m_model)
        m_model->release(renderer, nullptr);
    if (m_light)
        m_light->release(renderer, nullptr);
    if (m_camera)
        m_camera->release(renderer, nullptr);
    m_model = nullptr;
    m_light = nullptr;
    m_camera = nullptr;
}

} // namespace view
