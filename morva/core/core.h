// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

namespace morva {

class Log;

// The flat facade a host calls first and last.
namespace core {

// Sets up the log from these arguments and then starts the kernel; stop() undoes this, writing
// last_message before the log is closed.
MORVA_API int start(const char* log_filename, bool log_enabled, void (*callback)(const char* line, void* user_data),
          void* user_data);
MORVA_API int stop(const char* last_message);

MORVA_API const char* get_engine_codename();
MORVA_API const char* get_platform_name();
MORVA_API int get_platform_bitness();

// start and stop already call log_start and log_stop; log_enable and log_set_callback do nothing
// while there is no default log.
MORVA_API int log_start(const char* filename);
MORVA_API int log_stop();
MORVA_API Log* log_get_default();
MORVA_API void log_enable(bool enabled);
MORVA_API void log_set_callback(void (*callback)(const char* line, void* user_data), void* user_data);
MORVA_API void log_trace(const char* text);
MORVA_API void log_trace_warning(const char* text);
MORVA_API void log_trace_error(const char* text);
MORVA_API void log_trace_debug(const char* text);

} // namespace core
} // namespace morva
