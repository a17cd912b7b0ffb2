// SPDX-License-Identifier: MIT
#include "objects_gl_support.h"

#include <morva/shading/texture_mgr.h>

#include <GL/gl.h>
#include <GL/glext.h>

namespace morva_test {

using namespace morva;

// Lighting is computed per vertex. The normal and the position are both taken into model space,
// and the Lambert factor is the clamped cosine between the normal and the direction to light 0's
// position. The pixel colour is the texel times light 0's diffuse colour times that factor, with
// alpha forced to 1 and no ambient or specular term.
const char* const kLitTexturedProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Normal;
in vec4 morva_TexCoord0;
uniform mat4 morva_ModelViewProjectionMatrix;
uniform mat4 morva_ModelMatrix;
uniform vec4 morva_light_position_0;
out vec2 uv;
out float lambert;
void main()
{
  vec4 p = morva_ModelMatrix * morva_Position;
  vec3 n = normalize(mat3(morva_ModelMatrix) * morva_Normal.xyz);
  lambert = max(dot(n, normalize(morva_light_position_0.xyz - p.xyz)), 0.0);
  uv = morva_TexCoord0.xy;
  gl_Position = morva_ModelViewProjectionMatrix * morva_Position;
}
[Pixel_Shader]
#version 150
uniform sampler2D tex0;
uniform vec4 morva_light_diffuse_0;
in vec2 uv;
in float lambert;
out vec4 color;
void main()
{
  color = vec4(texture(tex0, uv).rgb * morva_light_diffuse_0.rgb * lambert, 1.0);
}
)";

// The vertex shader adds each named matrix times the position into one sum that becomes
// gl_Position, so the linker keeps every declared uniform. For example, {"A"} without a viewport
// gives "vec4 s = morva_Position; s += A * morva_Position; gl_Position = s;". The pixel shader
// only writes constant white.
std::string declaring_program(const std::vector<std::string>& mat4_names, bool viewport)
{
    std::string vs = "[Vertex_Shader]\n#version 150\nin vec4 morva_Position;\n";
    std::string sum = "vec4 s = morva_Position;\n";
    for (const std::string& n : mat4_names) {
        vs += "uniform mat4 " + n + ";\n";
        sum += "s += " + n + " * morva_Position;\n";
    }
    if (viewport) {
        vs += "uniform vec4 morva_Viewport;\n";
        sum += "s += morva_Viewport;\n";
    }
    vs += "void main()\n{\n" + sum + "gl_Position = s;\n}\n";
    const std::string ps = "[Pixel_Shader]\n#version 150\nout vec4 c;\nvoid main()\n{\nc = vec4(1.0);\n}\n";
    return vs + ps;
}

// The entry point is looked up on every call. If the lookup fails, the result is -1, the same
// value GL gives for an unknown or inactive name, so callers cannot tell the two cases apart.
int uniform_location(unsigned int program, const char* name)
{
    auto get = reinterpret_cast<PFNGLGETUNIFORMLOCATIONPROC>(gl_proc("glGetUniformLocation"));
    return get ? get(program, name) : -1;
}

std::vector<float> uniform_floats(unsigned int program, const char* name, int count)
{
    // The values are prefilled with -999 so that a read which never happens (no entry point, or no
    // location) gives numbers no test expects, rather than zeros that could pass for a real value.
    std::vector<float> values(static_cast<size_t>(count), -999.0f);
    auto get = reinterpret_cast<PFNGLGETUNIFORMFVPROC>(gl_proc("glGetUniformfv"));
    const int location = uniform_location(program, name);
    if (get && location >= 0) {
        get(program, location, values.data());
    }
    return values;
}

Texture* make_two_colour_texture(Renderer* renderer)
{
    Texture* t = TextureMgr::get()->create_texture_2d(2, 1, PIXEL_FORMAT_RGBA_U8);
    if (!t) {
        return nullptr;
    }
    // The texture holds two texels of four bytes each, matching the 2 x 1 RGBA_U8 size created
    // above.
    const unsigned char pixels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    t->update_pixmap_rgba_u8(pixels);
    // Nearest filtering makes each sample return a single texel, so the two halves stay flat
    // colours with no blend at the seam.
    t->set_filtering_mode(nullptr, SAMPLER_FILTERING_NEAREST);
    TextureMgr::get()->upload_to_renderer(renderer, t, 0);
    return t;
}

Mesh* make_quad() { return fill_quad(new Mesh); }

Mesh* fill_quad(Mesh* mesh)
{
    mesh->alloc_vertex_data(4);
    mesh->alloc_face_data(2, false);
    const float xs[4] = {-0.5f, 0.5f, 0.5f, -0.5f};
    const float ys[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    for (unsigned long i = 0; i < 4; ++i) {
        mesh->set_vertex_position(i, vec4(xs[i], ys[i], 0.0f, 1.0f));
        mesh->set_vertex_normal(i, vec4(0.0f, 0.0f, 1.0f, 0.0f));
        // Each uv is the position plus 0.5. The corner (-0.5, -0.5) gets (0, 0), the corner (0.5,
        // 0.5) gets (1, 1), and u grows with x.
        mesh->set_vertex_uv(i, vec4(xs[i] + 0.5f, ys[i] + 0.5f, 0.0f, 1.0f), 0);
        mesh->set_vertex_color(i, vec4(1.0f, 1.0f, 1.0f, 1.0f));
    }
    // The quad is split along the diagonal from vertex 0 to vertex 2. Vertices 0, 1, 2, 3 run
    // counter-clockwise when seen from +Z, so both triangles also wind counter-clockwise towards a
    // camera on +Z.
    mesh->set_face_indexes(0, 0, 1, 2);
    mesh->set_face_indexes(1, 0, 2, 3);
    return mesh;
}

void setup_camera(Camera& camera, int width, int height)
{
    camera.set_viewport(0, 0, width, height);
    // The aspect ratio is width over height; a height of zero makes this a division by zero.
    camera.set_aspect(static_cast<float>(width) / static_cast<float>(height));
    camera.set_fov(60.0f);
    camera.set_position(vec4(0.0f, 0.0f, 5.0f, 1.0f));
    camera.set_lookat(vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

} // namespace morva_test
