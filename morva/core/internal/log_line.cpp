#include <morva/core/internal/log_line.h>

#include <cstdio>
#include <string>

namespace morva {

namespace {

// The log's own line buffer is this large, so a longer text would be cut there anyway.
constexpr size_t kTextBufferSize = 65536;

Log* default_log_for(LOG_LEVEL level)
{
    Log* log = LogMgr::get()->get_default_log();
    if (!log || !log->passes(level))
        return nullptr;
    return log;
}

void write(Log* log, LOG_LEVEL level, const char* tag, const char* text)
{
    if (!tag || !tag[0]) {
        log->trace(level, text);
        return;
    }
    std::string line(tag);
    line += " - ";
    line += text;
    log->trace(level, line.c_str());
}

} // namespace

void log_vline(LOG_LEVEL level, const char* tag, const char* fmt, va_list args)
{
    Log* log = fmt ? default_log_for(level) : nullptr;
    if (!log)
        return;
    // Each call formats into its own buffer, so any thread may log.
    char text[kTextBufferSize];
    vsnprintf(text, sizeof(text), fmt, args);
    write(log, level, tag, text);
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
    Log* log = text ? default_log_for(level) : nullptr;
    if (log)
        write(log, level, tag, text);
}

} // namespace morva
