// SPDX-License-Identifier: MIT
#include "procedural_checks.h"
#include "support/gl_fixture.h"

#include <morva/geometry/mesh_box.h>
#include <morva/geometry/mesh_cylinder.h>
#include <morva/geometry/mesh_ellipse.h>
#include <morva/geometry/mesh_plane.h>
#include <morva/geometry/mesh_quad.h>
#include <morva/geometry/mesh_sphere.h>
#include <morva/geometry/mesh_terrain.h>
#include <morva/geometry/mesh_torus.h>
#include <morva/geometry/mesh_triangle.h>
#include <morva/scene/camera.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_mgr.h>
#include <morva/shading/texture.h>

#include <GL/gl.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

// Lambert shading from the stored normals under a light along +z (world),
// over a little ambient, so that every covered pixel is visibly grey.
const char* const kNormalLitProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Normal;
uniform mat4 morva_ModelViewProjectionMatrix;
uniform mat4 morva_ModelMatrix;
out float lambert;
void main()
{
  vec3 n = normalize(mat3(morva_ModelMatrix) * morva_Normal.xyz);
  lambert = max(dot(n, vec3(0.0, 0.0, 1.0)), 0.0);
  gl_Position = morva_ModelViewProjectionMatrix * morva_Position;
}
[Pixel_Shader]
#version 150
in float lambert;
out vec4 color;
void main()
{
  color = vec4(vec3(0.2 + 0.8 * lambert), 1.0);
}
)";

// Lambert shading from the true face normals (screen-space derivatives of
// the world position) under a light along +z: faces towards the camera are
// bright, slopes darker, whatever the vertex normals hold.
const char* const kFaceLitProgram = R"([Vertex_Shader]
#version 150
in vec4 morva_Position;
uniform mat4 morva_ModelViewProjectionMatrix;
uniform mat4 morva_ModelMatrix;
out vec3 world;
void main()
{
  world = (morva_ModelMatrix * morva_Position).xyz;
  gl_Position = morva_ModelViewProjectionMatrix * morva_Position;
}
[Pixel_Shader]
#version 150
in vec3 world;
out vec4 color;
void main()
{
  vec3 n = normalize(cross(dFdx(world), dFdy(world)));
  color = vec4(vec3(0.2 + 0.8 * abs(n.z)), 1.0);
}
)";

struct Pixel {
    int x;
    int y;
};

bool covered(const Rgba& c) { return c.r >= 40 && c.r == c.g && c.g == c.b; }

struct PixelCase {
    std::string name;
    std::function<Mesh*()> make;
    float turn_x; // degrees about x, to face the camera
    std::vector<Pixel> inside;
    std::vector<Pixel> outside;
};

// Camera at (0, 0, 5) looking at the origin, 60 degrees, 64 x 64 window:
// a point (x, y) of the plane z = 0 lands on pixel 32 + 11.09 (x, y); at
// z = 1, 32 + 13.86 (x, y).
std::vector<PixelCase> pixel_cases()
{
    return {
        {"Plane",
         built<MeshPlane>(4.0f, 4.0f, 4, 4),
         90.0f,
         {{32, 32}, {14, 14}, {50, 50}},
         {{5, 32}, {32, 59}}},
        {"Box", built<MeshBox>(), 0.0f, {{32, 32}, {20, 44}, {44, 20}}, {{16, 32}, {48, 32}, {32, 48}}},
        {"Sphere",
         built<MeshSphere>(2.0f, 24, 24),
         0.0f,
         {{32, 32}, {32, 52}, {15, 32}},
         {{32, 60}, {5, 5}, {58, 58}}},
        {"Cylinder",
         built<MeshCylinder>(1.0f, 3.0f, 6, 24),
         -90.0f,
         {{32, 32}, {32, 46}, {23, 32}},
         {{47, 32}, {32, 56}, {32, 8}}},
        {"Torus",
         built<MeshTorus>(2.0f, 0.5f, 32),
         90.0f,
         {{50, 32}, {32, 50}, {14, 32}},
         {{32, 32}, {39, 32}, {59, 32}}},
        {"Quad", built<MeshQuad>(4.0f, 2.0f), 0.0f, {{50, 32}, {32, 40}, {14, 24}}, {{32, 46}, {57, 32}}},
        {"QuadHud", built<MeshQuadHud>(), 0.0f, {{37, 37}}, {{30, 37}, {37, 45}, {28, 28}}},
        {"Triangle",
         built<MeshTriangle>(vec4(-2, -2, 0, 1), vec4(2, -2, 0, 1), vec4(0, 2, 0, 1)),
         0.0f,
         {{32, 32}, {14, 14}, {50, 14}},
         {{50, 50}, {14, 50}, {32, 56}}},
        {"Ellipse",
         built<MeshEllipse>(2.0f, 1.0f, 32, 2, 360.0f),
         90.0f,
         {{50, 32}, {32, 41}, {43, 40}},
         {{32, 45}, {52, 42}, {57, 32}}},
        {"HalfEllipse",
         built<MeshEllipse>(2.0f, 2.0f, 16, 1, 180.0f),
         90.0f,
         {{32, 22}, {45, 28}},
         {{32, 42}, {45, 36}}},
    };
}

// Draws a shape through the path of the profile: generic attributes with a
// program and the automatic uniforms on the core profile, client arrays
// with fixed-function lighting (light 0 along the view axis) on the
// compatibility one.
class ShapePixels : public GlProfileTest {
protected:
    void SetUp() override
    {
        GlProfileTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        camera.set_viewport(0, 0, 64, 64);
        camera.set_aspect(1.0f);
        camera.set_fov(60.0f);
        camera.set_position(vec4(0.0f, 0.0f, 5.0f, 1.0f));
        camera.set_lookat(vec4(0.0f, 0.0f, 0.0f, 1.0f));
    }

    void TearDown() override
    {
        GpuProgramMgr::get()->release_all_resources(renderer(), nullptr);
        GlProfileTest::TearDown();
    }

    bool core() const { return profile() == GlProfile::core; }

    GpuProgram* program(const char* text, const char* name)
    {
        GpuProgram* p =
            GpuProgramMgr::get()->create_gpu_program_from_memory(renderer(), text, std::strlen(text), name);
        EXPECT_TRUE(p && p->is_valid()) << (p ? p->get_shader_error_messages() : "no program");
        return p;
    }

    void draw(Mesh& mesh, GpuProgram* p = nullptr)
    {
        mesh.set_opengl_2_3_rendering_states(!core(), nullptr);
        renderer()->set_depth_test_state(true);
        camera.bind(renderer(), true, false, true, true, !core());
        renderer()->clear_color_depth_buffers(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        if (core()) {
            GpuProgram* lit = p ? p : program(kNormalLitProgram, "normal_lit");
            lit->bind(renderer());
            mesh.render(renderer(), nullptr);
            lit->unbind(renderer());
        } else {
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
            mesh.render(renderer(), nullptr);
            glDisable(GL_LIGHTING);
        }
        renderer()->finish_pipeline();
    }

    Camera camera;
};

class ShapeCoverage : public ShapePixels {};

TEST_P(ShapeCoverage, EveryShapeCoversThePixelsOfItsGeometry)
{
    for (const PixelCase& c : pixel_cases()) {
        SCOPED_TRACE(c.name);
        MeshPtr mesh(c.make());
        mesh->set_orientation_euler_xyz(c.turn_x, 0.0f, 0.0f);
        draw(*mesh);
        for (const Pixel& p : c.inside) {
            const Rgba colour = read_pixel(p.x, p.y);
            EXPECT_TRUE(covered(colour)) << p.x << ", " << p.y << ": " << colour;
        }
        for (const Pixel& p : c.outside) {
            EXPECT_TRUE(pixel_near(read_pixel(p.x, p.y), {0, 0, 0, 255}, 0)) << p.x << ", " << p.y;
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_P(ShapeCoverage, FacesTowardsTheLightAreLitFully)
{
    // The plane's centre faces the light head-on; the sphere's rim turns away.
    MeshPtr plane(built<MeshPlane>(4.0f, 4.0f, 2, 2)());
    plane->set_orientation_euler_xyz(90.0f, 0.0f, 0.0f);
    draw(*plane);
    const Rgba full = read_pixel(32, 32);
    MeshPtr sphere(built<MeshSphere>(2.0f, 32, 32)());
    draw(*sphere);
    const Rgba centre = read_pixel(32, 32);
    const Rgba rim = read_pixel(32, 55);
    EXPECT_NEAR(centre.r, full.r, 8);
    EXPECT_GT(full.r, 190);
    EXPECT_LT(rim.r + 40, centre.r) << rim << " vs " << centre;
}

TEST_P(ShapeCoverage, ShapeRebuiltAfterADrawShowsItsNewSize)
{
    MeshSphere* sphere = hold(new MeshSphere);
    MeshPtr owner(sphere);
    sphere->set_build_params(1.0f, 8, 6);
    sphere->build(nullptr);
    draw(*sphere);
    EXPECT_TRUE(pixel_near(read_pixel(32, 50), {0, 0, 0, 255}, 0));

    sphere->set_build_params(2.0f, 24, 24);
    sphere->build(nullptr);
    draw(*sphere);
    EXPECT_TRUE(covered(read_pixel(32, 50))) << read_pixel(32, 50);
    EXPECT_TRUE(covered(read_pixel(14, 32))) << read_pixel(14, 32);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // And the wireframe quads of the new grid.
    sphere->set_render_wireframe_quad_state(true);
    sphere->set_build_params(2.0f, 12, 12);
    sphere->build(nullptr);
    draw(*sphere);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    int lit = 0;
    for (const Rgba& c : read_pixels(0, 0, 64, 64)) {
        lit += c.r > 0 ? 1 : 0;
    }
    // Lines, not the filled disc of about 1800 pixels.
    EXPECT_GT(lit, 50);
    EXPECT_LT(lit, 1200);
}

// A 4 x 4 height texture, its two left columns black and its two right
// columns white, under a terrain of 6 x 6 cells over [-1.5, 1.5], heights
// up to 2: low ground for x <= 0, a slope up to x = 0.5, high ground beyond.
Texture* step_texture()
{
    Texture* t = new Texture;
    t->add_ref();
    t->create_2d(4, 4, PIXEL_FORMAT_RGB_U8);
    unsigned char rgb[4 * 4 * 3];
    for (int i = 0; i < 16; ++i) {
        const unsigned char v = (i % 4) >= 2 ? 255 : 0;
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = v;
    }
    t->update_pixmap_rgb_u8(rgb);
    return t;
}

TEST_P(ShapeCoverage, TerrainShowsItsHeightStep)
{
    Texture* texture = step_texture();
    MeshTerrain* terrain = hold(new MeshTerrain);
    MeshPtr owner(terrain);
    terrain->set_build_params(texture, 6, 2.0f, 1.5f, 0.0f);
    ASSERT_EQ(terrain->build(nullptr), 1);
    terrain->compute_faces_normal(nullptr);
    terrain->compute_vertices_normal(nullptr);
    // Turned to face the camera (up along +z) and seen from z = 6: ground at
    // height h shows x on pixel 32 + 55.4 x / (6 - h).
    terrain->set_orientation_euler_xyz(90.0f, 0.0f, 0.0f);
    camera.set_position(vec4(0.0f, 0.0f, 6.0f, 1.0f));
    if (core()) {
        draw(*terrain, program(kFaceLitProgram, "face_lit"));
    } else {
        draw(*terrain);
    }
    // Raised ground comes closer to the camera and reaches further out:
    // x = 1.5 at height 2 lands on pixel 52.8, at height 0 it would on 45.9.
    EXPECT_TRUE(covered(read_pixel(50, 32))) << read_pixel(50, 32);
    EXPECT_TRUE(covered(read_pixel(20, 32))) << read_pixel(20, 32);
    EXPECT_TRUE(pixel_near(read_pixel(16, 32), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(pixel_near(read_pixel(56, 32), {0, 0, 0, 255}, 0));
    const Rgba low = read_pixel(25, 32);
    const Rgba slope = read_pixel(35, 32);
    const Rgba high = read_pixel(46, 32);
    EXPECT_GT(low.r, 200) << low;
    EXPECT_GT(high.r, 200) << high;
    EXPECT_LT(slope.r + 25, low.r) << slope << " vs " << low;
    texture->release(nullptr, nullptr);
}

MORVA_INSTANTIATE_GL_PROFILES(ShapeCoverage);

} // namespace
