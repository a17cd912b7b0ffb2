// SPDX-License-Identifier: MIT
#include "support/gl_fixture.h"
#include "support/log_capture.h"

#include <morva/core/kernel.h>
#include <morva/core/plugin_mgr.h>
#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/window/render_window_opengl.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

using namespace morva;
using namespace morva_test;

namespace {

// value starts at 0, so a name the context rejects returns 0, because glGetIntegerv writes nothing
// on an error.
GLint gl_integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

bool glx_advertises(const char* name)
{
    // Both the space-separated list and the name are padded with spaces so only whole names match;
    // searching for "GLX_EXT_swap_control" does not match inside "GLX_EXT_swap_control_tear".
    return (" " + glx_extensions() + " ").find(std::string(" ") + name + " ") != std::string::npos;
}

// The swap interval of the current drawable as the driver reports it, or -1
// when the display offers no way to read it back.
int driver_swap_interval()
{
    if (glx_advertises("GLX_EXT_swap_control")) {
        // glXQueryDrawable reads the interval of the exact current drawable; if it writes nothing,
        // 99 comes back.
        unsigned int interval = 99;
        glXQueryDrawable(glXGetCurrentDisplay(), glXGetCurrentDrawable(), GLX_SWAP_INTERVAL_EXT, &interval);
        return static_cast<int>(interval);
    }
    // The MESA getter is used only when the name resolves and the extension is also advertised,
    // because a resolvable function pointer alone does not show the display supports it.
    auto get_mesa = gl_proc_as<PFNGLXGETSWAPINTERVALMESAPROC>("glXGetSwapIntervalMESA");
    if (get_mesa && glx_advertises("GLX_MESA_swap_control"))
        return get_mesa();
    return -1;
}

// A renderer owned by the test, with nothing started: for window tests that
// build their own windows.
class RendererOwner {
public:
    // Loads the OpenGL renderer plugin through the kernel; the dynamic_cast gives null if the
    // loaded plugin is not a RendererOpenGL.
    RendererOwner()
        : m_renderer(dynamic_cast<RendererOpenGL*>(Kernel::get()->load_core_opengl_renderer_plugin(true)))
    {
    }
    // Unloading through the plugin manager also takes down the windows the renderer created, as
    // UnloadingTheRendererDestroysItsWindows checks.
    ~RendererOwner() { PluginMgr::get()->unload_plugin(m_renderer); }
    RendererOpenGL* operator->() { return m_renderer; }
    RendererOpenGL* get() { return m_renderer; }

private:
    RendererOpenGL* m_renderer;
};

// GlProfileTest provides window(), renderer(), context() and profile(), and
// MORVA_INSTANTIATE_GL_PROFILES at the end runs this suite once per profile.
class RenderWindowProfileTest : public GlProfileTest {};

TEST_P(RenderWindowProfileTest, ContextIsCurrentWithTheAskedProfileAndDriverVersion)
{
    ASSERT_NE(current_glx_context(), nullptr);
    // opengl_get_ctx returns a pointer to the slot holding the window's GLX context, hence the
    // dereference before comparing with the current context.
    EXPECT_EQ(current_glx_context(), *static_cast<void**>(window()->opengl_get_ctx()));
    const GLint major = gl_integer(GL_MAJOR_VERSION);
    const GLint minor = gl_integer(GL_MINOR_VERSION);
    ASSERT_GE(major, 3) << "this machine's driver offers OpenGL 4.5";
    int wmajor = -1;
    int wminor = -1;
    EXPECT_EQ(window()->get_opengl_version(&wmajor, &wminor), 1);
    EXPECT_EQ(wmajor, major);
    EXPECT_EQ(wminor, minor);
    // get_api_3d reports the major version only, for example 4 for a 4.5 context.
    EXPECT_EQ(window()->get_api_3d(), major);
    EXPECT_EQ(window()->is_opengl_version_supported(major, minor), 1);
    EXPECT_EQ(window()->is_opengl_version_supported(3, 0), 1);
    // One minor or one major above the context must be unsupported; with 4.5, both 4.6 and 5.0
    // give 0, while 3.0 and 4.5 give 1.
    EXPECT_EQ(window()->is_opengl_version_supported(major, minor + 1), 0);
    EXPECT_EQ(window()->is_opengl_version_supported(major + 1, 0), 0);

    // The mask must carry the bit for the profile the fixture asked for in this instantiation.
    const GLint mask = gl_integer(GL_CONTEXT_PROFILE_MASK);
    if (profile() == GlProfile::core)
        EXPECT_EQ(mask, GL_CONTEXT_CORE_PROFILE_BIT);
    else
        EXPECT_EQ(mask, GL_CONTEXT_COMPATIBILITY_PROFILE_BIT);
    // The fixture's window is 64 by 64; the Direct3D accessors give null on this GL window, and
    // share_ctx(nullptr) fails with 0.
    EXPECT_EQ(window()->get_width(), 64);
    EXPECT_EQ(window()->get_height(), 64);
    EXPECT_NE(window()->get_id(), 0);
    EXPECT_EQ(window()->d3d_get_device(), nullptr);
    EXPECT_EQ(window()->d3d11_get_device_ctx(), nullptr);
    EXPECT_EQ(window()->share_ctx(nullptr), 0);
    EXPECT_FALSE(window()->check_GL_ATI_meminfo());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(RenderWindowProfileTest, ExtensionListMatchesTheDriver)
{
    // Until build_opengl_extensions_list runs, the list is empty and every lookup fails, even for
    // a common extension.
    EXPECT_EQ(window()->check_opengl_extension("GL_ARB_vertex_buffer_object"), 0)
        << "nothing is known before the list is built";
    EXPECT_EQ(window()->get_num_opengl_extensions(), 0u);
    ASSERT_EQ(window()->build_opengl_extensions_list(), 1);

    // The GL names come first in the list, at the same indices as glGetStringi returns them from
    // the driver.
    const GLint gl_count = gl_integer(GL_NUM_EXTENSIONS);
    EXPECT_EQ(window()->get_num_GL_extensions(), static_cast<size_t>(gl_count));
    auto get_stringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(gl_proc("glGetStringi"));
    for (GLint i = 0; i < gl_count; ++i) {
        const char* name = reinterpret_cast<const char*>(get_stringi(GL_EXTENSIONS, i));
        ASSERT_STREQ(window()->get_opengl_extension(i), name);
    }
    EXPECT_EQ(window()->check_opengl_extension(window()->get_opengl_extension(0)), 1);
    EXPECT_EQ(window()->check_opengl_extension("GL_NOT_AN_EXTENSION"), 0);
    EXPECT_EQ(window()->check_opengl_extension(nullptr), 0);
    // On GLX there are no WGL names, and the GLX names follow the GL ones; the total is therefore
    // their sum, and the last entry starts with "GLX_".
    EXPECT_EQ(window()->get_num_WGL_extensions(), 0u);
    EXPECT_GT(window()->get_num_GLX_extensions(), 0u);
    EXPECT_EQ(window()->get_num_opengl_extensions(),
              window()->get_num_GL_extensions() + window()->get_num_GLX_extensions());
    const size_t last = window()->get_num_opengl_extensions() - 1;
    EXPECT_EQ(std::strncmp(window()->get_opengl_extension(last), "GLX_", 4), 0);
    // An index one past the end gives null rather than reading beyond the list.
    EXPECT_EQ(window()->get_opengl_extension(last + 1), nullptr);
    // Building a second time must not append a second copy, so the count stays at last + 1.
    EXPECT_EQ(window()->build_opengl_extensions_list(), 1) << "a second build keeps the list";
    EXPECT_EQ(window()->get_num_opengl_extensions(), last + 1);

    // Destroying the list empties it, so lookups fail again exactly as they did before the first
    // build.
    EXPECT_EQ(window()->destroy_opengl_extensions_list(), 1);
    EXPECT_EQ(window()->get_num_opengl_extensions(), 0u);
    EXPECT_EQ(window()->check_opengl_extension("GL_ARB_vertex_buffer_object"), 0);
}

TEST_P(RenderWindowProfileTest, VsyncFollowsTheAdvertisedSwapControlAndNeverKillsTheHost)
{
    bool advertised = false;
    // vsync must succeed only when one of the three swap-control extensions is advertised;
    // otherwise it returns 0 without ending the process.
    for (const char* name : {"GLX_MESA_swap_control", "GLX_SGI_swap_control", "GLX_EXT_swap_control"})
        advertised = advertised || glx_advertises(name);
    EXPECT_EQ(window()->vsync(true), advertised ? 1 : 0);
    EXPECT_EQ(window()->vsync(false), advertised ? 1 : 0);
    // The context is still usable afterwards.
    renderer()->clear_color_buffer(0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(pixel_near(read_pixel(3, 3), {0, 255, 0, 255}, 1));
}

TEST_P(RenderWindowProfileTest, VsyncIntervalReachesTheDriver)
{
    if (driver_swap_interval() < 0) {
        GTEST_SKIP()
            << "the display advertises neither GLX_EXT_swap_control nor GLX_MESA_swap_control, the "
               "two that read the swap interval back (GLX_SGI_swap_control only sets it): only vsync's "
               "return can be checked here, by VsyncFollowsTheAdvertisedSwapControlAndNeverKillsTheHost";
    }
    // Reading back through the driver shows vsync(true) sets interval 1 and vsync(false) sets
    // interval 0 on the current drawable.
    ASSERT_EQ(window()->vsync(true), 1);
    EXPECT_EQ(driver_swap_interval(), 1);
    ASSERT_EQ(window()->vsync(false), 1);
    EXPECT_EQ(driver_swap_interval(), 0);
}

TEST_P(RenderWindowProfileTest, SwapReturnsZeroAndPresentsTheFrame)
{
    renderer()->clear_color_buffer(0.0f, 0.0f, 1.0f, 1.0f);
    // display_framebuffer reports success as 0, unlike initialize and apply_context, which return
    // 1; the pixel is read from the host X window itself, so it shows the swap reached the window.
    EXPECT_EQ(window()->display_framebuffer(), 0);
    EXPECT_TRUE(pixel_near(read_x_window_pixel(*context().host_window(), 10, 10), {0, 0, 255, 255}, 1));
    // A second frame in another colour, read at another spot, shows the window is not left holding
    // the first frame.
    renderer()->clear_color_buffer(1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(window()->display_framebuffer(), 0);
    EXPECT_TRUE(pixel_near(read_x_window_pixel(*context().host_window(), 60, 2), {255, 0, 0, 255}, 1));
}

MORVA_INSTANTIATE_GL_PROFILES(RenderWindowProfileTest);

// One MSAA text case: whether creation succeeds, the range GL_SAMPLES may take, and whether the
// unknown-text warning is expected.
struct MsaaCase {
    const char* name;
    const char* msaa;
    bool created;
    int min_samples;
    int max_samples;
    // Defaults to false, so cases that expect no warning can leave the field out.
    bool warned = false;
};

// Prints the MSAA text, or "null" for the null case, so a failing case can be identified.
void PrintTo(const MsaaCase& c, std::ostream* out) { *out << (c.msaa ? c.msaa : "null"); }

class RenderWindowMsaaTest : public ::testing::TestWithParam<MsaaCase> {};

// One window per process: the process-wide configuration list is fixed by
// the first window, so each case runs in a test of its own.
TEST_P(RenderWindowMsaaTest, MsaaTextChoosesTheSampleCount)
{
    const MsaaCase c = GetParam();
    ASSERT_NE(gl_test_display(), nullptr);
    HostXWindow host(32, 32);
    RendererOwner renderer;
    RenderWindow* window = renderer->create_render_window();
    // Capture starts before initialization so that the warning initialize logs is collected.
    LogCapture log(LOG_LEVEL_WARNING);
    EXPECT_EQ(initialize_render_window(window, host, c.msaa, GlProfile::compatibility, 32, 32),
              c.created ? 1 : 0);
    // A text it does not know gets no multisampling, and says so once.
    const std::string warning = std::string("multisampling \"") + (c.msaa ? c.msaa : "") + "\" not known";
    size_t warnings = 0;
    for (const std::string& text : log.texts())
        warnings += text.find(warning) != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, c.warned ? 1u : 0u);
    // A window that was not created has no context to make current, yet the renderer can still
    // kill it.
    if (!c.created) {
        EXPECT_EQ(window->apply_context(true), 0);
        EXPECT_EQ(renderer->kill_render_window(window), 1);
        return;
    }
    // The driver may pick a visual with more samples than asked, so 2X accepts anything from 2 to
    // 4.
    const GLint samples = gl_integer(GL_SAMPLES);
    EXPECT_GE(samples, c.min_samples);
    EXPECT_LE(samples, c.max_samples);
}

// Only the exact forms "2X MSAA" and "4X MSAA" give samples here; lower-case x, an unsupported
// count and a bare number fall back to none with one warning each. The lambda names each test
// after the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Texts, RenderWindowMsaaTest,
    ::testing::Values(MsaaCase{"Off", "Off", true, 0, 0}, MsaaCase{"Null", nullptr, true, 0, 0},
                      MsaaCase{"LowerCaseX", "4x MSAA", true, 0, 0, true},
                      MsaaCase{"Unknown", "16X MSAA", true, 0, 0, true},
                      MsaaCase{"Number", "4", true, 0, 0, true}, MsaaCase{"TwoX", "2X MSAA", true, 2, 4},
                      MsaaCase{"FourX", "4X MSAA", true, 4, 4},
                      // This driver has no 8-sample visual.
                      MsaaCase{"EightX", "8X MSAA", false, 0, 0}),
    [](const ::testing::TestParamInfo<MsaaCase>& info) { return std::string(info.param.name); });

TEST(RenderWindowTest, LaterWindowsReuseTheFirstWindowsConfigurationValues)
{
    ASSERT_NE(gl_test_display(), nullptr);
    HostXWindow first_host(32, 32);
    HostXWindow second_host(32, 32);
    RendererOwner renderer;
    RenderWindow* first = renderer->create_render_window();
    ASSERT_EQ(initialize_render_window(first, first_host, "4X MSAA", GlProfile::compatibility, 32, 32), 1);
    // The first window asked for 4X MSAA, so the second, asking for Off, still gets 4 samples from
    // the configuration values the first window fixed.
    EXPECT_EQ(gl_integer(GL_SAMPLES), 4);
    RenderWindow* second = renderer->create_render_window();
    ASSERT_EQ(initialize_render_window(second, second_host, "Off", GlProfile::compatibility, 32, 32), 1);
    EXPECT_EQ(gl_integer(GL_SAMPLES), 4);
}

// Counts pixels that are neither the background nor the triangle colour.
int count_blended_pixels(const std::vector<Rgba>& pixels)
{
    int blended = 0;
    // With white on black all channels move together, so red alone suffices; values strictly
    // between 8 and 247 count as partial coverage, leaving a margin for rounding at both ends.
    for (const Rgba& p : pixels) {
        if (p.r > 8 && p.r < 247)
            ++blended;
    }
    return blended;
}

// Draws a white triangle with slanted edges on black and returns the frame as
// seen after resolving into a single-sample framebuffer.
std::vector<Rgba> draw_triangle_and_resolve(RendererOpenGL* renderer, int size)
{
    // MSAA rasterization is switched on explicitly, so the triangle is multisampled whenever the
    // window has samples.
    renderer->rasterizer_set_msaa_state(true);
    renderer->rasterizer_apply_state();
    renderer->clear_color_depth_buffers(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    // Immediate-mode drawing needs a compatibility context; none of the three edges is horizontal
    // or vertical, so every edge crosses pixels partly.
    glBegin(GL_TRIANGLES);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glVertex2f(-0.9f, -0.8f);
    glVertex2f(0.7f, -0.6f);
    glVertex2f(-0.3f, 0.9f);
    glEnd();

    // The framebuffer-object entry points are resolved at run time through gl_proc.
    auto gen_framebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(gl_proc("glGenFramebuffers"));
    auto bind_framebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(gl_proc("glBindFramebuffer"));
    auto gen_renderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(gl_proc("glGenRenderbuffers"));
    auto bind_renderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(gl_proc("glBindRenderbuffer"));
    auto storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(gl_proc("glRenderbufferStorage"));
    auto attach = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(gl_proc("glFramebufferRenderbuffer"));
    auto blit = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(gl_proc("glBlitFramebuffer"));
    auto delete_framebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(gl_proc("glDeleteFramebuffers"));
    auto delete_renderbuffers =
        reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(gl_proc("glDeleteRenderbuffers"));

    GLuint fbo = 0;
    GLuint color = 0;
    gen_framebuffers(1, &fbo);
    gen_renderbuffers(1, &color);
    bind_renderbuffer(GL_RENDERBUFFER, color);
    // A single-sample RGBA8 renderbuffer of the same size receives the resolve.
    storage(GL_RENDERBUFFER, GL_RGBA8, size, size);
    bind_framebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    // Blitting from the default framebuffer into the single-sample target over equal rectangles
    // resolves any samples into one colour per pixel.
    bind_framebuffer(GL_READ_FRAMEBUFFER, 0);
    blit(0, 0, size, size, 0, 0, size, size, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The resolved copy is bound for reading so that read_pixels sees it rather than the window's
    // buffer.
    bind_framebuffer(GL_READ_FRAMEBUFFER, fbo);
    std::vector<Rgba> pixels = read_pixels(0, 0, size, size);
    // Binding 0 to both targets puts the default framebuffer back before the temporary objects are
    // deleted.
    bind_framebuffer(GL_FRAMEBUFFER, 0);
    delete_framebuffers(1, &fbo);
    delete_renderbuffers(1, &color);
    return pixels;
}

class MultisampledWindowTest : public GlTest {
protected:
    // Only the MSAA text differs from the fixture's default options.
    GlWindowOptions options() const override
    {
        GlWindowOptions o;
        o.msaa = "4X MSAA";
        return o;
    }
};

TEST_F(MultisampledWindowTest, FourSampleWindowRendersAntialiasedEdges)
{
    ASSERT_EQ(gl_integer(GL_SAMPLES), 4);
    const std::vector<Rgba> pixels = draw_triangle_and_resolve(renderer(), 64);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // More than 20 intermediate pixels along the slanted edges shows that coverage was averaged.
    EXPECT_GT(count_blended_pixels(pixels), 20) << "slanted edges must show intermediate coverage";
    // The triangle's inside stays fully lit and the corner stays black.
    EXPECT_TRUE(pixel_near(pixels[20 * 64 + 20], {255, 255, 255, 255}, 1));
    EXPECT_TRUE(pixel_near(pixels[63 * 64 + 63], {0, 0, 0, 255}, 1));
}

TEST_F(GlTest, SingleSampleWindowRendersHardEdges)
{
    // The fixture's default window has no samples, so the resolve leaves no intermediate values.
    ASSERT_EQ(gl_integer(GL_SAMPLES), 0);
    const std::vector<Rgba> pixels = draw_triangle_and_resolve(renderer(), 64);
    EXPECT_EQ(count_blended_pixels(pixels), 0);
    EXPECT_TRUE(pixel_near(pixels[20 * 64 + 20], {255, 255, 255, 255}, 1));
}

TEST(RenderWindowTest, TwoWindowsKeepTheirOwnContextsAndPixels)
{
    ASSERT_NE(gl_test_display(), nullptr);
    HostXWindow host_a(40, 40);
    HostXWindow host_b(40, 40);
    RendererOwner renderer;
    RenderWindow* a = renderer->create_render_window();
    RenderWindow* b = renderer->create_render_window();
    ASSERT_EQ(initialize_render_window(a, host_a, "Off", GlProfile::compatibility, 40, 40), 1);
    // a gets compatibility and b gets core, so the profile mask read after each apply_context
    // tells the two contexts apart.
    ASSERT_EQ(initialize_render_window(b, host_b, "Off", GlProfile::core, 40, 40), 1);
    void* ctx_a = *static_cast<void**>(a->opengl_get_ctx());
    void* ctx_b = *static_cast<void**>(b->opengl_get_ctx());
    ASSERT_NE(ctx_a, ctx_b);
    EXPECT_NE(a->get_id(), b->get_id());
    EXPECT_EQ(current_glx_context(), ctx_b) << "initialize leaves the new context current";
    ASSERT_EQ(renderer->start(), 1);

    ASSERT_EQ(a->apply_context(true), 1);
    EXPECT_EQ(current_glx_context(), ctx_a);
    EXPECT_EQ(gl_integer(GL_CONTEXT_PROFILE_MASK), GL_CONTEXT_COMPATIBILITY_PROFILE_BIT);
    renderer->clear_color_buffer(1.0f, 0.0f, 0.0f, 1.0f);

    ASSERT_EQ(b->apply_context(true), 1);
    EXPECT_EQ(current_glx_context(), ctx_b);
    EXPECT_EQ(gl_integer(GL_CONTEXT_PROFILE_MASK), GL_CONTEXT_CORE_PROFILE_BIT);
    renderer->clear_color_buffer(0.0f, 1.0f, 0.0f, 1.0f);

    // Each window kept its own colour; clearing through b did not touch a's framebuffer.
    ASSERT_EQ(a->apply_context(true), 1);
    EXPECT_TRUE(pixel_near(read_pixel(5, 5), {255, 0, 0, 255}, 1));
    ASSERT_EQ(b->apply_context(true), 1);
    EXPECT_TRUE(pixel_near(read_pixel(5, 5), {0, 255, 0, 255}, 1));

    // Terminating the window that is not current leaves the current one alone.
    EXPECT_EQ(a->terminate(), 1);
    EXPECT_EQ(current_glx_context(), ctx_b);
}

TEST_F(GlTest, ApplyContextReleasesAndReacquires)
{
    void* ctx = *static_cast<void**>(window()->opengl_get_ctx());
    // apply_context(false) leaves no context current; apply_context(true) makes the same context
    // current again, and drawing through it still works.
    EXPECT_EQ(window()->apply_context(false), 1);
    EXPECT_EQ(current_glx_context(), nullptr);
    EXPECT_EQ(window()->apply_context(true), 1);
    EXPECT_EQ(current_glx_context(), ctx);
    renderer()->clear_color_buffer(1.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(pixel_near(read_pixel(1, 1), {255, 255, 0, 255}, 1));
}

TEST_F(GlTest, TerminateDestroysTheContext)
{
    // The list is built first so the checks below show that terminate also empties it.
    ASSERT_EQ(window()->build_opengl_extensions_list(), 1);
    EXPECT_EQ(window()->terminate(), 1);
    EXPECT_EQ(current_glx_context(), nullptr);
    EXPECT_EQ(*static_cast<void**>(window()->opengl_get_ctx()), nullptr);
    EXPECT_EQ(window()->get_num_opengl_extensions(), 0u);
    // With the context slot null after terminate, both apply_context and a second terminate fail
    // with 0.
    EXPECT_EQ(window()->apply_context(true), 0);
    EXPECT_EQ(window()->terminate(), 0) << "nothing left to destroy";
    // The window can be initialised again on the same host window.
    EXPECT_EQ(initialize_render_window(window(), *context().host_window(), "Off", GlProfile::compatibility),
              1);
    EXPECT_NE(current_glx_context(), nullptr);
}

TEST_F(GlTest, KillRenderWindowOfAnUnknownPointerDestroysNothing)
{
    // A window this renderer never created: kill_render_window destroys only its own windows, and
    // returns 0 for any other pointer and for null.
    RenderWindowOpenGL stranger;
    EXPECT_EQ(renderer()->kill_render_window(&stranger), 0);
    EXPECT_EQ(renderer()->kill_render_window(nullptr), 0);
    // The renderer's own window is untouched and still current.
    EXPECT_EQ(current_glx_context(), *static_cast<void**>(window()->opengl_get_ctx()));
    RenderWindow* extra = renderer()->create_render_window();
    EXPECT_EQ(renderer()->kill_render_window(extra), 1);
    // A second kill of the same pointer returns 0 because the first one already removed the
    // window.
    EXPECT_EQ(renderer()->kill_render_window(extra), 0);
}

TEST(RenderWindowTest, UnloadingTheRendererDestroysItsWindows)
{
    ASSERT_NE(gl_test_display(), nullptr);
    HostXWindow host(16, 16);
    {
        RendererOwner renderer;
        RenderWindow* window = renderer->create_render_window();
        ASSERT_EQ(initialize_render_window(window, host, "Off", GlProfile::compatibility, 16, 16), 1);
        EXPECT_NE(current_glx_context(), nullptr);
    }
    // Leaving the scope unloads the renderer through RendererOwner; with no context current
    // afterwards, its window was destroyed along with it.
    EXPECT_EQ(current_glx_context(), nullptr);
}

TEST(RenderWindowTest, NullWindowPointerFails)
{
    ASSERT_NE(gl_test_display(), nullptr);
    RenderWindowOpenGL window;
    // initialize takes a pointer to the X window id; null makes it fail with 0 and leaves no
    // context, so apply_context fails too.
    EXPECT_EQ(window.initialize(gl_test_display(), nullptr, 8, 8, "Off", nullptr, nullptr), 0);
    EXPECT_EQ(window.apply_context(true), 0);
}

TEST(RenderWindowTest, ExtraDataDefaultsAndSize)
{
    RenderWindow_ExtraData extra;
    // A default RenderWindow_ExtraData asks for OpenGL 2.1 compatibility with 32 depth and 32
    // colour bits, and an uninitialised window reports the same major version, 2.
    EXPECT_EQ(extra.major_version, 2);
    EXPECT_EQ(extra.minor_version, 1);
    EXPECT_FALSE(extra.core_profile);
    EXPECT_EQ(extra.depth_bits, 32);
    EXPECT_EQ(extra.color_bits, 32);
    RenderWindowOpenGL window;
    EXPECT_EQ(window.get_api_3d(), 2);
    // update_size stores the size even with no context, and the getters return it unchanged.
    window.update_size(320, 200);
    EXPECT_EQ(window.get_width(), 320);
    EXPECT_EQ(window.get_height(), 200);
}

} // namespace
