// SPDX-License-Identifier: MIT
#include <morva/core/internal/log_line.h>

#include <cstdio>
#include <string>

namespace morva {

namespace {

// The log's own line buffer is this large, so a longer text would be cut there anyway.
constexpr size_t kTextBufferSize = 65536;

// Through the manager, which lets no entry reach a log that another thread
// is stopping.
void write(LOG_LEVEL level, const char* tag, const char* text)
{
    if (!tag || !tag[0]) {
        LogMgr::get()->trace_at(level, text);
        return;
    }
    std::string line(tag);
    line += " - ";
    line += text;
    LogMgr::get()->trace_at(level, line.c_str());
}

} // namespace

void log_vline(LOG_LEVEL level, const char* tag, const char* fmt, va_list args)
{
    if (!fmt || !LogMgr::get()->passes(level))
        return;
    // Each call formats into its own buffer, so any thread may log.
    char text[kTextBufferSize];
    vsnprintf(text, sizeof(text), fmt, args);
    write(level, tag, text);
}

void log_line(LOG_LEVEL level, const char* tag, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    log_vline(level, tag, fmt, args);
    va_end(args);
}

void log_text(LOG_LEVEL level, const char* tag, const char* text)
{
    if (text && LogMgr::get()->passes(level))
        write(level, tag, text);
}

} // namespace morva
