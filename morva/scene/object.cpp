// SPDX-License-Identifier: MIT
#include <morva/scene/object.h>

#include <morva/renderer_opengl/renderer.h>
#include <morva/scene/tripod.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_data.h>
#include <morva/shading/material.h>

#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

namespace morva {

// Holds the object's state behind m_data. The object owns this data and deletes it in its
// destructor.
struct Object::ObjectData : RecordMemory {
    // What a draw reads comes first, in one cache line: the list's first
    // material is kept beside it so that a draw need not reach the list's
    // storage.
    Tripod tripod;
    bool display_tripod = false;
    bool use_fixed_mvp_matrices = true;
    // Always equal to the list's front, or null when the list is empty. add_material,
    // remove_material and remove_all_materials update it together with the list.
    Material* first_material = nullptr;
    std::vector<Material*> materials;
    // Starts true, and only update_build_state writes it in this code.
    bool build_needed = true;
    // The projection and view matrices are only stored and passed down here. The draw path reads
    // the renderer's matrices instead.
    mat4 projection_matrix;
    mat4 view_matrix;
    vec4 absolute_position;
    // Rewritten on each get_absolute_transform call, so the float pointer handed out stays valid
    // for as long as the object lives.
    mat4 absolute_transform;
    // The object holds one reference to this program. It is given back in set_gpu_program, in
    // _cleanup or in the destructor.
    GpuProgram* gpu_program = nullptr;
    vec4 tripod_size{2.0f, 2.0f, 2.0f, 1.0f};
    vec4 bounding_sphere_center{0.0f, 0.0f, 0.0f, 1.0f};
    // Together with bounding_sphere_center and use_inscribed_sphere, this is only stored and read
    // here, through its setters and getters.
    float bounding_sphere_radius = 0.0f;
    bool use_inscribed_sphere = false;
    // Ids of the listed materials, made once the list is long: a model file
    // may name tens of thousands of materials, and a scan per addition
    // would make loading it quadratic.
    std::unique_ptr<std::unordered_set<int>> material_ids;
};

namespace {

// Material names compare over the width of a node name field.
constexpr size_t kNameCompareLength = 127;
// Lists up to this long are scanned; longer ones are indexed.
constexpr size_t kMaterialScanLength = 32;

// Runs `draw` with no GPU program current, so that debug lines go through
// the fixed-function matrices, and restores the host's program afterwards.
template <class Draw> void with_programs_off(Renderer* renderer, Draw draw)
{
    GpuProgramData* active = renderer->gpu_program_get_active_program();
    renderer->gpu_program_deactivate(active);
    draw();
    if (active) {
        // The program is reactivated only when one was active; if none was, nothing is restored.
        renderer->gpu_program_activate(active);
    }
}

void render_flat_line(Renderer* renderer, float x0, float z0, float x1, float z1, const vec4& color)
{
    // Lines are drawn in the y = 0 plane of the current model-view.
    renderer->render_line(vec4(x0, 0.0f, z0, 1.0f), color, vec4(x1, 0.0f, z1, 1.0f), color);
}

// The object's transform composed with its ancestors'. Only objects carry
// a transform: a plain node or a resource above the object ends the chain
// instead of being read as something it is not.
mat4 chained_transform(Object* object)
{
    mat4 result = object->get_transform();
    for (Node* parent = object->get_parent(); parent && parent->is_type_of(NODE_TYPE_OBJECT);
         parent = parent->get_parent()) {
        // Each object ancestor multiplies from the left, so the object's own transform applies
        // first. For grandparent G, parent P and object O, the result is G * P * O.
        result = static_cast<Object*>(parent)->get_transform() * result;
    }
    return result;
}

} // namespace

// Pushed after the node kind, so the chain reads node, then object.
Object::Object() : m_data(new ObjectData) { set_type(NODE_TYPE_OBJECT); }

Object::~Object()
{
    // Normally released by _cleanup; an object destroyed without it must
    // still give back what it holds.
    for (Material* material : m_data->materials) {
        // After _cleanup, the list is empty and the program is null, so nothing here is given back
        // a second time.
        material->release(nullptr, nullptr);
    }
    if (m_data->gpu_program) {
        m_data->gpu_program->release(nullptr, nullptr);
    }
    delete m_data;
}

int Object::_init(Renderer* renderer) { return Node::_init(renderer); }

int Object::_cleanup(Renderer* renderer)
{
    // Gives back the materials, then the program, and only then runs the base hook. Passing a null
    // node keeps both calls on this object alone.
    remove_all_materials(renderer, nullptr);
    set_gpu_program(nullptr, nullptr);
    return Node::_cleanup(renderer);
}

int Object::_build()
{
    // The base version hands the call on and returns 1 when it has nothing to hand it to.
    // Subclasses that hold vertices override update_bounding_sphere.
    update_bounding_sphere(nullptr);
    return Node::_build();
}

void Object::_render(Renderer* renderer)
{
    // The grid and then the tripod are drawn in the object's own hook. Node::render visits the
    // children only after this hook returns.
    if (display_grid_state) {
        display_grid(renderer, nullptr);
    }
    if (m_data->display_tripod) {
        display_tripod(renderer, nullptr);
    }
    Node::_render(renderer);
}

void Object::render_geometry_with_material(Renderer* renderer, Material* material)
{
    if (material) {
        material->bind(renderer);
    }
    // The active program is read after the material bind, so a program the material made active is
    // the one that receives the uniforms.
    GpuProgramData* program = renderer->gpu_program_get_active_program();
    // Texturing is switched on here only for fixed-function draws, meaning no active program and a
    // material with at least one texture. The same flag switches it back off at the end.
    const bool fixed_texturing = !program && material && material->get_num_textures() > 0;
    if (fixed_texturing) {
        renderer->set_texture2d_state(true);
    }
    // The matrices must be uploaded before render_geometry issues the draw that reads them.
    render_apply_automatic_uniforms(renderer, program, get_use_fixed_mvp_matrices_state());
    render_geometry(renderer);
    if (material) {
        // The program may stay on the driver until something needs it gone:
        // the next mesh drawn with it then costs no program switch.
        if (GpuProgram* own = material->get_gpu_program()) {
            renderer->gpu_program_deactivate_between_draws(own->get_data_ptr());
        }
        material->unbind_textures_between_draws(renderer);
    }
    if (fixed_texturing) {
        renderer->set_texture2d_state(false);
    }
}

// These are empty hooks. Subclasses that hold geometry override them.
void Object::render_geometry(Renderer*) {}

void Object::render_geometry_prepare(Renderer*) {}

void Object::render_geometry_draw(Renderer*) {}

void Object::render_geometry_finish(Renderer*) {}

void Object::set_use_generic_vertex_attribs_state(bool state, Node* node)
{
    use_generic_vertex_attribs = state;
    for_each_object_child(node, [state](Object* o) { o->set_use_generic_vertex_attribs_state(state, o); });
}

void Object::set_opengl_2_3_rendering_states(bool gl2, Node* node)
{
    // One switch sets both flags in opposite directions: gl2 true turns on fixed matrices and
    // turns off generic attributes, and false does the reverse.
    use_generic_vertex_attribs = !gl2;
    m_data->use_fixed_mvp_matrices = gl2;
    for_each_object_child(node, [gl2](Object* o) { o->set_opengl_2_3_rendering_states(gl2, o); });
}

void Object::set_use_gl2_vertex_array_state(bool state, Node* node)
{
    // GL2 vertex arrays are stored as the inverse of the generic-attribute flag.
    // get_use_gl2_vertex_array_state reads that flag negated.
    set_use_generic_vertex_attribs_state(!state, node);
}

void Object::set_use_fixed_mvp_matrices_state(bool state, Node* node)
{
    m_data->use_fixed_mvp_matrices = state;
    for_each_object_child(node, [state](Object* o) { o->set_use_fixed_mvp_matrices_state(state, o); });
}

void Object::set_tessellation_state(bool state, Node* node)
{
    // The object keeps no tessellation state of its own; the call is only handed on.
    for_each_object_child(node, [state](Object* o) { o->set_tessellation_state(state, o); });
}

void Object::render_apply_automatic_uniforms(Renderer* renderer, GpuProgramData* program, bool fixed)
{
    if (!renderer) {
        return;
    }
    // Not kept in the object: a draw need not write to it.
    const mat4 model = chained_transform(this);
    mat4& projection = renderer->get_projection_matrix();
    mat4& view = renderer->get_view_matrix();
    mat4 model_view = view * model;
    if (!program) {
        // With no program, projection and model-view are loaded for fixed-function drawing, and no
        // uniform is recorded.
        renderer->gl2_matrix_load(projection.m, model_view.m, nullptr, nullptr);
        return;
    }
    // A program draw reads them only when its shaders do: the renderer may
    // hold them back until something does.
    if (fixed) {
        renderer->gl2_matrix_load_for_draw(projection.m, model_view.m);
    }
    // Only what the program may use is computed and recorded.
    const auto put = [program](AUTO_UNIFORM slot, const auto& compute) {
        // A matrix is computed only when the program wants its slot. For example, projection *
        // view is multiplied only for a program that reads the view-projection uniform.
        if (program->wants_auto_uniform(slot)) {
            program->set_auto_uniform(slot, compute());
        }
    };
    put(AUTO_UNIFORM_MODEL, [&] { return model; });
    put(AUTO_UNIFORM_VIEW, [&] { return view; });
    put(AUTO_UNIFORM_PROJECTION, [&] { return projection; });
    put(AUTO_UNIFORM_MODEL_VIEW, [&] { return model_view; });
    // View is applied before projection. For the model-view-projection slot, the model transform
    // comes first of all.
    put(AUTO_UNIFORM_VIEW_PROJECTION, [&] { return projection * view; });
    put(AUTO_UNIFORM_MODEL_VIEW_PROJECTION, [&] { return projection * model_view; });
    put(AUTO_UNIFORM_VIEWPORT, [renderer] {
        int x = 0, y = 0, w = 0, h = 0;
        renderer->get_viewport(&x, &y, &w, &h);
        // The viewport goes out as x, y, width and height in floats.
        return vec4(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                    static_cast<float>(h));
    });
}

void Object::display_tripod(Renderer* renderer, Node* node)
{
    if (!renderer) {
        return;
    }
    with_programs_off(renderer, [this, renderer] {
        // A null program sends the object's chained transform down the fixed-function path, so the
        // tripod follows the object and its object ancestors.
        render_apply_automatic_uniforms(renderer, nullptr, true);
        render_tripod(renderer, m_data->tripod_size);
    });
    for_each_object_child(node, [renderer](Object* o) { o->display_tripod(renderer, o); });
}

void Object::render_tripod(Renderer* renderer, const vec4& size)
{
    if (!renderer) {
        return;
    }
    const vec4 origin(0.0f, 0.0f, 0.0f, 1.0f);
    const vec4 red(1.0f, 0.0f, 0.0f, 1.0f);
    const vec4 green(0.0f, 1.0f, 0.0f, 1.0f);
    const vec4 blue(0.0f, 0.0f, 1.0f, 1.0f);
    // Draws X in red, Y in green and Z in blue, with lengths taken from size. The line width is
    // put back to 1 afterwards.
    renderer->set_line_width(2.0f);
    renderer->render_line(origin, red, vec4(size.x, 0.0f, 0.0f, 1.0f), red);
    renderer->render_line(origin, green, vec4(0.0f, size.y, 0.0f, 1.0f), green);
    renderer->render_line(origin, blue, vec4(0.0f, 0.0f, size.z, 1.0f), blue);
    renderer->set_line_width(1.0f);
}

void Object::set_gpu_program(GpuProgram* program, Node* node)
{
    // The held program is given back only when a different one, or null, replaces it. Null leaves
    // the object without a program.
    if (program != m_data->gpu_program && m_data->gpu_program) {
        m_data->gpu_program->release(nullptr, nullptr);
    }
    if (program) {
        program->add_ref();
    }
    m_data->gpu_program = program;
    for_each_object_child(node, [program](Object* o) { o->set_gpu_program(program, o); });
}

unsigned long Object::get_num_vertices(Node* node)
{
    unsigned long total = 0;
    // A plain object holds no vertices itself, so the total is the sum its object children report,
    // or 0 with none.
    for_each_object_child(node, [&total](Object* o) { total += o->get_num_vertices(o); });
    return total;
}

unsigned long Object::get_num_faces(Node* node)
{
    unsigned long total = 0;
    for_each_object_child(node, [&total](Object* o) { total += o->get_num_faces(o); });
    return total;
}

// A plain object has no vertices: it returns null and a default Vertex.
Vertex* Object::get_vertex(unsigned long) { return nullptr; }

Vertex Object::get_vertex_v2(unsigned long) { return Vertex(); }

int Object::compute_faces_normal(Node* node)
{
    // Returns 1 whatever the children report.
    for_each_object_child(node, [](Object* o) { o->compute_faces_normal(o); });
    return 1;
}

int Object::compute_vertices_normal(Node* node)
{
    for_each_object_child(node, [](Object* o) { o->compute_vertices_normal(o); });
    return 1;
}

int Object::average_vertices_normal(float tolerance, Node* node)
{
    for_each_object_child(node, [tolerance](Object* o) { o->average_vertices_normal(tolerance, o); });
    return 1;
}

int Object::add_material(Material* material, Node* node)
{
    if (!material) {
        return 0;
    }
    std::vector<Material*>& list = m_data->materials;
    std::unique_ptr<std::unordered_set<int>>& ids = m_data->material_ids;
    // Duplicates are judged by id, not by pointer, so a different Material carrying a listed id is
    // not added. Up to 32 entries, the list is scanned; after that, the id set answers.
    const bool listed =
        ids ? ids->count(material->get_id()) != 0 : get_material(material->get_id()) != nullptr;
    if (!listed) {
        // The set is built once, when an addition finds 32 or more entries listed. It stays even
        // if removals shrink the list, until remove_all_materials resets it.
        if (!ids && list.size() >= kMaterialScanLength) {
            ids.reset(new std::unordered_set<int>);
            for (Material* m : list) {
                ids->insert(m->get_id());
            }
        }
        if (ids) {
            ids->insert(material->get_id());
        }
        list.push_back(material);
        m_data->first_material = list.front();
        // Only a newly listed material gains a reference, so adding the same material twice holds
        // it once.
        material->add_ref();
    }
    // The call is handed on whether or not this object already listed the material.
    for_each_object_child(node, [material](Object* o) { o->add_material(material, o); });
    return 1;
}

int Object::remove_material(Material* material, Node*)
{
    std::vector<Material*>& list = m_data->materials;
    // Matches by pointer, removes only the first entry and touches no children. Returns 1 when the
    // material was found and given back, 0 otherwise; null is never listed, so it matches nothing.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != material) {
            continue;
        }
        list.erase(list.begin() + static_cast<long>(i));
        m_data->first_material = list.empty() ? nullptr : list.front();
        if (m_data->material_ids) {
            // Ids in the list are unique, so erasing this id removes no other entry's id.
            m_data->material_ids->erase(material->get_id());
        }
        material->release(nullptr, nullptr);
        return 1;
    }
    return 0;
}

void Object::scale_vertices_position(const vec4& scale, Node* node)
{
    for_each_object_child(node, [&scale](Object* o) { o->scale_vertices_position(scale, o); });
}

void Object::flip_faces(Node* node)
{
    for_each_object_child(node, [](Object* o) { o->flip_faces(o); });
}

void Object::flip_vertex_normals(Node* node)
{
    for_each_object_child(node, [](Object* o) { o->flip_vertex_normals(o); });
}

void Object::set_vertices_color(const vec4& color, Node* node)
{
    for_each_object_child(node, [&color](Object* o) { o->set_vertices_color(color, o); });
}

int Object::update_bounding_sphere(Node* node)
{
    int result = 1;
    // Keeps the last child's result rather than combining them, and returns 1 with no children.
    for_each_object_child(node, [&result](Object* o) { result = o->update_bounding_sphere(o); });
    return result;
}

void Object::set_position(float x, float y, float z) { m_data->tripod.set_position(x, y, z, 1.0f); }

void Object::set_position(const vec4& position) { m_data->tripod.set_position(position); }

vec4 Object::get_position() const { return m_data->tripod.get_position(); }

void Object::set_orientation_euler_xyz(float x, float y, float z)
{
    m_data->tripod.set_orientation_euler_angles(x, y, z);
}

void Object::set_orientation(const quat& orientation) { m_data->tripod.set_orientation(orientation); }

quat Object::get_orientation() { return m_data->tripod.get_orientation(); }

void Object::set_scale(float x, float y, float z) { m_data->tripod.set_scale(x, y, z); }

void Object::set_scale(const vec4& scale) { m_data->tripod.set_scale(scale); }

vec4 Object::get_scale() const { return m_data->tripod.get_scale(); }

void Object::set_transform(const mat4& transform) { m_data->tripod.set_transform(transform); }

void Object::set_transform(float* transform) { m_data->tripod.set_transform(transform); }

mat4 Object::get_transform() { return m_data->tripod.get_transform(); }

mat4 Object::get_absolute_transform()
{
    // Recomputed on every call, so a stale ancestor transform is never returned.
    m_data->absolute_transform = chained_transform(this);
    return m_data->absolute_transform;
}

float* Object::get_absolute_transform_float_ptr()
{
    get_absolute_transform();
    return m_data->absolute_transform.m;
}

vec4 Object::get_absolute_position()
{
    // Sends the origin through the absolute transform, giving the world position of the object's
    // origin.
    m_data->absolute_position = get_absolute_transform() * vec4(0.0f, 0.0f, 0.0f, 1.0f);
    return m_data->absolute_position;
}

Tripod* Object::get_tripod() { return &m_data->tripod; }

void Object::set_projection_matrix(const mat4& m, Node* node)
{
    m_data->projection_matrix = m;
    for_each_object_child(node, [&m](Object* o) { o->set_projection_matrix(m, o); });
}

mat4 Object::get_projection_matrix() const { return m_data->projection_matrix; }

void Object::set_view_matrix(const mat4& m, Node* node)
{
    m_data->view_matrix = m;
    for_each_object_child(node, [&m](Object* o) { o->set_view_matrix(m, o); });
}

mat4 Object::get_view_matrix() const { return m_data->view_matrix; }

bool Object::get_use_generic_vertex_attribs_state() const { return use_generic_vertex_attribs; }

bool Object::get_use_gl2_vertex_array_state() const { return !use_generic_vertex_attribs; }

bool Object::get_use_fixed_mvp_matrices_state() const { return m_data->use_fixed_mvp_matrices; }

GpuProgram* Object::get_gpu_program() const { return m_data->gpu_program; }

void Object::set_display_tripod_state(bool state, Node* node)
{
    m_data->display_tripod = state;
    for_each_object_child(node, [state](Object* o) { o->set_display_tripod_state(state, o); });
}

bool Object::get_display_tripod_state() const { return m_data->display_tripod; }

void Object::set_tripod_size(float x, float y, float z, Node* node)
{
    m_data->tripod_size = vec4(x, y, z, 1.0f);
    for_each_object_child(node, [x, y, z](Object* o) { o->set_tripod_size(x, y, z, o); });
}

vec4 Object::get_tripod_size() const { return m_data->tripod_size; }

void Object::set_display_grid_state(bool state, Node* node)
{
    display_grid_state = state;
    for_each_object_child(node, [state](Object* o) { o->set_display_grid_state(state, o); });
}

bool Object::get_display_grid_state() const { return display_grid_state; }

int Object::set_grid_params(float size_x, float size_z, int div_x, int div_z, bool lines, bool frame)
{
    // Stored without any check. render_grid skips the division lines when either division count is
    // zero or below, and the method always returns 1.
    grid_size_x = size_x;
    grid_size_z = size_z;
    grid_div_x = div_x;
    grid_div_z = div_z;
    grid_lines = lines;
    grid_frame = frame;
    return 1;
}

void Object::display_grid(Renderer* renderer, Node* node)
{
    if (!renderer) {
        return;
    }
    with_programs_off(renderer, [this, renderer] {
        // Drawn the same way as the tripod, in the object's chained frame with programs switched
        // off.
        render_apply_automatic_uniforms(renderer, nullptr, true);
        render_grid(renderer, grid_size_x, grid_size_z, grid_div_x, grid_div_z, grid_lines, grid_frame);
    });
    for_each_object_child(node, [renderer](Object* o) { o->display_grid(renderer, o); });
}

void Object::render_grid(Renderer* renderer, float size_x, float size_z, int div_x, int div_z, bool lines,
                         bool frame)
{
    if (!renderer) {
        return;
    }
    // The grid is centred on the origin, so each side runs from minus half the size to plus half.
    const float hx = size_x / 2.0f;
    const float hz = size_z / 2.0f;
    if (lines && div_x > 0 && div_z > 0) {
        const vec4 grey(0.7f, 0.7f, 0.7f, 1.0f);
        renderer->set_line_width(1.0f);
        for (int i = 0; i <= div_x; ++i) {
            // Draws div + 1 lines each way. For example, a size of 10 with 2 divisions gives lines
            // at x = -5, 0 and 5.
            const float x = -hx + static_cast<float>(i) * size_x / static_cast<float>(div_x);
            render_flat_line(renderer, x, -hz, x, hz, grey);
        }
        for (int j = 0; j <= div_z; ++j) {
            const float z = -hz + static_cast<float>(j) * size_z / static_cast<float>(div_z);
            render_flat_line(renderer, -hx, z, hx, z, grey);
        }
        renderer->set_line_width(1.0f);
    }
    if (frame) {
        const vec4 yellow(1.0f, 1.0f, 0.0f, 1.0f);
        renderer->set_line_width(2.0f);
        render_flat_line(renderer, -hx, -hz, -hx, hz, yellow);
        render_flat_line(renderer, hx, -hz, hx, hz, yellow);
        render_flat_line(renderer, -hx, -hz, hx, -hz, yellow);
        render_flat_line(renderer, -hx, hz, hx, hz, yellow);
        // Besides the four edges, the frame marks the two centre axes.
        render_flat_line(renderer, -hx, 0.0f, hx, 0.0f, yellow);
        render_flat_line(renderer, 0.0f, -hz, 0.0f, hz, yellow);
        renderer->set_line_width(1.0f);
    }
}

void Object::update_build_state(bool state) { m_data->build_needed = state; }

bool Object::get_build_state() const { return m_data->build_needed; }

unsigned long Object::get_num_materials() const
{
    return static_cast<unsigned long>(m_data->materials.size());
}

Material* Object::get_material_by_index(unsigned long index) const
{
    if (index == 0) {
        // Index 0 is served from first_material, the same value as the list's front, so it is null
        // when the list is empty.
        return m_data->first_material;
    }
    return index < m_data->materials.size() ? m_data->materials[index] : nullptr;
}

Material* Object::get_material_by_name(const char* name) const
{
    if (!name) {
        return nullptr;
    }
    for (Material* material : m_data->materials) {
        if (std::strncmp(material->get_name(), name, kNameCompareLength) == 0) {
            return material;
        }
    }
    return nullptr;
}

Material* Object::get_material(int id) const
{
    // Scans the list even when the id set exists, because the set holds ids and not the materials
    // they belong to.
    for (Material* material : m_data->materials) {
        if (material->get_id() == id) {
            return material;
        }
    }
    return nullptr;
}

void Object::remove_all_materials(Renderer* renderer, Node* node)
{
    // Emptied first: a release may reach back into this object.
    std::vector<Material*> released;
    released.swap(m_data->materials);
    m_data->first_material = nullptr;
    // Dropping the set means indexing starts again at the threshold once the list grows back.
    m_data->material_ids.reset();
    for (Material* material : released) {
        // Gives back each material through the renderer passed in, whereas remove_material and the
        // destructor pass null.
        material->release(renderer, nullptr);
    }
    for_each_object_child(node, [renderer](Object* o) { o->remove_all_materials(renderer, o); });
}

void Object::async_texture_loading_process_all_materials(Renderer* renderer, const char* directory,
                                                         PIXEL_FORMAT format, bool flag, Node* node)
{
    for (Material* material : m_data->materials) {
        material->async_loading_process_all_texture_filenames(renderer, directory, format, flag);
    }
    for_each_object_child(node, [=](Object* o) {
        o->async_texture_loading_process_all_materials(renderer, directory, format, flag, o);
    });
}

void Object::set_all_materials_texture_unit_offset(unsigned long offset, Node* node)
{
    for (Material* material : m_data->materials) {
        // The same offset is applied to every listed material.
        material->set_texture_unit_offset(offset);
    }
    for_each_object_child(node, [offset](Object* o) { o->set_all_materials_texture_unit_offset(offset, o); });
}

void Object::set_bounding_sphere(const vec4& center, float radius)
{
    // Stored as given; nothing here computes or checks the sphere.
    m_data->bounding_sphere_center = center;
    m_data->bounding_sphere_radius = radius;
}

vec4 Object::get_bounding_sphere_center() const { return m_data->bounding_sphere_center; }

float Object::get_bounding_sphere_radius() const { return m_data->bounding_sphere_radius; }

void Object::bounding_sphere_use_inscribed_sphere(bool state) { m_data->use_inscribed_sphere = state; }

bool Object::bounding_sphere_inscribed_sphere() const { return m_data->use_inscribed_sphere; }

} // namespace morva
