// SPDX-License-Identifier: MIT
#include "support/gl_fixture.h"

#include "xvfb/xvfb_launcher.h"

#include <morva/core/kernel.h>
#include <morva/core/plugin_mgr.h>

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace morva_test {

namespace {

Display* display() { return static_cast<Display*>(gl_test_display()); }

} // namespace

GlWindowKind gl_test_window_kind()
{
    // Read once per process. Anything other than "egl", including an unset variable, gives GLX.
    static const GlWindowKind kind = [] {
        const char* env = getenv("MORVA_TEST_WINDOW");
        return env && strcmp(env, "egl") == 0 ? GlWindowKind::egl : GlWindowKind::glx;
    }();
    return kind;
}

void* gl_test_display()
{
    if (gl_test_headless())
        return nullptr;
    // Opened on the first call only. With DISPLAY set the environment's server is used; otherwise
    // Xvfb is started, and the result is null if that fails.
    static Display* opened = [] {
        const char* env = getenv("DISPLAY");
        // Lives until the process ends, and stops the server then.
        static morva_tools::XvfbServer xvfb;
        if ((!env || !env[0]) && !xvfb.start())
            return static_cast<Display*>(nullptr);
        return morva_tools::open_display_patiently();
    }();
    return opened;
}

std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

const char* to_string(GlProfile profile) { return profile == GlProfile::core ? "core" : "compatibility"; }

std::string gl_profile_name(const ::testing::TestParamInfo<GlProfile>& info) { return to_string(info.param); }

HostXWindow::HostXWindow(int width, int height)
{
    Display* d = display();
    if (!d)
        return;
    // Tests of several processes share one server: spread the windows over
    // the screen so that one test's window rarely hides another's.
    static int created = 0;
    // Slots run over an 18 by 15 grid, 270 in all. For pid 1000's first window, 7000 % 270 = 250,
    // which is column 16 (x 1120) and row 13 (y 884).
    const int slot = (static_cast<int>(getpid()) * 7 + created++) % (18 * 15);
    m_window = XCreateSimpleWindow(d, DefaultRootWindow(d), (slot % 18) * 70, (slot / 18) * 68,
                                   static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
    XMapWindow(d, m_window);
    // Waits until the server has processed creation and mapping before the id is handed to a
    // render window.
    XSync(d, False);
}

HostXWindow::~HostXWindow()
{
    // A zero id means the constructor made no window.
    if (!m_window)
        return;
    XDestroyWindow(display(), m_window);
    XSync(display(), False);
}

int initialize_render_window(morva::RenderWindow* window, HostXWindow& host, const char* msaa,
                             GlProfile profile, int width, int height)
{
    morva::RenderWindow_ExtraData extra;
    extra.core_profile = profile == GlProfile::core;
    return window->initialize(display(), &host.id(), width, height, msaa, nullptr, &extra);
}

bool GlContext::open(const GlWindowOptions& options)
{
    // Reopening first drops the renderer and windows of an earlier open.
    close();
    if (gl_test_headless())
        return open_headless(options);
    if (!display()) {
        m_error = "no X display (DISPLAY unset and Xvfb could not be started)";
        return false;
    }
    m_renderer =
        dynamic_cast<morva::RendererOpenGL*>(morva::Kernel::get()->load_core_opengl_renderer_plugin(true));
    if (!m_renderer) {
        m_error = "the kernel created no OpenGL renderer";
        return false;
    }
    m_renderer->initialize();
    m_host = new HostXWindow(options.width, options.height);
    // On this and later failures what was already made stays until close or the destructor frees
    // it.
    if (!m_host->ok()) {
        m_error = "could not create the host X window";
        return false;
    }
    m_window = m_renderer->create_render_window();
    if (initialize_render_window(m_window, *m_host, options.msaa, options.profile, options.width,
                                 options.height) != 1) {
        m_error = std::string("RenderWindowOpenGL::initialize failed (msaa ") +
                  (options.msaa ? options.msaa : "null") + ", " + to_string(options.profile) + " profile)";
        return false;
    }
    return start(options);
}

bool GlContext::open_headless(const GlWindowOptions& options)
{
    m_renderer =
        dynamic_cast<morva::RendererOpenGL*>(morva::Kernel::get()->load_core_opengl_renderer_plugin(true));
    if (!m_renderer) {
        m_error = "the kernel created no OpenGL renderer";
        return false;
    }
    m_renderer->initialize();
    m_window = m_renderer->create_headless_render_window();
    morva::RenderWindow_ExtraData extra;
    extra.core_profile = options.profile == GlProfile::core;
    if (!m_window || m_window->initialize(nullptr, nullptr, options.width, options.height, options.msaa,
                                          nullptr, &extra) != 1) {
        m_error = std::string("RenderWindowEGL::initialize failed (msaa ") +
                  (options.msaa ? options.msaa : "null") + ", " + to_string(options.profile) + " profile)";
        return false;
    }
    return start(options);
}

bool GlContext::start(const GlWindowOptions& options)
{
    // GlUnstartedTest stops here with the renderer initialised but not started.
    if (!options.start_renderer)
        return true;
    if (m_renderer->start() != 1) {
        m_error = "RendererOpenGL::start failed";
        return false;
    }
    m_renderer->set_viewport(0, 0, options.width, options.height);
    return true;
}

void GlContext::close()
{
    // The renderer goes first, taking its render window with it, while the host X window still
    // exists; the window pointer is only cleared.
    if (m_renderer)
        morva::PluginMgr::get()->unload_plugin(m_renderer);
    m_renderer = nullptr;
    m_window = nullptr;
    delete m_host;
    m_host = nullptr;
}

void* current_glx_context() { return glXGetCurrentContext(); }

namespace {

// EGL as the engine opened it: the fixture does not link libEGL, so that a
// test process without a headless window loads no EGL at all.
void* egl_symbol(const char* name)
{
    static void* handle = nullptr;
    // RTLD_NOLOAD gives a handle only if EGL is already loaded by the process, so nothing is
    // loaded here. A null result is retried on the next call.
    if (!handle)
        handle = dlopen("libEGL.so.1", RTLD_NOW | RTLD_NOLOAD);
    return handle ? dlsym(handle, name) : nullptr;
}

} // namespace

void* current_gl_context()
{
    if (!gl_test_headless())
        return current_glx_context();
    using GetCurrentContext = void* (*)();
    auto get = reinterpret_cast<GetCurrentContext>(egl_symbol("eglGetCurrentContext"));
    return get ? get() : nullptr;
}

std::string glx_extensions()
{
    Display* d = display();
    if (!d)
        return std::string();
    const char* text = glXQueryExtensionsString(d, DefaultScreen(d));
    return text ? text : "";
}

void* gl_proc(const char* name)
{
    if (gl_test_headless()) {
        using GetProcAddress = void* (*)(const char*);
        auto get = reinterpret_cast<GetProcAddress>(egl_symbol("eglGetProcAddress"));
        return get ? get(name) : nullptr;
    }
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

int gl_version()
{
    GLint major = 0;
    GLint minor = 0;
    // Contexts older than 3.0 reject these queries and leave both values at 0, so the result is 0.
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return major * 10 + minor;
}

std::string missing_gl_version(int needed, const char* what)
{
    const int offered = gl_version();
    // An empty string means the version is met.
    if (offered >= needed)
        return std::string();
    return "needs OpenGL " + std::to_string(needed / 10) + "." + std::to_string(needed % 10) + " for " +
           what + "; the context offers " + std::to_string(offered / 10) + "." + std::to_string(offered % 10);
}

namespace {

uint8_t channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    // Shifts down to the mask's lowest set bit, then scales the field to 0 to 255. For a 5-bit
    // mask 0xF800, the shift is 11 and max is 31, so a field of 16 gives 16 * 255 / 31 = 131.
    while (!((mask >> shift) & 1ul))
        ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255ul / max);
}

} // namespace

Rgba read_x_window_pixel(HostXWindow& window, int x, int y)
{
    Display* d = display();
    Rgba result;
    if (!d || !window.ok())
        return result;
    // Makes the server finish earlier drawing before the read.
    XSync(d, False);
    XImage* image = XGetImage(d, window.id(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return result;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    result.r = channel(pixel, image->red_mask);
    result.g = channel(pixel, image->green_mask);
    result.b = channel(pixel, image->blue_mask);
    // The X pixel carries no alpha here, so it reads as opaque.
    result.a = 255;
    XDestroyImage(image);
    return result;
}

std::vector<Rgba> read_pixels(int x, int y, int width, int height)
{
    // Negative sizes count as zero, giving an empty vector and no GL call.
    std::vector<Rgba> pixels(static_cast<size_t>(width > 0 ? width : 0) *
                             static_cast<size_t>(height > 0 ? height : 0));
    if (pixels.empty())
        return pixels;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

Rgba read_pixel(int x, int y) { return read_pixels(x, y, 1, 1)[0]; }

::testing::AssertionResult pixel_near(const Rgba& actual, const Rgba& expected, int tolerance)
{
    // Channels promote to int, so differences run from −255 to 255 and both signs are checked
    // against the tolerance.
    const int d[4] = {actual.r - expected.r, actual.g - expected.g, actual.b - expected.b,
                      actual.a - expected.a};
    for (int v : d) {
        if (v > tolerance || -v > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel " << actual << " differs from " << expected << " by more than " << tolerance;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult all_pixels_near(const std::vector<Rgba>& pixels, const Rgba& expected,
                                           int tolerance)
{
    // An empty list fails rather than passing vacuously.
    if (pixels.empty())
        return ::testing::AssertionFailure() << "no pixels";
    // Reports the first failing index with the channel message.
    for (size_t i = 0; i < pixels.size(); ++i) {
        ::testing::AssertionResult r = pixel_near(pixels[i], expected, tolerance);
        if (!r)
            return ::testing::AssertionFailure() << "pixel " << i << ": " << r.message();
    }
    return ::testing::AssertionSuccess();
}

// A failed open stops the test with the reason recorded by GlContext.
void GlTest::SetUp() { ASSERT_TRUE(m_context.open(options())) << m_context.error(); }

GlWindowOptions GlProfileTest::options() const
{
    GlWindowOptions o;
    // Only the profile comes from the parameter; size, MSAA and start stay at their defaults.
    o.profile = GetParam();
    return o;
}

void GlProfileTest::SetUp() { ASSERT_TRUE(m_context.open(options())) << m_context.error(); }

} // namespace morva_test
