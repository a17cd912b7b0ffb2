// SPDX-License-Identifier: MIT
#include "support/gl_fixture.h"
#include "support/log_capture.h"

#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/window/render_window_opengl.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

const char kSwapErrorText[] = "display_framebuffer() - X error";

Display* test_display() { return static_cast<Display*>(gl_test_display()); }

// The host's own X error handler: records what reaches it.
std::vector<XErrorEvent> g_host_errors;

int record_host_error(Display*, XErrorEvent* event)
{
    g_host_errors.push_back(*event);
    return 0;
}

// The errors that reached the host's handler about `resource`.
std::vector<XErrorEvent> host_errors_on(unsigned long resource)
{
    std::vector<XErrorEvent> found;
    for (const XErrorEvent& e : g_host_errors) {
        if (e.resourceid == resource)
            found.push_back(e);
    }
    return found;
}

// Installs the host's handler for the test's life and puts back the one before.
class HostErrorHandler {
public:
    HostErrorHandler() : m_before(XSetErrorHandler(record_host_error)) { g_host_errors.clear(); }
    ~HostErrorHandler() { XSetErrorHandler(m_before); }
    HostErrorHandler(const HostErrorHandler&) = delete;
    HostErrorHandler& operator=(const HostErrorHandler&) = delete;

    // The handler installed right now (Xlib tells it only by replacing it).
    static XErrorHandler installed()
    {
        XErrorHandler current = XSetErrorHandler(record_host_error);
        XSetErrorHandler(current);
        return current;
    }

private:
    XErrorHandler m_before;
};

// The id of a window that existed on `display` and was destroyed.
Window destroyed_window(Display* display)
{
    Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow(display, w);
    XSync(display, False);
    return w;
}

void destroy_host_window(HostXWindow& host)
{
    XDestroyWindow(test_display(), host.id());
    XSync(test_display(), False);
    host.id() = 0;
}

// The host asks for the attributes of `window`, which does not exist (any
// more): that request must fail, and its failure reach the host's handler once.
::testing::AssertionResult host_request_fails_to_host(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) != 0)
        return ::testing::AssertionFailure() << "the request on window " << window << " succeeded";
    size_t reached = 0;
    for (const XErrorEvent& e : host_errors_on(window))
        reached += e.request_code == X_GetWindowAttributes ? 1 : 0;
    if (reached != 1)
        return ::testing::AssertionFailure()
               << "its failure reached the host's handler " << reached << " times";
    return ::testing::AssertionSuccess();
}

// A host that destroys its X window and still draws and presents a few
// frames, then closes the renderer. Without its own X error handler, so
// Xlib's default (which ends the process) gets whatever the engine lets
// through. Exits 0 when the process survived, every swap returned 0 and the
// loss was logged once; the log goes to stderr for the caller to see.
void present_into_a_destroyed_window()
{
    LogCapture log;
    GlContext context;
    if (!context.open()) {
        fprintf(stderr, "%s\n", context.error().c_str());
        _exit(3);
    }
    int results = context.window()->display_framebuffer();
    destroy_host_window(*context.host_window());
    // The swap alone first, then whole frames, whose draws ask the driver
    // about the drawable again.
    results |= context.window()->display_framebuffer();
    for (int frame = 0; frame < 3; ++frame) {
        context.renderer()->clear_color_buffer(1.0f, 0.0f, 0.0f, 1.0f);
        results |= context.window()->display_framebuffer();
    }
    // Errors a driver reports late arrive with the next reply.
    XSync(test_display(), False);
    context.close();
    for (const std::string& text : log.texts())
        fprintf(stderr, "log: %s\n", text.c_str());
    _exit(results == 0 && log.count(kSwapErrorText) == 1 ? 0 : 2);
}

} // namespace

TEST(RenderWindowXErrorTest, PresentingIntoAWindowTheHostDestroyedKeepsTheProcessAlive)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(present_into_a_destroyed_window(), ::testing::ExitedWithCode(0),
                "log: morva::RenderWindowOpenGL - display_framebuffer\\(\\) - X error BadDrawable.*window is "
                "gone");
}

TEST(RenderWindowXErrorTest, HostsOwnErrorsStillReachItsHandler)
{
    ASSERT_NE(test_display(), nullptr);
    Display* d = test_display();
    HostErrorHandler host;
    {
        GlContext context;
        ASSERT_TRUE(context.open()) << context.error();
        EXPECT_EQ(context.window()->display_framebuffer(), 0);

        EXPECT_TRUE(host_request_fails_to_host(d, destroyed_window(d)));

        // The host's window given to the engine: a request of the host's own
        // on it still fails to the host, the driver's do not.
        const Window own = context.host_window()->id();
        destroy_host_window(*context.host_window());
        g_host_errors.clear();
        for (int frame = 0; frame < 3; ++frame) {
            context.renderer()->clear_color_buffer(0.0f, 1.0f, 0.0f, 1.0f);
            EXPECT_EQ(context.window()->display_framebuffer(), 0);
        }
        XSync(d, False);
        EXPECT_TRUE(host_errors_on(own).empty())
            << "first: request " << int(host_errors_on(own)[0].request_code);
        EXPECT_TRUE(host_request_fails_to_host(d, own));
    }
    EXPECT_EQ(HostErrorHandler::installed(), record_host_error)
        << "the window's end puts the host's handler back";
}

namespace {

// A host handler installed after the engine's that hands on what is not its
// own to the handler it replaced, as a well-behaved library's handler does.
XErrorHandler g_replaced = nullptr;
int g_chained_calls = 0;

int chaining_host_handler(Display* display, XErrorEvent* event)
{
    ++g_chained_calls;
    return g_replaced ? g_replaced(display, event) : 0;
}

} // namespace

TEST(RenderWindowXErrorTest, HandlerInstalledByTheHostAfterTheWindowStaysInstalled)
{
    ASSERT_NE(test_display(), nullptr);
    Display* d = test_display();
    HostErrorHandler host;
    GlContext first;
    ASSERT_TRUE(first.open()) << first.error();
    g_replaced = XSetErrorHandler(chaining_host_handler);
    first.close();
    EXPECT_EQ(HostErrorHandler::installed(), chaining_host_handler);

    // A later window puts the engine's handler over the host's again. The
    // host's hands what it gets to the engine's below it, which hands it to
    // the first handler: every handler sees the host's error once.
    GlContext second;
    ASSERT_TRUE(second.open()) << second.error();
    const Window gone = destroyed_window(d);
    g_chained_calls = 0;
    EXPECT_TRUE(host_request_fails_to_host(d, gone));
    EXPECT_EQ(g_chained_calls, 1);
    second.close();
    EXPECT_EQ(HostErrorHandler::installed(), chaining_host_handler);
    XSetErrorHandler(g_replaced);
}

namespace {

void pad_to(Display* display, unsigned long next_request)
{
    while (NextRequest(display) < next_request)
        XNoOp(display);
}

} // namespace

TEST(RenderWindowXErrorTest, WindowsOnTwoDisplaysKeepTheirErrorsApart)
{
    ASSERT_NE(test_display(), nullptr);
    Display* d1 = test_display();
    Display* d2 = XOpenDisplay(DisplayString(d1));
    ASSERT_NE(d2, nullptr);
    HostErrorHandler host;
    LogCapture log;
    GlContext context;
    ASSERT_TRUE(context.open()) << context.error();
    auto* a = static_cast<RenderWindowOpenGL*>(context.window());
    // X windows belong to the server: the second display's render window
    // takes one made on the first connection, placed as the fixture places
    // the windows of tests running side by side.
    HostXWindow host_b(32, 32);
    auto* b = static_cast<RenderWindowOpenGL*>(context.renderer()->create_render_window());
    ASSERT_EQ(b->initialize(d2, &host_b.id(), 32, 32, "Off", nullptr, nullptr), 1);

    // A host error on the second display whose serial lies among the first
    // display's swap requests is the host's.
    const Window gone = destroyed_window(d2);
    pad_to(d1, NextRequest(d2) + 16);
    ASSERT_EQ(a->apply_context(true), 1);
    const unsigned long swap_serial = NextRequest(d1);
    EXPECT_EQ(a->display_framebuffer(), 0);
    pad_to(d2, swap_serial);
    EXPECT_TRUE(host_request_fails_to_host(d2, gone));

    // The first display's window is lost; the second's keeps presenting.
    destroy_host_window(*context.host_window());
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(a->apply_context(true), 1);
        context.renderer()->clear_color_buffer(1.0f, 0.0f, 0.0f, 1.0f);
        EXPECT_EQ(a->display_framebuffer(), 0);
        ASSERT_EQ(b->apply_context(true), 1);
        context.renderer()->clear_color_buffer(0.0f, 0.0f, 1.0f, 1.0f);
        EXPECT_EQ(b->display_framebuffer(), 0);
    }
    XSync(d1, False);
    XSync(d2, False);
    EXPECT_EQ(log.count(kSwapErrorText), 1u);
    EXPECT_TRUE(pixel_near(read_x_window_pixel(host_b, 4, 4), {0, 0, 255, 255}, 1))
        << "the second window showed its frame";

    // With the first window gone, the second's errors are still taken.
    ASSERT_EQ(context.renderer()->kill_render_window(a), 1);
    const Window b_window = host_b.id();
    destroy_host_window(host_b);
    ASSERT_EQ(b->apply_context(true), 1);
    context.renderer()->clear_color_buffer(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(b->display_framebuffer(), 0);
    XSync(d2, False);
    EXPECT_TRUE(host_errors_on(b_window).empty());
    EXPECT_EQ(log.count(kSwapErrorText), 2u);
    EXPECT_EQ(context.renderer()->kill_render_window(b), 1);
    EXPECT_EQ(HostErrorHandler::installed(), record_host_error);
    context.close();
    XCloseDisplay(d2);
}
