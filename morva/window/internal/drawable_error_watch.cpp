// SPDX-License-Identifier: MIT
#include <morva/window/internal/drawable_error_watch.h>

#include <morva/window/internal/x_error_guard.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace morva {

namespace {

// Swaps whose requests the server has not answered yet; a driver that runs
// further ahead leaves the older ones to the drawable rule.
constexpr size_t kMaxPendingSwaps = 8;

// Extensions a driver presents through besides GLX.
constexpr const char* kPresentingExtensions[] = {"MIT-SHM", "Present", "DRI2", "DRI3"};
constexpr size_t kPresentingExtensionCount = sizeof kPresentingExtensions / sizeof kPresentingExtensions[0];

// GLX's own error numbers, counted from its first error code.
constexpr int kGlxBadDrawable = 2;
constexpr int kGlxBadCurrentDrawable = 11;
constexpr int kGlxBadWindow = 12;

// Request serials [first, end).
struct SerialRange {
    unsigned long first;
    unsigned long end;
};

} // namespace

struct DrawableErrorWatch::DrawableErrorWatchData {
    Display* display = nullptr;
    Drawable drawable = 0;
    int glx_opcode = 0;
    int glx_first_error = 0;
    int presenting_opcodes[kPresentingExtensionCount] = {};
    bool swap_open = false;
    unsigned long swap_first = 0;
    std::vector<SerialRange> pending_swaps;
    bool has_error = false;
    bool error_taken = false;
    bool lost = false;
    DrawableError first_error;
};

namespace {

using WatchData = DrawableErrorWatch::DrawableErrorWatchData;

// Guards the list, the handler we hand on to and every watch's record. The
// handler takes it, so no X call that may report an error is made under it.
std::mutex g_watch_mutex;
std::vector<WatchData*> g_watches;
// The handlers ours replaced, the oldest first: one, unless a host put its
// own over ours and ours was put over that again.
std::vector<XErrorHandler> g_replaced_handlers;

bool made_by_swap(const WatchData& w, unsigned long serial)
{
    if (w.swap_open && serial >= w.swap_first)
        return true;
    for (const SerialRange& r : w.pending_swaps) {
        if (serial >= r.first && serial < r.end)
            return true;
    }
    return false;
}

bool driver_request_on_drawable(const WatchData& w, const XErrorEvent& e)
{
    if (e.resourceid != w.drawable)
        return false;
    if (e.request_code == X_GetGeometry || e.request_code == X_PutImage)
        return true;
    if (w.glx_opcode && e.request_code == w.glx_opcode)
        return true;
    for (int opcode : w.presenting_opcodes) {
        if (opcode && e.request_code == opcode)
            return true;
    }
    return false;
}

bool says_drawable_gone(const WatchData& w, const XErrorEvent& e)
{
    if (e.error_code == BadWindow || e.error_code == BadDrawable)
        return true;
    if (!w.glx_opcode)
        return false;
    const int glx_error = e.error_code - w.glx_first_error;
    return glx_error == kGlxBadDrawable || glx_error == kGlxBadCurrentDrawable || glx_error == kGlxBadWindow;
}

void record(WatchData& w, const XErrorEvent& e)
{
    if (says_drawable_gone(w, e))
        w.lost = true;
    if (w.has_error)
        return;
    w.has_error = true;
    w.first_error.error_code = e.error_code;
    w.first_error.request_code = e.request_code;
    w.first_error.minor_code = e.minor_code;
    w.first_error.resource = e.resourceid;
    w.first_error.serial = e.serial;
}

int take_x_error(Display* display, XErrorEvent* event)
{
    // How deep this thread is in handing one error on. A host handler put
    // over ours that hands unknown errors to the one it replaced brings the
    // error back here one level deeper: it goes on to the handler below the
    // place ours held then.
    thread_local size_t depth = 0;
    XErrorHandler next = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_watch_mutex);
        if (depth == 0) {
            for (WatchData* w : g_watches) {
                if (w->display == display &&
                    (made_by_swap(*w, event->serial) || driver_request_on_drawable(*w, *event))) {
                    record(*w, *event);
                    return 0;
                }
            }
        }
        if (depth >= g_replaced_handlers.size())
            return 0;
        next = g_replaced_handlers[g_replaced_handlers.size() - 1 - depth];
    }
    ++depth;
    const int result = next(display, event);
    --depth;
    return result;
}

void install_handler()
{
    XErrorHandler previous = XSetErrorHandler(take_x_error);
    if (previous != take_x_error)
        g_replaced_handlers.push_back(previous);
}

void remove_handler()
{
    if (g_replaced_handlers.empty())
        return;
    // Xlib tells the installed handler only by replacing it. A host's
    // handler installed over ours goes straight back, and ours keeps its
    // place below it.
    XErrorHandler current = XSetErrorHandler(g_replaced_handlers.back());
    if (current == take_x_error)
        g_replaced_handlers.pop_back();
    else
        XSetErrorHandler(current);
}

bool query_extension(Display* display, const char* name, int* opcode, int* first_error)
{
    int first_event = 0;
    if (XQueryExtension(display, name, opcode, &first_event, first_error))
        return true;
    *opcode = 0;
    return false;
}

} // namespace

DrawableErrorWatch::DrawableErrorWatch(void* display, unsigned long drawable)
    : m_data(new DrawableErrorWatchData)
{
    Display* d = static_cast<Display*>(display);
    if (!d)
        return;
    m_data->drawable = drawable;
    query_extension(d, "GLX", &m_data->glx_opcode, &m_data->glx_first_error);
    for (size_t i = 0; i < kPresentingExtensionCount; ++i) {
        int first_error = 0;
        query_extension(d, kPresentingExtensions[i], &m_data->presenting_opcodes[i], &first_error);
    }
    std::unique_lock<std::mutex> chain = lock_x_error_handlers();
    std::lock_guard<std::mutex> lock(g_watch_mutex);
    try {
        m_data->pending_swaps.reserve(kMaxPendingSwaps);
        g_replaced_handlers.reserve(g_replaced_handlers.size() + 1);
        g_watches.push_back(m_data);
    } catch (const std::bad_alloc&) {
        // Without memory for the watch the window works unwatched, as
        // before any watch existed.
        return;
    }
    m_data->display = d;
    if (g_watches.size() == 1)
        install_handler();
}

DrawableErrorWatch::~DrawableErrorWatch()
{
    Display* d = m_data->display;
    if (d) {
        // Errors of swaps the server has not answered yet still arrive
        // while ours listens.
        bool unanswered = false;
        {
            std::lock_guard<std::mutex> lock(g_watch_mutex);
            const unsigned long answered = LastKnownRequestProcessed(d);
            for (const SerialRange& r : m_data->pending_swaps)
                unanswered = unanswered || r.end - 1 > answered;
        }
        if (unanswered)
            XSync(d, False);
        std::unique_lock<std::mutex> chain = lock_x_error_handlers();
        std::lock_guard<std::mutex> lock(g_watch_mutex);
        g_watches.erase(std::find(g_watches.begin(), g_watches.end(), m_data));
        if (g_watches.empty())
            remove_handler();
    }
    delete m_data;
}

void DrawableErrorWatch::begin_swap()
{
    Display* d = m_data->display;
    if (!d)
        return;
    const unsigned long answered = LastKnownRequestProcessed(d);
    const unsigned long next = NextRequest(d);
    std::lock_guard<std::mutex> lock(g_watch_mutex);
    std::vector<SerialRange>& pending = m_data->pending_swaps;
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [answered](const SerialRange& r) { return r.end - 1 <= answered; }),
                  pending.end());
    if (pending.size() >= kMaxPendingSwaps)
        pending.erase(pending.begin());
    m_data->swap_first = next;
    m_data->swap_open = true;
}

void DrawableErrorWatch::end_swap()
{
    Display* d = m_data->display;
    if (!d)
        return;
    const unsigned long end = NextRequest(d);
    std::lock_guard<std::mutex> lock(g_watch_mutex);
    m_data->swap_open = false;
    // Capacity was reserved for kMaxPendingSwaps: this does not allocate.
    if (end > m_data->swap_first)
        m_data->pending_swaps.push_back({m_data->swap_first, end});
}

bool DrawableErrorWatch::take_first_error(DrawableError* error)
{
    std::lock_guard<std::mutex> lock(g_watch_mutex);
    if (!m_data->has_error || m_data->error_taken)
        return false;
    m_data->error_taken = true;
    if (error)
        *error = m_data->first_error;
    return true;
}

bool DrawableErrorWatch::drawable_lost() const
{
    std::lock_guard<std::mutex> lock(g_watch_mutex);
    return m_data->lost;
}

} // namespace morva
