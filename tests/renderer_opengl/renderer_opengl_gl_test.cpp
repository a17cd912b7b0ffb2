// SPDX-License-Identifier: MIT
#include "support/build_info_format.h"
#include "support/gl_fixture.h"
#include "support/log_capture.h"

#include <morva/core/kernel.h>
#include <morva/core/plugin_mgr.h>
#include <morva/math/mat4.h>
#include <morva/math/vec.h>
#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/renderer_opengl.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

// Queries the driver directly rather than the renderer, so every check built on it compares the
// renderer against the real GL state. The array holds four values because names such as
// GL_VIEWPORT, GL_MAX_VIEWPORT_DIMS and GL_POLYGON_MODE write more than one value, and a single
// GLint would be overrun. Only the first value is returned.
GLint gl_integer(GLenum name)
{
    // Zero-filled because a GL command that raises an error leaves its outputs untouched, so a
    // name the driver rejects reads back as 0 here.
    GLint values[4] = {0, 0, 0, 0};
    glGetIntegerv(name, values);
    return values[0];
}

// Compares against GL_TRUE so the GLboolean becomes a real bool and can be checked with EXPECT_EQ
// against a bool.
bool gl_enabled(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }

TEST(RendererOpenGLIdentityTest, IdentityAndKernelCreation)
{
    // The true form creates the renderer. dynamic_cast yields null if the plug-in returned is not
    // a RendererOpenGL, and the ASSERT below then stops the test.
    RendererOpenGL* r = dynamic_cast<RendererOpenGL*>(Kernel::get()->load_core_opengl_renderer_plugin(true));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->get_name(), "morva_plugin_core_opengl");
    EXPECT_STREQ(r->get_description(), "OpenGL renderer (OpenGL 2, 3.x and 4.x supported).");
    EXPECT_STREQ(r->get_author(), "Arnwick");
    EXPECT_EQ(r->get_version_major(), 0);
    EXPECT_EQ(r->get_version_minor(), 1);
    EXPECT_EQ(r->get_version_patch(), 0);
    EXPECT_EQ(r->get_type(), PLUGIN_TYPE_RENDERER);
    EXPECT_STREQ(r->get_api_name(), "OpenGL");
    EXPECT_EQ(r->get_api_type(), MORVA_API3D_OPENGL);
    // Before start nothing is bound yet: there is no context pointer, both lifecycle flags are
    // false and the API major version stays 0. The start test shows that start is what fills the
    // version in from the driver.
    EXPECT_EQ(r->get_ctx(), nullptr);
    // Streaming the string prints the build info in the failure message when the format check
    // fails.
    EXPECT_TRUE(morva_test::is_build_info(r->get_build_info())) << r->get_build_info();
    EXPECT_FALSE(r->is_initialized());
    EXPECT_FALSE(r->is_started());
    EXPECT_EQ(r->get_api_version_major(), 0);

    // Registered once, not flagged as core plug-in, so the lookup form finds nothing.
    EXPECT_EQ(r->get_ref(), 1);
    // Exactly one renderer-type plug-in exists, the one created above.
    EXPECT_EQ(PluginMgr::get()->get_num_plugins_by_type(PLUGIN_TYPE_RENDERER), 1u);
    EXPECT_FALSE(r->get_core_plugin_state());
    EXPECT_EQ(Kernel::get()->load_core_opengl_renderer_plugin(false), nullptr);
    // Once the plug-in is flagged, the lookup form returns this same object instead of null, so
    // the flag is what that lookup matches on.
    r->set_core_plugin_state(true);
    EXPECT_EQ(Kernel::get()->load_core_opengl_renderer_plugin(false), r);

    // A 200-character name is cut to 127 characters, so the setter keeps at most 127.
    r->set_api_name(std::string(200, 'a').c_str());
    EXPECT_EQ(std::strlen(r->get_api_name()), 127u);
    // A null name clears the stored name to the empty string instead of keeping the old one.
    r->set_api_name(nullptr);
    EXPECT_STREQ(r->get_api_name(), "");
    // The test unloads the renderer it created, and the call is expected to return 0.
    EXPECT_EQ(PluginMgr::get()->unload_plugin(r), 0);
}

// An empty subclass, so TEST_P gets its own suite name. The macro at the end of the file runs it
// once per GL profile, and renderer() and profile() come from GlProfileTest.
class RendererProfileTest : public GlProfileTest {};

TEST_P(RendererProfileTest, StartStopStart)
{
    // Created after the fixture's own start, so the counts below see only this body. One "stop()"
    // entry after two stop calls shows the second stop is silent. One "start()" entry after two
    // start calls shows the first, redundant start is silent.
    LogCapture log;
    // The fixture started it once already: a second start does nothing.
    EXPECT_EQ(renderer()->start(), 1);
    // Start reads the context's version from the driver, and these must match GL_MAJOR_VERSION and
    // GL_MINOR_VERSION.
    EXPECT_EQ(renderer()->get_api_version_major(), gl_integer(GL_MAJOR_VERSION));
    EXPECT_EQ(renderer()->get_api_version_minor(), gl_integer(GL_MINOR_VERSION));
    EXPECT_EQ(renderer()->get_gl_func()->loaded, 1);
    EXPECT_NE(renderer()->get_gl_func()->glUseProgram, nullptr);

    // Stopping clears the loaded flag and nulls the function table.
    EXPECT_EQ(renderer()->stop(), 1);
    EXPECT_FALSE(renderer()->is_started());
    EXPECT_EQ(renderer()->get_gl_func()->loaded, 0);
    // Walks every slot by index. The ASSERT stops at the first pointer left set and reports its
    // index.
    for (int i = 0; i < MORVA_Renderer_OpenGL_Func::kEntryPointCount; ++i)
        ASSERT_EQ(renderer()->get_gl_func()->entry_point(i), nullptr) << i;
    // Stopping a stopped renderer still returns 1, not an error.
    EXPECT_EQ(renderer()->stop(), 1);

    // States changed while stopped are put back by the next start.
    glEnable(GL_BLEND);
    glDepthFunc(GL_ALWAYS);
    // The restart must run the full start path, which is why the table is loaded again below.
    EXPECT_EQ(renderer()->start(), 1);
    EXPECT_TRUE(renderer()->is_started());
    EXPECT_EQ(renderer()->get_gl_func()->loaded, 1);
    // GL_BLEND off and GL_LESS are the values the reset test also expects after
    // reset_render_states, so start reapplies those defaults over the driver changes made while
    // stopped.
    EXPECT_FALSE(gl_enabled(GL_BLEND));
    EXPECT_EQ(gl_integer(GL_DEPTH_FUNC), GL_LESS);
    // Start records a thread, and check_thread holds on the thread that called start.
    EXPECT_TRUE(renderer()->get_thread_ptr() && renderer()->check_thread());

    const std::string id = std::to_string(renderer()->get_id());
    EXPECT_EQ(log.count("plugin morva_plugin_core_opengl (id=" + id + ") - stop()"), 1u);
    EXPECT_EQ(log.count("plugin morva_plugin_core_opengl (id=" + id + ") - start()"), 1u);
    // glGetError pops one pending flag, and GL_NO_ERROR means start left none behind. The cast
    // gives gtest two GLenum operands.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "start leaves no error behind";
}

TEST_P(RendererProfileTest, EntryPointTableIsLoggedInOrder)
{
    // The fixture already started the renderer, and a second start would do nothing, so it is
    // stopped first. That way start_v2 resolves the table again with logging on.
    renderer()->stop();
    LogCapture log;
    ::testing::internal::CaptureStdout();
    // With the flag set, each table entry is written both to the log and to standard output, and
    // both copies are counted below.
    ASSERT_EQ(renderer()->start_v2(true), 1);
    const std::string out = ::testing::internal::GetCapturedStdout();

    std::vector<std::string> lines;
    for (const std::string& text : log.texts()) {
        // rfind with position 0 only tries a match at the start, so this is a starts-with test.
        if (text.rfind("OpenGL function pointer - ", 0) == 0)
            lines.push_back(text);
    }
    // 126 is the number of named entries: the name lookup below returns null at index 126.
    ASSERT_EQ(lines.size(), 126u);
    size_t stdout_lines = 0;
    // Counts the prefix only where a newline comes before it. pos + 1 moves past the current match
    // so the same occurrence is not found twice.
    for (size_t pos = out.find("\nOpenGL function pointer - "); pos != std::string::npos;
         pos = out.find("\nOpenGL function pointer - ", pos + 1))
        ++stdout_lines;
    EXPECT_EQ(stdout_lines, 126u);
    // Line i must describe entry i, so the log order is the index order. The suffix depends only
    // on whether that slot holds a pointer.
    for (int i = 0; i < 126; ++i) {
        const std::string name = MORVA_Renderer_OpenGL_Func::entry_point_name(i);
        const bool found = renderer()->get_gl_func()->entry_point(i) != nullptr;
        EXPECT_EQ(lines[i],
                  "OpenGL function pointer - " + name + (found ? " FETCHED OK." : " NOT AVAILABLE!"));
        // The renderer's pointer must equal what the fixture's own loader resolves for the same
        // name, including null for both when the name is missing.
        EXPECT_EQ(renderer()->get_gl_func()->entry_point(i), gl_proc(name.c_str())) << name;
    }
    EXPECT_STREQ(MORVA_Renderer_OpenGL_Func::entry_point_name(0), "glDrawArraysInstancedARB");
    EXPECT_STREQ(MORVA_Renderer_OpenGL_Func::entry_point_name(125), "glGetIntegeri_v");
    // One past the last index yields null rather than reading beyond the name table.
    EXPECT_EQ(MORVA_Renderer_OpenGL_Func::entry_point_name(126), nullptr);

    // Without the flag the table is resolved silently.
    renderer()->stop();
    // Cleared so the count below covers only the silent start.
    log.clear();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(renderer()->start_v2(false), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout().find("OpenGL function pointer"), std::string::npos);
    // Neither output channel gets a table line when the flag is false.
    EXPECT_EQ(log.count("OpenGL function pointer - glUseProgram FETCHED OK."), 0u);
}

// Pairs a renderer getter with the GL name it must agree with. The text is used only in failure
// messages.
struct IntegerQuery {
    const char* name;
    // Pointer to a member function taking no arguments, called below as (r->*q.query)(). Every
    // getter in the table must have exactly this int() signature.
    int (RendererOpenGL::*query)();
    GLenum pname;
};

TEST_P(RendererProfileTest, QueriesMatchTheDriver)
{
    RendererOpenGL* r = renderer();
    // glGetString returns const GLubyte*, so the driver strings are cast for EXPECT_STREQ, which
    // compares them by content.
    EXPECT_STREQ(r->get_renderer_model(), reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_STREQ(r->get_renderer_vendor(), reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    EXPECT_STREQ(r->get_api_version(), reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    EXPECT_STREQ(r->get_shading_language_version(),
                 reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
    // Core profiles reject GL_EXTENSIONS as a glGetString name, so there the renderer returns null
    // instead of a string.
    if (profile() == GlProfile::compatibility)
        EXPECT_STREQ(r->get_renderer_gl_extensions_raw_string(),
                     reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    else
        EXPECT_EQ(r->get_renderer_gl_extensions_raw_string(), nullptr)
            << "core profiles have no single string";
    int major = -1;
    int minor = -1;
    // Returns 1 and fills both outputs from the driver.
    EXPECT_EQ(r->get_opengl_version(&major, &minor), 1);
    EXPECT_EQ(major, gl_integer(GL_MAJOR_VERSION));
    EXPECT_EQ(minor, gl_integer(GL_MINOR_VERSION));
    // Null outputs are accepted and the call still returns 1.
    EXPECT_EQ(r->get_opengl_version(nullptr, nullptr), 1);

    // GL_MAX_TEXTURE_SIZE appears twice, reached through two different getters that must agree.
    // GL_MAX_VIEWPORT_DIMS yields two values, and gl_integer compares only the first.
    const IntegerQuery queries[] = {
        {"max_texture_units", &RendererOpenGL::get_max_texture_units, GL_MAX_TEXTURE_IMAGE_UNITS},
        {"max_texture_size", &RendererOpenGL::get_max_texture_size, GL_MAX_TEXTURE_SIZE},
        {"GL_MAX_TEXTURE_SIZE", &RendererOpenGL::get_GL_MAX_TEXTURE_SIZE, GL_MAX_TEXTURE_SIZE},
        {"max_vertex_attribs", &RendererOpenGL::get_max_vertex_attribs, GL_MAX_VERTEX_ATTRIBS},
        {"atomic_buffer_size", &RendererOpenGL::get_max_atomic_counter_buffer_size,
         GL_MAX_ATOMIC_COUNTER_BUFFER_SIZE},
        {"combined_atomic_buffers", &RendererOpenGL::get_max_combined_atomic_counter_buffers,
         GL_MAX_COMBINED_ATOMIC_COUNTER_BUFFERS},
        {"combined_atomic", &RendererOpenGL::get_max_combined_atomic_counters,
         GL_MAX_COMBINED_ATOMIC_COUNTERS},
        {"vertex_atomic", &RendererOpenGL::get_max_vertex_atomic_counters, GL_MAX_VERTEX_ATOMIC_COUNTERS},
        {"geometry_atomic", &RendererOpenGL::get_max_geometry_atomic_counters,
         GL_MAX_GEOMETRY_ATOMIC_COUNTERS},
        {"fragment_atomic", &RendererOpenGL::get_max_fragment_atomic_counters,
         GL_MAX_FRAGMENT_ATOMIC_COUNTERS},
        {"tess_control_atomic", &RendererOpenGL::get_max_tess_control_atomic_counters,
         GL_MAX_TESS_CONTROL_ATOMIC_COUNTERS},
        {"tess_eval_atomic", &RendererOpenGL::get_max_tess_eval_atomic_counters,
         GL_MAX_TESS_EVALUATION_ATOMIC_COUNTERS},
        {"compute_atomic", &RendererOpenGL::get_max_compute_atomic_counters, GL_MAX_COMPUTE_ATOMIC_COUNTERS},
        {"combined_units", &RendererOpenGL::get_GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS,
         GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS},
        {"viewport_dims", &RendererOpenGL::get_GL_MAX_VIEWPORT_DIMS, GL_MAX_VIEWPORT_DIMS},
        {"vertex_units", &RendererOpenGL::get_GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS,
         GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS},
        {"color_attachments", &RendererOpenGL::get_GL_MAX_COLOR_ATTACHMENTS, GL_MAX_COLOR_ATTACHMENTS},
        {"samples", &RendererOpenGL::get_GL_MAX_SAMPLES, GL_MAX_SAMPLES},
    };
    for (const IntegerQuery& q : queries) {
        const GLint expected = gl_integer(q.pname);
        // If the driver rejected a name, gl_integer would read 0. This check makes that fail
        // instead of passing against a getter that also returns 0.
        EXPECT_GT(expected, 0) << q.name << ": the driver answers every one of these";
        EXPECT_EQ((r->*q.query)(), expected) << q.name;
    }
    GLfloat anisotropy = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    // EXPECT_FLOAT_EQ allows a difference of a few units in the last place.
    EXPECT_FLOAT_EQ(r->get_max_texture_anisotropy(), anisotropy);

    // A driver without the vendor memory extensions answers 0 to every
    // counter, the usage figures worked out from them included.
    auto get_stringi = gl_proc_as<PFNGLGETSTRINGIPROC>("glGetStringi");
    // Core profiles list extensions only by index through glGetStringi, so the count comes from
    // GL_NUM_EXTENSIONS.
    GLint extension_count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extension_count);
    ASSERT_GT(extension_count, 0);
    // The ASSERTs turn the absence of both memory extensions into a precondition. On a driver that
    // has either one, the test stops here rather than expecting zeros it cannot get.
    for (GLint i = 0; i < extension_count; ++i) {
        const char* name = reinterpret_cast<const char*>(get_stringi(GL_EXTENSIONS, GLuint(i)));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(std::strcmp(name, "GL_NVX_gpu_memory_info"), 0);
        ASSERT_NE(std::strcmp(name, "GL_ATI_meminfo"), 0);
    }
    // Ten counters in all, including the ones derived from others. The AMD total takes an
    // argument, here 0.
    const int counters[] = {r->get_gpu_memory_total_available_kb_nv(),
                            r->get_gpu_memory_current_available_kb_nv(),
                            r->get_gpu_memory_usage_kb_nv(),
                            r->get_num_gpus_amd(),
                            r->get_gpu_memory_total_available_kb_amd(0),
                            r->get_gpu_total_physical_memory_amd(),
                            r->get_gpu_free_vbo_memory_amd(),
                            r->get_gpu_free_renderbuffer_memory_amd(),
                            r->get_gpu_free_texture_memory_amd(),
                            r->get_gpu_memory_usage_kb_amd()};
    // The sizeof division gives the element count, which is 10. The index in the failure message
    // identifies which counter failed.
    for (size_t i = 0; i < sizeof(counters) / sizeof(counters[0]); ++i)
        EXPECT_EQ(counters[i], 0) << "counter " << i;

    // The indexed query is the reference for the three-component compute limits.
    auto get_integeri = reinterpret_cast<PFNGLGETINTEGERI_VPROC>(gl_proc("glGetIntegeri_v"));
    // The ternary picks the getter, so one loop body checks both limits.
    for (GLenum pname : {GL_MAX_COMPUTE_WORK_GROUP_COUNT, GL_MAX_COMPUTE_WORK_GROUP_SIZE}) {
        int xyz[3] = {-1, -1, -1};
        const bool ok = pname == GL_MAX_COMPUTE_WORK_GROUP_COUNT
                            ? r->get_GL_MAX_COMPUTE_WORK_GROUP_COUNT(&xyz[0], &xyz[1], &xyz[2])
                            : r->get_GL_MAX_COMPUTE_WORK_GROUP_SIZE(&xyz[0], &xyz[1], &xyz[2]);
        ASSERT_TRUE(ok);
        // Indices 0, 1 and 2 are the x, y and z components the getter wrote.
        for (GLuint i = 0; i < 3; ++i) {
            GLint expected = 0;
            get_integeri(pname, i, &expected);
            EXPECT_EQ(xyz[i], expected);
            EXPECT_GT(expected, 0);
        }
    }
    // All-null outputs are accepted and the call still reports success.
    EXPECT_TRUE(r->get_GL_MAX_COMPUTE_WORK_GROUP_SIZE(nullptr, nullptr, nullptr));
    EXPECT_TRUE(r->is_geometry_instancing_supported());
    // Checked before the deliberate error, so any error left by the queries above shows up here.
    EXPECT_EQ(r->get_opengl_error(), GL_NO_ERROR) << "no query may leave an error for the host";
    // An enable the driver must reject. The next call must report GL_INVALID_ENUM once, and the
    // call after it GL_NO_ERROR, so get_opengl_error pops the flag the same way glGetError does.
    glEnable(0xFFFF);
    EXPECT_EQ(r->get_opengl_error(), GL_INVALID_ENUM);
    EXPECT_EQ(r->get_opengl_error(), GL_NO_ERROR);
}

TEST_P(RendererProfileTest, ClearsAreReadBackThroughTheColorBuffer)
{
    RendererOpenGL* r = renderer();
    int bytes = 0;
    int width = 0;
    int height = 0;
    // The fixture window is 64 by 64 with 4 bytes per pixel: 64 * 64 * 4 = 16384 bytes.
    ASSERT_EQ(r->get_color_buffer_size(&bytes, &width, &height), 1);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    ASSERT_EQ(bytes, 64 * 64 * 4);
    // With a null byte count the call returns 0.
    EXPECT_EQ(r->get_color_buffer_size(nullptr, &width, &height), 0);

    // A float clear colour paired with the 8-bit RGBA expected back.
    struct ClearCase {
        vec4 color;
        Rgba expected;
    };
    // Each channel is scaled by 255. 0.5 gives 127.5 and 0.25 gives 63.75, so 128 and 64 are
    // listed, and the tolerance of 1 covers either rounding. 0.2, 0.4 and 0.6 give exactly 51, 102
    // and 153.
    const ClearCase cases[] = {{vec4(1.0f, 0.0f, 0.0f, 1.0f), {255, 0, 0, 255}},
                               {vec4(0.0f, 0.5f, 0.25f, 1.0f), {0, 128, 64, 255}},
                               // The window's visual has no alpha channel: alpha reads 255.
                               {vec4(0.2f, 0.4f, 0.6f, 0.8f), {51, 102, 153, 255}}};
    // Sized from the byte count reported above and reused for every case.
    std::vector<unsigned char> rgba(static_cast<size_t>(bytes));
    for (const ClearCase& c : cases) {
        r->clear_color_buffer(c.color);
        ASSERT_EQ(r->get_color_buffer(rgba.data()), 1);
        // The bytes are copied into Rgba values, a quarter as many as there are bytes, so this
        // relies on Rgba being exactly four bytes.
        std::vector<Rgba> pixels(rgba.size() / 4);
        std::memcpy(pixels.data(), rgba.data(), rgba.size());
        EXPECT_TRUE(all_pixels_near(pixels, c.expected, 1)) << c.expected;
    }
    // The four-float overload. The opposite corner turning blue shows the clear covered the whole
    // buffer.
    r->clear_color_buffer(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(pixel_near(read_pixel(63, 63), {0, 0, 255, 255}, 1));
    // A null destination returns 0 instead of writing.
    EXPECT_EQ(r->get_color_buffer(nullptr), 0);

    // Depth clears, alone and together with colour.
    r->clear_depth_buffer(0.25f);
    GLfloat depth = 0.0f;
    // Depth is read straight from the driver. The 1e-3 tolerance covers the quantisation of the
    // depth buffer.
    glReadPixels(4, 4, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.25f, 1e-3f);
    // One call must set both buffers: depth 0.75 and a green colour.
    r->clear_color_depth_buffers(vec4(0.0f, 1.0f, 0.0f, 1.0f), 0.75f);
    glReadPixels(4, 4, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.75f, 1e-3f);
    EXPECT_TRUE(pixel_near(read_pixel(4, 4), {0, 255, 0, 255}, 1));
    r->clear_color_depth_buffers(1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    glReadPixels(4, 4, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 1.0f, 1e-3f);
    EXPECT_TRUE(pixel_near(read_pixel(4, 4), {255, 255, 255, 255}, 1));

    // A smaller viewport reads a smaller block from the corner.
    r->set_viewport(8, 8, 16, 8);
    // The size follows the viewport, not the window: 16 * 8 * 4 = 512 bytes.
    ASSERT_EQ(r->get_color_buffer_size(&bytes, &width, &height), 1);
    EXPECT_EQ(bytes, 16 * 8 * 4);
    EXPECT_EQ(r->get_opengl_error(), GL_NO_ERROR);
}

TEST_P(RendererProfileTest, ResetLeavesTheDocumentedStates)
{
    RendererOpenGL* r = renderer();
    // Disturb everything, then reset.
    r->set_blend_state(true);
    // Some states are changed through the renderer and some through raw GL behind the cache's
    // back. Reset must set the driver itself, not skip values the cache already believes are
    // correct.
    r->set_blend_factors(RENDERER_BLEND_FACTOR_SRC_ALPHA, RENDERER_BLEND_FACTOR_ZERO);
    r->set_depth_test_state(false);
    r->set_depth_test_func(RENDERER_CMP_FUNC_GEQUAL);
    r->set_depth_buffer_writing_state(false);
    r->set_scissor_state(true);
    r->rasterizer_set_cull_state(true);
    r->rasterizer_set_depth_bias(2.0f, 3.0f);
    // Applying first makes culling and the bias really reach the driver before the reset.
    r->rasterizer_apply_state();
    glEnable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    ASSERT_EQ(r->reset_render_states(), 1);

    // Each pair below checks the cache field and then the same state in the driver.
    const RendererOpenGLCtx& c = *r->get_state_cache();
    EXPECT_FALSE(c.blend);
    EXPECT_FALSE(gl_enabled(GL_BLEND));
    // Reset leaves the destination factor at ONE as well, which differs from GL's initial ZERO.
    EXPECT_EQ(c.blend_src, RENDERER_BLEND_FACTOR_ONE);
    EXPECT_EQ(c.blend_dst, RENDERER_BLEND_FACTOR_ONE);
    EXPECT_EQ(gl_integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(gl_integer(GL_BLEND_DST_RGB), GL_ONE);
    EXPECT_TRUE(c.depth_test);
    EXPECT_TRUE(gl_enabled(GL_DEPTH_TEST));
    EXPECT_EQ(c.depth_func, RENDERER_CMP_FUNC_LESS);
    EXPECT_EQ(gl_integer(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_TRUE(c.depth_write);
    EXPECT_EQ(gl_integer(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_FALSE(c.scissor_test);
    EXPECT_FALSE(gl_enabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(c.stencil_test);
    EXPECT_FALSE(gl_enabled(GL_STENCIL_TEST));
    EXPECT_TRUE(c.dither);
    EXPECT_TRUE(gl_enabled(GL_DITHER));
    // None of these states has a cache field, so only the driver is checked.
    EXPECT_FALSE(gl_enabled(GL_CULL_FACE));
    EXPECT_EQ(gl_integer(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(gl_integer(GL_FRONT_FACE), GL_CCW);
    EXPECT_FALSE(gl_enabled(GL_MULTISAMPLE));
    EXPECT_FALSE(gl_enabled(GL_POLYGON_OFFSET_FILL));
    // Seeded with -1 so that a query writing nothing would be visible.
    GLfloat offset[2] = {-1.0f, -1.0f};
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &offset[0]);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &offset[1]);
    EXPECT_EQ(offset[0], 0.0f);
    EXPECT_EQ(offset[1], 0.0f);
    // Reset unbinds any program, both in the driver and in the cache.
    EXPECT_EQ(gl_integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(c.active_program_name, 0u);

    // The applied rasterizer state is reset to culling off, fill on both faces and no bias. This
    // differs from the pending state checked next.
    const Renderer_Rasterizer_State& applied = r->get_applied_rasterizer_state();
    EXPECT_FALSE(applied.cull_enabled);
    EXPECT_EQ(applied.polygon_mode, RENDERER_POLYGON_MODE_FILL);
    EXPECT_EQ(applied.polygon_mode_face, RENDERER_POLYGON_FACE_FRONT_AND_BACK);
    EXPECT_EQ(applied.depth_bias_factor, 0.0f);
    // The pending state is the caller's and survives a reset.
    EXPECT_TRUE(r->get_pending_rasterizer_state().cull_enabled);

    // There is one cache entry per driver texture image unit. All entries are unbound after reset
    // and unit 0 is active.
    EXPECT_EQ(c.texture_unit_count, static_cast<size_t>(gl_integer(GL_MAX_TEXTURE_IMAGE_UNITS)));
    EXPECT_EQ(c.max_texture_size, static_cast<size_t>(gl_integer(GL_MAX_TEXTURE_SIZE)));
    ASSERT_EQ(c.texture_units.size(), c.texture_unit_count);
    for (const TextureUnit& unit : c.texture_units)
        EXPECT_EQ(unit.texture, 0u);
    EXPECT_EQ(c.active_texture_unit, 0u);
    EXPECT_EQ(r->get_opengl_error(), GL_NO_ERROR);
}

TEST_P(RendererProfileTest, StateSettersUpdateTheCacheAndTheDriver)
{
    RendererOpenGL* r = renderer();
    const RendererOpenGLCtx& c = *r->get_state_cache();
    // Each setter is run on and then off. The loop ends with every state off, which is the state
    // the rest of the test works in.
    for (bool on : {true, false}) {
        r->set_blend_state(on);
        EXPECT_EQ(c.blend, on);
        EXPECT_EQ(gl_enabled(GL_BLEND), on);
        r->set_depth_test_state(on);
        EXPECT_EQ(c.depth_test, on);
        EXPECT_EQ(gl_enabled(GL_DEPTH_TEST), on);
        r->set_scissor_state(on);
        EXPECT_EQ(c.scissor_test, on);
        EXPECT_EQ(gl_enabled(GL_SCISSOR_TEST), on);
        r->set_depth_buffer_writing_state(on);
        EXPECT_EQ(c.depth_write, on);
        // The depth mask reads back as GL_TRUE or GL_FALSE, not as a bool.
        EXPECT_EQ(gl_integer(GL_DEPTH_WRITEMASK), on ? GL_TRUE : GL_FALSE);
        r->set_depth_bias_state(on);
        // Only the driver is checked for the polygon offset fill switch.
        EXPECT_EQ(gl_enabled(GL_POLYGON_OFFSET_FILL), on);
    }
    r->set_blend_factors(RENDERER_BLEND_FACTOR_SRC_ALPHA, RENDERER_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(c.blend_src, RENDERER_BLEND_FACTOR_SRC_ALPHA);
    EXPECT_EQ(c.blend_dst, RENDERER_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(gl_integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(gl_integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    // Unlike the rasterizer setters, the bias factors reach the driver immediately.
    r->set_depth_bias_factors(1.5f, 4.0f);
    GLfloat value = 0.0f;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &value);
    EXPECT_EQ(value, 1.5f);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &value);
    EXPECT_EQ(value, 4.0f);
    // A width of 1.0 is accepted in every profile, while wider lines can be rejected in
    // forward-compatible core contexts.
    r->set_line_width(1.0f);
    EXPECT_EQ(c.line_width, 1.0f);
    glGetFloatv(GL_LINE_WIDTH, &value);
    EXPECT_EQ(value, 1.0f);

    r->set_viewport(3, 4, 20, 30);
    GLint driver_viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, driver_viewport);
    // GL_VIEWPORT returns x, y, width and height. Comparing whole vectors prints all four values
    // on failure.
    EXPECT_EQ(std::vector<GLint>(driver_viewport, driver_viewport + 4), (std::vector<GLint>{3, 4, 20, 30}));
    int v[4] = {0, 0, 0, 0};
    r->get_viewport(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[1], 4);
    EXPECT_EQ(v[2], 20);
    EXPECT_EQ(v[3], 30);
    // All-null outputs must be tolerated.
    r->get_viewport(nullptr, nullptr, nullptr, nullptr);
    // Points at the renderer's own x, y, width and height, in that order.
    const int* vp = r->get_viewport_ptr();
    EXPECT_EQ(vp[0], 3);
    EXPECT_EQ(vp[3], 30);

    // The compatibility profile has fixed-function matrices to load. The core
    // profile has none: there the renderer keeps both matrices on the CPU only,
    // without a GL error for asking to load them, and they reach the driver as
    // a program's automatic uniforms when an object is drawn (ObjectsCoreGl
    // reads those back).
    const bool fixed = profile() == GlProfile::compatibility;
    mat4 projection;
    projection.init_translate(1.0f, 2.0f, 3.0f);
    r->set_projection_matrix(projection, true);
    // The y translation of 2 is stored in m[13].
    EXPECT_EQ(r->get_projection_matrix().m[13], 2.0f);
    mat4 view;
    view.init_scale(2.0f, 3.0f, 4.0f);
    r->set_view_matrix(view, true);
    // The y scale of 3 is stored in m[5].
    EXPECT_EQ(r->get_view_matrix().m[5], 3.0f);
    // The arrays GL returns must equal m element by element, so mat4 keeps the same element order
    // that GL reads back.
    if (fixed) {
        GLfloat driver[16] = {};
        glGetFloatv(GL_PROJECTION_MATRIX, driver);
        EXPECT_EQ(std::vector<float>(driver, driver + 16),
                  std::vector<float>(projection.m, projection.m + 16));
        glGetFloatv(GL_MODELVIEW_MATRIX, driver);
        EXPECT_EQ(std::vector<float>(driver, driver + 16), std::vector<float>(view.m, view.m + 16));
    }
    // The getter returns a reference into the state cache, not a copy.
    EXPECT_EQ(&r->get_view_matrix(), &c.view_matrix);
    EXPECT_EQ(r->get_opengl_error(), GL_NO_ERROR);
    // In both profiles these calls must leave no GL error.
    r->gl2_matrix_load(projection.m, view.m, view.m, projection.m);
    r->gl2_matrix_load_identity(true, true, true);
    EXPECT_EQ(r->get_opengl_error(), GL_NO_ERROR);

    const vec4 ambient(0.1f, 0.2f, 0.3f, 1.0f), diffuse(0.4f, 0.5f, 0.6f, 1.0f),
        specular(0.7f, 0.8f, 0.9f, 1.0f);
    // Light index 1 must land on GL_LIGHT1. The material is read back from GL_BACK, so it covers
    // the back face too.
    r->light_set_colors(1, ambient, diffuse, specular);
    r->material_set_colors(ambient, diffuse, specular, 16.0f);
    EXPECT_EQ(r->get_opengl_error(), GL_NO_ERROR);
    if (fixed) {
        GLfloat driver[4] = {};
        glGetLightfv(GL_LIGHT1, GL_DIFFUSE, driver);
        EXPECT_EQ(std::vector<float>(driver, driver + 4), (std::vector<float>{0.4f, 0.5f, 0.6f, 1.0f}));
        glGetMaterialfv(GL_BACK, GL_SPECULAR, driver);
        EXPECT_EQ(std::vector<float>(driver, driver + 4), (std::vector<float>{0.7f, 0.8f, 0.9f, 1.0f}));
    }
}

TEST_P(RendererProfileTest, RasterizerChangesWaitForApply)
{
    RendererOpenGL* r = renderer();
    // These setters change only the pending state. The driver and the applied copy keep culling
    // off, GL_BACK and multisampling off.
    r->rasterizer_set_cull_state(true);
    r->rasterizer_set_cull_face(RENDERER_POLYGON_FACE_FRONT);
    r->rasterizer_set_polygon_mode(RENDERER_POLYGON_FACE_FRONT_AND_BACK, RENDERER_POLYGON_MODE_LINE);
    r->rasterizer_set_msaa_state(true);
    EXPECT_FALSE(gl_enabled(GL_CULL_FACE));
    EXPECT_EQ(gl_integer(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_FALSE(gl_enabled(GL_MULTISAMPLE));
    EXPECT_FALSE(r->get_applied_rasterizer_state().cull_enabled);
    // Depth bias reaches the driver at once.
    r->rasterizer_set_depth_bias(2.0f, 5.0f);
    GLfloat value = 0.0f;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &value);
    EXPECT_EQ(value, 2.0f);

    // One apply pushes every pending change to the driver and returns 1.
    EXPECT_EQ(r->rasterizer_apply_state(), 1);
    EXPECT_TRUE(gl_enabled(GL_CULL_FACE));
    EXPECT_EQ(gl_integer(GL_CULL_FACE_MODE), GL_FRONT);
    // GL_POLYGON_MODE may return two values, and gl_integer's four-slot array holds them both.
    EXPECT_EQ(gl_integer(GL_POLYGON_MODE), GL_LINE);
    EXPECT_TRUE(gl_enabled(GL_MULTISAMPLE));
    // The bias units set before the apply are already in the driver.
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &value);
    EXPECT_EQ(value, 5.0f);
    const Renderer_Rasterizer_State& applied = r->get_applied_rasterizer_state();
    EXPECT_TRUE(applied.cull_enabled);
    EXPECT_EQ(applied.cull_face, RENDERER_POLYGON_FACE_FRONT);
    EXPECT_EQ(applied.polygon_mode, RENDERER_POLYGON_MODE_LINE);
    EXPECT_TRUE(applied.msaa_enabled);
    EXPECT_EQ(applied.depth_bias_units, 5.0f);
    EXPECT_EQ(r->get_opengl_error(), GL_NO_ERROR);
}

TEST_P(RendererProfileTest, ScissorAndColorMaskShapeTheClear)
{
    RendererOpenGL* r = renderer();
    // The clear starts from full black. The scissor box then limits the red clear to the 8 by 8
    // block at the origin.
    r->clear_color_buffer(0.0f, 0.0f, 0.0f, 1.0f);
    r->set_scissor(0, 0, 8, 8);
    r->set_scissor_state(true);
    r->clear_color_buffer(1.0f, 0.0f, 0.0f, 1.0f);
    // Turned off again so that later clears cover the whole window.
    r->set_scissor_state(false);
    EXPECT_TRUE(pixel_near(read_pixel(2, 2), {255, 0, 0, 255}, 1));
    EXPECT_TRUE(pixel_near(read_pixel(20, 20), {0, 0, 0, 255}, 1));
    // With colour writes masked, the green clear leaves the black pixel unchanged. Re-enabling
    // writes lets it through.
    r->set_color_buffer_writing_state(false);
    r->clear_color_buffer(0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(pixel_near(read_pixel(20, 20), {0, 0, 0, 255}, 1));
    r->set_color_buffer_writing_state(true);
    r->clear_color_buffer(0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(pixel_near(read_pixel(20, 20), {0, 255, 0, 255}, 1));
}

// Instantiates the profile suite once per GL profile.
MORVA_INSTANTIATE_GL_PROFILES(RendererProfileTest);

// Value mappings, including values outside each enumeration.
struct MappingCase {
    // Chooses which setter is tested, with one of the values "depth", "blend" or "face". Any other
    // value falls through to the polygon mode branch.
    const char* what;
    // The raw value is cast into the enumeration, so values outside its range can be tested.
    int value;
    GLenum expected;
};

// Lets gtest print a failing parameter as its text and number instead of raw bytes.
void PrintTo(const MappingCase& c, std::ostream* out) { *out << c.what << " " << c.value; }

// Runs on the plain GlTest context, not once per profile.
class RendererMappingTest : public GlTest, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(RendererMappingTest, MapsToTheDriverValue)
{
    const MappingCase c = GetParam();
    RendererOpenGL* r = renderer();
    const std::string what = c.what;
    if (what == "depth") {
        // Values 8 and -1 fall back to GL_LESS in the driver. The cache still holds the raw cast
        // value, as the next check shows.
        r->set_depth_test_func(static_cast<RENDERER_CMP_FUNC>(c.value));
        EXPECT_EQ(gl_integer(GL_DEPTH_FUNC), static_cast<GLint>(c.expected));
        EXPECT_EQ(r->get_state_cache()->depth_func, static_cast<RENDERER_CMP_FUNC>(c.value));
    } else if (what == "blend") {
        // Each value is tried as the source factor and then as the destination factor, with ZERO
        // on the other side. Values 10 and -3 both fall back to GL_ONE.
        r->set_blend_factors(static_cast<RENDERER_BLEND_FACTOR>(c.value), RENDERER_BLEND_FACTOR_ZERO);
        EXPECT_EQ(gl_integer(GL_BLEND_SRC_RGB), static_cast<GLint>(c.expected));
        r->set_blend_factors(RENDERER_BLEND_FACTOR_ZERO, static_cast<RENDERER_BLEND_FACTOR>(c.value));
        EXPECT_EQ(gl_integer(GL_BLEND_DST_RGB), static_cast<GLint>(c.expected));
    } else if (what == "face") {
        // The cull face is pending until applied. Value 5 falls back to GL_FRONT_AND_BACK.
        r->rasterizer_set_cull_face(static_cast<RENDERER_POLYGON_FACE>(c.value));
        r->rasterizer_apply_state();
        EXPECT_EQ(gl_integer(GL_CULL_FACE_MODE), static_cast<GLint>(c.expected));
    } else {
        r->rasterizer_set_polygon_mode(RENDERER_POLYGON_FACE_FRONT_AND_BACK,
                                       static_cast<RENDERER_POLYGON_MODE>(c.value));
        r->rasterizer_apply_state();
        // Two slots, because GL_POLYGON_MODE may return a value for each face. Values 3 and -2
        // fall back to GL_FILL.
        GLint modes[2] = {0, 0};
        glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(modes[0], static_cast<GLint>(c.expected));
    }
    EXPECT_EQ(r->get_opengl_error(), GL_NO_ERROR);
}

// Each case pairs a raw value with the GL value it must map to, including values outside each
// enumeration.
INSTANTIATE_TEST_SUITE_P(
    Values, RendererMappingTest,
    ::testing::Values(MappingCase{"depth", 0, GL_NEVER}, MappingCase{"depth", 1, GL_LESS},
                      MappingCase{"depth", 2, GL_LEQUAL}, MappingCase{"depth", 3, GL_GREATER},
                      MappingCase{"depth", 4, GL_GEQUAL}, MappingCase{"depth", 5, GL_EQUAL},
                      MappingCase{"depth", 6, GL_NOTEQUAL}, MappingCase{"depth", 7, GL_ALWAYS},
                      MappingCase{"depth", 8, GL_LESS}, MappingCase{"depth", -1, GL_LESS},
                      MappingCase{"blend", 0, GL_ZERO}, MappingCase{"blend", 1, GL_ONE},
                      MappingCase{"blend", 2, GL_SRC_ALPHA}, MappingCase{"blend", 3, GL_ONE_MINUS_DST_ALPHA},
                      MappingCase{"blend", 4, GL_ONE_MINUS_DST_COLOR},
                      MappingCase{"blend", 5, GL_ONE_MINUS_SRC_ALPHA}, MappingCase{"blend", 6, GL_DST_COLOR},
                      MappingCase{"blend", 7, GL_DST_ALPHA}, MappingCase{"blend", 8, GL_SRC_COLOR},
                      MappingCase{"blend", 9, GL_ONE_MINUS_SRC_COLOR}, MappingCase{"blend", 10, GL_ONE},
                      MappingCase{"blend", -3, GL_ONE}, MappingCase{"face", 0, GL_BACK},
                      MappingCase{"face", 1, GL_FRONT}, MappingCase{"face", 2, GL_FRONT_AND_BACK},
                      MappingCase{"face", 5, GL_FRONT_AND_BACK}, MappingCase{"mode", 0, GL_POINT},
                      MappingCase{"mode", 1, GL_LINE}, MappingCase{"mode", 2, GL_FILL},
                      MappingCase{"mode", 3, GL_FILL}, MappingCase{"mode", -2, GL_FILL}),
    [](const ::testing::TestParamInfo<MappingCase>& info) {
        // Test names may only contain letters, digits and underscores, so a minus sign becomes a
        // word: depth with -1 becomes "depth_minus1".
        return std::string(info.param.what) + "_" + (info.param.value < 0 ? "minus" : "") +
               std::to_string(info.param.value < 0 ? -info.param.value : info.param.value);
    });

TEST_F(GlTest, FixedFunctionMatricesLinesAndStipple)
{
    // Reads fixed-function matrices and stipple state back from the driver, so the GlTest context
    // must answer those queries.
    RendererOpenGL* r = renderer();
    mat4 projection;
    projection.init_translate(0.5f, 0.0f, 0.0f);
    r->set_projection_matrix(projection, true);
    GLfloat loaded[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, loaded);
    // The x translation of 0.5 is stored in element 12.
    EXPECT_EQ(loaded[12], 0.5f);
    mat4 view;
    view.init_translate(0.0f, 0.25f, 0.0f);
    // Without the flag the view matrix stays on the CPU, so the driver's modelview keeps its
    // earlier value, with 0 in element 13.
    r->set_view_matrix(view, false);
    glGetFloatv(GL_MODELVIEW_MATRIX, loaded);
    EXPECT_EQ(loaded[13], 0.0f) << "not loaded without the flag";
    r->set_view_matrix(view, true);
    glGetFloatv(GL_MODELVIEW_MATRIX, loaded);
    EXPECT_EQ(loaded[13], 0.25f);

    // The factor and pattern must reach both the driver and the cache.
    r->set_line_stipple(3, 0xAAAA);
    EXPECT_EQ(gl_integer(GL_LINE_STIPPLE_REPEAT), 3);
    EXPECT_EQ(gl_integer(GL_LINE_STIPPLE_PATTERN), 0xAAAA);
    EXPECT_EQ(r->get_state_cache()->line_stipple_factor, 3);
    EXPECT_EQ(r->get_state_cache()->line_stipple_pattern, 0xAAAA);

    // A horizontal line through the window's middle, drawn with identity matrices.
    mat4 identity;
    // With identity matrices, vertex positions are clip coordinates. Depth testing is off so no
    // stored depth can reject the line.
    r->set_projection_matrix(identity, true);
    r->set_view_matrix(identity, true);
    r->set_depth_test_state(false);
    r->clear_color_buffer(0.0f, 0.0f, 0.0f, 1.0f);
    // Each endpoint is followed by its colour, magenta at both ends. At y = 0.01 the line crosses
    // window row (0.01 + 1) * 32 = 32.32, which is row 32 of the 64-pixel window, while row 10
    // stays black.
    r->render_line(vec4(-1.0f, 0.01f, 0.0f, 1.0f), vec4(1.0f, 0.0f, 1.0f, 1.0f),
                   vec4(1.0f, 0.01f, 0.0f, 1.0f), vec4(1.0f, 0.0f, 1.0f, 1.0f));
    // Blocks until drawing finishes, so the pixels read back include the line.
    r->finish_pipeline();
    EXPECT_TRUE(pixel_near(read_pixel(32, 32), {255, 0, 255, 255}, 1));
    EXPECT_TRUE(pixel_near(read_pixel(32, 10), {0, 0, 0, 255}, 1));
    // Flushing must also leave no GL error.
    r->flush_pipeline();
    EXPECT_EQ(r->get_opengl_error(), GL_NO_ERROR);
}

// The fixture initialises the renderer but does not start it.
class UnstartedRendererTest : public GlUnstartedTest {};

TEST_F(UnstartedRendererTest, StartWithoutACurrentContextFails)
{
    LogCapture log;
    // Releasing the context makes start find none current.
    ASSERT_EQ(window()->apply_context(false), 1);
    // Start fails with 0, loads no functions and logs its reason exactly once.
    EXPECT_EQ(renderer()->start(), 0);
    EXPECT_FALSE(renderer()->is_started());
    EXPECT_EQ(renderer()->get_gl_func()->loaded, 0);
    EXPECT_EQ(log.count("OpenGL renderer - start() failed: no current OpenGL context."), 1u);
    // Once a context is current the same renderer starts.
    ASSERT_EQ(window()->apply_context(true), 1);
    // The failed start left nothing behind to block a later start of the same object.
    EXPECT_EQ(renderer()->start(), 1);
    EXPECT_TRUE(renderer()->is_started());
}

TEST_F(UnstartedRendererTest, InitializeAndTerminateOnlyFlipTheFlag)
{
    LogCapture log;
    RendererOpenGL* r = renderer();
    const std::string id = std::to_string(r->get_id());
    EXPECT_TRUE(r->is_initialized()) << "the fixture initialised it";
    // Both calls return 1 even when repeated. Only real transitions log: two terminates give one
    // "terminate()" entry. The first initialize runs while already initialised and stays silent,
    // so only the last one logs.
    EXPECT_EQ(r->initialize(), 1);
    EXPECT_EQ(r->terminate(), 1);
    EXPECT_FALSE(r->is_initialized());
    EXPECT_EQ(r->terminate(), 1);
    EXPECT_EQ(r->initialize(), 1);
    EXPECT_EQ(log.count("plugin morva_plugin_core_opengl (id=" + id + ") - terminate()"), 1u);
    EXPECT_EQ(log.count("plugin morva_plugin_core_opengl (id=" + id + ") - initialize()"), 1u);
}

TEST_F(GlTest, RendererLogHelpersNameTheApi)
{
    LogCapture log;
    // The helpers take printf-style arguments. Each entry gets a level marker and the "OpenGL
    // renderer - " prefix.
    renderer()->k_log("value %d", 7);
    renderer()->k_log_warning("warn %s", "w");
    renderer()->k_log_error("err");
    renderer()->k_log_debug("dbg");
    // A null format adds no entry, so five calls give four entries.
    renderer()->k_log(nullptr);
    const std::vector<std::string> entries = log.entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], " < > OpenGL renderer - value 7");
    EXPECT_EQ(entries[1], " <!> OpenGL renderer - warn w");
    EXPECT_EQ(entries[2], " <*> OpenGL renderer - err");
    EXPECT_EQ(entries[3], " <o> OpenGL renderer - dbg");
}

} // namespace
