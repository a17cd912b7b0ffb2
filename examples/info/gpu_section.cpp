// SPDX-License-Identifier: MIT
#include "gpu_section.h"

#include <morva/core/kernel.h>
#include <morva/core/plugin_mgr.h>
#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/window/render_window_egl.h>
#include <morva/window/render_window_opengl.h>

#include <GL/gl.h>
#include <X11/Xlib.h>

#include <string>

namespace morva_info {

namespace {

// Passed as the query name to glGetIntegerv in Probe::profile; the bit below is then tested in the
// integer that query writes.
constexpr unsigned int kContextProfileMask = 0x9126;
constexpr unsigned int kCoreProfileBit = 0x1;

// Turns a null C string from the renderer into an empty one, so a missing string is reported as
// empty text rather than handed on as null.
const char* text_or_empty(const char* text) { return text ? text : ""; }

// Clamps the renderer's int limits for the writer's unsigned field: zero or a negative value such
// as -1 is reported as 0, while 4096 stays 4096.
uint64_t count(int value) { return value > 0 ? static_cast<uint64_t>(value) : 0; }

// A renderer with one window on its own X window, or a headless one when
// there is no display.
class Probe {
public:
    explicit Probe(Display* display) : m_display(display) {}
    ~Probe() { close(); }

    // Loads the OpenGL renderer plug-in, makes a 64x64 window with the given multisampling mode
    // and profile, and starts the renderer. It returns true only if every step succeeds. close
    // unloads the plug-in, so each Probe works on a renderer of its own.
    bool open(const char* msaa, bool core_profile)
    {
        m_renderer = dynamic_cast<morva::RendererOpenGL*>(
            morva::Kernel::get()->load_core_opengl_renderer_plugin(true));
        // dynamic_cast also yields null for a plug-in that is not a RendererOpenGL, so that case
        // fails here too.
        if (!m_renderer)
            return false;
        m_renderer->initialize();
        // An X window is made only when there is a display. A headless probe has none, and nullptr
        // is passed for it below.
        if (m_display)
            m_x_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 64, 64, 0, 0, 0);
        m_window =
            m_display ? m_renderer->create_render_window() : m_renderer->create_headless_render_window();
        morva::RenderWindow_ExtraData extra;
        extra.core_profile = core_profile;
        // The short-circuit order matters: the window is initialized only if it exists, and the
        // renderer starts only after the context is up. Both initialize and start must return
        // exactly 1.
        return m_window &&
               m_window->initialize(m_display, m_display ? &m_x_window : nullptr, 64, 64, msaa, nullptr,
                                    &extra) == 1 &&
               m_renderer->start() == 1;
    }

    // Handles are reset after they are released, so a second call, such as the destructor's after
    // an explicit close, releases nothing again.
    void close()
    {
        if (m_renderer)
            morva::PluginMgr::get()->unload_plugin(m_renderer);
        m_renderer = nullptr;
        if (m_x_window)
            XDestroyWindow(m_display, m_x_window);
        m_x_window = 0;
    }

    morva::RendererOpenGL* renderer() { return m_renderer; }
    morva::RenderWindow* window() { return m_window; }

    // Below major version 3 the mask stays 0 and the context is reported as compatibility. A 4.6
    // context whose mask has the core bit set gives "core".
    const char* profile()
    {
        int mask = 0;
        if (m_renderer->get_api_version_major() >= 3)
            glGetIntegerv(kContextProfileMask, &mask);
        return (mask & kCoreProfileBit) ? "core" : "compatibility";
    }

private:
    Display* m_display;
    morva::RendererOpenGL* m_renderer = nullptr;
    morva::RenderWindow* m_window = nullptr;
    Window m_x_window = 0;
};

// Writes the renderer's queried limits as a "limits" object. Integer limits go through count, so a
// query that yields 0 or less reads 0. The anisotropy is a double, and a non-finite value becomes
// null in JSON.
void print_limits(InfoWriter& out, morva::RendererOpenGL* r)
{
    out.begin_object("limits", "Limits");
    out.field("max_texture_size", count(r->get_max_texture_size()));
    out.field("max_texture_units", count(r->get_max_texture_units()));
    out.field("max_combined_texture_image_units", count(r->get_GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS()));
    out.field("max_vertex_texture_image_units", count(r->get_GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS()));
    out.field("max_vertex_attribs", count(r->get_max_vertex_attribs()));
    out.field("max_viewport_width", count(r->get_GL_MAX_VIEWPORT_DIMS()));
    out.field("max_color_attachments", count(r->get_GL_MAX_COLOR_ATTACHMENTS()));
    out.field("max_samples", count(r->get_GL_MAX_SAMPLES()));
    out.field("max_texture_anisotropy", static_cast<double>(r->get_max_texture_anisotropy()));
    out.field("max_atomic_counter_buffer_size", count(r->get_max_atomic_counter_buffer_size()));
    out.field("max_combined_atomic_counters", count(r->get_max_combined_atomic_counters()));
    out.field("max_fragment_atomic_counters", count(r->get_max_fragment_atomic_counters()));
    out.field("max_compute_atomic_counters", count(r->get_max_compute_atomic_counters()));
    // x, y and z are reused by both compute queries. Each list is written only when its query
    // reports success, so its key is absent when the query fails.
    int x = 0;
    int y = 0;
    int z = 0;
    if (r->get_GL_MAX_COMPUTE_WORK_GROUP_COUNT(&x, &y, &z))
        out.list("max_compute_work_group_count", std::vector<int64_t>{x, y, z});
    if (r->get_GL_MAX_COMPUTE_WORK_GROUP_SIZE(&x, &y, &z))
        out.list("max_compute_work_group_size", std::vector<int64_t>{x, y, z});
    out.field("geometry_instancing", r->is_geometry_instancing_supported());
    out.end_object();
}

// Writes identity strings, the version as major.minor, the profile and the extension counts
// straight into the enclosing "gpu" object, without opening an object of its own.
void print_context(InfoWriter& out, Probe& probe)
{
    morva::RendererOpenGL* r = probe.renderer();
    morva::RenderWindow* w = probe.window();
    out.field("vendor", text_or_empty(r->get_renderer_vendor()));
    out.field("renderer", text_or_empty(r->get_renderer_model()));
    out.field("gl_version", text_or_empty(r->get_api_version()));
    out.field("glsl_version", text_or_empty(r->get_shading_language_version()));
    out.field("api_version",
              std::to_string(r->get_api_version_major()) + "." + std::to_string(r->get_api_version_minor()));
    out.field("profile", probe.profile());
    // The list is built here, before its counts are read below.
    w->build_opengl_extensions_list();
    out.field("gl_extensions", static_cast<uint64_t>(w->get_num_GL_extensions()));
    out.field("glx_extensions", static_cast<uint64_t>(w->get_num_GLX_extensions()));
    // Only an EGL window reports its platform; with GLX the field is left out.
    if (auto* headless = dynamic_cast<morva::RenderWindowEGL*>(w))
        out.field("egl_platform", headless->get_platform());
}

} // namespace

// A compatibility-profile probe runs first. Only if it succeeds do a core-profile probe and one
// probe per MSAA mode follow, each loading its own renderer. Returns whether the compatibility
// context came up.
bool print_gpu_section(InfoWriter& out, bool headless)
{
    out.begin_object("gpu", "GPU");
    // Null: the probes render headless.
    Display* display = headless ? nullptr : XOpenDisplay(nullptr);
    // The label follows whether XOpenDisplay succeeded: with headless false but no reachable X
    // server, display is null and every probe renders headless too.
    out.field("window", display ? "GLX on an X window" : "headless (EGL)");
    bool ok = false;
    {
        // Scoped so that this probe closes and unloads its renderer before the core probe loads
        // another.
        Probe compatibility(display);
        ok = compatibility.open("Off", false);
        out.field("available", ok);
        if (ok) {
            print_context(out, compatibility);
            print_limits(out, compatibility.renderer());
        }
    }
    if (ok) {
        Probe core(display);
        out.begin_object("core_profile", "Core profile");
        const bool core_ok = core.open("Off", true);
        out.field("available", core_ok);
        if (core_ok) {
            out.field("gl_version", text_or_empty(core.renderer()->get_api_version()));
            out.field("profile", core.profile());
            core.window()->build_opengl_extensions_list();
            out.field("gl_extensions", static_cast<uint64_t>(core.window()->get_num_GL_extensions()));
        }
        out.end_object();

        out.begin_object("msaa", "Multisampling (a context with that mode)");
        // Each mode gets a fresh probe, destroyed at the end of its iteration. The field records
        // only whether a context with that mode opened, e.g. "8X MSAA": false when the window
        // refuses it.
        for (const char* mode : {"2X MSAA", "4X MSAA", "8X MSAA"}) {
            Probe msaa(display);
            out.field(mode, msaa.open(mode, false));
        }
        out.end_object();
    }
    out.end_object();
    // Closed only after every probe is destroyed, since each probe's close uses the display to
    // destroy its X window.
    if (display)
        XCloseDisplay(display);
    return ok;
}

// Gives the section a writer of its own on stdout, so the output is a complete document, closing
// brace included in JSON.
bool print_gpu_section(bool json, bool headless)
{
    InfoWriter out(stdout, json);
    const bool ok = print_gpu_section(out, headless);
    out.finish();
    return ok;
}

} // namespace morva_info
