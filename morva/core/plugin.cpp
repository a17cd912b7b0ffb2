// SPDX-License-Identifier: MIT
#include <morva/core/plugin.h>

#include <morva/core/global_id.h>
#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace morva {

namespace {

// Buffer sizes for the text fields; each field keeps at most its size minus one characters, so a
// 200-character name is stored as its first 127.
constexpr size_t kNameSize = 128;
constexpr size_t kDescriptionSize = 256;
constexpr size_t kFilenameSize = 1024;
constexpr size_t kTraceBufferSize = 1024;

// A null text leaves the field as it was; otherwise the field is zeroed first and at most size - 1
// bytes are copied, so the last byte always stays 0 and longer text is cut.
void copy_field(char* field, size_t size, const char* text)
{
    if (!text)
        return;
    memset(field, 0, size);
    strncpy(field, text, size - 1);
}

} // namespace

struct Plugin::PluginData {
    // Taken from GenId once, at construction; the id never changes afterwards and is what the
    // manager and trace tags key on.
    int id = GenId();
    char name[kNameSize] = {};
    char full_filename[kFilenameSize] = {};
    char description[kDescriptionSize] = {};
    char author[kNameSize] = {};
    char build_info[kNameSize] = {};
    int version_major = 0;
    int version_minor = 0;
    int version_patch = 0;
    PLUGIN_TYPE type = PLUGIN_TYPE_NONE;
    bool core_plugin = false;
    // Starts at 0: the manager's insert_plugin adds the reference that keeps a loaded plug-in
    // registered.
    int ref = 0;
    Thread thread;
    // The dlopen handle of the library that created this object, or null for a plug-in built into
    // the program; release() decides how to destroy the object from it.
    void* dynlib = nullptr;
};

Plugin::Plugin() : m_initialized(false), m_started(false), m_data(new PluginData) {}

Plugin::~Plugin() { delete m_data; }

namespace {

// Formats the caller's text, cut to the plug-in's line size, and logs it
// tagged "Plugin(name - id:n)".
void trace_plugin_line(LOG_LEVEL level, const char* name, int id, const char* fmt, va_list args)
{
    // vsnprintf writes at most 1023 characters plus the terminator, so longer messages are cut.
    char text[kTraceBufferSize] = {};
    vsnprintf(text, kTraceBufferSize, fmt, args);
    const std::string tag = std::string("Plugin(") + name + " - id:" + std::to_string(id) + ")";
    log_text(level, tag.c_str(), text);
}

} // namespace

void Plugin::tracef(const char* fmt, ...)
{
    // A null format logs nothing.
    if (!fmt)
        return;
    va_list args;
    va_start(args, fmt);
    trace_plugin_line(LOG_LEVEL_INFO, m_data->name, m_data->id, fmt, args);
    va_end(args);
}

void Plugin::tracef_warning(const char* fmt, ...)
{
    if (!fmt)
        return;
    va_list args;
    va_start(args, fmt);
    trace_plugin_line(LOG_LEVEL_WARNING, m_data->name, m_data->id, fmt, args);
    va_end(args);
}

void Plugin::tracef_error(const char* fmt, ...)
{
    if (!fmt)
        return;
    va_list args;
    va_start(args, fmt);
    trace_plugin_line(LOG_LEVEL_ERROR, m_data->name, m_data->id, fmt, args);
    va_end(args);
}

void Plugin::tracef_debug(const char* fmt, ...)
{
    if (!fmt)
        return;
    va_list args;
    va_start(args, fmt);
    trace_plugin_line(LOG_LEVEL_DEBUG, m_data->name, m_data->id, fmt, args);
    va_end(args);
}

// The base versions only flip the flag and log: a second initialize, or a terminate before any
// initialize, does nothing and still returns 1.
int Plugin::initialize()
{
    if (m_initialized)
        return 1;
    log_line(LOG_LEVEL_DEBUG, nullptr, "plugin %s (id=%d) - initialize()", m_data->name, m_data->id);
    m_initialized = true;
    return 1;
}

int Plugin::terminate()
{
    if (!m_initialized)
        return 1;
    log_line(LOG_LEVEL_DEBUG, nullptr, "plugin %s (id=%d) - terminate()", m_data->name, m_data->id);
    m_initialized = false;
    return 1;
}

// start/stop keep their own flag, independent of initialize/terminate; the manager calls stop
// before terminate when shutting down.
int Plugin::start()
{
    if (m_started)
        return 1;
    log_line(LOG_LEVEL_DEBUG, nullptr, "plugin %s (id=%d) - start()", m_data->name, m_data->id);
    m_started = true;
    return 1;
}

int Plugin::stop()
{
    if (!m_started)
        return 1;
    log_line(LOG_LEVEL_DEBUG, nullptr, "plugin %s (id=%d) - stop()", m_data->name, m_data->id);
    m_started = false;
    return 1;
}

int Plugin::get_id() const { return m_data->id; }
// Same value as get_id.
int Plugin::getid() const { return m_data->id; }

void Plugin::set_name(const char* name) { copy_field(m_data->name, kNameSize, name); }
void Plugin::set_author(const char* author) { copy_field(m_data->author, kNameSize, author); }
void Plugin::set_build_info(const char* info) { copy_field(m_data->build_info, kNameSize, info); }
void Plugin::set_description(const char* description)
{
    copy_field(m_data->description, kDescriptionSize, description);
}
void Plugin::set_full_filename(const char* filename)
{
    copy_field(m_data->full_filename, kFilenameSize, filename);
}

const char* Plugin::get_name() const { return m_data->name; }
const char* Plugin::get_author() const { return m_data->author; }
const char* Plugin::get_build_info() const { return m_data->build_info; }
const char* Plugin::get_description() const { return m_data->description; }
const char* Plugin::get_full_filename() const { return m_data->full_filename; }

void Plugin::set_version(int major, int minor, int patch)
{
    m_data->version_major = major;
    m_data->version_minor = minor;
    m_data->version_patch = patch;
}
int Plugin::get_version_major() const { return m_data->version_major; }
int Plugin::get_version_minor() const { return m_data->version_minor; }
int Plugin::get_version_patch() const { return m_data->version_patch; }

void Plugin::set_type(PLUGIN_TYPE type) { m_data->type = type; }
PLUGIN_TYPE Plugin::get_type() const { return m_data->type; }

void Plugin::set_core_plugin_state(bool core) { m_data->core_plugin = core; }
bool Plugin::get_core_plugin_state() const { return m_data->core_plugin; }

void Plugin::set_dynlib_handle(void* handle) { m_data->dynlib = handle; }
void* Plugin::get_dynlib_handle() const { return m_data->dynlib; }

int Plugin::get_ref() const { return m_data->ref; }
void Plugin::add_ref() { ++m_data->ref; }
// Clamped at 0, so an extra dec_ref on a count of 0 leaves it at 0 instead of -1.
void Plugin::dec_ref()
{
    --m_data->ref;
    if (m_data->ref < 0)
        m_data->ref = 0;
}

// Returns the count still held, or 0 when the object was handed to destruction; after 0 the caller
// must not touch the object, since it may be gone.
int Plugin::release()
{
    dec_ref();
    if (get_ref() > 0)
        return get_ref();
    void* handle = m_data->dynlib;
    if (!handle) {
        delete this;
        return 0;
    }
    // The object's code lives in the library: only its own destroy entry
    // may free it, and only before the library is closed.
    dlerror();
    // The preceding dlerror() call clears any older error, so the check below reflects only this
    // lookup.
    void* sym = dlsym(handle, "morva_destroy_plugin");
    if (!dlerror() && sym)
        reinterpret_cast<morva_destroy_plugin_fn>(sym)(this);
    // Closed after the destroy entry has run, since that code lives in the library.
    dlclose(handle);
    return 0;
}

Thread* Plugin::get_thread() { return &m_data->thread; }
Thread* Plugin::get_thread_ptr() { return &m_data->thread; }
// Refreshes the stored thread that check_thread compares against.
void Plugin::update_thread() { m_data->thread.update(); }
bool Plugin::check_thread() const { return Thread() == m_data->thread; }

} // namespace morva
