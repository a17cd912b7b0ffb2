// SPDX-License-Identifier: MIT
#pragma once

// Test support for everything that needs a real OpenGL context.
//
// Link `morva_gl_test_support` (morva_add_gtest(... LIBS morva_gl_test_support))
// and derive from one of the fixtures:
//
//   class MyTest : public morva_test::GlTest {};          // compatibility profile
//   TEST_F(MyTest, ClearsRed) {
//       renderer()->clear_color_buffer(1, 0, 0, 1);
//       EXPECT_TRUE(morva_test::pixel_near(morva_test::read_pixel(5, 5), {255, 0, 0, 255}, 1));
//   }
//
//   class MyProfileTest : public morva_test::GlProfileTest {};   // both profiles
//   TEST_P(MyProfileTest, Something) { ... profile() ... }
//   MORVA_INSTANTIATE_GL_PROFILES(MyProfileTest);
//
// Before each test the fixture has: an X display (the environment's DISPLAY,
// or an Xvfb it starts itself when DISPLAY is unset, stopped at exit), an X11
// window made by the test as a host would make it, a RenderWindowOpenGL
// initialised on that window (its context current on the test's thread), and
// a RendererOpenGL created through Kernel::load_core_opengl_renderer_plugin,
// initialised and started. The viewport covers the whole window. Tear-down
// unloads the renderer (which destroys its windows) and the X windows.
//
// With MORVA_TEST_WINDOW=egl in the environment the same tests run on a
// headless window instead (RenderWindowEGL from the renderer's
// create_headless_render_window): no X display, no host window, and
// nothing of the fixture touches X. The test registrations do that for a
// representative set, with DISPLAY unset (tests/CMakeLists.txt,
// morva_add_headless_run); tests that need X (host windows, GLX) stay out
// of those sets.
//
// Override options() to change size, MSAA text, profile, or to get a window
// whose renderer is not started yet. Pixels are read from the framebuffer
// bound for reading (the back buffer unless a test binds another), rows
// bottom-up as OpenGL gives them. X headers stay out of this header: X
// handles are passed as void* / unsigned long.

#include <gtest/gtest.h>

#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/window/render_window.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace morva_test {

// The X display of the test process (a Display*), opened on first use; null
// when neither DISPLAY nor a self-started Xvfb gives one, and always null on
// headless runs.
void* gl_test_display();

// The kind of render window the fixtures make: GLX on an X window, or
// headless through EGL (MORVA_TEST_WINDOW=egl).
enum class GlWindowKind { glx, egl };
GlWindowKind gl_test_window_kind();
inline bool gl_test_headless() { return gl_test_window_kind() == GlWindowKind::egl; }

struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
std::ostream& operator<<(std::ostream& out, const Rgba& c);

enum class GlProfile { compatibility, core };
const char* to_string(GlProfile profile);
inline void PrintTo(GlProfile profile, std::ostream* out) { *out << to_string(profile); }

struct GlWindowOptions {
    int width = 64;
    int height = 64;
    const char* msaa = "Off";
    GlProfile profile = GlProfile::compatibility;
    bool start_renderer = true;
};

// A host X window (same display, default visual, mapped), destroyed with the value.
class HostXWindow {
public:
    HostXWindow(int width, int height);
    ~HostXWindow();
    HostXWindow(const HostXWindow&) = delete;
    HostXWindow& operator=(const HostXWindow&) = delete;

    bool ok() const { return m_window != 0; }
    // The X window id; &id() is what RenderWindow::initialize takes.
    unsigned long& id() { return m_window; }

private:
    unsigned long m_window = 0;
};

// Renderer + one render window on one host window, as a host sets them up.
class GlContext {
public:
    GlContext() = default;
    ~GlContext() { close(); }
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // False with a reason in error() when any step fails.
    bool open(const GlWindowOptions& options = GlWindowOptions());
    void close();
    const std::string& error() const { return m_error; }

    morva::RendererOpenGL* renderer() { return m_renderer; }
    morva::RenderWindow* window() { return m_window; }
    // Null on headless runs.
    HostXWindow* host_window() { return m_host; }

private:
    bool open_headless(const GlWindowOptions& options);
    bool start(const GlWindowOptions& options);

    morva::RendererOpenGL* m_renderer = nullptr;
    morva::RenderWindow* m_window = nullptr;
    HostXWindow* m_host = nullptr;
    std::string m_error;
};

// Initialises a render window on a host window with the given options
// (profile and MSAA text); returns initialize's result.
int initialize_render_window(morva::RenderWindow* window, HostXWindow& host, const char* msaa,
                             GlProfile profile, int width = 64, int height = 64);

// The GLX context current on this thread (a GLXContext), or null.
void* current_glx_context();
// The context current on this thread of the fixture's window kind (a
// GLXContext or an EGLContext), or null.
void* current_gl_context();
// GLX extensions usable on the test display (glXQueryExtensionsString).
std::string glx_extensions();
// Entry point of the running driver, for tests that call OpenGL beyond 1.x
// (through EGL on headless runs).
void* gl_proc(const char* name);
// The same, typed: gl_proc_as<PFNGLGENBUFFERSPROC>("glGenBuffers").
template <class F> F gl_proc_as(const char* name) { return reinterpret_cast<F>(gl_proc(name)); }

// The current context's OpenGL version as major * 10 + minor (45 for 4.5).
int gl_version();
// The one rule for a driver that lacks the OpenGL version a test or a case
// needs: skip it, naming the version, rather than fail it. Empty when the
// current context offers `needed` (major * 10 + minor); else the reason for
// GTEST_SKIP(), e.g. "needs OpenGL 4.3 for compute; the context offers 3.3".
std::string missing_gl_version(int needed, const char* what);

// A pixel of what the X server shows in a window (x, y from the top-left),
// e.g. to see that a swap presented the frame.
Rgba read_x_window_pixel(HostXWindow& window, int x, int y);

// Pixels of the framebuffer bound for reading, rows bottom-up.
std::vector<Rgba> read_pixels(int x, int y, int width, int height);
Rgba read_pixel(int x, int y);
// Every channel within `tolerance` of the expected one.
::testing::AssertionResult pixel_near(const Rgba& actual, const Rgba& expected, int tolerance);
::testing::AssertionResult all_pixels_near(const std::vector<Rgba>& pixels, const Rgba& expected,
                                           int tolerance);

// Compatibility profile, 64x64, renderer started.
class GlTest : public ::testing::Test {
protected:
    virtual GlWindowOptions options() const { return GlWindowOptions(); }
    void SetUp() override;
    void TearDown() override { m_context.close(); }

    morva::RendererOpenGL* renderer() { return m_context.renderer(); }
    morva::RenderWindow* window() { return m_context.window(); }
    GlContext& context() { return m_context; }

private:
    GlContext m_context;
};

// The same, with the renderer created and initialised but not started: its
// entry points are unresolved, as before a host's start or after its stop.
class GlUnstartedTest : public GlTest {
protected:
    GlWindowOptions options() const override
    {
        GlWindowOptions o;
        o.start_renderer = false;
        return o;
    }
};

// The same, once per profile.
class GlProfileTest : public ::testing::TestWithParam<GlProfile> {
protected:
    virtual GlWindowOptions options() const;
    void SetUp() override;
    void TearDown() override { m_context.close(); }

    GlProfile profile() const { return GetParam(); }
    morva::RendererOpenGL* renderer() { return m_context.renderer(); }
    morva::RenderWindow* window() { return m_context.window(); }
    GlContext& context() { return m_context; }

private:
    GlContext m_context;
};

std::string gl_profile_name(const ::testing::TestParamInfo<GlProfile>& info);

} // namespace morva_test

// Runs every TEST_P of a GlProfileTest-derived fixture in both profiles.
#define MORVA_INSTANTIATE_GL_PROFILES(fixture)                                                               \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        Profiles, fixture,                                                                                   \
        ::testing::Values(morva_test::GlProfile::compatibility, morva_test::GlProfile::core),                \
        morva_test::gl_profile_name)
