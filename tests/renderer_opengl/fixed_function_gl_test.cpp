// SPDX-License-Identifier: MIT
#include "support/gl_fixture.h"

#include <morva/math/mat4.h>
#include <morva/renderer_opengl/render_target.h>
#include <morva/shading/gpu_program_data.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

using namespace morva;
using namespace morva_test;

namespace {

// Fixed-function helpers and shadow-map pass states, read back with glGet
// on the compatibility profile.
class FixedFunctionTest : public GlTest {};

// Starts from a default mat4, which the identity checks below treat as the identity. It writes x,
// y and z into elements 12 to 14, the translation column in OpenGL's column-major layout.
mat4 translation(float x, float y, float z)
{
    mat4 m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// glGetFloatv writes all 16 floats in the same column-major order as mat4's storage.
mat4 read_matrix(GLenum which)
{
    mat4 m;
    glGetFloatv(which, m.m);
    return m;
}

::testing::AssertionResult same_matrix(const mat4& a, const mat4& b)
{
    // Elements may differ by at most 1e-5. The first element past that is reported with its index
    // and both values.
    for (int i = 0; i < 16; ++i) {
        if (std::abs(a.m[i] - b.m[i]) > 1e-5f) {
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
        }
    }
    return ::testing::AssertionSuccess();
}

GLint get_int(GLenum what)
{
    GLint v = -1;
    glGetIntegerv(what, &v);
    return v;
}

TEST_F(FixedFunctionTest, MatrixLoadsMultiplyViewByModel)
{
    mat4 view = translation(1, 2, 3);
    mat4 model;
    model.m[0] = 2.0f; // scale x
    mat4 texture = translation(0.5f, 0, 0);
    // Null matrices are skipped, and view and model are combined as view × model into the
    // modelview matrix. The matrix mode is left on the last matrix loaded: modelview here, texture
    // after the next call.
    renderer()->gl2_matrix_load(nullptr, view.m, model.m, nullptr);
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_TRUE(same_matrix(read_matrix(GL_MODELVIEW_MATRIX), view * model));

    mat4 projection = translation(0, 0, -1);
    renderer()->gl2_matrix_load(projection.m, nullptr, nullptr, texture.m);
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_TEXTURE);
    EXPECT_TRUE(same_matrix(read_matrix(GL_PROJECTION_MATRIX), projection));
    EXPECT_TRUE(same_matrix(read_matrix(GL_TEXTURE_MATRIX), texture));
    EXPECT_TRUE(same_matrix(read_matrix(GL_MODELVIEW_MATRIX), view * model)) << "untouched";

    // The flags pick projection, modelview and texture in that order, as the checks show. Only the
    // first and third are reset.
    renderer()->gl2_matrix_load_identity(true, false, true);
    EXPECT_TRUE(same_matrix(read_matrix(GL_PROJECTION_MATRIX), mat4()));
    EXPECT_TRUE(same_matrix(read_matrix(GL_TEXTURE_MATRIX), mat4()));
    EXPECT_TRUE(same_matrix(read_matrix(GL_MODELVIEW_MATRIX), view * model));
}

TEST_F(FixedFunctionTest, LightAndMaterialColours)
{
    const vec4 ambient(0.1f, 0.2f, 0.3f, 1.0f), diffuse(0.4f, 0.5f, 0.6f, 1.0f),
        specular(0.7f, 0.8f, 0.9f, 1.0f);
    // Light index 2 addresses GL_LIGHT2.
    renderer()->light_set_colors(2, ambient, diffuse, specular);
    // The colours are passed in a shuffled order so that each slot can be told apart. The first
    // argument lands in GL_AMBIENT and the third in GL_SPECULAR on both faces, with shininess 17.
    renderer()->material_set_colors(specular, ambient, diffuse, 17.0f);
    struct Case {
        GLenum name;
        vec4 expected;
    };
    for (const Case& c :
         {Case{GL_AMBIENT, ambient}, Case{GL_DIFFUSE, diffuse}, Case{GL_SPECULAR, specular}}) {
        GLfloat got[4] = {};
        glGetLightfv(GL_LIGHT2, c.name, got);
        EXPECT_FLOAT_EQ(got[0], c.expected.x);
        EXPECT_FLOAT_EQ(got[2], c.expected.z);
    }
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        GLfloat got[4] = {};
        glGetMaterialfv(face, GL_AMBIENT, got);
        EXPECT_FLOAT_EQ(got[1], specular.y);
        glGetMaterialfv(face, GL_SPECULAR, got);
        EXPECT_FLOAT_EQ(got[1], diffuse.y);
        glGetMaterialfv(face, GL_SHININESS, got);
        EXPECT_FLOAT_EQ(got[0], 17.0f);
    }
}

TEST_F(FixedFunctionTest, DepthPassStatesAndBackAgain)
{
    // Blending is switched on first, so that turning it off can be attributed to the z-pass call.
    glEnable(GL_BLEND);
    renderer()->shadow_mapping_enable_zpass_states();
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_FALSE(mask[0] || mask[1] || mask[2] || mask[3]);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(get_int(GL_CULL_FACE_MODE), GL_BACK);
    GLboolean depth_mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    EXPECT_TRUE(depth_mask);
    GLfloat depth = 0;
    glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // Reading 1.0 at (5,5) proves the z-pass setup cleared the depth buffer.
    EXPECT_FLOAT_EQ(depth, 1.0f) << "the pass starts from a cleared depth buffer";

    renderer()->shadow_mapping_disable_zpass_states();
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
    // Disabling restores full colour writes and GL_LESS, and culling is switched off again.
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(FixedFunctionTest, LightPassComparesAgainstTheDepthTexture)
{
    RenderTarget* rt = renderer()->create_render_target();
    // A 16×16 target with a depth texture, which is the texture the light pass compares against.
    ASSERT_EQ(rt->create_target_depth(16, 16, false, false), 1);
    const unsigned depth_texture = rt->get_depth_tex_id_opengl();
    ASSERT_NE(depth_texture, 0u);

    mat4 light_projection = translation(0, 0, -2);
    mat4 light_view = translation(1, 0, 0);
    mat4 camera_view = translation(0, 3, 0);
    // The camera view is a translation by (0,3,0). Its inverse, a translation by (0,-3,0), ends
    // the expected product below.
    renderer()->set_view_matrix(camera_view, false);
    GpuProgramData program;
    // Texture unit 3 becomes active and the depth texture is bound on it. GL_EQUAL with depth
    // writes off limits the lighting pass to the surfaces the depth pass kept.
    renderer()->shadow_mapping_prepare_light_pass(rt, 3, light_projection, light_view, &program);
    EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), static_cast<GLint>(depth_texture));
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &value);
    EXPECT_EQ(value, GL_COMPARE_R_TO_TEXTURE);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, &value);
    EXPECT_EQ(value, GL_LUMINANCE);
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_EQUAL);
    GLboolean depth_mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    EXPECT_FALSE(depth_mask);

    // Bias x light projection x light view x inverse(camera view).
    const mat4 bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1);
    const mat4 expected = bias * light_projection * light_view * translation(0, -3, 0);
    // The product is stored as the program's morva_TextureMatrix uniform.
    GpuProgramUniform* recorded = program.find_uniform("morva_TextureMatrix");
    ASSERT_NE(recorded, nullptr);
    EXPECT_TRUE(same_matrix(recorded->value_mat4, expected));

    // Without a program the texture is configured all the same.
    glBindTexture(GL_TEXTURE_2D, 0);
    renderer()->shadow_mapping_prepare_light_pass(rt, 1, light_projection, light_view, nullptr);
    EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), static_cast<GLint>(depth_texture));

    // Finishing turns off depth comparison, goes back to GL_LEQUAL and turns depth writes back on.
    renderer()->shadow_mapping_finish_light_pass(rt, 1);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &value);
    EXPECT_EQ(value, GL_NONE);
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_LEQUAL);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    EXPECT_TRUE(depth_mask);

    // A null target changes nothing.
    glDepthFunc(GL_GREATER);
    renderer()->shadow_mapping_prepare_light_pass(nullptr, 0, light_projection, light_view, &program);
    renderer()->shadow_mapping_finish_light_pass(nullptr, 0);
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_GREATER);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    renderer()->kill_render_target(rt);
}

} // namespace
