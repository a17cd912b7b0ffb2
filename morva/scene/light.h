// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/vec.h>
#include <morva/scene/object.h>

namespace morva {

class Renderer;

/// A point light: colours, an attenuation radius and an index. `bind` sends
/// the colours to fixed-function light `index` and the light's values to the
/// active program as "<base name>_<index>" uniforms. The position is the
/// object position.
class MORVA_API Light : public Object {
public:
    struct LightData;

    Light();
    ~Light() override;

    /// The private record.
    LightData* get_light_data();
    /// Index of the fixed-function light and suffix of the uniform names.
    ///@{
    void set_index(unsigned int index);
    unsigned int get_index() const;
    ///@}

    /// Colours, and the radius at which the attenuation reaches 0.
    ///@{
    void set_ambient(const vec4& color);
    void set_ambient(float r, float g, float b, float a);
    vec4 get_ambient() const;
    void set_diffuse(const vec4& color);
    void set_diffuse(float r, float g, float b, float a);
    vec4 get_diffuse() const;
    void set_specular(const vec4& color);
    void set_specular(float r, float g, float b, float a);
    vec4 get_specular() const;
    void set_radius(float radius);
    float get_radius() const;
    ///@}

    /// Base names of the uniforms; null leaves that uniform unset.
    ///@{
    void set_position_uniform_name(const char* name);
    void set_radius_uniform_name(const char* name);
    void set_ambient_uniform_name(const char* name);
    void set_diffuse_uniform_name(const char* name);
    void set_specular_uniform_name(const char* name);
    const char* get_position_uniform_name() const;
    const char* get_radius_uniform_name() const;
    const char* get_ambient_uniform_name() const;
    const char* get_diffuse_uniform_name() const;
    const char* get_specular_uniform_name() const;
    ///@}

    /// Sends the light to the fixed pipeline (with fixed matrices on) and to the
    /// renderer's active program.
    void bind(Renderer* renderer);

private:
    LightData* m_data;
};

} // namespace morva
