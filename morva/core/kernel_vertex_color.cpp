// SPDX-License-Identifier: MIT
// CPU lighting of one mesh vertex.
#include <morva/core/kernel.h>

#include <morva/geometry/vertex.h>
#include <morva/math/mat4.h>
#include <morva/math/vec.h>
#include <morva/scene/light.h>
#include <morva/scene/object.h>
#include <morva/shading/material.h>

#include <algorithm>
#include <cmath>

namespace morva {

namespace {

// A NaN input comes out as 0, since std::max(0, NaN) returns its first argument.
float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// 1 at the light, falling linearly to 0 at its radius. A light of radius 0
// reaches only what lies exactly at its position.
float attenuation(float distance, float radius)
{
    // Radius 0 is handled on its own, so there is no division by zero.
    if (radius == 0.0f)
        return distance == 0.0f ? 1.0f : 0.0f;
    // With radius 10 and distance 2.5 the factor is 1 - 0.25 = 0.75, and any distance of 10 or
    // more gives 0.
    return clamp01(1.0f - distance * (1.0f / radius));
}

// Returns 0 for a null object or a missing vertex, leaving color_out untouched, and 1 otherwise. A
// null light or material counts as white.
int vertex_color(Object* obj, const mat4* transform, unsigned long vertex_index, vec4& color_out,
                 Material* mat, Light* light, const vec4* light_position, bool clamp)
{
    if (!obj)
        return 0;
    const Vertex* v = obj->get_vertex(vertex_index);
    if (!v)
        return 0;
    const vec4 vc = v->color;
    float ndotl = 1.0f;
    float att = 1.0f;
    vec4 la(1.0f, 1.0f, 1.0f, 1.0f);
    vec4 ld(1.0f, 1.0f, 1.0f, 1.0f);
    if (light) {
        la = light->get_ambient();
        ld = light->get_diffuse();
        // The v1 entry passes null here, so the object's absolute transform and the light's
        // absolute position are used. The v2 entry supplies both.
        const mat4 t = transform ? *transform : obj->get_absolute_transform();
        const vec4 p = t * v->position;
        const vec4 lp = light_position ? *light_position : light->get_absolute_position();
        vec4 d(p.x - lp.x, p.y - lp.y, p.z - lp.z, p.w - lp.w);
        att = attenuation(std::sqrt(d.dot(d)), light->get_radius());
        d.normalize();
        vec4 n = t * v->normal;
        n.normalize();
        // ndotl is the cosine between the normal and the direction toward the light. It is not
        // clamped, so a vertex facing away gets negative diffuse that subtracts from the ambient
        // term.
        ndotl = n.dot(vec4(-d.x, -d.y, -d.z, -d.w));
    }
    vec4 ma(1.0f, 1.0f, 1.0f, 1.0f);
    vec4 md(1.0f, 1.0f, 1.0f, 1.0f);
    if (mat) {
        ma = mat->get_ambient();
        md = mat->get_diffuse();
    }
    // The result is (vc·ma·la + md·ld·ndotl)·att. With no light and no material this is vc +
    // (1,1,1,1), which clamping turns into all ones.
    const vec4 a = (vc * ma) * la;
    const vec4 diffuse = (md * ld) * ndotl;
    vec4 c(a.x + diffuse.x, a.y + diffuse.y, a.z + diffuse.z, a.w + diffuse.w);
    c = vec4(c.x * att, c.y * att, c.z * att, c.w * att);
    // Alpha is clamped along with the colour channels.
    if (clamp)
        c = vec4(clamp01(c.x), clamp01(c.y), clamp01(c.z), clamp01(c.w));
    color_out = c;
    return 1;
}

} // namespace

int Kernel::compute_object_vertex_color(Object* obj, unsigned long vertex_index, vec4& color_out,
                                        Material* mat, Light* light, bool clamp)
{
    return vertex_color(obj, nullptr, vertex_index, color_out, mat, light, nullptr, clamp);
}

int Kernel::compute_object_vertex_color_v2(Object* obj, const mat4& transform, unsigned long vertex_index,
                                           vec4& color_out, Material* mat, Light* light,
                                           const vec4& light_position, bool clamp)
{
    return vertex_color(obj, &transform, vertex_index, color_out, mat, light, &light_position, clamp);
}

} // namespace morva
