// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/resource.h>
#include <morva/math/vec.h>
#include <morva/shading/image.h>

#include <cstddef>
#include <cstdint>

namespace morva {

class GpuProgram;
class Renderer;
class Texture;

/// What a surface is drawn with: an optional GPU program, textures bound to
/// consecutive units from the unit offset on, fixed-pipeline colours, and a
/// list of texture file names kept for loading later in one call.
class MORVA_API Material : public Resource {
public:
    Material();
    ~Material() override;

    /// Drops the references on the program and textures.
    int _cleanup(Renderer* renderer) override;

    /// The material holds one reference on its program and on each texture.
    ///@{
    void set_gpu_program(GpuProgram* program);
    GpuProgram* get_gpu_program() const;
    ///@}

    /// Appends a texture (one reference); false for null. Texture i is bound
    /// to unit offset + i.
    bool add_texture(Texture* texture);
    /// By node id; false when no texture has it.
    ///@{
    bool remove_texture(int id);
    bool remove_all_textures();
    unsigned long get_num_textures() const;
    Texture* get_texture_by_index(unsigned long index) const;
    Texture* get_texture(int id) const;
    ///@}

    /// Colour terms: fixed-pipeline colours when the fixed-colours state is
    /// on, and the colours the default programs read.
    ///@{
    void set_ambient(float r, float g, float b, float a);
    void set_ambient(const vec4& color);
    vec4 get_ambient() const;
    void set_diffuse(float r, float g, float b, float a);
    void set_diffuse(const vec4& color);
    vec4 get_diffuse() const;
    void set_specular(float r, float g, float b, float a);
    void set_specular(const vec4& color);
    vec4 get_specular() const;
    void set_shininess(float shininess);
    float get_shininess() const;
    ///@}
    /// Stored for the host; binding does not use it.
    ///@{
    void set_opacity(float opacity);
    float get_opacity() const;
    ///@}

    /// Texture i of the list binds to unit offset + i.
    ///@{
    void set_texture_unit_offset(uint64_t offset);
    uint64_t get_texture_unit_offset() const;
    void set_use_fixed_material_colors_state(bool state);
    bool get_use_fixed_material_colors_state() const;
    ///@}

    /// Around a draw: program, textures and (with the fixed-colours state)
    /// the fixed-pipeline colours; unbind undoes program and textures.
    ///@{
    void bind(Renderer* renderer);
    void unbind(Renderer* renderer);
    ///@}
    /// unbind_textures() between two draws of a frame: the renderer may
    /// leave them on the driver for the next draw that binds them again.
    ///@{
    void unbind_textures_between_draws(Renderer* renderer);
    void bind_gpu_program(Renderer* renderer);
    void unbind_gpu_program(Renderer* renderer);
    void bind_textures(Renderer* renderer);
    void unbind_textures(Renderer* renderer);
    void fixed_pipeline_bind_colors(Renderer* renderer);
    ///@}

    /// Loads a 2D texture from a file and appends it; null when the file
    /// cannot be read. The flag is carried for callers and not used.
    Texture* load_texture(Renderer* renderer, const char* path, PIXEL_FORMAT format, bool flag);

    /// Texture file names a loader records for later; the processing call
    /// loads them on the calling thread.
    ///@{
    bool async_loading_add_texture_filename(const char* name);
    bool async_loading_clear_texture_filenames_list();
    unsigned long async_loading_get_num_texture_filenames() const;
    const char* async_loading_get_texture_filename(unsigned long index) const;
    ///@}
    /// Loads every listed file on the calling thread, in list order, from
    /// `directory` + name (no separator added); failures are logged and
    /// skipped. The list is empty afterwards.
    bool async_loading_process_all_texture_filenames(Renderer* renderer, const char* directory,
                                                     PIXEL_FORMAT format, bool flag);

    struct MaterialData;

private:
    MaterialData* m_data;
};

} // namespace morva
