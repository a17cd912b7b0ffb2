// SPDX-License-Identifier: MIT
#include "model_view.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

using namespace morva;

namespace view {

namespace {

// Field of view in degrees given to the camera before each placement; in framed mode place_camera
// then narrows or widens it by m_zoom.
constexpr float kFov = 40.0f;
constexpr float kPi = 3.14159265f;

// True only for an existing regular file, so a directory or a missing path never makes a texture
// name switch to lower case.
bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Texture names as model files carry them: Windows separators, and case
// that differs from the file's on a case-sensitive file system.
void resolve_texture_names(Node* node, const std::string& dir)
{
    // Nodes that are not Objects skip the material loop, since `object` is null, but their
    // children are still visited below.
    Object* object = dynamic_cast<Object*>(node);
    for (unsigned long m = 0; object && m < object->get_num_materials(); ++m) {
        Material* material = object->get_material_by_index(m);
        std::vector<std::string> names;
        for (unsigned long i = 0; material && i < material->async_loading_get_num_texture_filenames(); ++i) {
            std::string name = material->async_loading_get_texture_filename(i);
            std::replace(name.begin(), name.end(), '\\', '/');
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            // Example: "Tex\Wood.PNG" becomes "Tex/Wood.PNG"; when dir + "Tex/Wood.PNG" is missing
            // and dir + "tex/wood.png" exists, the lower-case name is kept, otherwise the slashed
            // name, even when neither file exists.
            names.push_back(!exists(dir + name) && exists(dir + lower) ? lower : name);
        }
        // A material with no texture names keeps its list untouched.
        if (names.empty())
            continue;
        // The list is cleared and refilled in the same order, so each texture keeps its index.
        material->async_loading_clear_texture_filenames_list();
        for (const std::string& name : names)
            material->async_loading_add_texture_filename(name.c_str());
    }
    for (unsigned long i = 0; node && i < node->get_num_children(); ++i)
        resolve_texture_names(node->get_child(i), dir);
}

unsigned long count_meshes(Node* node)
{
    // Each mesh node counts once, the root included; load reports this total as the draw-call
    // count.
    unsigned long n = node && node->is_type_of(NODE_TYPE_MESH) ? 1 : 0;
    for (unsigned long i = 0; node && i < node->get_num_children(); ++i)
        n += count_meshes(node->get_child(i));
    return n;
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
    // Example: "models/car.obj" gives m_dir "models/", and the loader gets "car.obj" by skipping
    // m_dir's length; a bare "car.obj" gives an empty m_dir.
    const size_t slash = path.rfind('/');
    m_path = path;
    m_dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    m_model = Kernel::get()->load_model_from_file(path.c_str() + m_dir.size(), m_dir.c_str(), m_dir.c_str());
    if (!m_model) {
        why = "neither an OBJ nor a 3DS file with triangles in it";
        return false;
    }
    m_triangles = m_model->get_num_faces(m_model);
    m_meshes = count_meshes(m_model);
    // The camera must exist before set_file_up, whose place_camera uses it; main calls set_file_up
    // again with the user's axis.
    m_camera = new Camera();
    set_file_up(0);
    return true;
}

void ModelView::set_file_up(char axis)
{
    const size_t dot = m_path.rfind('.');
    // The extension is compared without case: "ship.3DS" counts, "ship.3ds.obj" does not.
    const bool is_3ds = dot != std::string::npos && strcasecmp(m_path.c_str() + dot, ".3ds") == 0;
    if (!axis)
        axis = is_3ds ? 'z' : 'y';
    // The turn is about X only. Bounds are taken after it, because framing and the orbit centre
    // use the turned bounds.
    m_model->set_orientation_euler_xyz(model_file_upright_angle(m_path.c_str(), axis), 0, 0);
    compute_node_bounds(m_model, m_bounds);
    place_camera();
}

bool ModelView::prepare(Renderer* renderer)
{
    // A negative result from apply_default_programs is the failure case; textures and GPU buffers
    // are set up only once the programs built.
    if (GpuProgramMgr::get()->apply_default_programs(renderer, m_model) < 0)
        return false;
    // Names are corrected before the texture loading that reads them.
    resolve_texture_names(m_model, m_dir);
    m_model->async_texture_loading_process_all_materials(renderer, m_dir.c_str(), PIXEL_FORMAT_UNKNOWN, false,
                                                         m_model);
    m_model->init(renderer, nullptr);
    return true;
}

void ModelView::frame(int width, int height)
{
    m_camera->set_viewport(0, 0, width, height);
    // A zero-height window gives width / 1 instead of a division by zero.
    m_aspect = float(width) / float(std::max(height, 1));
    place_camera();
}

void ModelView::orbit(float yaw_degrees, float pitch_degrees)
{
    m_yaw += yaw_degrees;
    // Pitch stays within ±89 degrees, so the view direction never lines up with the fixed up
    // vector (0, 1, 0); yaw is unbounded.
    m_pitch = std::max(-89.0f, std::min(89.0f, m_pitch + pitch_degrees));
    place_camera();
}

void ModelView::zoom(float factor)
{
    // Two modes: at a set distance the factor scales the radii, e.g. 2.6 × 0.9 = 2.34, kept
    // between 1.05 (just outside the sphere) and 12; framed, it scales m_zoom between 0.05 and 4.
    if (m_distance > 0.0f)
        m_distance = std::max(1.05f, std::min(12.0f, m_distance * factor));
    else
        m_zoom = std::max(0.05f, std::min(4.0f, m_zoom * factor));
    place_camera();
}

void ModelView::set_distance(float radii)
{
    m_distance = radii;
    place_camera();
}

void ModelView::reset_view()
{
    m_yaw = 30.0f;
    m_pitch = 20.0f;
    m_zoom = 1.0f;
    // Zero distance returns place_camera to framing by the bounds.
    m_distance = 0.0f;
    place_camera();
}

void ModelView::place_camera()
{
    // With no model or empty bounds the camera stays where it was.
    if (!m_model || m_bounds.num_vertices == 0)
        return;
    // Yaw 0, pitch 0 gives direction (0, 0, 1); yaw 90 gives (1, 0, 0); pitch 89 points almost
    // straight down on the model.
    const float yaw = m_yaw * kPi / 180.0f, pitch = m_pitch * kPi / 180.0f;
    const vec4 direction(std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw),
                         0);
    const vec4 up(0, 1, 0, 0);
    m_camera->set_aspect(m_aspect);
    m_camera->set_fov(kFov);
    if (m_distance > 0.0f) {
        const vec4& c = m_bounds.sphere_center;
        // The radius floor keeps a single-point model from collapsing d to 0. Example: r = 2,
        // distance 2.6: d = 5.2, near = max(3.2, 0.02) × 0.5 = 1.6, far = 5.2 + 4 = 9.2, past the
        // sphere's back at 7.2.
        const float r = std::max(m_bounds.sphere_radius, 1e-4f), d = m_distance * r;
        m_camera->set_up(up);
        m_camera->set_view_params(
            vec4(c.x + direction.x * d, c.y + direction.y * d, c.z + direction.z * d, 1), c, up, true);
        m_camera->set_znear(std::max(d - r, r * 0.01f) * 0.5f);
        m_camera->set_zfar(d + 2 * r);
        return;
    }
    // The framing runs with the base field of view set above; afterwards the field of view is
    // rescaled, e.g. zoom 0.5: tan(20°) × 0.5 ≈ 0.182, atan ≈ 10.3°, so about 20.6° in all.
    frame_camera_on_node(m_camera, m_model, direction, up);
    // Closer by a narrower view: the framing's depth range stays right.
    m_camera->set_fov(2.0f * std::atan(std::tan(kFov * kPi / 360.0f) * m_zoom) * 180.0f / kPi);
}

void ModelView::render(Renderer* renderer, bool normals)
{
    // Everything is drawn through the programs: no fixed-function matrices.
    m_camera->bind(renderer, true, true, true, true, false);
    // Each part once: the model's own render draws its children a second
    // time in its node traversal.
    for (unsigned long i = 0; i < m_model->get_num_children(); ++i) {
        // Null children are skipped.
        if (Node* part = m_model->get_child(i))
            part->render(renderer, part);
    }
    if (normals) {
        // No program is bound while the normal lines are drawn.
        renderer->gpu_program_activate(nullptr);
        render_normals(renderer, m_model);
    }
}

// A short yellow line along every vertex normal, through the fixed pipeline.
void ModelView::render_normals(Renderer* renderer, Node* node)
{
    if (Mesh* mesh = dynamic_cast<Mesh*>(node)) {
        mesh->render_apply_automatic_uniforms(renderer, nullptr, true);
        const float length = m_bounds.sphere_radius * 0.03f;
        const vec4 yellow(1, 1, 0, 1);
        const unsigned long n = mesh->get_num_vertices(nullptr);
        for (unsigned long i = 0; i < n; ++i) {
            const vec4 p = mesh->get_vertex_position(i), v = mesh->get_vertex_normal(i);
            renderer->render_line(
                p, yellow, vec4(p.x + v.x * length, p.y + v.y * length, p.z + v.z * length, 1), yellow);
        }
    }
    // Recursion covers every child, a mesh's own children included.
    for (unsigned long i = 0; i < node->get_num_children(); ++i)
        render_normals(renderer, node->get_child(i));
}

void ModelView::destroy(Renderer* renderer)
{
    // A null renderer is passed on as it is, as main does when loading or the window fails.
    if (m_model)
        m_model->release(renderer, nullptr);
    if (m_camera)
        m_camera->release(renderer, nullptr);
    // Nulling both makes a second destroy release nothing.
    m_model = nullptr;
    m_camera = nullptr;
}

} // namespace view
