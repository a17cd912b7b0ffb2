// SPDX-License-Identifier: MIT
// A textured glTF model (BoxTextured, its texture inside the .glb) loaded
// and drawn with a small textured program of the test's
// own, against its reference image.
#include "support/gl_fixture.h"
#include "support/image_compare.h"

#include <morva/geometry/mesh.h>
#include <morva/loaders/loader3d_gltf.h>
#include <morva/scene/camera.h>
#include <morva/scene/model.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_mgr.h>
#include <morva/shading/image_codec_stb.h>
#include <morva/shading/material.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

const char* const kModelDir = "/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/";

// The base colour texture, dimmed by a fixed light from the upper right.
const char* const kTexturedProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Normal;
in vec4 morva_TexCoord0;
uniform mat4 morva_ModelViewProjectionMatrix;
uniform mat4 morva_ModelMatrix;
out vec2 uv;
out float light;
void main()
{
  vec3 n = normalize(mat3(morva_ModelMatrix) * morva_Normal.xyz);
  light = 0.35 + 0.65 * max(dot(n, normalize(vec3(0.4, 0.7, 0.6))), 0.0);
  uv = vec2(morva_TexCoord0.x, 1.0 - morva_TexCoord0.y);
  gl_Position = morva_ModelViewProjectionMatrix * morva_Position;
}
[Pixel_Shader]
#version 150
uniform sampler2D tex0;
in vec2 uv;
in float light;
out vec4 color;
void main()
{
  color = vec4(texture(tex0, uv).rgb * light, 1.0);
}
)";

class GltfView : public GlTest {
protected:
    GlWindowOptions options() const override
    {
        GlWindowOptions o;
        o.width = 128;
        o.height = 128;
        o.profile = GlProfile::core;
        return o;
    }
};

std::vector<Mesh*> meshes_of(Node* root)
{
    std::vector<Mesh*> out;
    std::vector<Node*> stack = {root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (Mesh* m = dynamic_cast<Mesh*>(n))
            out.push_back(m);
        for (unsigned long i = 0; i < n->get_num_children(); ++i)
            stack.push_back(n->get_child(i));
    }
    return out;
}

TEST_F(GltfView, BoxTexturedLooksLikeItsReferenceImage)
{
    TextureMgr::get()->register_image_codec_plugin(new ImageCodecStb);
    Loader3D_glTF loader;
    loader.set_model_dir(kModelDir);
    Model* model = new Model;
    ASSERT_TRUE(loader.load_from_file(model, "BoxTextured.glb"));
    GpuProgram* program = GpuProgramMgr::get()->create_gpu_program_from_memory(
        renderer(), kTexturedProgram, std::strlen(kTexturedProgram), "gltf_textured");
    ASSERT_TRUE(program && program->is_valid()) << (program ? program->get_shader_error_messages() : "");
    const std::vector<Mesh*> meshes = meshes_of(model);
    ASSERT_EQ(meshes.size(), 1u);
    Material* material = meshes[0]->get_material_by_index(0);
    ASSERT_TRUE(material && material->get_num_textures() == 1);
    material->set_gpu_program(program);
    // The loader decodes the file's pictures on the CPU; the call a host
    // makes for any model's textures puts them on the renderer.
    model->async_texture_loading_process_all_materials(renderer(), kModelDir, PIXEL_FORMAT_UNKNOWN, false, model);
    ASSERT_NE(material->get_texture_by_index(0)->get_renderer_id(), 0);
    model->set_opengl_2_3_rendering_states(false, model);

    Camera camera;
    camera.set_viewport(0, 0, 128, 128);
    camera.set_aspect(1.0f);
    camera.set_fov(45.0f);
    camera.set_position(vec4(1.6f, 1.3f, 2.2f, 1.0f));
    camera.set_lookat(vec4(0.0f, 0.0f, 0.0f, 1.0f));
    renderer()->set_depth_test_state(true);
    camera.bind(renderer(), true, false, true, true, false);
    renderer()->clear_color_depth_buffers(0.1f, 0.1f, 0.2f, 1.0f, 1.0f);
    program->bind(renderer());
    // Each child once (Model::render would walk them twice).
    model->Object::render(renderer(), nullptr);
    program->unbind(renderer());
    renderer()->finish_pipeline();

    const RgbaImage picture = read_framebuffer(0, 0, 128, 128);
    EXPECT_TRUE(matches_reference("gltf_box_textured", picture));
    // The box covers the centre, in the texture's colours rather than the
    // clear colour.
    const Rgba centre = read_pixel(64, 64);
    EXPECT_FALSE(pixel_near(centre, {26, 26, 51, 255}, 8)) << centre;

    model->release(renderer(), nullptr);
    GpuProgramMgr::get()->release_all_resources(renderer(), nullptr);
    TextureMgr::get()->release_all_textures(renderer(), nullptr);
    TextureMgr::get()->unregister_all_image_codec_plugins();
}

} // namespace
