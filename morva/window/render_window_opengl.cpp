// SPDX-License-Identifier: MIT
#include <morva/window/render_window_opengl.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/thread.h>
#include <morva/renderer_opengl/internal/gl_features.h>
#include <morva/window/internal/drawable_error_watch.h>
#include <morva/window/internal/gl_context_queries.h>
#include <morva/window/internal/x_error_guard.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <GL/glxext.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace morva {

namespace {

// Tag that starts every log line this file writes, so the lines can be traced back to the GLX
// window.
constexpr const char* kLogTag = "morva::RenderWindowOpenGL";
constexpr int kGlxSamples = 100001;

// Turns the host's multisampling text into a sample count for the GLX attribute lists.
// msaa_sample_count gives a negative count for text it does not know; that case is logged and then
// clamped, so "4x" gives a warning and 0 samples.
int msaa_samples(const char* msaa)
{
    const int samples = msaa_sample_count(msaa);
    // A host that writes "4" or "4x" means multisampling; saying nothing
    // would leave it wondering why edges stay jagged.
    if (samples < 0)
        log_line(LOG_LEVEL_WARNING, kLogTag,
                 "initialize() - multisampling \"%.64s\" not known (\"Off\", \"2X MSAA\", \"4X MSAA\" or "
                 "\"8X MSAA\"): none.",
                 msaa);
    return std::max(samples, 0);
}

// Looks an entry point up by name and casts it to the caller's function-pointer type. A null
// result means the driver does not export it, and every caller checks for null before calling.
template <typename T> T glx_proc(const char* name)
{
    return reinterpret_cast<T>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

bool glx_has_extension(Display* display, const char* name)
{
    std::vector<std::string> names;
    // The screen's GLX extension string is split into whole names, so "GLX_ARB_create_context" is
    // not matched inside "GLX_ARB_create_context_profile".
    split_extension_string(glXQueryExtensionsString(display, DefaultScreen(display)), std::string::npos,
                           names);
    for (const std::string& n : names) {
        if (n == name)
            return true;
    }
    return false;
}

// One attribute list for every window of the process: the first window to
// ask for a framebuffer configuration fixes its depth and sample values.
int* framebuffer_config_attributes(int depth_bits, int samples)
{
    // Asks for double-buffered RGBA configurations that can draw into a window; None ends the
    // list.
    static int attributes[] = {GLX_RENDER_TYPE,
                               GLX_RGBA_BIT,
                               GLX_DRAWABLE_TYPE,
                               GLX_WINDOW_BIT,
                               GLX_DOUBLEBUFFER,
                               1,
                               GLX_DEPTH_SIZE,
                               depth_bits,
                               kGlxSamples,
                               samples,
                               None};
    return attributes;
}

// Logs the first X error the watch took, once.
void report_x_error(DrawableErrorWatch& watch, Display* display, Window window)
{
    DrawableError error;
    // Nothing is logged when the watch has no new error, which keeps the log to one line per error
    // rather than one per frame.
    if (!watch.take_first_error(&error))
        return;
    char name[160] = "";
    XGetErrorText(display, error.error_code, name, sizeof name);
    log_line(
        LOG_LEVEL_ERROR, kLogTag,
        "display_framebuffer() - X error %s (%d) of request %d.%d on resource 0x%lx while presenting into "
        "window 0x%lx%s",
        name, error.error_code, error.request_code, error.minor_code, error.resource, window,
        watch.drawable_lost() ? "; the window is gone, frames are no longer presented into it." : ".");
}

} // namespace

// api_3d starts at 2 and is replaced by the context's major version when that is 2 to 4.
// swap_drawable is the host's window, the target of every swap.
struct RenderWindowOpenGL::RenderWindowOpenGLData {
    int width = 0;
    int height = 0;
    bool context_created = false;
    int api_3d = 2;
    Thread thread;
    bool context_current = false;
    PresentHook present_hook = nullptr;
    void* present_context = nullptr;
    int cached_major = 0;
    int cached_minor = 0;
    int depth_bits = 16;
    int color_bits = 24;
    Display* display = nullptr;
    Window window = 0;
    Window swap_drawable = 0;
    GLXContext context = nullptr;
    // Takes the X errors of presenting into the window; see display_framebuffer().
    std::unique_ptr<DrawableErrorWatch> error_watch;
};

// Holds the GL names first, then the GLX client names; num_gl and num_glx count the two parts, and
// nothing in this file sets num_wgl.
struct RenderWindowOpenGL::RenderWindowOpenGLData2 {
    std::vector<OpenGLExtension*> extensions;
    uint64_t num_gl = 0;
    uint64_t num_wgl = 0;
    uint64_t num_glx = 0;
};

// m_extensions stays null until build_opengl_extensions_list first runs.
RenderWindowOpenGL::RenderWindowOpenGL() : m_data(new RenderWindowOpenGLData), m_extensions(nullptr) {}

RenderWindowOpenGL::~RenderWindowOpenGL()
{
    // Only a live context needs terminate; the extension objects are released before their holder
    // is deleted.
    if (m_data->context)
        terminate();
    destroy_opengl_extensions_list();
    delete m_extensions;
    delete m_data;
}

int RenderWindowOpenGL::initialize(void* display, void* window, int width, int height, const char* msaa,
                                   RenderWindow* share_window, RenderWindow_ExtraData* extra)
{
    // A null window fails before any state changes. A context that already exists is torn down, so
    // calling initialize again replaces it.
    if (!window)
        return 0;
    if (m_data->context)
        terminate();
    m_data->thread.update();
    update_size(width, height);
    RenderWindow_ExtraData defaults;
    // Without extra the options keep their defaults.
    const RenderWindow_ExtraData& options = extra ? *extra : defaults;
    m_data->depth_bits = options.depth_bits;
    m_data->color_bits = options.color_bits;
    // window is read as the address of an X Window id, not as the id itself.
    m_data->context_created =
        create_context_opengl_linux(display, *static_cast<unsigned long*>(window), msaa,
                                    options.major_version, options.minor_version, options.core_profile,
                                    options.second_flag, share_window) == 1;
    if (!m_data->context_created)
        return 0;
    // A context that cannot be made current on the host's window is of no
    // use to it: report that as a failure too.
    if (!apply_context(true))
        return 0;
    // The cached version is zeroed before the query, so a version cached from an earlier context
    // is not used again.
    m_data->cached_major = 0;
    m_data->cached_minor = 0;
    int major = 0;
    get_opengl_version(&major, nullptr);
    // A 4.6 context gives 4. A major of 1 or 5 keeps the value from before, which is 2 for a new
    // window.
    if (major >= 2 && major <= 4)
        m_data->api_3d = major;
    return 1;
}

// A legacy context is made first and made current so the driver's version can be read. When that
// version is above 2 and GLX can create contexts from attributes, it is replaced by one of the
// same version, with the legacy context as the fallback. The version arguments are not read.
int RenderWindowOpenGL::create_context_opengl_linux(void* display_in, unsigned long window, const char* msaa,
                                                    int, int, bool core_profile, bool,
                                                    RenderWindow* share_window)
{
    // When the host gives no display, the window opens its own connection.
    Display* display = display_in ? static_cast<Display*>(display_in) : XOpenDisplay(nullptr);
    if (!display)
        return 0;
    m_data->display = display;
    m_data->window = window;
    try {
        // A bad_alloc here ends in a logged failure and does not reach the host.
        m_data->error_watch = std::make_unique<DrawableErrorWatch>(display, window);
    } catch (const std::bad_alloc&) {
        log_line(LOG_LEVEL_ERROR, kLogTag, "initialize() - out of memory.");
        return 0;
    }
    const int samples = msaa_samples(msaa);
    const int screen = DefaultScreen(display);

    int visual_attributes[] = {
        GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, m_data->depth_bits, kGlxSamples, samples, None};
    XVisualInfo* visual = nullptr;
    {
        // Inside the guard, X errors show up as guard.failed(). A context made while an error was
        // raised is destroyed rather than kept.
        XErrorGuard guard(display);
        visual = glXChooseVisual(display, screen, visual_attributes);
        if (visual)
            m_data->context = glXCreateContext(display, visual, nullptr, True);
        if (guard.failed() && m_data->context) {
            glXDestroyContext(display, m_data->context);
            m_data->context = nullptr;
        }
    }
    if (!visual || !m_data->context) {
        if (visual)
            XFree(visual);
        return 0;
    }
    m_data->swap_drawable = window;

    auto create_context_attribs = glx_proc<PFNGLXCREATECONTEXTATTRIBSARBPROC>("glXCreateContextAttribsARB");
    {
        XErrorGuard guard(display);
        // The legacy context has to be current for get_opengl_version to query the driver.
        glXMakeCurrent(display, window, m_data->context);
        if (guard.failed()) {
            XFree(visual);
            return 0;
        }
    }
    m_data->cached_major = 0;
    m_data->cached_minor = 0;
    int major = 0;
    int minor = 0;
    get_opengl_version(&major, &minor);
    // Attribute-created contexts only where GLX says it can make them.
    if (major <= 2 || !create_context_attribs || !glx_has_extension(display, "GLX_ARB_create_context")) {
        XFree(visual);
        return 1;
    }

    int config_count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(
        display, screen, framebuffer_config_attributes(m_data->depth_bits, samples), &config_count);
    // This failure leaves the legacy context in m_data->context; terminate or the destructor
    // destroys it later.
    if (!configs || config_count < 1) {
        if (configs)
            XFree(configs);
        XFree(visual);
        return 0;
    }

    // The legacy context is current on this thread since the make-current above, so it is unbound
    // before it is destroyed.
    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, m_data->context);
    m_data->context = nullptr;

    std::vector<int> attributes = {GLX_CONTEXT_MAJOR_VERSION_ARB, major, GLX_CONTEXT_MINOR_VERSION_ARB,
                                   minor};
    const bool profiles = glx_has_extension(display, "GLX_ARB_create_context_profile");
    // Only versions from 3.2 on get a profile mask, chosen by core_profile. For example 3.2 or 4.5
    // gets one, while 3.0 and 3.1 do not.
    if ((major > 3 || (major == 3 && minor > 1)) && profiles) {
        attributes.push_back(GLX_CONTEXT_PROFILE_MASK_ARB);
        attributes.push_back(core_profile ? GLX_CONTEXT_CORE_PROFILE_BIT_ARB
                                          : GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB);
    }
    attributes.push_back(None);
    GLXContext share = nullptr;
    // The share window's opengl_get_ctx result is read as a GLXContext*, so share_window has to be
    // a GLX window.
    if (share_window && share_window->opengl_get_ctx())
        share = *static_cast<GLXContext*>(share_window->opengl_get_ctx());

    {
        XErrorGuard guard(display);
        // glXChooseFBConfig returns its matches best first, and the first is used.
        m_data->context = create_context_attribs(display, configs[0], share, True, attributes.data());
        if (guard.failed() && m_data->context) {
            glXDestroyContext(display, m_data->context);
            m_data->context = nullptr;
        }
    }
    XFree(configs);
    if (!m_data->context) {
        XErrorGuard guard(display);
        // If the attribute context failed, a new legacy context on the original visual is made,
        // without sharing. initialize makes it current.
        m_data->context = glXCreateContext(display, visual, nullptr, True);
        if (guard.failed() && m_data->context) {
            glXDestroyContext(display, m_data->context);
            m_data->context = nullptr;
        }
    }
    XFree(visual);
    return m_data->context ? 1 : 0;
}

int RenderWindowOpenGL::terminate()
{
    destroy_opengl_extensions_list();
    m_data->context_current = false;
    // The flags are cleared even when there is nothing to destroy, so apply_context fails
    // afterwards. The return is 0 in that case.
    m_data->context_created = false;
    if (!m_data->display || !m_data->context)
        return 0;
    // Errors from a window the host has already destroyed become failures instead of reaching the
    // X error handler.
    XErrorGuard guard(m_data->display);
    // Another window's context may be current on this thread; leave it be.
    if (glXGetCurrentContext() == m_data->context)
        glXMakeCurrent(m_data->display, None, nullptr);
    glXDestroyContext(m_data->display, m_data->context);
    m_data->context = nullptr;
    return 1;
}

int RenderWindowOpenGL::apply_context(bool make_current)
{
    // Returns 0 until initialize has created a context.
    if (!m_data->context_created || !m_data->context || !m_data->display)
        return 0;
    XErrorGuard guard(m_data->display);
    if (make_current)
        glXMakeCurrent(m_data->display, m_data->window, m_data->context);
    else
        glXMakeCurrent(m_data->display, None, nullptr);
    if (guard.failed())
        return 0;
    // context_current follows successful calls only.
    m_data->context_current = make_current;
    return 1;
}

void RenderWindowOpenGL::set_present_hook(PresentHook hook, void* context)
{
    m_data->present_hook = hook;
    m_data->present_context = context;
}

int RenderWindowOpenGL::display_framebuffer()
{
    if (!m_data->display)
        return 0;
    // The hook runs even after the window is lost.
    if (m_data->present_hook)
        m_data->present_hook(m_data->present_context);
    // No X error guard here: its closing round trip would make every frame
    // wait until the X server has taken in the whole picture, where the next
    // frame could already be drawn. The watch takes the swap's errors
    // whenever they arrive, so that a window the host destroyed or broke
    // does not end the process through the default X error handler.
    DrawableErrorWatch* watch = m_data->error_watch.get();
    if (!watch) {
        // Without a watch the swap runs with no error capture.
        glXSwapBuffers(m_data->display, m_data->swap_drawable);
        return 0;
    }
    // After the loss, swaps are skipped, but report_x_error still runs so an error that arrived
    // late is logged.
    if (!watch->drawable_lost()) {
        watch->begin_swap();
        glXSwapBuffers(m_data->display, m_data->swap_drawable);
        watch->end_swap();
    }
    report_x_error(*watch, m_data->display, m_data->window);
    return 0;
}

int RenderWindowOpenGL::vsync(bool on)
{
    Display* display = m_data->display;
    if (!display || !m_data->context)
        return 0;
    // The extensions are tried in the order MESA, SGI, EXT, and the first that is both exported
    // and advertised decides the result. MESA and SGI return 0 on success. EXT returns nothing, so
    // only the guard is checked.
    const int interval = on ? 1 : 0;
    XErrorGuard guard(display);
    auto swap_mesa = glx_proc<PFNGLXSWAPINTERVALMESAPROC>("glXSwapIntervalMESA");
    if (swap_mesa && glx_has_extension(display, "GLX_MESA_swap_control")) {
        const int status = swap_mesa(static_cast<unsigned int>(interval));
        return status == 0 && !guard.failed() ? 1 : 0;
    }
    auto swap_sgi = glx_proc<PFNGLXSWAPINTERVALSGIPROC>("glXSwapIntervalSGI");
    if (swap_sgi && glx_has_extension(display, "GLX_SGI_swap_control")) {
        const int status = swap_sgi(interval);
        return status == 0 && !guard.failed() ? 1 : 0;
    }
    auto swap_ext = glx_proc<PFNGLXSWAPINTERVALEXTPROC>("glXSwapIntervalEXT");
    if (swap_ext && glx_has_extension(display, "GLX_EXT_swap_control")) {
        swap_ext(display, m_data->window, interval);
        return guard.failed() ? 0 : 1;
    }
    return 0;
}

// Contexts share only through the share_window given to initialize.
int RenderWindowOpenGL::share_ctx(RenderWindow*) { return 0; }

int RenderWindowOpenGL::get_api_3d() { return m_data->api_3d; }

int RenderWindowOpenGL::get_opengl_version(int* major, int* minor)
{
    return cached_context_version(m_data->cached_major, m_data->cached_minor, major, minor);
}

int RenderWindowOpenGL::is_opengl_version_supported(int want_major, int want_minor)
{
    return context_version_supported(m_data->cached_major, m_data->cached_minor, want_major, want_minor);
}

int RenderWindowOpenGL::build_opengl_extensions_list()
{
    if (!m_extensions)
        m_extensions = new RenderWindowOpenGLData2;
    std::vector<OpenGLExtension*>& list = m_extensions->extensions;
    // A list that is already built is returned as it is, so a fresh list needs
    // destroy_opengl_extensions_list first.
    if (!list.empty())
        return 1;

    int major = 0;
    get_opengl_version(&major, nullptr);
    uint64_t gl_count = 0;
    void* get_stringi = reinterpret_cast<void*>(glx_proc<PFNGLGETSTRINGIPROC>("glGetStringi"));
    if (!append_gl_extensions(major, get_stringi, list, &gl_count))
        return 0;
    m_extensions->num_gl = gl_count;

    if (m_data->display)
        append_extension_names(glXGetClientString(m_data->display, GLX_EXTENSIONS), list);
    // The GLX count is what the GLX names appended after the GL ones. For example, 250 GL names
    // and 40 GLX names make 290 entries, with num_gl 250 and num_glx 40.
    m_extensions->num_glx = list.size() > gl_count ? list.size() - gl_count : 0;
    // With no GL names the result is 0 even when GLX names were added.
    return gl_count != 0 ? 1 : 0;
}

int RenderWindowOpenGL::destroy_opengl_extensions_list()
{
    // The holder and its counts are kept.
    if (m_extensions)
        delete_extensions(m_extensions->extensions);
    return 1;
}

int RenderWindowOpenGL::check_opengl_extension(const char* name)
{
    return m_extensions && has_extension_named(m_extensions->extensions, name) ? 1 : 0;
}

size_t RenderWindowOpenGL::get_num_opengl_extensions()
{
    return m_extensions ? m_extensions->extensions.size() : 0;
}

size_t RenderWindowOpenGL::get_num_GL_extensions() { return m_extensions ? m_extensions->num_gl : 0; }

size_t RenderWindowOpenGL::get_num_WGL_extensions() { return m_extensions ? m_extensions->num_wgl : 0; }

size_t RenderWindowOpenGL::get_num_GLX_extensions() { return m_extensions ? m_extensions->num_glx : 0; }

const char* RenderWindowOpenGL::get_opengl_extension(size_t index)
{
    // Indexes run over the combined list, GL names first, then GLX names. An index out of range
    // gives null.
    if (!m_extensions || index >= m_extensions->extensions.size())
        return nullptr;
    return m_extensions->extensions[index]->get_name();
}

// Returning the member's address lets callers see a context created later;
// create_context_opengl_linux reads a share window's context this way.
void* RenderWindowOpenGL::opengl_get_ctx() { return &m_data->context; }

void* RenderWindowOpenGL::d3d_get_device() { return nullptr; }

void* RenderWindowOpenGL::d3d11_get_device_ctx() { return nullptr; }

void RenderWindowOpenGL::update_size(int width, int height)
{
    m_data->width = width;
    m_data->height = height;
    // The size is stored here and also passed on to the base class.
    RenderWindow::update_size(width, height);
}

// A connection the window opened itself is returned too.
void* RenderWindowOpenGL::get_display() const { return m_data->display; }

} // namespace morva
