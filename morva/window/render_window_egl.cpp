// SPDX-License-Identifier: MIT
#include <morva/window/render_window_egl.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/thread.h>
#include <morva/window/internal/egl_library.h>
#include <morva/window/internal/gl_context_queries.h>
#include <morva/window/render_window_opengl.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace morva {

namespace {

// Tag of every line this file logs.
constexpr const char* kLogTag = "morva::RenderWindowEGL";
// Capacity of the array choose_config hands to EGL; matching configurations beyond it are not
// seen.
constexpr int kMaxConfigs = 256;
// At most this many devices are tried on the device platform.
constexpr int kMaxDevices = 16;

// EGL error codes form one contiguous range, so a name is found by its offset from EGL_SUCCESS;
// anything outside gives a generic text.
const char* egl_error_name(EGLint error)
{
    static const char* const kNames[] = {
        "EGL_SUCCESS",       "EGL_NOT_INITIALIZED", "EGL_BAD_ACCESS",        "EGL_BAD_ALLOC",
        "EGL_BAD_ATTRIBUTE", "EGL_BAD_CONFIG",      "EGL_BAD_CONTEXT",       "EGL_BAD_CURRENT_SURFACE",
        "EGL_BAD_DISPLAY",   "EGL_BAD_MATCH",       "EGL_BAD_NATIVE_PIXMAP", "EGL_BAD_NATIVE_WINDOW",
        "EGL_BAD_PARAMETER", "EGL_BAD_SURFACE",     "EGL_CONTEXT_LOST"};
    // Fails the build if the table and the range of codes differ in length.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == EGL_CONTEXT_LOST - EGL_SUCCESS + 1,
                  "one name per EGL error code");
    if (error < EGL_SUCCESS || error > EGL_CONTEXT_LOST)
        return "unknown EGL error";
    return kNames[error - EGL_SUCCESS];
}

// The attribute lets the compiler check the arguments against the format. Always returns 0, so
// callers write return fail(...) to log and report failure in one step.
int fail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int fail(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    log_vline(LOG_LEVEL_ERROR, kLogTag, fmt, args);
    va_end(args);
    return 0;
}

// The one EGL display of the process. Every headless window uses it, so
// that contexts can share and a display is not initialised per window. It
// stays initialised until the process ends, as a GLX window's display
// connection does: terminating it unloads the driver, which a later window
// would load again, and which takes the memory it never gave back out of
// sight of the leak checker's suppressions.
struct SharedDisplay {
    // Guards the first opening of the display and the fields below.
    std::mutex mutex;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLint major = 0;
    EGLint minor = 0;
    // Which way open_display succeeded: "device", "surfaceless" or "default"; empty until then.
    const char* platform = "";
    // The readable form that initialize logs.
    std::string description;
};

SharedDisplay& shared_display()
{
    // A function-local static, built on first use; C++11 makes that initialisation thread-safe.
    static SharedDisplay shared;
    return shared;
}

// s is written only after eglInitialize succeeds, so a failed attempt leaves earlier values
// untouched.
bool try_display(const EglLibrary& l, EGLDisplay display, SharedDisplay& s)
{
    if (display == EGL_NO_DISPLAY)
        return false;
    EGLint major = 0;
    EGLint minor = 0;
    if (!l.initialize(display, &major, &minor))
        return false;
    s.display = display;
    s.major = major;
    s.minor = minor;
    return true;
}

// Devices first: they need nothing but the driver (a GPU's render node, or
// Mesa's software device), then Mesa's surfaceless platform, then whatever
// the implementation calls its default display.
bool open_display(const EglLibrary& l, SharedDisplay& s)
{
    // Both extension entry points are needed; without either the device path is skipped.
    if (l.get_platform_display && l.query_devices) {
        EGLDeviceEXT devices[kMaxDevices];
        EGLint count = 0;
        if (l.query_devices(kMaxDevices, devices, &count)) {
            for (EGLint i = 0; i < count; ++i) {
                // The first device whose display initialises wins; later devices are not touched.
                EGLDisplay d = l.get_platform_display(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                if (!try_display(l, d, s))
                    continue;
                const char* extensions =
                    l.query_device_string ? l.query_device_string(devices[i], EGL_EXTENSIONS) : nullptr;
                const char* node = nullptr;
                // The render node path is asked for only when the device lists EGL_EXT_device_drm.
                if (l.query_device_string && egl_has_extension(extensions, "EGL_EXT_device_drm"))
                    node = l.query_device_string(devices[i], EGL_DRM_DEVICE_FILE_EXT);
                s.platform = "device";
                // Example: the second of three devices, with no DRM extension but Mesa's software
                // one, reads "device platform, device 2 of 3 (software)".
                s.description = "device platform, device " + std::to_string(i + 1) + " of " +
                                std::to_string(count) + " (" +
                                (node ? std::string(node)
                                 : egl_has_extension(extensions, "EGL_MESA_device_software")
                                     ? std::string("software")
                                     : std::string("no render node")) +
                                ")";
                return true;
            }
        }
    }
    // Client extensions are queried with EGL_NO_DISPLAY, as no display exists yet.
    const char* client = l.query_string(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (l.get_platform_display && egl_has_extension(client, "EGL_MESA_platform_surfaceless") &&
        try_display(l, l.get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr),
                    s)) {
        s.platform = "surfaceless";
        s.description = "surfaceless platform";
        return true;
    }
    if (try_display(l, l.get_display(EGL_DEFAULT_DISPLAY), s)) {
        s.platform = "default";
        s.description = "default display";
        return true;
    }
    return false;
}

// Written once, under the lock; read by windows that hold it.
EGLDisplay process_display(const EglLibrary& l)
{
    SharedDisplay& s = shared_display();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Opened only while no display is set, so a failed attempt is retried by the next window and a
    // success is reused by all.
    if (s.display == EGL_NO_DISPLAY && !open_display(l, s))
        return EGL_NO_DISPLAY;
    return s.display;
}

// The value stays 0 when the query fails; the pbuffer limits checked in create_context treat 0 as
// no limit.
EGLint config_attrib(const EglLibrary& l, EGLDisplay d, EGLConfig c, EGLint name)
{
    EGLint value = 0;
    l.get_config_attrib(d, c, name, &value);
    return value;
}

// A pbuffer configuration for OpenGL with the depth and samples asked for,
// and the colour of a window's visual: 8 bits a channel without alpha, so
// that read-back and screenshots give the same opaque pixels. EGL sorts
// deeper colour (10 bits a channel) first, which llvmpipe draws markedly
// slower; such a configuration is taken only when there is no other.
bool choose_config(const EglLibrary& l, EGLDisplay d, int depth_bits, int samples, EGLConfig* out)
{
    // EGL takes these sizes as minimums, which is why the matches are ranked below instead of
    // taking the first one.
    std::vector<EGLint> attributes = {EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT,
                                      EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                      EGL_RED_SIZE,        8,
                                      EGL_GREEN_SIZE,      8,
                                      EGL_BLUE_SIZE,       8,
                                      EGL_DEPTH_SIZE,      depth_bits};
    if (samples > 0) {
        // Samples are requested only when asked for; otherwise multisampling is left unspecified.
        attributes.insert(attributes.end(), {EGL_SAMPLE_BUFFERS, 1, EGL_SAMPLES, samples});
    }
    attributes.push_back(EGL_NONE);
    EGLConfig configs[kMaxConfigs];
    EGLint count = 0;
    if (!l.choose_config(d, attributes.data(), configs, kMaxConfigs, &count) || count < 1)
        return false;
    // 2: 8-bit colour without alpha, 1: 8-bit colour with alpha, 0: other.
    int best_rank = -1;
    for (EGLint i = 0; i < count; ++i) {
        const bool eight_bits = config_attrib(l, d, configs[i], EGL_RED_SIZE) == 8 &&
                                config_attrib(l, d, configs[i], EGL_GREEN_SIZE) == 8 &&
                                config_attrib(l, d, configs[i], EGL_BLUE_SIZE) == 8;
        const int rank = eight_bits ? (config_attrib(l, d, configs[i], EGL_ALPHA_SIZE) == 0 ? 2 : 1) : 0;
        // The strict comparison keeps the earliest configuration of the best rank, so EGL's own
        // order decides among equals: ranks 0, 2, 1, 2 choose the second configuration.
        if (rank > best_rank) {
            best_rank = rank;
            *out = configs[i];
        }
    }
    return true;
}

} // namespace

struct RenderWindowEGL::RenderWindowEGLData {
    int width = 0;
    int height = 0;
    bool context_created = false;
    // Reported by get_api_3d; set from the context's major version when that is 2 to 4, otherwise
    // it keeps its value (2 on a new window).
    int api_3d = 2;
    Thread thread;
    // Records only what apply_context last did on this window.
    bool context_current = false;
    // Called by display_framebuffer on each frame, with present_context as its argument.
    PresentHook present_hook = nullptr;
    void* present_context = nullptr;
    // Zero means the version has not been read yet; see cached_context_version.
    int cached_major = 0;
    int cached_minor = 0;
    // Overwritten from the options in initialize.
    int depth_bits = 16;
    int color_bits = 24;
    int samples = 0;
    // The loaded library; terminate leaves it set.
    const EglLibrary* egl = nullptr;
    // The shared process display, not owned by the window, so terminate only forgets it.
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    const char* platform = "";
    std::vector<OpenGLExtension*> extensions;
    // The count OpenGL itself reported, which can differ from the list's size.
    uint64_t num_gl = 0;
};

RenderWindowEGL::RenderWindowEGL() : m_data(new RenderWindowEGLData) {}

RenderWindowEGL::~RenderWindowEGL()
{
    terminate();
    delete m_data;
}

int RenderWindowEGL::initialize(void*, void*, int width, int height, const char* msaa,
                                RenderWindow* share_window, RenderWindow_ExtraData* extra)
{
    // Releases any previous context first, so initialize can be called again on the same window.
    terminate();
    m_data->thread.update();
    if (width < 1 || height < 1)
        return fail("initialize() - a headless window needs a size of at least 1x1, not %dx%d.", width,
                    height);
    // After terminate there is no surface, so this only records the size; create_context makes the
    // pbuffer at that size.
    update_size(width, height);
    RenderWindow_ExtraData defaults;
    // A missing options object falls back to the defaults of RenderWindow_ExtraData.
    const RenderWindow_ExtraData& options = extra ? *extra : defaults;
    m_data->depth_bits = options.depth_bits;
    m_data->color_bits = options.color_bits;
    m_data->context_created = create_context(width, height, msaa, options, share_window) == 1;
    if (!m_data->context_created) {
        // Destroys whatever create_context made before it failed, such as the surface or the first
        // context.
        terminate();
        return 0;
    }
    if (!apply_context(true)) {
        // The error is read before terminate, whose own EGL calls replace it.
        const EGLint error = m_data->egl->get_error();
        terminate();
        return fail("initialize() - the context could not be made current (%s, 0x%04x).",
                    egl_error_name(error), error);
    }
    // The new context may report another version than the one cached for an earlier context.
    m_data->cached_major = 0;
    m_data->cached_minor = 0;
    int major = 0;
    int minor = 0;
    get_opengl_version(&major, &minor);
    if (major >= 2 && major <= 4)
        m_data->api_3d = major;
    GLint mask = 0;
    // The profile mask exists only from 3.2; below it the mask stays 0 and the log says
    // compatibility.
    if (version_at_least(major, minor, 3, 2))
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    const SharedDisplay& s = shared_display();
    log_line(LOG_LEVEL_INFO, kLogTag,
             "initialize() - headless OpenGL %d.%d %s profile context, %dx%d%s, on EGL %d.%d, %s.", major,
             minor, (mask & GL_CONTEXT_CORE_PROFILE_BIT) ? "core" : "compatibility", width, height,
             m_data->samples > 0 ? (", " + std::to_string(m_data->samples) + " samples").c_str() : "",
             s.major, s.minor, s.description.c_str());
    return 1;
}

int RenderWindowEGL::create_context(int width, int height, const char* msaa,
                                    const RenderWindow_ExtraData& options, RenderWindow* share_window)
{
    std::string why;
    // why receives the reason when the library cannot be loaded.
    const EglLibrary* l = egl_library(&why);
    if (!l)
        return fail("initialize() - no EGL: %s.", why.c_str());
    m_data->egl = l;

    EGLContext share = EGL_NO_CONTEXT;
    if (share_window) {
        // Another window type cannot share objects with an EGL context, so the request is refused
        // rather than ignored.
        auto* other = dynamic_cast<RenderWindowEGL*>(share_window);
        if (!other)
            return fail("initialize() - a headless window shares only with another headless window.");
        // This is EGL_NO_CONTEXT when the other window has no context yet.
        share = other->m_data->context;
    }

    EGLDisplay display = process_display(*l);
    if (display == EGL_NO_DISPLAY)
        return fail("initialize() - no EGL display could be initialised (device, surfaceless or default).");
    m_data->display = display;
    m_data->platform = shared_display().platform;
    // The API choice is per thread; OpenGL, not OpenGL ES, is needed for the configurations and
    // contexts asked for below.
    if (!l->bind_api(EGL_OPENGL_API))
        return fail("initialize() - the EGL implementation offers no OpenGL API.");

    // An unrecognised string gives -1, clamped here to 0, no multisampling.
    const int samples = std::max(msaa_sample_count(msaa), 0);
    EGLConfig config = nullptr;
    bool found = choose_config(*l, display, m_data->depth_bits, samples, &config);
    // If no configuration offers the samples, one without them is accepted with a warning.
    if (!found && samples > 0) {
        found = choose_config(*l, display, m_data->depth_bits, 0, &config);
        if (found)
            log_line(LOG_LEVEL_WARNING, kLogTag,
                     "initialize() - no EGL configuration offers %d samples; the headless window renders "
                     "without multisampling.",
                     samples);
    }
    if (!found)
        return fail(
            "initialize() - no EGL configuration for OpenGL into an off-screen surface with 8-bit colour "
            "and %d depth bits.",
            m_data->depth_bits);
    m_data->config = config;
    // The samples actually given, which initialize logs and get_samples reports.
    m_data->samples = config_attrib(*l, display, config, EGL_SAMPLES);
    const EGLint max_width = config_attrib(*l, display, config, EGL_MAX_PBUFFER_WIDTH);
    const EGLint max_height = config_attrib(*l, display, config, EGL_MAX_PBUFFER_HEIGHT);
    // A limit of 0 means the query gave nothing, and that side is not checked.
    if ((max_width > 0 && width > max_width) || (max_height > 0 && height > max_height))
        return fail("initialize() - %dx%d is larger than the largest off-screen surface, %dx%d.", width,
                    height, max_width, max_height);

    const EGLint surface_attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    m_data->surface = l->create_pbuffer_surface(display, config, surface_attributes);
    if (m_data->surface == EGL_NO_SURFACE) {
        const EGLint error = l->get_error();
        return fail("initialize() - the driver refused an off-screen surface of %dx%d (%s, 0x%04x).", width,
                    height, egl_error_name(error), error);
    }

    // As on a GLX window: a context of the driver's own choice first, to
    // learn its version, then one made for that version and the profile.
    const EGLint no_attributes[] = {EGL_NONE};
    m_data->context = l->create_context(display, config, EGL_NO_CONTEXT, no_attributes);
    if (m_data->context == EGL_NO_CONTEXT) {
        const EGLint error = l->get_error();
        return fail("initialize() - the driver refused an OpenGL context (%s, 0x%04x).",
                    egl_error_name(error), error);
    }
    // The first context must be current for read_context_version to query it.
    if (!l->make_current(display, m_data->surface, m_data->surface, m_data->context)) {
        const EGLint error = l->get_error();
        return fail("initialize() - the first context could not be made current (%s, 0x%04x).",
                    egl_error_name(error), error);
    }
    int major = 0;
    int minor = 0;
    if (!read_context_version(&major, &minor))
        return fail("initialize() - the context reports no OpenGL version.");
    const SharedDisplay& s = shared_display();
    // Version and profile attributes exist from EGL 1.5, or earlier with EGL_KHR_create_context.
    const bool attributes_known =
        version_at_least(s.major, s.minor, 1, 5) ||
        egl_has_extension(l->query_string(display, EGL_EXTENSIONS), "EGL_KHR_create_context");
    // A 2.x context, or an EGL that cannot take the attributes, keeps the first context, which
    // stays current.
    if (major <= 2 || !attributes_known)
        return 1;

    std::vector<EGLint> attributes = {EGL_CONTEXT_MAJOR_VERSION, major, EGL_CONTEXT_MINOR_VERSION, minor};
    // Profiles exist only from 3.2; for 3.0 and 3.1 only the version is passed.
    const bool with_profile = version_at_least(major, minor, 3, 2);
    if (with_profile) {
        attributes.push_back(EGL_CONTEXT_OPENGL_PROFILE_MASK);
        attributes.push_back(options.core_profile ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT
                                                  : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT);
    }
    attributes.push_back(EGL_NONE);
    // The first context is released from the thread before it is destroyed.
    l->make_current(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    l->destroy_context(display, m_data->context);
    // This one is created with the share context and is not made current here; initialize does
    // that through apply_context.
    m_data->context = l->create_context(display, config, share, attributes.data());
    if (m_data->context == EGL_NO_CONTEXT) {
        const EGLint error = l->get_error();
        return fail("initialize() - the driver refused an OpenGL %d.%d%s context (%s, 0x%04x).", major, minor,
                    with_profile ? (options.core_profile ? " core profile" : " compatibility profile") : "",
                    egl_error_name(error), error);
    }
    return 1;
}

int RenderWindowEGL::terminate()
{
    // The list holds names read from this context, so it goes first.
    destroy_opengl_extensions_list();
    // Cleared even when there is nothing to release, so apply_context refuses afterwards.
    m_data->context_current = false;
    m_data->context_created = false;
    const EglLibrary* l = m_data->egl;
    // Returns 0 when the window never reached EGL, and also after an earlier terminate.
    if (!l || m_data->display == EGL_NO_DISPLAY)
        return 0;
    const bool had_context = m_data->context != EGL_NO_CONTEXT;
    if (had_context) {
        // Another window's context may be current on this thread; leave it be.
        if (l->get_current_context() == m_data->context)
            l->make_current(m_data->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        l->destroy_context(m_data->display, m_data->context);
        m_data->context = EGL_NO_CONTEXT;
    }
    if (m_data->surface != EGL_NO_SURFACE) {
        l->destroy_surface(m_data->display, m_data->surface);
        m_data->surface = EGL_NO_SURFACE;
    }
    // The display is shared by every headless window and stays initialised; only this window's
    // reference is dropped.
    m_data->display = EGL_NO_DISPLAY;
    m_data->platform = "";
    // 1 only when a context was actually destroyed.
    return had_context ? 1 : 0;
}

int RenderWindowEGL::apply_context(bool make_current)
{
    const EglLibrary* l = m_data->egl;
    // Refuses before initialize has succeeded and after terminate.
    if (!m_data->context_created || m_data->context == EGL_NO_CONTEXT || !l)
        return 0;
    // The API is chosen per thread, and the host may re-acquire the context
    // on a thread of its own.
    l->bind_api(EGL_OPENGL_API);
    const EGLBoolean ok =
        make_current ? l->make_current(m_data->display, m_data->surface, m_data->surface, m_data->context)
                     : l->make_current(m_data->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (!ok)
        return 0;
    // Recorded only on success; a failed call leaves the previous state.
    m_data->context_current = make_current;
    return 1;
}

void RenderWindowEGL::set_present_hook(PresentHook hook, void* context)
{
    m_data->present_hook = hook;
    m_data->present_context = context;
}

int RenderWindowEGL::display_framebuffer()
{
    // Without a context there is nothing to present, and the hook is not called.
    if (m_data->context == EGL_NO_CONTEXT)
        return 0;
    // Called even though nothing is shown, so the host can act at each frame boundary.
    if (m_data->present_hook)
        m_data->present_hook(m_data->present_context);
    // A pbuffer is never shown and swapping it does nothing. No flush
    // either: the driver draws the frames as its queue fills, and read-back
    // and screenshots wait for them; a flush per frame only made the next
    // frame wait (llvmpipe drew a third fewer frames a second with it).
    return 0;
}

int RenderWindowEGL::vsync(bool) { return 0; }

int RenderWindowEGL::share_ctx(RenderWindow*) { return 0; }

int RenderWindowEGL::get_api_3d() { return m_data->api_3d; }

int RenderWindowEGL::get_opengl_version(int* major, int* minor)
{
    return cached_context_version(m_data->cached_major, m_data->cached_minor, major, minor);
}

int RenderWindowEGL::is_opengl_version_supported(int want_major, int want_minor)
{
    return context_version_supported(m_data->cached_major, m_data->cached_minor, want_major, want_minor);
}

// Reads from the context current on the calling thread, so this window's context must be current;
// a list already built is kept as it is.
int RenderWindowEGL::build_opengl_extensions_list()
{
    if (!m_data->extensions.empty())
        return 1;
    int major = 0;
    // Only the major version decides between glGetStringi and the extension string.
    get_opengl_version(&major, nullptr);
    // Looked up through EGL for the current context; a null result sends append_gl_extensions to
    // the extension string.
    void* get_stringi = egl_current_context_proc("glGetStringi");
    uint64_t count = 0;
    if (!append_gl_extensions(major, get_stringi, m_data->extensions, &count))
        return 0;
    m_data->num_gl = count;
    // 0 when neither path found any name.
    return count != 0 ? 1 : 0;
}

int RenderWindowEGL::destroy_opengl_extensions_list()
{
    delete_extensions(m_data->extensions);
    return 1;
}

int RenderWindowEGL::check_opengl_extension(const char* name)
{
    return has_extension_named(m_data->extensions, name) ? 1 : 0;
}

size_t RenderWindowEGL::get_num_opengl_extensions() { return m_data->extensions.size(); }

size_t RenderWindowEGL::get_num_GL_extensions() { return m_data->num_gl; }

size_t RenderWindowEGL::get_num_WGL_extensions() { return 0; }

size_t RenderWindowEGL::get_num_GLX_extensions() { return 0; }

const char* RenderWindowEGL::get_opengl_extension(size_t index)
{
    // An index past the end gives null rather than reading out of range.
    if (index >= m_data->extensions.size())
        return nullptr;
    return m_data->extensions[index]->get_name();
}

// The address of the field, not the context itself; it stays valid for the window's life and shows
// later replacements of the context.
void* RenderWindowEGL::opengl_get_ctx() { return &m_data->context; }

void* RenderWindowEGL::d3d_get_device() { return nullptr; }

void* RenderWindowEGL::d3d11_get_device_ctx() { return nullptr; }

void RenderWindowEGL::update_size(int width, int height)
{
    const EglLibrary* l = m_data->egl;
    // A pbuffer has a fixed size, so a real change with a live surface needs a new surface; before
    // a surface exists only the numbers are stored.
    if (l && m_data->surface != EGL_NO_SURFACE && (width != m_data->width || height != m_data->height)) {
        if (width < 1 || height < 1) {
            fail("update_size() - a headless window needs a size of at least 1x1, not %dx%d; the size stays "
                 "%dx%d.",
                 width, height, m_data->width, m_data->height);
            return;
        }
        const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        // The new surface is made before the old one is destroyed, so a refusal leaves the window
        // working at its old size.
        EGLSurface surface = l->create_pbuffer_surface(m_data->display, m_data->config, attributes);
        if (surface == EGL_NO_SURFACE) {
            const EGLint error = l->get_error();
            fail("update_size() - the driver refused an off-screen surface of %dx%d (%s, 0x%04x); the size "
                 "stays "
                 "%dx%d.",
                 width, height, egl_error_name(error), error, m_data->width, m_data->height);
            return;
        }
        // If this window's context is current, it is rebound to the new surface before the old one
        // goes away.
        if (l->get_current_context() == m_data->context)
            l->make_current(m_data->display, surface, surface, m_data->context);
        l->destroy_surface(m_data->display, m_data->surface);
        m_data->surface = surface;
    }
    m_data->width = width;
    m_data->height = height;
    // Keeps the base class's size, which get_width and get_height report, in step.
    RenderWindow::update_size(width, height);
}

const char* RenderWindowEGL::get_platform() const { return m_data->platform; }

// 0 while no context exists, even if a value remains from an earlier one.
int RenderWindowEGL::get_samples() const { return m_data->context_created ? m_data->samples : 0; }

} // namespace morva
