// SPDX-License-Identifier: MIT
// The headless render window: an OpenGL context through EGL drawing into an
// off-screen surface, with no X server. These tests make their own headless
// windows, so they run alike in the GLX and the headless registrations.
#include "support/gl_fixture.h"
#include "support/log_capture.h"

#include <morva/core/kernel.h>
#include <morva/core/plugin_mgr.h>
#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/window/render_window_egl.h>
#include <morva/window/render_window_opengl.h>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

GLint gl_integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The EGL the engine opened (the test does not link libEGL).
template <class F> F egl_function(const char* name)
{
    void* handle = dlopen("libEGL.so.1", RTLD_NOW | RTLD_NOLOAD);
    F f = handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
    if (handle)
        dlclose(handle);
    return f;
}

EGLContext egl_current_context()
{
    auto get = egl_function<PFNEGLGETCURRENTCONTEXTPROC>("eglGetCurrentContext");
    return get ? get() : EGL_NO_CONTEXT;
}

// What the renderer reads back from the framebuffer it draws into.
std::vector<Rgba> read_back(Renderer* r, int* width, int* height)
{
    int bytes = 0;
    if (r->get_color_buffer_size(&bytes, width, height) != 1 || bytes <= 0)
        return {};
    std::vector<Rgba> pixels(static_cast<size_t>(bytes) / 4);
    r->get_color_buffer(reinterpret_cast<unsigned char*>(pixels.data()));
    return pixels;
}

class HeadlessWindowTest : public ::testing::TestWithParam<GlProfile> {
protected:
    void SetUp() override
    {
        m_renderer = dynamic_cast<RendererOpenGL*>(Kernel::get()->load_core_opengl_renderer_plugin(true));
        ASSERT_NE(m_renderer, nullptr);
        m_renderer->initialize();
    }
    void TearDown() override { PluginMgr::get()->unload_plugin(m_renderer); }

    // A headless window of the renderer, initialised; null on failure.
    RenderWindowEGL* open(int width, int height, const char* msaa = "Off", bool core = false,
                          RenderWindow* share = nullptr)
    {
        auto* w = dynamic_cast<RenderWindowEGL*>(m_renderer->create_headless_render_window());
        if (!w)
            return nullptr;
        RenderWindow_ExtraData extra;
        extra.core_profile = core;
        if (w->initialize(nullptr, nullptr, width, height, msaa, share, &extra) != 1)
            return nullptr;
        return w;
    }

    RendererOpenGL* m_renderer = nullptr;
};

class HeadlessWindowProfileTest : public HeadlessWindowTest {};

TEST_P(HeadlessWindowProfileTest, DrawsInTheAskedProfileAndNamesTheEglChoice)
{
    LogCapture log;
    const bool core = GetParam() == GlProfile::core;
    RenderWindowEGL* w = open(48, 32, "Off", core);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(egl_current_context(), EGL_NO_CONTEXT);
    EXPECT_EQ(*static_cast<EGLContext*>(w->opengl_get_ctx()), egl_current_context());
    ASSERT_EQ(m_renderer->start(), 1);

    // The driver's own version, the profile asked for, as on a GLX window.
    int major = 0;
    int minor = 0;
    ASSERT_EQ(w->get_opengl_version(&major, &minor), 1);
    EXPECT_EQ(major * 10 + minor, gl_version());
    EXPECT_EQ(m_renderer->get_api_version_major(), major);
    EXPECT_EQ(w->get_api_3d(), major);
    if (major * 10 + minor >= 32) {
        EXPECT_EQ((gl_integer(GL_CONTEXT_PROFILE_MASK) & GL_CONTEXT_CORE_PROFILE_BIT) != 0, core);
    }
    EXPECT_EQ(w->get_width(), 48);
    EXPECT_EQ(w->get_height(), 32);
    // The colour of a window's visual: 8 bits a channel, no alpha.
    auto attachment =
        gl_proc_as<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC>("glGetFramebufferAttachmentParameteriv");
    ASSERT_NE(attachment, nullptr);
    for (GLenum size : {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                        GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE}) {
        GLint bits = -1;
        attachment(GL_FRAMEBUFFER, GL_BACK_LEFT, size, &bits);
        EXPECT_EQ(bits, size == GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE ? 0 : 8) << std::hex << size;
    }

    // One line names the context, the EGL version and the platform chosen.
    const std::string platform = w->get_platform();
    ASSERT_TRUE(platform == "device" || platform == "surfaceless" || platform == "default") << platform;
    size_t lines = 0;
    for (const std::string& text : log.texts()) {
        if (text.rfind("morva::RenderWindowEGL - initialize() - headless OpenGL", 0) != 0)
            continue;
        ++lines;
        EXPECT_NE(text.find(std::string(core ? " core profile" : " compatibility profile")),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("48x32"), std::string::npos) << text;
        EXPECT_NE(text.find(" on EGL 1."), std::string::npos) << text;
        EXPECT_NE(text.find(platform == "default" ? "default display" : platform + " platform"),
                  std::string::npos)
            << text;
    }
    EXPECT_EQ(lines, 1u);

    // The renderer's entry points are the context's own, through EGL.
    auto egl_proc = egl_function<PFNEGLGETPROCADDRESSPROC>("eglGetProcAddress");
    ASSERT_NE(egl_proc, nullptr);
    for (int i = 0; i < MORVA_Renderer_OpenGL_Func::kEntryPointCount; ++i) {
        const char* name = MORVA_Renderer_OpenGL_Func::entry_point_name(i);
        EXPECT_EQ(m_renderer->get_gl_func()->entry_point(i), reinterpret_cast<void*>(egl_proc(name))) << name;
    }
    EXPECT_NE(m_renderer->get_gl_func()->glGenBuffers, nullptr);

    // The extension list holds the context's OpenGL extensions only.
    ASSERT_EQ(w->build_opengl_extensions_list(), 1);
    EXPECT_EQ(w->get_num_GL_extensions(), static_cast<size_t>(gl_integer(GL_NUM_EXTENSIONS)));
    EXPECT_EQ(w->get_num_GLX_extensions(), 0u);
    EXPECT_EQ(w->check_opengl_extension("GL_ARB_framebuffer_object"), 1);

    // Clear and read back the whole surface: it is the window's framebuffer.
    m_renderer->set_viewport(0, 0, 48, 32);
    m_renderer->clear_color_depth_buffers(0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(w->display_framebuffer(), 0);
    int width = 0;
    int height = 0;
    // Opaque like a window's pixels, whatever alpha was cleared to.
    EXPECT_TRUE(all_pixels_near(read_back(m_renderer, &width, &height), {0, 255, 0, 255}, 1));
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 32);
}

INSTANTIATE_TEST_SUITE_P(Profiles, HeadlessWindowProfileTest,
                         ::testing::Values(GlProfile::compatibility, GlProfile::core), gl_profile_name);

TEST_F(HeadlessWindowTest, ResizeGivesASurfaceOfTheNewSize)
{
    LogCapture log;
    RenderWindowEGL* w = open(16, 16);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(m_renderer->start(), 1);
    w->update_size(90, 40);
    EXPECT_EQ(w->get_width(), 90);
    EXPECT_EQ(w->get_height(), 40);
    EXPECT_EQ(egl_current_context(), *static_cast<EGLContext*>(w->opengl_get_ctx()));
    m_renderer->set_viewport(0, 0, 90, 40);
    m_renderer->clear_color_buffer(1.0f, 0.0f, 0.0f, 1.0f);
    int width = 0;
    int height = 0;
    const std::vector<Rgba> pixels = read_back(m_renderer, &width, &height);
    ASSERT_EQ(pixels.size(), 90u * 40u);
    // Beyond the old 16x16 corner too: the surface itself grew.
    EXPECT_TRUE(all_pixels_near(pixels, {255, 0, 0, 255}, 1));

    // A size no surface can have is refused with a line; the old one stays.
    log.clear();
    w->update_size(0, 40);
    EXPECT_EQ(w->get_width(), 90);
    EXPECT_EQ(log.count("update_size() - a headless window needs a size of at least 1x1, not 0x40; the size "
                        "stays 90x40."),
              1u);
}

TEST_F(HeadlessWindowTest, MsaaTextChoosesTheSampleCount)
{
    struct Case {
        const char* msaa;
        int samples;
    };
    const Case cases[] = {{"Off", 0},     {nullptr, 0},   {"4x MSAA", 0},
                          {"2X MSAA", 2}, {"4X MSAA", 4}, {"8X MSAA", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msaa ? c.msaa : "null");
        LogCapture log;
        RenderWindowEGL* w = open(32, 32, c.msaa);
        ASSERT_NE(w, nullptr);
        const int samples = gl_integer(GL_SAMPLES);
        EXPECT_EQ(w->get_samples(), samples);
        if (c.samples == 0)
            EXPECT_EQ(samples, 0);
        else if (samples == 0)
            // Where the driver offers no such surface, the window says so.
            EXPECT_EQ(log.count("initialize() - no EGL configuration offers " + std::to_string(c.samples) +
                                " samples; the headless window renders without multisampling."),
                      1u);
        else
            EXPECT_GE(samples, c.samples);
        EXPECT_EQ(m_renderer->kill_render_window(w), 1);
    }
}

TEST_F(HeadlessWindowTest, TwoWindowsKeepTheirOwnContextsAndShareWhenAsked)
{
    RenderWindowEGL* first = open(20, 20);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(m_renderer->start(), 1);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    RenderWindowEGL* second = open(30, 10, "Off", false, first);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(*static_cast<EGLContext*>(first->opengl_get_ctx()),
              *static_cast<EGLContext*>(second->opengl_get_ctx()));
    // Shared objects: the first window's texture is known to the second.
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    m_renderer->set_viewport(0, 0, 30, 10);
    m_renderer->clear_color_buffer(0.0f, 0.0f, 1.0f, 1.0f);

    ASSERT_EQ(first->apply_context(true), 1);
    m_renderer->set_viewport(0, 0, 20, 20);
    m_renderer->clear_color_buffer(1.0f, 1.0f, 0.0f, 1.0f);
    int width = 0;
    int height = 0;
    EXPECT_TRUE(all_pixels_near(read_back(m_renderer, &width, &height), {255, 255, 0, 255}, 1));
    EXPECT_EQ(width, 20);
    ASSERT_EQ(second->apply_context(true), 1);
    m_renderer->set_viewport(0, 0, 30, 10);
    EXPECT_TRUE(all_pixels_near(read_back(m_renderer, &width, &height), {0, 0, 255, 255}, 1));
    EXPECT_EQ(width, 30);

    // Releasing leaves no context current; re-acquiring brings it back.
    ASSERT_EQ(second->apply_context(false), 1);
    EXPECT_EQ(egl_current_context(), EGL_NO_CONTEXT);
    ASSERT_EQ(second->apply_context(true), 1);
    EXPECT_EQ(egl_current_context(), *static_cast<EGLContext*>(second->opengl_get_ctx()));
}

TEST_F(HeadlessWindowTest, KillDestroysTheContextAndANewWindowStartsAfresh)
{
    RenderWindowEGL* w = open(8, 8);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(m_renderer->start(), 1);
    EXPECT_EQ(m_renderer->kill_render_window(w), 1);
    EXPECT_EQ(egl_current_context(), EGL_NO_CONTEXT);
    EXPECT_EQ(m_renderer->kill_render_window(w), 0);
    // A new window on the same display gets a context of its own.
    RenderWindowEGL* again = open(8, 8);
    ASSERT_NE(again, nullptr);
    m_renderer->clear_color_buffer(1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(pixel_near(read_pixel(4, 4), {255, 255, 255, 255}, 1));
    EXPECT_EQ(again->terminate(), 1);
    EXPECT_EQ(again->terminate(), 0);
    EXPECT_EQ(again->apply_context(true), 0);
}

TEST_F(HeadlessWindowTest, FailuresLogOneLineAndLeaveNoContext)
{
    RenderWindowOpenGL glx_window; // never initialised: no X needed
    struct Case {
        const char* what;
        int width;
        int height;
        int depth_bits;
        RenderWindow* share;
        const char* line;
    };
    const Case cases[] = {
        {"empty size", 0, 10, 24, nullptr,
         "initialize() - a headless window needs a size of at least 1x1, not 0x10."},
        {"no configuration", 8, 8, 1000, nullptr,
         "initialize() - no EGL configuration for OpenGL into an off-screen surface with 8-bit colour and "
         "1000 "
         "depth bits."},
        {"share with a GLX window", 8, 8, 24, &glx_window,
         "initialize() - a headless window shares only with another headless window."},
        {"surface beyond the largest", 1 << 20, 8, 24, nullptr,
         "initialize() - 1048576x8 is larger than the "
         "largest off-screen surface, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        RenderWindow* w = m_renderer->create_headless_render_window();
        ASSERT_NE(w, nullptr);
        RenderWindow_ExtraData extra;
        extra.depth_bits = c.depth_bits;
        EXPECT_EQ(w->initialize(nullptr, nullptr, c.width, c.height, "Off", c.share, &extra), 0);
        // One error line, and no warning besides it.
        std::vector<std::string> lines;
        for (const std::string& entry : log.entries()) {
            if (entry.rfind(" <*> ", 0) == 0 || entry.rfind(" <!> ", 0) == 0)
                lines.push_back(entry);
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].find(std::string(" <*> morva::RenderWindowEGL - ") + c.line), 0u) << lines[0];
        EXPECT_EQ(egl_current_context(), EGL_NO_CONTEXT);
        EXPECT_EQ(w->apply_context(true), 0);
        EXPECT_EQ(w->display_framebuffer(), 0);
        EXPECT_EQ(m_renderer->start(), 0);
        EXPECT_EQ(m_renderer->kill_render_window(w), 1);
    }
}

} // namespace

namespace {

// The fixture's window is of the run's kind; a headless run has no X
// display to reach and opens none.
class HeadlessWindowFixtureTest : public GlTest {};

TEST_F(HeadlessWindowFixtureTest, WindowIsOfTheRunsKind)
{
    if (gl_test_headless()) {
        EXPECT_NE(dynamic_cast<RenderWindowEGL*>(window()), nullptr);
        EXPECT_EQ(context().host_window(), nullptr);
        EXPECT_EQ(gl_test_display(), nullptr);
        const char* display = getenv("DISPLAY");
        EXPECT_TRUE(!display || !display[0]) << display;
        EXPECT_EQ(current_glx_context(), nullptr);
    } else {
        EXPECT_NE(dynamic_cast<RenderWindowOpenGL*>(window()), nullptr);
        EXPECT_NE(context().host_window(), nullptr);
    }
    EXPECT_NE(current_gl_context(), nullptr);
}

} // namespace
