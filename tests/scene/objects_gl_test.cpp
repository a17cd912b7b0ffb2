// SPDX-License-Identifier: MIT
#include "objects_gl_support.h"

#include "support/log_capture.h"

#include <morva/scene/light.h>
#include <morva/scene/object.h>
#include <morva/shading/gpu_program_data.h>
#include <morva/shading/gpu_program_mgr.h>
#include <morva/shading/material.h>
#include <morva/shading/texture_mgr.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <string>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

::testing::AssertionResult floats_near(const float* a, const float* b, int n, float eps = 1e-4f)
{
    // Elements are compared with an absolute tolerance. The check stops at the first element
    // outside eps and reports its index and both values. A count of zero always succeeds.
    for (int i = 0; i < n; ++i) {
        if (std::fabs(a[i] - b[i]) > eps) {
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult floats_near(const float* a, const vec4& b) { return floats_near(a, &b.x, 4); }

// An object placed off the origin, seen by a camera that is not at rest.
struct PlacedScene {
    Camera camera;
    Object object;

    // The scene starts from setup_camera's 60-degree camera and moves the eye to (1, 2, 6), so the
    // view matrix carries both rotation and translation. The object gets a translation, a turn
    // about all three axes and an unequal scale, so every matrix in a product differs and a wrong
    // order of factors changes the result.
    PlacedScene(Renderer* renderer, int width, int height)
    {
        setup_camera(camera, width, height);
        camera.set_position(vec4(1.0f, 2.0f, 6.0f, 1.0f));
        camera.set_lookat(vec4(0.0f, 0.0f, 0.0f, 1.0f));
        // The tests compare the object's automatic uniforms with this camera's matrices, so the
        // camera is bound to the renderer before any object applies them.
        camera.bind(renderer, true, false, true, true, false);
        object.set_position(0.5f, -1.0f, 2.0f);
        object.set_orientation_euler_xyz(10.0f, 20.0f, 30.0f);
        object.set_scale(1.0f, 2.0f, 3.0f);
    }
    // Matrices compose right to left, so the model transform reaches the vertex first. This
    // product is the value expected for morva_ModelViewProjectionMatrix.
    mat4 mvp()
    {
        return camera.get_projection_matrix() * (camera.get_view_matrix() * object.get_transform());
    }
};

class ObjectsGl : public GlTest {};

// The core profile has no fixed-function matrices or lights, so tests in this fixture exercise
// only the program path.
class ObjectsCoreGl : public GlTest {
protected:
    GlWindowOptions options() const override
    {
        GlWindowOptions o;
        o.profile = GlProfile::core;
        return o;
    }
};

// Stands in for the program back end to see what Light::bind asks for.
class UniformRecorder : public RendererOpenGL {
public:
    // The test sets this pointer, which decides whether Light::bind finds an active program to
    // send uniforms to.
    GpuProgramData* gpu_program_get_active_program() override { return active; }
    void gpu_program_set_uniform_4f(GpuProgramData*, const char* name, float x, float, float, float) override
    {
        // Only the name and the x component, truncated to int, are recorded; for example, a
        // position of (9, 0, 0) is recorded as "..._3=9". The expected lists therefore fix which
        // names are sent and in what order, not the full values.
        calls.push_back(std::string(name) + "=" + std::to_string(static_cast<int>(x)));
    }
    void gpu_program_set_uniform_1f(GpuProgramData*, const char* name, float x) override
    {
        calls.push_back(std::string(name) + "=" + std::to_string(static_cast<int>(x)));
    }
    GpuProgramData* active = nullptr;
    std::vector<std::string> calls;
};

} // namespace

// A light with index 2 drives GL_LIGHT2, and its colours are read back from the compatibility
// profile's fixed-function state.
TEST_F(ObjectsGl, FixedFunctionLightAndMaterialColoursReadBack)
{
    Light light;
    light.set_index(2);
    light.set_ambient(0.1f, 0.2f, 0.3f, 1.0f);
    light.set_diffuse(vec4(0.4f, 0.5f, 0.6f, 1.0f));
    light.set_specular(0.7f, 0.8f, 0.9f, 1.0f);
    light.bind(renderer());
    float v[4];
    glGetLightfv(GL_LIGHT2, GL_AMBIENT, v);
    EXPECT_TRUE(floats_near(v, light.get_ambient()));
    glGetLightfv(GL_LIGHT2, GL_DIFFUSE, v);
    EXPECT_TRUE(floats_near(v, light.get_diffuse()));
    glGetLightfv(GL_LIGHT2, GL_SPECULAR, v);
    EXPECT_TRUE(floats_near(v, light.get_specular()));
    // Light 0 was not touched.
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, v);
    // The default ambient colour of every fixed-function light is (0, 0, 0, 1), so matching it
    // shows that binding light 2 left light 0 alone.
    const float gl_default[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(floats_near(v, gl_default, 4));

    Material m;
    m.set_ambient(0.05f, 0.1f, 0.15f, 1.0f);
    m.set_diffuse(0.2f, 0.25f, 0.3f, 1.0f);
    m.set_specular(0.35f, 0.4f, 0.45f, 1.0f);
    m.set_shininess(42.0f);
    m.bind(renderer()); // fixed colours off: nothing sent
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, v);
    // This check relies on the default front diffuse colour, (0.8, 0.8, 0.8, 1), differing from
    // the material's (0.2, 0.25, 0.3, 1).
    EXPECT_FALSE(floats_near(v, m.get_diffuse()));
    m.set_use_fixed_material_colors_state(true);
    m.bind(renderer());
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        glGetMaterialfv(face, GL_AMBIENT, v);
        EXPECT_TRUE(floats_near(v, m.get_ambient()));
        glGetMaterialfv(face, GL_DIFFUSE, v);
        EXPECT_TRUE(floats_near(v, m.get_diffuse()));
        glGetMaterialfv(face, GL_SPECULAR, v);
        EXPECT_TRUE(floats_near(v, m.get_specular()));
        glGetMaterialfv(face, GL_SHININESS, v);
        EXPECT_FLOAT_EQ(v[0], 42.0f);
    }
    m.unbind(renderer());
    // The GL error flag stays set until it is read, so this one check covers every call above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The GpuProgramData here is initialised without a linked program, so the test sees only which
// uniforms the object records, not anything sent to GL.
TEST_F(ObjectsGl, AutomaticUniformsRecordOnlyTheNamedOnes)
{
    PlacedScene scene(renderer(), 64, 64);
    GpuProgramData data;
    ASSERT_TRUE(data.init_data());
    // Setting a matrix uniform's name to null switches that uniform off; the model-view-projection
    // matrix and the viewport keep their names.
    data.set_model_matrix_uniform_name(nullptr);
    data.set_view_matrix_uniform_name(nullptr);
    data.set_projection_matrix_uniform_name(nullptr);
    data.set_model_view_matrix_uniform_name(nullptr);
    data.set_view_projection_matrix_uniform_name(nullptr);
    scene.object.render_apply_automatic_uniforms(renderer(), &data, false);

    const GpuProgramUniform* mvp = data.find_uniform("morva_ModelViewProjectionMatrix");
    ASSERT_NE(mvp, nullptr);
    EXPECT_TRUE(floats_near(mvp->value_mat4.m, scene.mvp().m, 16));
    const GpuProgramUniform* viewport = data.find_uniform("morva_Viewport");
    ASSERT_NE(viewport, nullptr);
    // The viewport comes from setup_camera(camera, 64, 64): origin (0, 0), size 64 by 64.
    const float expected_viewport[4] = {0.0f, 0.0f, 64.0f, 64.0f};
    EXPECT_TRUE(floats_near(&viewport->value_f.x, expected_viewport, 4));
    for (const char* off : {"morva_ModelMatrix", "morva_ViewMatrix", "morva_ProjectionMatrix",
                            "morva_ModelViewMatrix", "morva_ViewProjectionMatrix"}) {
        EXPECT_EQ(data.find_uniform(off), nullptr) << off;
    }

    // With every name present, each gets its own product.
    GpuProgramData all;
    ASSERT_TRUE(all.init_data());
    scene.object.render_apply_automatic_uniforms(renderer(), &all, false);
    const mat4 m = scene.object.get_transform();
    const mat4 v = scene.camera.get_view_matrix();
    const mat4 p = scene.camera.get_projection_matrix();
    EXPECT_TRUE(floats_near(all.find_uniform("morva_ModelMatrix")->value_mat4.m, m.m, 16));
    EXPECT_TRUE(floats_near(all.find_uniform("morva_ViewMatrix")->value_mat4.m, v.m, 16));
    EXPECT_TRUE(floats_near(all.find_uniform("morva_ProjectionMatrix")->value_mat4.m, p.m, 16));
    // The products are built view times model and projection times view, in that order; swapping
    // the factors would give different matrices for this scene.
    EXPECT_TRUE(floats_near(all.find_uniform("morva_ModelViewMatrix")->value_mat4.m, (v * m).m, 16));
    EXPECT_TRUE(floats_near(all.find_uniform("morva_ViewProjectionMatrix")->value_mat4.m, (p * v).m, 16));
    EXPECT_TRUE(
        floats_near(all.find_uniform("morva_ModelViewProjectionMatrix")->value_mat4.m, (p * v * m).m, 16));
}

TEST_F(ObjectsGl, FixedPathLoadsProjectionAndModelView)
{
    PlacedScene scene(renderer(), 64, 64);
    // With no program data, the object falls back to the fixed path. The projection is loaded
    // alone and the model-view matrix is view times model.
    scene.object.render_apply_automatic_uniforms(renderer(), nullptr, false);
    float proj[16], mv[16];
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    EXPECT_TRUE(floats_near(proj, scene.camera.get_projection_matrix().m, 16));
    const mat4 expected = scene.camera.get_view_matrix() * scene.object.get_transform();
    EXPECT_TRUE(floats_near(mv, expected.m, 16));
}

// This program is linked for real. It declares the model-view-projection matrix, the model matrix
// and the viewport, and none of the other automatic uniforms.
TEST_F(ObjectsCoreGl, ProgramReceivesExactlyTheAutomaticUniformsItDeclares)
{
    PlacedScene scene(renderer(), 64, 64);
    const std::string text =
        declaring_program({"morva_ModelViewProjectionMatrix", "morva_ModelMatrix"}, true);
    GpuProgram* program = GpuProgramMgr::get()->create_gpu_program_from_memory(renderer(), text.c_str(),
                                                                               text.size(), "declaring");
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->is_valid()) << program->get_shader_error_messages();
    GpuProgramData* data = program->get_data_ptr();
    // The model matrix is declared by the shader but switched off by name.
    data->set_model_matrix_uniform_name(nullptr);
    ASSERT_TRUE(program->bind(renderer()));
    scene.object.render_apply_automatic_uniforms(renderer(), data, false);
    // Recorded values reach the linked program only through this call, which comes after both
    // binding the program and applying the object's uniforms.
    renderer()->gpu_program_bind_uniforms(data);

    const unsigned int id = data->program_id;
    const std::vector<float> mvp = uniform_floats(id, "morva_ModelViewProjectionMatrix", 16);
    EXPECT_TRUE(floats_near(mvp.data(), scene.mvp().m, 16));
    const std::vector<float> viewport = uniform_floats(id, "morva_Viewport", 4);
    const float expected_viewport[4] = {0.0f, 0.0f, 64.0f, 64.0f};
    EXPECT_TRUE(floats_near(viewport.data(), expected_viewport, 4));
    const std::vector<float> model = uniform_floats(id, "morva_ModelMatrix", 16);
    // GLSL uniforms start at zero after linking, so an all-zero model matrix shows that nothing
    // was sent under the name that was switched off.
    const std::vector<float> zero(16, 0.0f);
    EXPECT_TRUE(floats_near(model.data(), zero.data(), 16));
    // Names the shader never declares have no location, so the engine's values for them cannot
    // have reached the program.
    for (const char* undeclared : {"morva_ViewMatrix", "morva_ProjectionMatrix", "morva_ModelViewMatrix"}) {
        EXPECT_EQ(uniform_location(id, undeclared), -1) << undeclared;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    program->unbind(renderer());
}

TEST_F(ObjectsCoreGl, LightUniformsCarryTheIndexSuffix)
{
    // Using indices 0 and 3 shows that the suffix follows the light's index rather than always
    // being "_0".
    for (unsigned int index : {0u, 3u}) {
        const std::string s = "_" + std::to_string(index);
        // Every light uniform feeds gl_Position so that the linker keeps them all. Each name is
        // the base name plus "_" and the light's index, for example "morva_light_radius_3".
        const std::string text =
            "[Vertex_Shader]\n#version 150\nin vec4 morva_Position;\n"
            "uniform vec4 morva_light_position" +
            s +
            ";\n"
            "uniform float morva_light_radius" +
            s +
            ";\n"
            "uniform vec4 morva_light_ambient" +
            s +
            ";\n"
            "uniform vec4 morva_light_diffuse" +
            s +
            ";\n"
            "uniform vec4 morva_light_specular" +
            s +
            ";\n"
            "void main()\n{\ngl_Position = morva_Position + morva_light_position" +
            s + " * morva_light_radius" + s + " + morva_light_ambient" + s + " + morva_light_diffuse" + s +
            " + morva_light_specular" + s +
            ";\n}\n[Pixel_Shader]\n#version 150\nout vec4 c;\nvoid main()\n{\nc = vec4(1.0);\n}\n";
        GpuProgram* program = GpuProgramMgr::get()->create_gpu_program_from_memory(renderer(), text.c_str(),
                                                                                   text.size(), "light");
        ASSERT_NE(program, nullptr);
        ASSERT_TRUE(program->is_valid()) << program->get_shader_error_messages();
        ASSERT_TRUE(program->bind(renderer()));
        Light light;
        light.set_opengl_2_3_rendering_states(false, nullptr); // no fixed-function lights on this profile
        light.set_index(index);
        light.set_position(1.0f, 2.0f, 3.0f);
        light.set_radius(7.0f);
        light.set_ambient(0.1f, 0.2f, 0.3f, 0.4f);
        light.set_diffuse(0.5f, 0.6f, 0.7f, 0.8f);
        light.set_specular(0.9f, 1.0f, 0.0f, 0.5f);
        light.bind(renderer());
        const unsigned int id = program->get_data_ptr()->program_id;
        // The position is set with three components and reads back with w = 1.
        const float position[4] = {1.0f, 2.0f, 3.0f, 1.0f};
        EXPECT_TRUE(
            floats_near(uniform_floats(id, ("morva_light_position" + s).c_str(), 4).data(), position, 4));
        EXPECT_FLOAT_EQ(uniform_floats(id, ("morva_light_radius" + s).c_str(), 1)[0], 7.0f);
        EXPECT_TRUE(floats_near(uniform_floats(id, ("morva_light_ambient" + s).c_str(), 4).data(),
                                light.get_ambient()));
        EXPECT_TRUE(floats_near(uniform_floats(id, ("morva_light_diffuse" + s).c_str(), 4).data(),
                                light.get_diffuse()));
        EXPECT_TRUE(floats_near(uniform_floats(id, ("morva_light_specular" + s).c_str(), 4).data(),
                                light.get_specular()));

        // An unset base name is skipped.
        light.set_radius_uniform_name(nullptr);
        light.set_radius(99.0f);
        light.bind(renderer());
        // A uniform keeps its last value until it is set again, so 7 remaining shows that 99 was
        // never sent.
        EXPECT_FLOAT_EQ(uniform_floats(id, ("morva_light_radius" + s).c_str(), 1)[0], 7.0f);
        program->unbind(renderer());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(ObjectsGl, LightBindSkipsNamesThatDoNotFitWithAWarning)
{
    LogCapture log;
    UniformRecorder recorder;
    GpuProgramData active;
    recorder.active = &active;
    Light light;
    light.set_use_fixed_mvp_matrices_state(false, nullptr);
    light.set_index(3);
    light.set_radius(5.0f);
    light.set_position(9.0f, 0.0f, 0.0f);
    light.set_ambient_uniform_name(std::string(125, 'a').c_str()); // "_3" makes 127: fits
    light.set_diffuse_uniform_name(std::string(126, 'd').c_str()); // 128 with the suffix: does not
    light.set_specular_uniform_name(nullptr);
    light.bind(&recorder);
    // Three names are expected. Position and radius go out under their default names, and the
    // 125-character ambient name is kept, its red component truncating to 0. The diffuse name is
    // dropped for being too long and the specular name is null, so neither produces a call.
    const std::vector<std::string> expected = {"morva_light_position_3=9", "morva_light_radius_3=5",
                                               std::string(125, 'a') + "_3=0"};
    EXPECT_EQ(recorder.calls, expected);
    // Only the overlong diffuse name should warn; the null specular name is skipped without a
    // warning.
    size_t warnings = 0;
    for (const std::string& e : log.entries()) {
        warnings += e.find("morva::Light::bind()") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1u);

    // No active program: no uniforms at all.
    recorder.active = nullptr;
    // The list is cleared so the second bind is judged only on the calls it makes itself.
    recorder.calls.clear();
    light.bind(&recorder);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(ObjectsGl, MaterialBindsItsTexturesOnConsecutiveUnits)
{
    Material m;
    std::vector<Texture*> textures;
    for (int i = 0; i < 3; ++i) {
        Texture* t = make_two_colour_texture(renderer());
        ASSERT_NE(t, nullptr);
        // A non-zero texture id shows that the upload created a GL texture object.
        ASSERT_NE(t->get_data_ptr()->texture_id, 0u) << "texture " << i << " not uploaded";
        m.add_texture(t);
        textures.push_back(t);
    }
    // With an offset of 2, the material's three textures go to units 2, 3 and 4 in the order they
    // were added.
    m.set_texture_unit_offset(2);
    m.bind(renderer());
    // Each query makes that unit active as a side effect, so the active unit is left at whichever
    // unit was checked last.
    auto bound_on = [](int unit) {
        auto active = reinterpret_cast<PFNGLACTIVETEXTUREPROC>(gl_proc("glActiveTexture"));
        active(GL_TEXTURE0 + unit);
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return static_cast<unsigned int>(name);
    };
    // Units 1 and 5, on either side of the range, must stay empty.
    EXPECT_EQ(bound_on(1), 0u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bound_on(2 + i), textures[i]->get_data_ptr()->texture_id) << "unit " << 2 + i;
    }
    EXPECT_EQ(bound_on(5), 0u);
    m.unbind(renderer());
    for (int unit = 2; unit < 5; ++unit) {
        EXPECT_EQ(bound_on(unit), 0u) << "unit " << unit;
    }
    // The textures are removed from the material before the manager releases every texture.
    m.remove_all_textures();
    TextureMgr::get()->release_all_textures(renderer(), nullptr);
}
