// SPDX-License-Identifier: MIT
#pragma once

namespace morva {

class Log;

// The flat facade a host calls first and last.
namespace core {

int start(const char* log_filename, bool log_enabled, void (*callback)(const char* line, void* user_data),
          void* user_data);
int stop(const char* last_message);

const char* get_engine_codename();
const char* get_platform_name();
int get_platform_bitness();

int log_start(const char* filename);
int log_stop();
Log* log_get_default();
void log_enable(bool enabled);
void log_set_callback(void (*callback)(const char* line, void* user_data), void* user_data);
void log_trace(const char* text);
void log_trace_warning(const char* text);
void log_trace_error(const char* text);
void log_trace_debug(const char* text);

} // namespace core
} // namespace morva
