// SPDX-License-Identifier: MIT
#include <morva/shading/internal/contained_path.h>
#include <morva/shading/material.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/renderer_opengl/renderer.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/internal/default_programs.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

#include <string>
#include <vector>

namespace morva {

struct Material::MaterialData {
    GpuProgram* gpu_program = nullptr;
    std::vector<Texture*> textures;
    std::vector<std::string> texture_filenames;
    vec4 ambient{0.5f, 0.5f, 0.6f, 1.0f};
    vec4 diffuse{0.8f, 0.8f, 0.9f, 1.0f};
    vec4 specular{0.9f, 0.9f, 0.9f, 1.0f};
    float shininess = 16.0f;
    float opacity = 1.0f;
    bool use_fixed_material_colors = false;
    uint64_t texture_unit_offset = 0;
};

Material::Material() : m_data(new MaterialData) { set_type(NODE_TYPE_MATERIAL); }

Material::~Material()
{
    // A material deleted without its clean-up still gives back its references.
    set_gpu_program(nullptr);
    remove_all_textures();
    delete m_data;
}

int Material::_cleanup(Renderer* renderer)
{
    set_gpu_program(nullptr);
    remove_all_textures();
    m_data->texture_filenames.clear();
    return Resource::_cleanup(renderer);
}

void Material::set_gpu_program(GpuProgram* program)
{
    GpuProgram* previous = m_data->gpu_program;
    m_data->gpu_program = program;
    if (program) {
        program->add_ref();
    }
    if (previous) {
        previous->release(nullptr, nullptr);
    }
}

GpuProgram* Material::get_gpu_program() const { return m_data->gpu_program; }

bool Material::add_texture(Texture* texture)
{
    if (!texture) {
        return false;
    }
    m_data->textures.push_back(texture);
    texture->add_ref();
    return true;
}

bool Material::remove_texture(int id)
{
    std::vector<Texture*>& list = m_data->textures;
    for (size_t i = 0; i < list.size(); ++i) {
        Texture* texture = list[i];
        if (texture->get_id() != id) {
            continue;
        }
        list.erase(list.begin() + static_cast<long>(i));
        texture->release(nullptr, nullptr);
        return true;
    }
    return false;
}

bool Material::remove_all_textures()
{
    std::vector<Texture*> released;
    released.swap(m_data->textures);
    for (Texture* texture : released) {
        texture->release(nullptr, nullptr);
    }
    return true;
}

unsigned long Material::get_num_textures() const
{
    return static_cast<unsigned long>(m_data->textures.size());
}

Texture* Material::get_texture_by_index(unsigned long index) const
{
    return index < m_data->textures.size() ? m_data->textures[index] : nullptr;
}

Texture* Material::get_texture(int id) const
{
    for (Texture* texture : m_data->textures) {
        if (texture->get_id() == id) {
            return texture;
        }
    }
    return nullptr;
}

void Material::set_ambient(float r, float g, float b, float a) { m_data->ambient = vec4(r, g, b, a); }

void Material::set_ambient(const vec4& color) { m_data->ambient = color; }

vec4 Material::get_ambient() const { return m_data->ambient; }

void Material::set_diffuse(float r, float g, float b, float a) { m_data->diffuse = vec4(r, g, b, a); }

void Material::set_diffuse(const vec4& color) { m_data->diffuse = color; }

vec4 Material::get_diffuse() const { return m_data->diffuse; }

void Material::set_specular(float r, float g, float b, float a) { m_data->specular = vec4(r, g, b, a); }

void Material::set_specular(const vec4& color) { m_data->specular = color; }

vec4 Material::get_specular() const { return m_data->specular; }

void Material::set_shininess(float shininess) { m_data->shininess = shininess; }

float Material::get_shininess() const { return m_data->shininess; }

void Material::set_opacity(float opacity) { m_data->opacity = opacity; }

float Material::get_opacity() const { return m_data->opacity; }

void Material::set_texture_unit_offset(uint64_t offset) { m_data->texture_unit_offset = offset; }

uint64_t Material::get_texture_unit_offset() const { return m_data->texture_unit_offset; }

void Material::set_use_fixed_material_colors_state(bool state) { m_data->use_fixed_material_colors = state; }

bool Material::get_use_fixed_material_colors_state() const { return m_data->use_fixed_material_colors; }

void Material::bind(Renderer* renderer)
{
    bind_gpu_program(renderer);
    bind_textures(renderer);
    if (m_data->use_fixed_material_colors) {
        fixed_pipeline_bind_colors(renderer);
    }
}

void Material::unbind(Renderer* renderer)
{
    unbind_gpu_program(renderer);
    unbind_textures(renderer);
}

void Material::bind_gpu_program(Renderer* renderer)
{
    if (m_data->gpu_program) {
        m_data->gpu_program->bind(renderer);
    }
}

void Material::unbind_gpu_program(Renderer* renderer)
{
    if (m_data->gpu_program) {
        m_data->gpu_program->unbind(renderer);
    }
}

void Material::bind_textures(Renderer* renderer)
{
    // Both draw paths bind the textures before the program's uniforms go
    // out, so the colours recorded here travel with them.
    feed_default_program(this, m_data->gpu_program);
    const std::vector<Texture*>& list = m_data->textures;
    for (size_t i = 0; i < list.size(); ++i) {
        list[i]->bind(renderer, static_cast<size_t>(m_data->texture_unit_offset + i));
    }
}

void Material::unbind_textures(Renderer* renderer)
{
    const std::vector<Texture*>& list = m_data->textures;
    for (size_t i = 0; i < list.size(); ++i) {
        list[i]->unbind(renderer, static_cast<size_t>(m_data->texture_unit_offset + i));
    }
}

void Material::unbind_textures_between_draws(Renderer* renderer)
{
    if (!renderer) {
        return;
    }
    const std::vector<Texture*>& list = m_data->textures;
    for (size_t i = 0; i < list.size(); ++i) {
        renderer->texture_unbind_between_draws(static_cast<size_t>(m_data->texture_unit_offset + i));
    }
}

void Material::fixed_pipeline_bind_colors(Renderer* renderer)
{
    if (!renderer) {
        return;
    }
    renderer->material_set_colors(m_data->ambient, m_data->diffuse, m_data->specular, m_data->shininess);
}

Texture* Material::load_texture(Renderer* renderer, const char* path, PIXEL_FORMAT format, bool)
{
    TextureMgr* mgr = TextureMgr::get();
    Texture* texture = mgr->create_texture_2d_from_file(path, false);
    if (!texture) {
        return nullptr;
    }
    add_texture(texture);
    if (format != PIXEL_FORMAT_UNKNOWN) {
        texture->update_pixel_format(format);
    }
    if (renderer) {
        mgr->upload_to_renderer(renderer, texture, 0);
    }
    return texture;
}

bool Material::async_loading_add_texture_filename(const char* name)
{
    if (!name) {
        return false;
    }
    m_data->texture_filenames.emplace_back(name);
    return true;
}

bool Material::async_loading_clear_texture_filenames_list()
{
    m_data->texture_filenames.clear();
    return true;
}

unsigned long Material::async_loading_get_num_texture_filenames() const
{
    return static_cast<unsigned long>(m_data->texture_filenames.size());
}

const char* Material::async_loading_get_texture_filename(unsigned long index) const
{
    const std::vector<std::string>& list = m_data->texture_filenames;
    return index < list.size() ? list[index].c_str() : nullptr;
}

bool Material::async_loading_process_all_texture_filenames(Renderer* renderer, const char* directory,
                                                           PIXEL_FORMAT format, bool flag)
{
    const std::vector<std::string>& names = m_data->texture_filenames;
    for (size_t i = 0; i < names.size(); ++i) {
        // Names written on case-blind systems may differ in case from the
        // file beside the model.
        const std::string path = path_ignoring_case(directory ? directory : "", names[i]);
        log_line(LOG_LEVEL_DEBUG, "morva::Material::async_loading_process_all_texture_filenames()",
                 "loading texture "
                 "%zu with filename: %s",
                 i, path.c_str());
        if (load_texture(renderer, path.c_str(), format, flag)) {
            log_line(LOG_LEVEL_DEBUG, "morva::Material::async_loading_process_all_texture_filenames()",
                     "texture %zu "
                     "(%s) loaded ok.",
                     i, path.c_str());
        } else {
            log_line(LOG_LEVEL_ERROR, "morva::Material::async_loading_process_all_texture_filenames()",
                     "texture %zu "
                     "(%s) NOT loaded.",
                     i, path.c_str());
        }
    }
    m_data->texture_filenames.clear();
    // Loaders that decode a model's pictures themselves (images stored in
    // the file) leave textures with pixels and no GPU copy: this call is
    // where a host asks for a model's textures, so they go up here too.
    if (renderer)
        for (unsigned long i = 0; i < get_num_textures(); ++i) {
            Texture* texture = get_texture_by_index(i);
            if (texture && texture->get_renderer_id() == 0 && texture->get_width() > 0)
                texture->upload(renderer);
        }
    return true;
}

} // namespace morva
