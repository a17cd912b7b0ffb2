// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/log.h>

#include <cstdarg>

namespace morva {

// The engine's one way to write a log line: "tag - text" to the default
// log at `level`, where the tag names the line's origin ("morva::Kernel",
// "OpenGL renderer"). A null or empty tag writes the text alone. Nothing is
// formatted when the level would not be written.
void log_line(LOG_LEVEL level, const char* tag, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void log_vline(LOG_LEVEL level, const char* tag, const char* fmt, va_list args);

// Writes text that is already formatted, as log_line does.
void log_text(LOG_LEVEL level, const char* tag, const char* text);

} // namespace morva
