// SPDX-License-Identifier: MIT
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

// Per-pixel lighting: Lambert diffuse plus a Phong highlight from the light's
// specular colour, worked out in view space, where the eye sits at the
// origin. The host hands over the light's view-space position, so only the
// position and the normal are interpolated: on a software rasteriser every
// interpolated value costs per pixel. Two variants: one samples the
// material's texture, one shades a plain surface with no texture fetch.
// Both-sided lighting is compiled in only when back faces are shown.
const char* kVertexStage = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Normal;
in vec4 morva_TexCoord0;
uniform mat4 morva_ModelViewMatrix;
uniform mat4 morva_ModelViewProjectionMatrix;
out vec3 v_position;
out vec3 v_normal;
out vec2 v_uv;
void main()
{
    v_position = (morva_ModelViewMatrix * morva_Position).xyz;
    v_normal = mat3(morva_ModelViewMatrix) * morva_Normal.xyz;
    v_uv = morva_TexCoord0.xy;
    gl_Position = morva_ModelViewProjectionMatrix * morva_Position;
}
)";

const char* kPixelStageHead = R"(
[Pixel_Shader]
#version 150
)";

const char* kPixelStage = R"(
in vec3 v_position;
in vec3 v_normal;
uniform vec3 view_light_position;
uniform vec4 morva_light_ambient_0;
uniform vec4 morva_light_diffuse_0;
uniform vec4 morva_light_specular_0;
out vec4 frag_color;
vec3 albedo();
void main()
{
    vec3 e = normalize(-v_position);
    vec3 n = normalize(v_normal);
    // Models come with either winding: with both sides shown, light the
    // one that faces the eye.
    if (two_sided)
        n = dot(n, e) < 0.0 ? -n : n;
    vec3 l = normalize(view_light_position - v_position);
    float diffuse = max(dot(n, l), 0.0);
    // Shininess 32 by squaring: exact, and cheaper than pow(), which a
    // software rasteriser works out through log2 and exp2.
    float highlight = max(dot(reflect(-l, n), e), 0.0);
    highlight *= highlight;
    highlight *= highlight;
    highlight *= highlight;
    highlight *= highlight;
    highlight *= highlight;
    vec3 lit = albedo() * (morva_light_ambient_0.rgb + morva_light_diffuse_0.rgb * diffuse);
    frag_color = vec4(lit + morva_light_specular_0.rgb * highlight, 1.0);
}
)";

const char* kTexturedAlbedo = R"(
in vec2 v_uv;
uniform sampler2D tex0;
vec3 albedo() { return texture(tex0, v_uv).rgb; }
)";

const char* kPlainAlbedo = R"(
vec3 albedo() { return vec3(0.8); }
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
    if (!build_programs(renderer))
        return false;
    load_textures(renderer, m_dir);
    m_model->init(renderer, nullptr);
    return true;
}

GpuProgram* ModelView::build_program(Renderer* renderer, const char* albedo, const char* name)
{
    const std::string source = std::string(kVertexStage) + kPixelStageHead +
                               "const bool two_sided = " + (m_cull ? "false" : "true") + ";\n" + kPixelStage +
                               albedo;
    GpuProgram* program =
        GpuProgramMgr::get()->create_gpu_program_from_memory(renderer, source.c_str(), source.size(), name);
    return program && program->is_valid() ? program : nullptr;
}

bool ModelView::build_programs(Renderer* renderer)
{
    m_textured = build_program(renderer, kTexturedAlbedo, "morva_view_textured");
    m_plain = build_program(renderer, kPlainAlbedo, "morva_view_plain");
    if (!m_textured || !m_plain)
        return false;
    m_textured->bind(renderer);
    m_textured->set_uniform_1i(renderer, "tex0", 0);
    m_textured->unbind(renderer);
    m_model->set_gpu_program(m_plain, m_model);
    // The programs take matrices and light as uniforms; the fixed-function
    // copies would be work for nothing on every draw.
    m_model->set_use_fixed_mvp_matrices_state(false, m_model);
    m_light->set_use_fixed_mvp_matrices_state(false, nullptr);
    return true;
}

void ModelView::load_textures(Renderer* renderer, const std::string& dir)
{
    std::vector<Material*> materials;
    collect_materials(m_model, materials);
    for (Material* m : materials) {
        std::vector<std::string> names;
        for (unsigned long i = 0; i < m->async_loading_get_num_texture_filenames(); ++i)
            names.push_back(resolve_texture(dir, m->async_loading_get_texture_filename(i)));
        m->async_loading_clear_texture_filenames_list();
        for (const std::string& name : names)
            m->async_loading_add_texture_filename(name.c_str());
        m->async_loading_process_all_texture_filenames(renderer, dir.c_str(), PIXEL_FORMAT_UNKNOWN, false);
        // A surface without a picture is shaded plain rather than sampling
        // a blank texture for every pixel.
        m->set_gpu_program(m->get_num_textures() > 0 ? m_textured : m_plain);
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

void ModelView::zoom(float factor) { set_distance(m_distance * factor); }

void ModelView::set_distance(float radii)
{
    m_distance = std::max(1.05f, std::min(12.0f, radii));
    place_camera();
}

void ModelView::set_file_y_up(bool y_up)
{
    // The 3DS loader turns the file's Z-up axes to Y-up: a file modelled
    // Y-up comes out with its top along -Z.
    m_up = y_up ? vec3(0, 0, -1) : vec3(0, 1, 0);
    m_forward = y_up ? vec3(0, 1, 0) : vec3(0, 0, 1);
    place_camera();
}

void ModelView::place_camera()
{
    const float yaw = m_yaw * 3.14159265f / 180.0f;
    const float pitch = m_pitch * 3.14159265f / 180.0f;
    const float d = m_distance * m_radius;
    const vec3 right(1, 0, 0);
    const vec3 eye = m_center + right * (d * std::cos(pitch) * std::sin(yaw)) + m_up * (d * std::sin(pitch)) +
                     m_forward * (d * std::cos(pitch) * std::cos(yaw));
    m_camera->set_view_params(vec4(eye.x, eye.y, eye.z, 1.0f), vec4(m_center.x, m_center.y, m_center.z, 1.0f),
                              vec4(m_up.x, m_up.y, m_up.z, 0), true);
    // Over the camera's shoulder, so what is seen is lit.
    const vec3 light = eye + right * m_radius + m_up * (2 * m_radius);
    m_light->set_position(light.x, light.y, light.z);
}

void ModelView::render(Renderer* renderer)
{
    // Everything is drawn through the programs: no fixed-function matrices.
    m_camera->bind(renderer, true, true, true, true, false);
    // Uniforms belong to each program: the light goes to both.
    const vec4 light = m_camera->get_view_matrix() * m_light->get_position();
    for (GpuProgram* program : {m_textured, m_plain}) {
        program->bind(renderer);
        m_light->bind(renderer);
        program->set_uniform_3f(renderer, "view_light_position", light.x, light.y, light.z);
    }
    // Each part once: the model's own render draws its children a second
    // time in its node traversal.
    for (unsigned long i = 0; i < m_model->get_num_children(); ++i) {
        if (Node* part = m_model->get_child(i))
            part->render(renderer, part);
    }
    m_plain->unbind(renderer);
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
