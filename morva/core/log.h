// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <cstdarg>

namespace morva {

enum LOG_LEVEL {
    LOG_LEVEL_ERROR = 1,
    LOG_LEVEL_WARNING = 2,
    LOG_LEVEL_INFO = 3,
    LOG_LEVEL_DEBUG = 4,
};

using LogCallback = void (*)(const char* line, void* user_data);

// One text log: stamped, numbered lines to a file opened at the first
// line, with optional terminal echo and host callback. Any thread may log.
class MORVA_API Log {
public:
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void set_trace_callback(LogCallback callback, void* user_data);
    void use_thread_lock(bool use);
    void enable();
    void disable();
    void send_to_terminal(bool send);
    void write_to_file(bool write);
    void set_append_mode(bool append);
    void set_trace_level_threshold(LOG_LEVEL level);

    void set_filename(const char* filename);
    const char* get_filename() const;

    int open(const char* filename, bool append);
    int _open();
    int close();

    void trace(LOG_LEVEL level, const char* text);
    void tracef(LOG_LEVEL level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    void simple_trace(LOG_LEVEL level, const char* text);
    void simple_tracef(LOG_LEVEL level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

    // True when a line of this level would be written now.
    bool passes(LOG_LEVEL level) const;

    struct LogData;

private:
    LogData* m_data;
};

// Process-wide owner of the default log and of the named logs.
class MORVA_API LogMgr {
public:
    static LogMgr* get();
    static LogMgr* getptr();

    int start(const char* filename, bool enabled);
    int stop();

    Log* create_log(const char* filename, bool enabled);
    bool kill_log(Log* log);
    Log* get_default_log();

    void trace(const char* text);
    void trace_warning(const char* text);
    void trace_error(const char* text);
    void trace_debug(const char* text);
    void simple_trace(const char* text);
    // A stamped entry of any level in the default log; nothing without one.
    void trace_at(LOG_LEVEL level, const char* text);
    // True when the default log exists and would write an entry of this level.
    bool passes(LOG_LEVEL level);

    void tracef(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void tracef_warning(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void tracef_error(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void tracef_debug(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void simple_tracef(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    ~LogMgr();

    struct LogMgrData;

private:
    LogMgr();
    void vformat_to(void (LogMgr::*target)(const char*), LOG_LEVEL level, const char* fmt, va_list args);
    LogMgrData* m_data;
};

} // namespace morva
