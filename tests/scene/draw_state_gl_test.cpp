// SPDX-License-Identifier: MIT
// What the renderer leaves on the driver between draws (the fixed-function
// matrices of program draws, a mesh's vertex array object) and what it
// remembers per program (the automatic uniforms' records) must draw and
// show exactly what loading, unbinding and looking up every time would.
#include "objects_gl_support.h"
#include "support/math_near.h"

#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/shading/gpu_program_data.h>
#include <morva/shading/gpu_program_mgr.h>
#include <morva/shading/texture_data.h>
#include <morva/shading/texture_mgr.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

const Rgba kBackground{0, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kYellow{255, 255, 0, 255};

// A flat colour through the automatic model-view-projection uniform.
std::string uniform_program(const char* colour)
{
    return std::string("[Vertex_Shader]\n#version 150\nin vec4 morva_Position;\n"
                       "uniform mat4 morva_ModelViewProjectionMatrix;\n"
                       "void main() { gl_Position = morva_ModelViewProjectionMatrix * morva_Position; }\n"
                       "[Pixel_Shader]\n#version 150\nout vec4 color;\nvoid main() { color = vec4(") +
           colour + "); }\n";
}

// A flat colour through the fixed-function matrices, as compatibility
// shaders read them.
std::string fixed_matrix_program(const char* colour)
{
    return std::string("[Vertex_Shader]\n#version 120\nattribute vec4 morva_Position;\n"
                       "void main() { gl_Position = gl_ModelViewProjectionMatrix * morva_Position; }\n"
                       "[Pixel_Shader]\n#version 120\nvoid main() { gl_FragColor = vec4(") +
           colour + "); }\n";
}

// A flat colour from the host's uniform `tint`.
// A flat colour from the host's uniform `tint`; with `textured`, plus the
// red left texel of the material's texture.
std::string tinted_program(bool textured)
{
    const std::string colour =
        textured ? "vec4(min(texture(tex0, vec2(0.25, 0.5)).rgb + tint.rgb, 1.0), 1.0)" : "tint";
    return "[Vertex_Shader]\n#version 150\nin vec4 morva_Position;\n"
           "uniform mat4 morva_ModelViewProjectionMatrix;\n"
           "void main() { gl_Position = morva_ModelViewProjectionMatrix * morva_Position; }\n"
           "[Pixel_Shader]\n#version 150\nuniform vec4 tint;\nuniform sampler2D tex0;\nout vec4 color;\n"
           "void main() { color = " +
           colour + "; }\n";
}

// A host's mesh class: its own step must still be called when it draws.
class CountingMesh : public Mesh {
public:
    void render_geometry_draw(Renderer* renderer) override
    {
        ++draws;
        Mesh::render_geometry_draw(renderer);
    }
    int draws = 0;
};

class DrawStateTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        setup_camera(camera, 64, 64);
    }

    void TearDown() override
    {
        for (Mesh* mesh : meshes) {
            mesh->release(renderer(), nullptr);
        }
        TextureMgr::get()->release_all_textures(renderer(), nullptr);
        GpuProgramMgr::get()->release_all_resources(renderer(), nullptr);
        GlTest::TearDown();
    }

    GpuProgram* program(const std::string& text, const char* name)
    {
        GpuProgram* p =
            GpuProgramMgr::get()->create_gpu_program_from_memory(renderer(), text.c_str(), text.size(), name);
        EXPECT_TRUE(p && p->is_valid()) << (p ? p->get_shader_error_messages() : "no program");
        return p;
    }

    // A unit quad drawn with `p` (none: fixed function, white) at x, in
    // `mesh` when given.
    Mesh* quad(GpuProgram* p, float x, Mesh* mesh = nullptr)
    {
        mesh = mesh ? fill_quad(mesh) : make_quad();
        mesh->add_ref();
        meshes.push_back(mesh);
        if (p) {
            Material* material = new Material;
            material->set_gpu_program(p);
            mesh->add_material(material, nullptr);
        }
        mesh->set_position(x, 0.0f, 0.0f);
        return mesh;
    }

    void begin_frame()
    {
        renderer()->set_depth_test_state(false);
        camera.bind(renderer(), true, false, true, true, true);
        renderer()->clear_color_depth_buffers(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    }

    static GLint get_int(GLenum what)
    {
        GLint value = -1;
        glGetIntegerv(what, &value);
        return value;
    }

    Camera camera;
    std::vector<Mesh*> meshes;
};

} // namespace

// Program draws leave their fixed-function matrices to whoever reads them
// next: a program that reads them, a fixed-function helper, the host after
// the frame is shown.
TEST_F(DrawStateTest, FixedMatricesReachEveryReader)
{
    Mesh* right = quad(program(uniform_program("0.0, 1.0, 0.0, 1.0"), "uniform"), 1.0f);
    Mesh* left = quad(program(fixed_matrix_program("1.0, 0.0, 0.0, 1.0"), "fixed"), -1.0f);
    begin_frame();
    right->render(renderer(), nullptr);
    left->render(renderer(), nullptr);
    // Drawn after a program draw, the line is placed by that mesh's matrices:
    // a vertical one through the right quad's centre.
    right->render(renderer(), nullptr);
    renderer()->render_line(vec4(0.0f, -0.4f, 0.0f, 1.0f), vec4(1.0f, 1.0f, 0.0f, 1.0f),
                            vec4(0.0f, 0.4f, 0.0f, 1.0f), vec4(1.0f, 1.0f, 0.0f, 1.0f));
    renderer()->finish_pipeline();
    // At x = +-1 the quads span window x 37.5 to 48.6 and 15.4 to 26.5.
    EXPECT_TRUE(pixel_near(read_pixel(40, 32), kGreen, 1));
    EXPECT_TRUE(pixel_near(read_pixel(18, 32), kRed, 1));
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kBackground, 0));
    EXPECT_TRUE(pixel_near(read_pixel(43, 30), kYellow, 1));
    EXPECT_TRUE(pixel_near(read_pixel(46, 30), kGreen, 1));

    // The last draw's model-view is what the host finds once the frame is shown.
    right->set_position(0.5f, 0.25f, 0.0f);
    right->render(renderer(), nullptr);
    window()->display_framebuffer();
    mat4 model_view;
    glGetFloatv(GL_MODELVIEW_MATRIX, model_view.m);
    EXPECT_TRUE(mat_near(model_view, camera.get_view_matrix() * right->get_transform(), 1e-4f));
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A mesh's vertex array object stays bound after its draw: a client-array
// draw must not record its index buffer into it, a host's own vertex array
// is neither written nor unbound, and none is bound once the frame is shown.
TEST_F(DrawStateTest, VertexArrayLeftBoundIsNeitherWrittenNorKeptFromTheHost)
{
    Mesh* generic = quad(program(uniform_program("0.0, 1.0, 0.0, 1.0"), "uniform"), 1.0f);
    Mesh* fixed = quad(nullptr, -1.0f);
    begin_frame();
    generic->render(renderer(), nullptr);
    fixed->render(renderer(), nullptr);
    generic->render(renderer(), nullptr);
    renderer()->finish_pipeline();
    EXPECT_TRUE(pixel_near(read_pixel(40, 32), kGreen, 1));
    EXPECT_TRUE(pixel_near(read_pixel(18, 32), Rgba{255, 255, 255, 255}, 1));

    const auto gen_vertex_arrays = gl_proc_as<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays");
    const auto bind_vertex_array = gl_proc_as<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
    const auto delete_vertex_arrays = gl_proc_as<PFNGLDELETEVERTEXARRAYSPROC>("glDeleteVertexArrays");
    GLuint host = 0;
    gen_vertex_arrays(1, &host);
    bind_vertex_array(host);
    generic->set_position(-1.0f, 0.0f, 0.0f);
    generic->render(renderer(), nullptr);
    renderer()->finish_pipeline();
    EXPECT_TRUE(pixel_near(read_pixel(18, 32), kGreen, 1));
    bind_vertex_array(host);
    window()->display_framebuffer();
    EXPECT_EQ(get_int(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(host));

    generic->render(renderer(), nullptr);
    window()->display_framebuffer();
    EXPECT_EQ(get_int(GL_VERTEX_ARRAY_BINDING), 0);
    delete_vertex_arrays(1, &host);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The automatic uniforms' records are found once per program: a renamed
// uniform and ones the program gains when it is linked again must still
// get their values.
TEST_F(DrawStateTest, AutomaticUniformsFollowRenamesAndRelinks)
{
    const std::string renamed =
        "[Vertex_Shader]\n#version 150\nin vec4 morva_Position;\nuniform mat4 my_mvp;\n"
        "void main() { gl_Position = my_mvp * morva_Position; }\n"
        "[Pixel_Shader]\n#version 150\nout vec4 color;\n"
        "void main() { color = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    GpuProgram* p = program(renamed, "renamed");
    GpuProgramData* data = p->get_data_ptr();
    Mesh* mesh = quad(p, 1.0f);
    begin_frame();
    mesh->render(renderer(), nullptr);
    renderer()->finish_pipeline();
    EXPECT_TRUE(pixel_near(read_pixel(40, 32), kBackground, 0)) << "my_mvp is not set yet";

    ASSERT_TRUE(data->set_model_view_projection_matrix_uniform_name("my_mvp"));
    begin_frame();
    mesh->render(renderer(), nullptr);
    renderer()->finish_pipeline();
    EXPECT_TRUE(pixel_near(read_pixel(40, 32), kGreen, 1));

    // Relinked with a stage that reads two automatic matrices the program
    // did not have before.
    const char* split = "#version 150\nin vec4 morva_Position;\n"
                        "uniform mat4 morva_ViewProjectionMatrix;\nuniform mat4 morva_ModelMatrix;\n"
                        "void main() { gl_Position = morva_ViewProjectionMatrix * morva_ModelMatrix * "
                        "morva_Position; }\n";
    ASSERT_EQ(renderer()->gpu_program_update_shader(data, GPU_SHADER_VERTEX, split, std::strlen(split)), 1);
    mesh->set_position(-1.0f, 0.0f, 0.0f);
    begin_frame();
    mesh->render(renderer(), nullptr);
    renderer()->finish_pipeline();
    EXPECT_TRUE(pixel_near(read_pixel(18, 32), kGreen, 1));
    EXPECT_TRUE(pixel_near(read_pixel(40, 32), kBackground, 0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A mesh already on the GPU is prepared without asking the driver for
// anything but the context: without one it is not reported ready.
TEST_F(DrawStateTest, PreparedMeshIsNotReadyWithoutAContext)
{
    Mesh* mesh = quad(program(uniform_program("0.0, 1.0, 0.0, 1.0"), "uniform"), 0.0f);
    begin_frame();
    mesh->render(renderer(), nullptr);
    MeshData* data = mesh->get_mesh_data();
    ASSERT_NE(data->vertex_array_id, 0u);
    ASSERT_EQ(window()->apply_context(false), 1);
    EXPECT_EQ(renderer()->vertex_buffer_prepare(data), 0);
    ASSERT_EQ(window()->apply_context(true), 1);
    EXPECT_EQ(renderer()->vertex_buffer_prepare(data), 1);
    EXPECT_EQ(renderer()->vertex_buffer_finish(data), 1);
}

// Meshes initialised with the context current get their buffers then, not
// at their first draw: the host's bindings stay as they were, the mesh draws
// what was uploaded and what changed since. Without a context nothing is
// made and the first draw uploads as before.
TEST_F(DrawStateTest, MeshInitUploadsAheadOfTheFirstDrawAndLeavesTheHostsBindings)
{
    GpuProgram* green = program(uniform_program("0.0, 1.0, 0.0, 1.0"), "uniform");
    Mesh* late = quad(green, -1.0f);
    ASSERT_EQ(window()->apply_context(false), 1);
    late->init(renderer(), nullptr);
    ASSERT_EQ(window()->apply_context(true), 1);
    EXPECT_EQ(late->get_mesh_data()->vertex_buffer_id, 0u);

    const auto gen_vertex_arrays = gl_proc_as<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays");
    const auto bind_vertex_array = gl_proc_as<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
    const auto delete_vertex_arrays = gl_proc_as<PFNGLDELETEVERTEXARRAYSPROC>("glDeleteVertexArrays");
    const auto gen_buffers = gl_proc_as<PFNGLGENBUFFERSPROC>("glGenBuffers");
    const auto bind_buffer = gl_proc_as<PFNGLBINDBUFFERPROC>("glBindBuffer");
    const auto delete_buffers = gl_proc_as<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers");
    GLuint host_array = 0;
    GLuint host_buffers[2] = {0, 0};
    gen_vertex_arrays(1, &host_array);
    gen_buffers(2, host_buffers);
    bind_vertex_array(host_array);
    bind_buffer(GL_ELEMENT_ARRAY_BUFFER, host_buffers[0]);
    bind_buffer(GL_ARRAY_BUFFER, host_buffers[1]);

    Mesh* early = quad(green, 1.0f);
    early->init(renderer(), nullptr);
    const MeshData* data = early->get_mesh_data();
    EXPECT_NE(data->vertex_buffer_id, 0u);
    EXPECT_NE(data->index_buffer_id, 0u);
    // Its vertex array is made with the buffers, the host's left bound.
    EXPECT_NE(data->vertex_array_id, 0u);
    EXPECT_EQ(get_int(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(host_array));
    EXPECT_EQ(get_int(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(host_buffers[0]));
    EXPECT_EQ(get_int(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(host_buffers[1]));
    bind_vertex_array(0);
    bind_buffer(GL_ARRAY_BUFFER, 0);

    begin_frame();
    early->render(renderer(), nullptr);
    late->render(renderer(), nullptr);
    renderer()->finish_pipeline();
    EXPECT_TRUE(pixel_near(read_pixel(40, 32), kGreen, 1));
    EXPECT_TRUE(pixel_near(read_pixel(18, 32), kGreen, 1));
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kBackground, 0));

    // Moved after its upload, the early mesh draws where it is now.
    Mesh* moved = quad(green, 1.0f);
    moved->init(renderer(), nullptr);
    for (unsigned long i = 0; i < 4; ++i) {
        moved->set_vertex_position(i, moved->get_vertex_position(i) - vec4(0.0f, 0.75f, 0.0f, 0.0f));
    }
    begin_frame();
    moved->render(renderer(), nullptr);
    renderer()->finish_pipeline();
    EXPECT_TRUE(pixel_near(read_pixel(40, 24), kGreen, 1));
    EXPECT_TRUE(pixel_near(read_pixel(40, 32), kBackground, 0));

    delete_vertex_arrays(1, &host_array);
    delete_buffers(2, host_buffers);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A program that reads a mesh's own attribute at `location` and shows it.
std::string user_attribute_program(int location)
{
    const std::string at = std::to_string(location);
    return "[Vertex_Shader]\n#version 330\nin vec4 morva_Position;\nlayout(location = " + at +
           ") in vec4 morva_Attrib0;\nuniform mat4 morva_ModelViewProjectionMatrix;\nout vec4 shown;\n"
           "void main() { shown = morva_Attrib0; gl_Position = morva_ModelViewProjectionMatrix * "
           "morva_Position; }\n"
           "[Pixel_Shader]\n#version 330\nin vec4 shown;\nout vec4 color;\nvoid main() { color = shown; }\n";
}

// Programs place a mesh's own attributes where their linker or their text
// says: a mesh drawn with one program and then another must feed each the
// attribute where that program reads it.
TEST_F(DrawStateTest, OwnAttributesFollowEachProgramsLocations)
{
    GpuProgram* low = program(user_attribute_program(6), "attribute at 6");
    GpuProgram* high = program(user_attribute_program(9), "attribute at 9");
    Mesh* mesh = quad(low, 0.0f);
    ASSERT_EQ(mesh->alloc_user_vertex_attribs(1), 1);
    for (unsigned long v = 0; v < 4; ++v) {
        mesh->set_user_vertex_attrib(0, v, vec4(1.0f, 1.0f, 0.0f, 1.0f));
    }
    mesh->init(renderer(), nullptr);
    Material* material = mesh->get_material_by_index(0);
    for (GpuProgram* p : {low, high, low}) {
        SCOPED_TRACE(p->get_name());
        material->set_gpu_program(p);
        begin_frame();
        mesh->render(renderer(), nullptr);
        renderer()->finish_pipeline();
        EXPECT_TRUE(pixel_near(read_pixel(32, 32), kYellow, 1));
    }
    // The same program built again reads the attribute elsewhere: the
    // location it had is not kept across the link.
    const std::string moved = user_attribute_program(9);
    ASSERT_TRUE(low->load_from_memory(renderer(), moved.c_str(), moved.size()));
    begin_frame();
    mesh->render(renderer(), nullptr);
    renderer()->finish_pipeline();
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), kYellow, 1));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A material's texture stays bound after its draw: the next draw with the
// same texture draws with it, a draw whose material binds none there sees
// the unit empty, and the unit is empty once the frame is shown.
TEST_F(DrawStateTest, TextureLeftBoundIsUnboundWhereTheUnbindWouldHaveBeen)
{
    const std::string sampling =
        "[Vertex_Shader]\n#version 150\nin vec4 morva_Position;\n"
        "uniform mat4 morva_ModelViewProjectionMatrix;\n"
        "void main() { gl_Position = morva_ModelViewProjectionMatrix * morva_Position; }\n"
        "[Pixel_Shader]\n#version 150\nuniform sampler2D tex0;\nout vec4 color;\n"
        "void main() { color = texture(tex0, vec2(0.25, 0.5)) + vec4(0.0, 0.0, 0.0, 1.0); }\n";
    GpuProgram* p = program(sampling, "sampling");
    Texture* texture = make_two_colour_texture(renderer());
    ASSERT_NE(texture, nullptr);
    Mesh* textured = quad(p, 1.0f);
    textured->get_material_by_index(0)->add_texture(texture);
    Mesh* second = quad(p, -1.0f);
    second->get_material_by_index(0)->add_texture(texture);
    Mesh* bare = quad(p, 0.0f);
    bare->set_scale(0.5f, 0.5f, 1.0f);

    begin_frame();
    renderer()->clear_color_buffer(0.0f, 0.0f, 1.0f, 1.0f);
    textured->render(renderer(), nullptr);
    second->render(renderer(), nullptr);
    bare->render(renderer(), nullptr);
    renderer()->finish_pipeline();
    EXPECT_TRUE(pixel_near(read_pixel(40, 32), kRed, 1));
    EXPECT_TRUE(pixel_near(read_pixel(18, 32), kRed, 1));
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), Rgba{0, 0, 0, 255}, 1)) << "an empty unit samples black";

    textured->render(renderer(), nullptr);
    window()->display_framebuffer();
    EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A plain mesh with a program (and a texture) is drawn in one renderer
// call; a host's mesh class goes through its steps. Frame after frame, with
// the host's uniform, the vertices and the host's own bindings changing in
// between, both must draw the same and leave the same on the driver.
class OneCallDrawTest : public DrawStateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OneCallDrawTest, MeshDrawnInOneCallLeavesWhatItsStepsLeave)
{
    const bool textured = GetParam();
    GpuProgram* tinted = program(tinted_program(textured), "tinted");
    ASSERT_NE(tinted, nullptr);
    Mesh* plain = quad(tinted, 1.0f);
    auto* steps = new CountingMesh;
    quad(tinted, -1.0f, steps);
    Texture* texture = textured ? make_two_colour_texture(renderer()) : nullptr;
    if (textured) {
        ASSERT_NE(texture, nullptr);
        for (Mesh* mesh : {plain, static_cast<Mesh*>(steps)}) {
            mesh->get_material_by_index(0)->add_texture(texture);
        }
    }
    const GLint program_id = static_cast<GLint>(tinted->get_data_ptr()->program_id);
    const GLint texture_id = textured ? static_cast<GLint>(texture->get_data_ptr()->texture_id) : 0;
    const auto bind_vertex_array = gl_proc_as<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
    const auto use_program = gl_proc_as<PFNGLUSEPROGRAMPROC>("glUseProgram");
    const auto active_texture = gl_proc_as<PFNGLACTIVETEXTUREPROC>("glActiveTexture");

    struct Frame {
        Rgba tint;
        bool shrink;       // vertices moved to half size before the frame
        bool host_between; // the host's program, vertex array and texture between the draws
    };
    const Frame frames[] = {
        {kGreen, false, false}, {kGreen, false, false}, {kRed, false, false},
        {kRed, true, false},    {kGreen, false, true},
    };
    int frame_number = 0;
    bool shrunk = false;
    for (const Frame& f : frames) {
        SCOPED_TRACE(frame_number++);
        tinted->set_uniform_4f(nullptr, "tint", f.tint.r / 255.0f, f.tint.g / 255.0f, f.tint.b / 255.0f,
                               1.0f);
        if (f.shrink) {
            for (Mesh* mesh : {plain, static_cast<Mesh*>(steps)}) {
                mesh->scale_vertices_position(vec4(0.5f, 0.5f, 1.0f, 1.0f), nullptr);
            }
            shrunk = true;
        }
        begin_frame();
        for (Mesh* mesh : {plain, static_cast<Mesh*>(steps)}) {
            if (f.host_between) {
                use_program(0);
                bind_vertex_array(0);
                active_texture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, 0);
            }
            mesh->render(renderer(), nullptr);
            EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), program_id);
            EXPECT_EQ(get_int(GL_VERTEX_ARRAY_BINDING),
                      static_cast<GLint>(mesh->get_mesh_data()->vertex_array_id));
            EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), texture_id);
            EXPECT_EQ(renderer()->gpu_program_get_active_program(), nullptr);
        }
        renderer()->finish_pipeline();
        // The texture's red adds to the tint.
        const Rgba colour = textured ? Rgba{255, f.tint.g, f.tint.b, 255} : f.tint;
        // Centres at window x 43 and 21; x 38 and 25 lie inside the full
        // quads only.
        EXPECT_TRUE(pixel_near(read_pixel(43, 32), colour, 1));
        EXPECT_TRUE(pixel_near(read_pixel(21, 32), colour, 1));
        EXPECT_TRUE(pixel_near(read_pixel(38, 32), shrunk ? kBackground : colour, 1));
        EXPECT_TRUE(pixel_near(read_pixel(25, 32), shrunk ? kBackground : colour, 1));
    }
    EXPECT_EQ(steps->draws, 5);
    window()->display_framebuffer();
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(get_int(GL_VERTEX_ARRAY_BINDING), 0);
    EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Materials, OneCallDrawTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Textured" : "ProgramOnly";
                         });
