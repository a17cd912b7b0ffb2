// SPDX-License-Identifier: MIT
#include <morva/core/core.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/kernel.h>
#include <morva/core/log.h>

namespace morva {
namespace core {

// Opens the default log and applies the callback and the enabled flag before the kernel starts, so
// the kernel's own startup lines already reach the callback; the result is Kernel::start's, which
// is 1 even when the kernel was already running.
int start(const char* log_filename, bool log_enabled, void (*callback)(const char* line, void* user_data),
          void* user_data)
{
    log_start(log_filename);
    log_set_callback(callback, user_data);
    log_enable(log_enabled);
    return Kernel::get()->start();
}

// The kernel is stopped first so its shutdown lines are logged; last_message then goes out at info
// level as the final line before the log closes (a null message writes nothing), and the result is
// log_stop's.
int stop(const char* last_message)
{
    Kernel::get()->stop();
    log_trace(last_message);
    return log_stop();
}

const char* get_engine_codename() { return Kernel::get()->get_codename(); }
const char* get_platform_name() { return Kernel::get()->get_platform_name(); }
int get_platform_bitness() { return Kernel::get()->get_platform_bitness(); }

int log_start(const char* filename) { return LogMgr::get()->start(filename, false); }
int log_stop() { return LogMgr::get()->stop(); }
Log* log_get_default() { return LogMgr::get()->get_default_log(); }

void log_enable(bool enabled)
{
    // Without a default log the call does nothing, and the enabled flag is not kept for later.
    Log* log = log_get_default();
    if (!log)
        return;
    if (enabled)
        log->enable();
    else
        log->disable();
}

void log_set_callback(void (*callback)(const char* line, void* user_data), void* user_data)
{
    Log* log = log_get_default();
    if (log)
        log->set_trace_callback(callback, user_data);
}

// All four pass a null tag, so the text is written without a "tag - " prefix; a null text, or a
// level the log would not write, produces nothing.
void log_trace(const char* text) { log_text(LOG_LEVEL_INFO, nullptr, text); }
void log_trace_warning(const char* text) { log_text(LOG_LEVEL_WARNING, nullptr, text); }
void log_trace_error(const char* text) { log_text(LOG_LEVEL_ERROR, nullptr, text); }
void log_trace_debug(const char* text) { log_text(LOG_LEVEL_DEBUG, nullptr, text); }

} // namespace core
} // namespace morva
