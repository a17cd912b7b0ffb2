// SPDX-License-Identifier: MIT
#include <morva/scene/light.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/renderer_opengl/renderer.h>

#include <cstdio>
#include <string>

namespace morva {

namespace {

// An owned uniform base name that may be unset.
struct UniformBaseName {
    // Keeps null apart from an empty string. assign(nullptr) leaves set false, so get() returns
    // null. assign("") sets it true, so get() returns "".
    bool set = false;
    std::string text;

    void assign(const char* name)
    {
        set = name != nullptr;
        text = name ? name : "";
    }
    const char* get() const { return set ? text.c_str() : nullptr; }
};

// The size includes the terminator, so a formatted name holds at most 127 characters.
constexpr size_t kUniformNameSize = 128;

} // namespace

// These defaults hold until a setter changes them: index 0, radius 10000, ambient grey at 0.2,
// diffuse (1, 1, 0.8) and specular grey at 0.6, all with alpha 1.
struct Light::LightData {
    unsigned int index = 0;
    float radius = 10000.0f;
    UniformBaseName position_name;
    UniformBaseName radius_name;
    vec4 ambient{0.2f, 0.2f, 0.2f, 1.0f};
    UniformBaseName ambient_name;
    vec4 diffuse{1.0f, 1.0f, 0.8f, 1.0f};
    UniformBaseName diffuse_name;
    vec4 specular{0.6f, 0.6f, 0.6f, 1.0f};
    UniformBaseName specular_name;
};

namespace {

// Formats "<base>_<index>"; false, with a warning, when it does not fit.
bool format_uniform_name(char (&out)[kUniformNameSize], const char* base, unsigned int index)
{
    // snprintf returns the length the full text would need. A base of 125 characters with index 12
    // needs 125 + 1 + 2 = 128, which is not below 128, so it is rejected. A negative return also
    // fails.
    const int written = std::snprintf(out, sizeof(out), "%s_%u", base, index);
    if (written >= 0 && static_cast<size_t>(written) < sizeof(out)) {
        return true;
    }
    // Only the first 32 characters of the base are printed, which keeps the warning short even for
    // very long names.
    log_line(LOG_LEVEL_WARNING, "morva::Light::bind()",
             "uniform name for base name %.32s... and index %u is "
             "longer than %zu characters: skipped.",
             base, index, kUniformNameSize - 1);
    return false;
}

} // namespace

// Every uniform has a base name from the start. A caller must pass null to a setter to stop that
// uniform being sent.
Light::Light() : m_data(new LightData)
{
    set_type(NODE_TYPE_LIGHT);
    m_data->position_name.assign("morva_light_position");
    m_data->radius_name.assign("morva_light_radius");
    m_data->ambient_name.assign("morva_light_ambient");
    m_data->diffuse_name.assign("morva_light_diffuse");
    m_data->specular_name.assign("morva_light_specular");
}

Light::~Light() { delete m_data; }

// Returns the live record, not a copy, so writes through it change this light directly.
Light::LightData* Light::get_light_data() { return m_data; }

void Light::set_index(unsigned int index) { m_data->index = index; }

unsigned int Light::get_index() const { return m_data->index; }

void Light::set_ambient(const vec4& color) { m_data->ambient = color; }

void Light::set_ambient(float r, float g, float b, float a) { m_data->ambient = vec4(r, g, b, a); }

vec4 Light::get_ambient() const { return m_data->ambient; }

void Light::set_diffuse(const vec4& color) { m_data->diffuse = color; }

void Light::set_diffuse(float r, float g, float b, float a) { m_data->diffuse = vec4(r, g, b, a); }

vec4 Light::get_diffuse() const { return m_data->diffuse; }

void Light::set_specular(const vec4& color) { m_data->specular = color; }

void Light::set_specular(float r, float g, float b, float a) { m_data->specular = vec4(r, g, b, a); }

vec4 Light::get_specular() const { return m_data->specular; }

void Light::set_radius(float radius) { m_data->radius = radius; }

float Light::get_radius() const { return m_data->radius; }

void Light::set_position_uniform_name(const char* name) { m_data->position_name.assign(name); }

void Light::set_radius_uniform_name(const char* name) { m_data->radius_name.assign(name); }

void Light::set_ambient_uniform_name(const char* name) { m_data->ambient_name.assign(name); }

void Light::set_diffuse_uniform_name(const char* name) { m_data->diffuse_name.assign(name); }

void Light::set_specular_uniform_name(const char* name) { m_data->specular_name.assign(name); }

const char* Light::get_position_uniform_name() const { return m_data->position_name.get(); }

const char* Light::get_radius_uniform_name() const { return m_data->radius_name.get(); }

const char* Light::get_ambient_uniform_name() const { return m_data->ambient_name.get(); }

const char* Light::get_diffuse_uniform_name() const { return m_data->diffuse_name.get(); }

const char* Light::get_specular_uniform_name() const { return m_data->specular_name.get(); }

void Light::bind(Renderer* renderer)
{
    if (!renderer) {
        return;
    }
    const LightData& d = *m_data;
    // Only the colours go to the fixed pipeline, and only while fixed matrices are on. Position
    // and radius reach shaders only as uniforms.
    if (get_use_fixed_mvp_matrices_state()) {
        renderer->light_set_colors(d.index, d.ambient, d.diffuse, d.specular);
    }
    // Without an active program, bind stops after the fixed-function step and no uniforms are
    // sent.
    GpuProgramData* program = renderer->gpu_program_get_active_program();
    if (!program) {
        return;
    }
    // One buffer is reused for every name. Each successful format overwrites it before its uniform
    // is set.
    char name[kUniformNameSize];
    const vec4 p = get_position();
    // A name that is unset or too long skips just that uniform; the others are still sent.
    if (d.position_name.set && format_uniform_name(name, d.position_name.get(), d.index)) {
        renderer->gpu_program_set_uniform_4f(program, name, p.x, p.y, p.z, p.w);
    }
    if (d.radius_name.set && format_uniform_name(name, d.radius_name.get(), d.index)) {
        renderer->gpu_program_set_uniform_1f(program, name, d.radius);
    }
    // The table holds references to the record, so the loop reads the current colours. With index
    // 2 and the default names, the diffuse colour goes to "morva_light_diffuse_2".
    const struct {
        const UniformBaseName& base;
        const vec4& color;
    } colors[] = {{d.ambient_name, d.ambient}, {d.diffuse_name, d.diffuse}, {d.specular_name, d.specular}};
    for (const auto& c : colors) {
        if (c.base.set && format_uniform_name(name, c.base.get(), d.index)) {
            renderer->gpu_program_set_uniform_4f(program, name, c.color.x, c.color.y, c.color.z, c.color.w);
        }
    }
}

} // namespace morva
