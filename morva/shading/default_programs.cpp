// SPDX-License-Identifier: MIT
// The built-in lit programs and the switch that gives them to loaded models.
#include <morva/shading/gpu_program_mgr.h>
#include <morva/shading/internal/default_programs.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/geometry/mesh.h>
#include <morva/renderer_opengl/renderer.h>
#include <morva/scene/node_type.h>
#include <morva/scene/object.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/material.h>
#include <morva/shading/material_mgr.h>

#include <cstring>
#include <string>
#include <vector>

namespace morva {

namespace {

constexpr const char* kTag = "morva::GpuProgramMgr";

// Positions and normals go to view space, where the eye is the origin, so
// the pixel stage needs no camera position. Images reach the driver top row
// first (row 0 at t = 0) while model files put v = 0 at the picture's
// bottom, as OpenGL does: v turns over here, or every texture of a loaded
// model shows upside down.
const char* const kVertexBody = R"(
ATTRIBUTE vec4 morva_Position;
ATTRIBUTE vec4 morva_Normal;
ATTRIBUTE vec4 morva_TexCoord0;
uniform mat4 morva_ModelViewMatrix;
uniform mat4 morva_ModelViewProjectionMatrix;
VARYING_OUT vec3 v_position;
VARYING_OUT vec3 v_normal;
VARYING_OUT vec2 v_uv;
void main()
{
    v_position = (morva_ModelViewMatrix * vec4(morva_Position.xyz, 1.0)).xyz;
    v_normal = mat3(morva_ModelViewMatrix) * morva_Normal.xyz;
    v_uv = vec2(morva_TexCoord0.x, 1.0 - morva_TexCoord0.y);
    gl_Position = morva_ModelViewProjectionMatrix * vec4(morva_Position.xyz, 1.0);
}
)";

// Ambient plus Lambert diffuse plus a Phong highlight of light 0. The zero
// position, which the program holds until a Light is bound, is a headlight:
// whatever the camera sees is lit. Models come with either winding, so the
// side that faces the eye is the one lit.
const char* const kPixelBody = R"(
VARYING_IN vec3 v_position;
VARYING_IN vec3 v_normal;
VARYING_IN vec2 v_uv;
uniform mat4 morva_ViewMatrix;
uniform vec4 morva_light_position_0;
uniform float morva_light_radius_0;
uniform vec4 morva_light_ambient_0;
uniform vec4 morva_light_diffuse_0;
uniform vec4 morva_light_specular_0;
uniform vec4 morva_material_ambient;
uniform vec4 morva_material_diffuse;
uniform vec4 morva_material_specular;
uniform float morva_material_shininess;
#ifdef TEXTURED
uniform sampler2D morva_Texture0;
uniform float morva_material_textured;
#endif
void main()
{
    vec3 e = normalize(-v_position);
    vec3 n = normalize(v_normal);
    if (dot(n, e) < 0.0)
        n = -n;
    vec3 l = e;
    float attenuation = 1.0;
    vec4 p = morva_light_position_0;
    if (p.w != 0.0) {
        vec3 d = (morva_ViewMatrix * vec4(p.xyz / p.w, 1.0)).xyz - v_position;
        float distance = length(d);
        l = distance > 0.0 ? d / distance : e;
        if (morva_light_radius_0 > 0.0)
            attenuation = clamp(1.0 - distance / morva_light_radius_0, 0.0, 1.0);
    } else if (dot(p.xyz, p.xyz) > 0.0) {
        l = normalize(mat3(morva_ViewMatrix) * p.xyz);
    }
    vec4 albedo = vec4(1.0);
#ifdef TEXTURED
    albedo = mix(albedo, TEXTURE2D(morva_Texture0, v_uv), morva_material_textured);
#endif
    float diffuse = max(dot(n, l), 0.0);
    float highlight = 0.0;
    if (diffuse > 0.0)
        highlight = pow(max(dot(reflect(-l, n), e), 0.0), max(morva_material_shininess, 1.0));
    vec3 colour = albedo.rgb * (morva_light_ambient_0.rgb * morva_material_ambient.rgb +
                                attenuation * diffuse * morva_light_diffuse_0.rgb * morva_material_diffuse.rgb) +
                  attenuation * highlight * morva_light_specular_0.rgb * morva_material_specular.rgb;
    FRAG_COLOR = vec4(colour, albedo.a * morva_material_diffuse.a);
}
)";

const char* const kGlsl120Vertex = "#version 120\n#define ATTRIBUTE attribute\n#define VARYING_OUT varying\n";
const char* const kGlsl150Vertex = "#version 150\n#define ATTRIBUTE in\n#define VARYING_OUT out\n";
const char* const kGlsl120Pixel = "#version 120\n#define VARYING_IN varying\n#define TEXTURE2D "
                                  "texture2D\n#define FRAG_COLOR gl_FragColor\n";
const char* const kGlsl150Pixel = "#version 150\n#define VARYING_IN in\n#define TEXTURE2D texture\n"
                                  "#define FRAG_COLOR morva_FragColor\nout vec4 morva_FragColor;\n";

enum DefaultKind { DEFAULT_LIT, DEFAULT_LIT_TEXTURED, DEFAULT_COUNT };

// The manager is a process-wide singleton; so is what it knows of the
// default programs. Ids rather than pointers: a program released through
// the manager (its stop, a host's release) is then simply rebuilt.
struct DefaultProgramState {
    int program_ids[DEFAULT_COUNT] = {0, 0};
    bool for_models = false;
    Renderer* models_renderer = nullptr;
    int plain_material_id = 0;
};

DefaultProgramState& state()
{
    static DefaultProgramState s;
    return s;
}

int kind_of(const char* name)
{
    if (!name)
        return -1;
    if (!strcmp(name, GpuProgramMgr::kDefaultLitProgram))
        return DEFAULT_LIT;
    if (!strcmp(name, GpuProgramMgr::kDefaultLitTexturedProgram))
        return DEFAULT_LIT_TEXTURED;
    return -1;
}

int plugin_id(Renderer* renderer) { return static_cast<Plugin*>(renderer)->getid(); }

// Core profile contexts refuse GLSL 1.20; compatibility contexts take it on
// any OpenGL 2 or later driver. A core context has no single extension string.
bool context_is_core(Renderer* renderer)
{
    int major = 0;
    int minor = 0;
    return renderer->get_opengl_version(&major, &minor) && major >= 3 &&
           renderer->get_renderer_gl_extensions_raw_string() == nullptr;
}

// Light 0's uniforms as a headlight, until a Light is bound.
void record_default_light(GpuProgram* program)
{
    program->set_uniform_4f(nullptr, "morva_light_position_0", 0, 0, 0, 0);
    program->set_uniform_1f(nullptr, "morva_light_radius_0", 0);
    program->set_uniform_4f(nullptr, "morva_light_ambient_0", 0.25f, 0.25f, 0.25f, 1);
    program->set_uniform_4f(nullptr, "morva_light_diffuse_0", 0.85f, 0.85f, 0.85f, 1);
    program->set_uniform_4f(nullptr, "morva_light_specular_0", 0.3f, 0.3f, 0.3f, 1);
}

GpuProgram* build(Renderer* renderer, int kind)
{
    const bool core = context_is_core(renderer);
    const std::string defines = kind == DEFAULT_LIT_TEXTURED ? "#define TEXTURED\n" : "";
    const std::string vertex = std::string(core ? kGlsl150Vertex : kGlsl120Vertex) + kVertexBody;
    const std::string pixel = std::string(core ? kGlsl150Pixel : kGlsl120Pixel) + defines + kPixelBody;
    const char* name =
        kind == DEFAULT_LIT ? GpuProgramMgr::kDefaultLitProgram : GpuProgramMgr::kDefaultLitTexturedProgram;
    GpuProgramMgr* mgr = GpuProgramMgr::get();
    GpuProgram* program = mgr->create_gpu_program_from_shaders(renderer, vertex.c_str(), pixel.c_str(),
                                                               nullptr, nullptr, nullptr, nullptr, name);
    if (!program)
        return nullptr;
    if (!program->is_valid()) {
        log_line(LOG_LEVEL_ERROR, kTag, "default program %s did not build:%s", name,
                 program->get_shader_error_messages());
        mgr->release_resource(renderer, program, nullptr);
        return nullptr;
    }
    record_default_light(program);
    return program;
}

bool is_mesh(Node* node) { return node->is_type_of(NODE_TYPE_MESH); }

Material* plain_material(GpuProgram* plain)
{
    DefaultProgramState& s = state();
    MaterialMgr* mgr = MaterialMgr::get();
    Material* material =
        s.plain_material_id ? dynamic_cast<Material*>(mgr->get_resource(s.plain_material_id)) : nullptr;
    if (material)
        return material;
    material = mgr->create_material("morva_default_material");
    if (!material)
        return nullptr;
    material->set_gpu_program(plain);
    s.plain_material_id = material->get_id();
    return material;
}

struct Assignment {
    GpuProgram* plain = nullptr;
    GpuProgram* textured = nullptr;
    std::vector<Material*> seen;
    int assigned = 0;
};

void assign(Node* node, Assignment& a, int depth)
{
    // Trees deeper than this are hostile input, not models.
    if (!node || depth > 256)
        return;
    if (Object* object = dynamic_cast<Object*>(node)) {
        if (object->get_num_materials() == 0 && is_mesh(node)) {
            if (Material* material = plain_material(a.plain))
                object->add_material(material, nullptr);
        }
        for (unsigned long i = 0; i < object->get_num_materials(); ++i) {
            Material* m = object->get_material_by_index(i);
            if (!m || m->get_gpu_program())
                continue;
            const bool textured =
                m->get_num_textures() > 0 || m->async_loading_get_num_texture_filenames() > 0;
            m->set_gpu_program(textured ? a.textured : a.plain);
            ++a.assigned;
        }
    }
    for (unsigned long i = 0; i < node->get_num_children(); ++i)
        assign(node->get_child(i), a, depth + 1);
}

} // namespace

GpuProgram* GpuProgramMgr::get_default_program(Renderer* renderer, const char* name)
{
    const int kind = kind_of(name);
    if (kind < 0 || !renderer)
        return nullptr;
    int& id = state().program_ids[kind];
    GpuProgram* program = id ? dynamic_cast<GpuProgram*>(get_resource(id)) : nullptr;
    // A program another renderer built is of no use on this one's context.
    if (program && program->get_renderer_id() == plugin_id(renderer))
        return program;
    program = build(renderer, kind);
    id = program ? program->get_id() : 0;
    return program;
}

bool GpuProgramMgr::is_default_program(const GpuProgram* program) const
{
    if (!program)
        return false;
    const int id = program->get_id();
    for (int known : state().program_ids) {
        if (known != 0 && known == id)
            return true;
    }
    return false;
}

void GpuProgramMgr::set_default_programs_for_models(Renderer* renderer, bool on)
{
    state().for_models = on && renderer;
    state().models_renderer = on ? renderer : nullptr;
}

bool GpuProgramMgr::get_default_programs_for_models_state() const { return state().for_models; }

int GpuProgramMgr::apply_default_programs(Renderer* renderer, Node* root)
{
    if (!renderer || !root)
        return -1;
    Assignment a;
    a.plain = get_default_program(renderer, kDefaultLitProgram);
    a.textured = get_default_program(renderer, kDefaultLitTexturedProgram);
    if (!a.plain || !a.textured)
        return -1;
    assign(root, a, 0);
    return a.assigned;
}

// Called by the kernel for every model it loads.
void apply_default_programs_to_loaded_model(Node* model)
{
    DefaultProgramState& s = state();
    if (s.for_models && model)
        GpuProgramMgr::get()->apply_default_programs(s.models_renderer, model);
}

void forget_default_programs_renderer(Renderer* renderer)
{
    DefaultProgramState& s = state();
    if (!renderer || renderer == s.models_renderer) {
        s.for_models = false;
        s.models_renderer = nullptr;
    }
}

void feed_default_program(const Material* material, GpuProgram* program)
{
    if (!material || !program || !GpuProgramMgr::get()->is_default_program(program))
        return;
    GpuProgramData* data = program->get_data_ptr();
    const char* const* names = kDefaultProgramMaterialUniforms;
    const vec4 ambient = material->get_ambient();
    const vec4 diffuse = material->get_diffuse();
    const vec4 specular = material->get_specular();
    data->set_uniform_4f(names[MATERIAL_UNIFORM_AMBIENT], ambient.x, ambient.y, ambient.z, ambient.w);
    data->set_uniform_4f(names[MATERIAL_UNIFORM_DIFFUSE], diffuse.x, diffuse.y, diffuse.z, diffuse.w);
    data->set_uniform_4f(names[MATERIAL_UNIFORM_SPECULAR], specular.x, specular.y, specular.z, specular.w);
    data->set_uniform_1f(names[MATERIAL_UNIFORM_SHININESS], material->get_shininess());
    data->set_uniform_1f(names[MATERIAL_UNIFORM_TEXTURED], material->get_num_textures() > 0 ? 1.0f : 0.0f);
    data->set_uniform_1i(names[MATERIAL_UNIFORM_TEXTURE0], int(material->get_texture_unit_offset()));
}

} // namespace morva
