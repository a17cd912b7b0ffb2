// SPDX-License-Identifier: MIT
#include "support/bmp_file.h"
#include "support/gl_fixture.h"
#include "support/temp_dir.h"

#include <morva/scene/camera.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_mgr.h>
#include <morva/shading/image_codec_stb.h>
#include <morva/shading/skybox.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

// One colour per face, in CUBEMAP_FACE order: +x, -x, +y, -y, +z, -z.
const Rgba kFaceColours[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                              {255, 255, 0, 255}, {255, 0, 255, 255}, {0, 255, 255, 255}};
const Rgba kBlack{0, 0, 0, 255};
// Index of the -z face in kFaceColours; the camera looks along -z, so this face fills the view.
constexpr int kFaceNegativeZ = 5;

// Both host programs output a constant orange; 0.5 becomes about 128 in an 8-bit buffer, which is
// why the test compares against 128 within 2.
const char* const kHostProgramCore = "[Vertex_Shader]\n#version 150\nin vec4 morva_Position;\n"
                                     "void main() { gl_Position = morva_Position; }\n"
                                     "[Pixel_Shader]\n#version 150\nout vec4 c;\n"
                                     "void main() { c = vec4(1.0, 0.5, 0.0, 1.0); }\n";
const char* const kHostProgramGl2 = "[Vertex_Shader]\n#version 120\n"
                                    "void main() { gl_Position = gl_Vertex; }\n"
                                    "[Pixel_Shader]\n#version 120\n"
                                    "void main() { gl_FragColor = vec4(1.0, 0.5, 0.0, 1.0); }\n";

// A skybox drawn through the path of the profile: the built-in OpenGL 2
// program with client arrays on the compatibility profile, the OpenGL 3
// one with generic attributes on the core profile. The camera sits at the
// origin looking along -z with a 90 degree field of view.
class SkyboxPixels : public GlProfileTest {
protected:
    // Writes six 4x4 one-colour bitmaps in face order and points a 64x64 camera with a 90 degree
    // field of view down -z from the origin.
    void SetUp() override
    {
        GlProfileTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(TextureMgr::get()->register_image_codec_plugin(new ImageCodecStb));
        for (int face = 0; face < 6; ++face) {
            const Rgba& c = kFaceColours[face];
            paths.push_back(dir.path() + "/face" + std::to_string(face) + ".bmp");
            ASSERT_TRUE(write_bmp(paths.back(), 4, 4, c.r, c.g, c.b));
        }
        camera.set_viewport(0, 0, 64, 64);
        camera.set_aspect(1.0f);
        camera.set_fov(90.0f);
        camera.set_position(vec4(0.0f, 0.0f, 0.0f, 1.0f));
        camera.set_lookat(vec4(0.0f, 0.0f, -1.0f, 1.0f));
        sky = new Skybox;
        sky->add_ref();
        // The flag is true only on the compatibility profile, which selects the path the class
        // comment describes for each profile.
        sky->set_opengl_2_3_rendering_states(!core(), nullptr);
    }

    // sky is null when a test has already released it itself. Releasing the built-in programs here
    // means the next test, possibly on the other profile, starts with none, which the nullptr
    // checks on built_in_program depend on.
    void TearDown() override
    {
        if (sky) {
            sky->release(renderer(), nullptr);
        }
        GpuProgramMgr::get()->release_all_resources(renderer(), nullptr);
        TextureMgr::get()->stop(renderer());
        GlProfileTest::TearDown();
    }

    bool core() const { return profile() == GlProfile::core; }

    bool load_faces()
    {
        // The pointers stay valid only while paths is unchanged, so tests that edit paths must
        // call load_faces again.
        const char* p[6];
        for (int i = 0; i < 6; ++i) {
            p[i] = paths[static_cast<size_t>(i)].c_str();
        }
        return sky->load_all_faces_from_files(renderer(), p, PIXEL_FORMAT_RGB_U8);
    }

    void draw()
    {
        camera.bind(renderer(), true, false, true, true, !core());
        // Clears to black with depth 1, so any pixel the sky does not cover reads kBlack and its
        // depth reads 1.
        renderer()->clear_color_depth_buffers(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        sky->render(renderer(), nullptr);
        // Finishing the pipeline makes the following pixel reads see the whole frame.
        renderer()->finish_pipeline();
    }

    // Finds the built-in program by its profile's name; it is null until a draw has created it.
    GpuProgram* built_in_program()
    {
        const char* name = core() ? "morva_skybox_gl3_prog" : "morva_skybox_gl2_prog";
        return static_cast<GpuProgram*>(GpuProgramMgr::get()->get_resource(name));
    }

    TempDir dir;
    std::vector<std::string> paths;
    Camera camera;
    Skybox* sky = nullptr;
};

TEST_P(SkyboxPixels, ShowsTheFaceAheadAndTheNeighbourAfterAYaw)
{
    ASSERT_TRUE(load_faces());
    draw();
    // The central 48x48 block (8 to 56) must be all the -z colour.
    EXPECT_TRUE(all_pixels_near(read_pixels(8, 8, 48, 48), kFaceColours[kFaceNegativeZ], 2));
    ASSERT_NE(built_in_program(), nullptr);
    EXPECT_TRUE(built_in_program()->is_valid()) << built_in_program()->get_shader_error_messages();
    EXPECT_EQ(sky->get_cubemap_gpu_program(), built_in_program());

    // The test does not assume which way a 90 degree yaw turns; it picks the expected face from
    // the sign of view.x afterwards.
    camera.set_yaw(90.0f);
    const vec4 view = camera.get_view_vector();
    ASSERT_GT(std::fabs(view.x), 0.99f);
    draw();
    // Seen from inside, x is mirrored: looking along -x shows the +x face.
    const Rgba expected = view.x < 0.0f ? kFaceColours[0] : kFaceColours[1];
    EXPECT_TRUE(all_pixels_near(read_pixels(24, 24, 16, 16), expected, 2));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(SkyboxPixels, UpAndDownShowTheYFaces)
{
    ASSERT_TRUE(load_faces());
    // With the view along +y, the default up vector would be parallel to it, so -z is used as up.
    // The same up vector also works for looking down.
    camera.set_up(vec4(0.0f, 0.0f, -1.0f, 0.0f));
    camera.set_lookat(vec4(0.0f, 1.0f, 0.0f, 1.0f));
    draw();
    // Index 2 is +y and index 3 is -y in face order.
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kFaceColours[2], 2));
    camera.set_lookat(vec4(0.0f, -1.0f, 0.0f, 1.0f));
    draw();
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kFaceColours[3], 2));
}

// The sky must depend only on view direction: both look-at points are offset (1, 0.5, -1) from
// their positions, so only the position differs between the two frames.
TEST_P(SkyboxPixels, TranslatedCameraSeesTheSameSky)
{
    ASSERT_TRUE(load_faces());
    camera.set_lookat(vec4(1.0f, 0.5f, -1.0f, 1.0f)); // a corner of several faces in view
    draw();
    const std::vector<Rgba> at_origin = read_pixels(0, 0, 64, 64);
    camera.set_position(vec4(40.0f, -15.0f, 25.0f, 1.0f));
    camera.set_lookat(vec4(41.0f, -14.5f, 24.0f, 1.0f));
    draw();
    const std::vector<Rgba> moved = read_pixels(0, 0, 64, 64);
    size_t differing = 0;
    for (size_t i = 0; i < moved.size(); ++i) {
        differing += pixel_near(moved[i], at_origin[i], 2) ? 0 : 1;
    }
    EXPECT_EQ(differing, 0u);
    // Three faces meet in that view.
    EXPECT_TRUE(pixel_near(at_origin[32 * 64 + 32], kBlack, 0) == false);
}

// Without loaded faces, render draws nothing and the built-in program is never created, so the
// program is built only when there is a cube map to draw.
TEST_P(SkyboxPixels, WithoutACubeMapNothingIsDrawnAndNoProgramBuilt)
{
    draw();
    EXPECT_TRUE(all_pixels_near(read_pixels(0, 0, 64, 64), kBlack, 0));
    EXPECT_EQ(built_in_program(), nullptr);
    EXPECT_EQ(sky->get_cubemap_gpu_program(), nullptr);
}

TEST_P(SkyboxPixels, HostProgramReplacesTheBuiltInOne)
{
    ASSERT_TRUE(load_faces());
    const char* text = core() ? kHostProgramCore : kHostProgramGl2;
    GpuProgram* host =
        GpuProgramMgr::get()->create_gpu_program_from_memory(renderer(), text, std::strlen(text), "host_sky");
    ASSERT_TRUE(host && host->is_valid()) << (host ? host->get_shader_error_messages() : "");
    sky->set_cubemap_gpu_program(host);
    // The sky takes its own reference on top of the one held after creation (1 becomes 2);
    // clearing it with nullptr below gives that reference back.
    EXPECT_EQ(host->get_ref(), 2);
    draw();
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), {255, 128, 0, 255}, 2)) << read_pixel(32, 32);
    // When a host program is set, the built-in one is never created.
    EXPECT_EQ(built_in_program(), nullptr);
    sky->set_cubemap_gpu_program(nullptr);
    EXPECT_EQ(host->get_ref(), 1);
}

// A failed load also drops the cube map from the earlier successful load. The texture manager
// ending with 0 resources shows neither the old cube map nor any partly loaded faces stay
// registered.
TEST_P(SkyboxPixels, MissingFaceLeavesNoCubeMap)
{
    ASSERT_TRUE(load_faces());
    ASSERT_NE(sky->get_cubemap(), nullptr);
    paths[3] = dir.path() + "/missing.bmp";
    EXPECT_FALSE(load_faces());
    EXPECT_EQ(sky->get_cubemap(), nullptr);
    EXPECT_EQ(TextureMgr::get()->get_num_resources(), 0u);
    draw();
    EXPECT_TRUE(all_pixels_near(read_pixels(0, 0, 64, 64), kBlack, 0));
}

// Sizes are in clip-space units, where the viewport spans 2. A size of 1.0 therefore covers pixels
// 16 to 48 of 64 each way, so (4, 4) and (60, 32) stay black. A size of 2.0 fills the viewport
// again.
TEST_P(SkyboxPixels, ResizeShrinksTheQuadInClipSpace)
{
    ASSERT_TRUE(load_faces());
    sky->resize(1.0f, 1.0f); // half the viewport each way, centred
    draw();
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kFaceColours[kFaceNegativeZ], 2));
    EXPECT_TRUE(pixel_near(read_pixel(4, 4), kBlack, 0));
    EXPECT_TRUE(pixel_near(read_pixel(60, 32), kBlack, 0));
    sky->resize(2.0f, 2.0f);
    draw();
    EXPECT_TRUE(pixel_near(read_pixel(4, 4), kFaceColours[kFaceNegativeZ], 2));
}

TEST_P(SkyboxPixels, WritesNoDepth)
{
    ASSERT_TRUE(load_faces());
    draw();
    float depth = 0.0f;
    glReadPixels(32, 32, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // The depth read back is still the cleared 1.0, so the sky wrote no depth.
    EXPECT_EQ(depth, 1.0f);
}

// The host sets culling and the depth mask directly through GL. The sky must draw the -z face
// under each setting and leave all three states exactly as it found them.
TEST_P(SkyboxPixels, DrawsWhateverTheHostCullsAndLeavesItsStates)
{
    ASSERT_TRUE(load_faces());
    struct Case {
        const char* name;
        bool cull;
        GLenum face;
        bool depth_write;
    };
    const Case cases[] = {{"back faces culled", true, GL_BACK, true},
                          {"front faces culled", true, GL_FRONT, false},
                          {"no culling", false, GL_BACK, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set the host's own way, behind the renderer's back.
        if (c.cull) {
            glEnable(GL_CULL_FACE);
        } else {
            glDisable(GL_CULL_FACE);
        }
        glCullFace(c.face);
        glDepthMask(c.depth_write ? GL_TRUE : GL_FALSE);
        draw();
        EXPECT_TRUE(all_pixels_near(read_pixels(8, 8, 48, 48), kFaceColours[kFaceNegativeZ], 2));
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), c.cull ? GL_TRUE : GL_FALSE);
        GLint face = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &face);
        EXPECT_EQ(static_cast<GLenum>(face), c.face);
        GLboolean depth_write = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_write);
        EXPECT_EQ(depth_write, c.depth_write ? GL_TRUE : GL_FALSE);
    }
    // Puts back GL's default states so later tests sharing the context start from them.
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthMask(GL_TRUE);
}

TEST_P(SkyboxPixels, CleanupGivesBackTheCubeMapAndTheProgram)
{
    ASSERT_TRUE(load_faces());
    draw();
    ASSERT_NE(built_in_program(), nullptr);
    // After a draw, the texture manager holds one resource, the cube map, and the built-in program
    // exists. Releasing the sky must give both back.
    EXPECT_EQ(TextureMgr::get()->get_num_resources(), 1u);
    sky->release(renderer(), nullptr);
    sky = nullptr;
    EXPECT_EQ(TextureMgr::get()->get_num_resources(), 0u);
    EXPECT_EQ(built_in_program(), nullptr);
}

// Runs every SkyboxPixels test once for each GL profile, and core() tells the two runs apart.
MORVA_INSTANTIATE_GL_PROFILES(SkyboxPixels);

} // namespace
