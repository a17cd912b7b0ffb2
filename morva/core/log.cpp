// SPDX-License-Identifier: MIT
#include <morva/core/log.h>

#include <morva/core/thread_lock.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <pthread.h>

#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace morva {

namespace {

// Formatted text longer than 65535 characters is cut off by vsnprintf, which always leaves room
// for the NUL.
constexpr size_t kFormatBufferSize = 65536;
// Used by LogMgr::start when it is given no file name.
const char* const kDefaultLogFilename = "_morva_log.txt";

// Levels outside the enum get no marker, not a placeholder.
const char* level_marker(LOG_LEVEL level)
{
    switch (level) {
    case LOG_LEVEL_ERROR:
        return " <*> ";
    case LOG_LEVEL_WARNING:
        return " <!> ";
    case LOG_LEVEL_INFO:
        return " < > ";
    case LOG_LEVEL_DEBUG:
        return " <o> ";
    }
    return "";
}

tm local_now()
{
    time_t now = time(nullptr);
    tm t;
    // localtime_r fills a local tm, so writers in different logs never share the static result
    // that localtime would return.
    localtime_r(&now, &t);
    return t;
}

// Many threads write entries while the host's thread may start or stop the
// manager: entries pass the gate shared, start, stop and changes to the log
// list exclusively. A waiting writer goes first, so a stop is not held off
// for ever by threads that never stop logging.
class EntryGate {
public:
    EntryGate()
    {
        pthread_rwlockattr_t attr;
        pthread_rwlockattr_init(&attr);
        // The writer-preferring kind is a glibc extension; the comment above gives its reason.
        pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
        pthread_rwlock_init(&m_lock, &attr);
        pthread_rwlockattr_destroy(&attr);
    }
    ~EntryGate() { pthread_rwlock_destroy(&m_lock); }
    EntryGate(const EntryGate&) = delete;
    EntryGate& operator=(const EntryGate&) = delete;

    // These four names are what std::unique_lock and std::shared_lock call, letting them hold the
    // gate.
    void lock() { pthread_rwlock_wrlock(&m_lock); }
    void unlock() { pthread_rwlock_unlock(&m_lock); }
    void lock_shared() { pthread_rwlock_rdlock(&m_lock); }
    void unlock_shared() { pthread_rwlock_unlock(&m_lock); }

private:
    pthread_rwlock_t m_lock;
};

} // namespace

struct Log::LogData {
    FILE* stream = nullptr;
    std::string filename;
    bool file_open = false;
    // open_done is set after the first attempt even with no file name, so the open is never
    // retried. file_open only means fopen was called; stream can still be null, which is why
    // writes also check stream.
    bool open_done = false;
    bool enabled = false;
    bool append = false;
    bool to_terminal = false;
    bool to_file = true;
    // Counts stamped lines only. close_stream does not reset it, so numbering continues across a
    // reopen.
    int line_counter = 0;
    // Lower values are more severe, and a level passes when it is at most the threshold. INFO lets
    // errors, warnings and info through but not debug.
    LOG_LEVEL threshold = LOG_LEVEL_INFO;
    char buffer[kFormatBufferSize];
    ThreadLock lock;
    bool use_lock = true;
    LogCallback callback = nullptr;
    void* user_data = nullptr;

    // Unlike Log::passes, this also rejects a null text or format.
    bool passes(LOG_LEVEL level, const void* text) const { return level <= threshold && enabled && text; }

    void lock_if_needed()
    {
        if (use_lock)
            lock.acquire();
    }
    void unlock_if_needed()
    {
        if (use_lock)
            lock.release();
    }

    // Caller holds the lock (when locking is on), so the file is opened
    // once even when several threads write their first lines together.
    void lazy_open()
    {
        if (open_done)
            return;
        if (!filename.empty()) {
            // "w" truncates the file at the first line of each open.
            stream = fopen(filename.c_str(), append ? "a" : "w");
            file_open = true;
        }
        open_done = true;
    }

    void write_stamped(LOG_LEVEL level, const char* text)
    {
        lazy_open();
        ++line_counter;
        tm t = local_now();
        char stamp[96];
        // For the seventh line the stamp ends in "(0000000007)"; %010d pads the counter to ten
        // digits.
        snprintf(stamp, sizeof(stamp), "%02d:%02d:%02d@%02d:%02d:%02d(%010d)", t.tm_year + 1900, t.tm_mon + 1,
                 t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, line_counter);
        std::string line;
        // The 5 is the length of each level marker.
        line.reserve(strlen(stamp) + 5 + strlen(text));
        line += stamp;
        line += level_marker(level);
        line += text;
        // The callback gets the line without a newline, while the file copy gets one appended.
        if (callback)
            callback(line.c_str(), user_data);
        if (file_open && to_file && stream) {
            line += '\n';
            fwrite(line.data(), 1, line.size(), stream);
            fflush(stream);
        }
        if (to_terminal) {
            // The terminal echo puts the newline first and shows only the time and the text, with
            // no level or counter.
            printf("\n[%02d:%02d:%02d] %s", t.tm_hour, t.tm_min, t.tm_sec, text);
            fflush(stdout);
        }
    }

    // Plain lines have no stamp, marker or counter. Unlike write_stamped, the callback here
    // receives the trailing newline.
    void write_plain(const char* text)
    {
        lazy_open();
        std::string line = text;
        line += '\n';
        if (callback)
            callback(line.c_str(), user_data);
        if (file_open && to_file && stream) {
            fwrite(line.data(), 1, line.size(), stream);
            fflush(stream);
        }
        if (to_terminal) {
            printf("\n%s", text);
            fflush(stdout);
        }
    }

    // Resetting open_done makes the next line reopen the file. In "w" mode that reopen truncates
    // what was written before.
    void close_stream()
    {
        if (stream)
            fclose(stream);
        stream = nullptr;
        file_open = false;
        open_done = false;
    }
};

// The Log owns m_data and frees it in its destructor after closing the stream.
Log::Log() : m_data(new LogData) {}

Log::~Log()
{
    m_data->close_stream();
    delete m_data;
}

void Log::set_trace_callback(LogCallback callback, void* user_data)
{
    m_data->callback = callback;
    m_data->user_data = user_data;
}

void Log::use_thread_lock(bool use) { m_data->use_lock = use; }
void Log::enable() { m_data->enabled = true; }
void Log::disable() { m_data->enabled = false; }
void Log::send_to_terminal(bool send) { m_data->to_terminal = send; }
void Log::write_to_file(bool write) { m_data->to_file = write; }
void Log::set_append_mode(bool append) { m_data->append = append; }
void Log::set_trace_level_threshold(LOG_LEVEL level) { m_data->threshold = level; }

// A null name keeps the previous one. A new name takes effect only at the next open, after close
// has cleared open_done.
void Log::set_filename(const char* filename)
{
    if (!filename)
        return;
    m_data->filename = filename;
}

const char* Log::get_filename() const { return m_data->filename.c_str(); }

bool Log::passes(LOG_LEVEL level) const { return level <= m_data->threshold && m_data->enabled; }

int Log::open(const char* filename, bool append)
{
    set_filename(filename);
    set_append_mode(append);
    // Opens now instead of at the first line. It returns 1 even when fopen fails, and does nothing
    // if the file was already opened.
    return _open();
}

int Log::_open()
{
    m_data->lock_if_needed();
    m_data->lazy_open();
    m_data->unlock_if_needed();
    return 1;
}

int Log::close()
{
    m_data->lock_if_needed();
    m_data->close_stream();
    m_data->unlock_if_needed();
    return 1;
}

void Log::trace(LOG_LEVEL level, const char* text)
{
    // The level and text are checked before locking, so a rejected line costs no lock.
    if (!m_data->passes(level, text))
        return;
    m_data->lock_if_needed();
    m_data->write_stamped(level, text);
    m_data->unlock_if_needed();
}

void Log::tracef(LOG_LEVEL level, const char* fmt, ...)
{
    if (!m_data->passes(level, fmt))
        return;
    // The format buffer is shared by this log's entries: format under the lock.
    m_data->lock_if_needed();
    va_list args;
    va_start(args, fmt);
    vsnprintf(m_data->buffer, kFormatBufferSize, fmt, args);
    va_end(args);
    m_data->write_stamped(level, m_data->buffer);
    m_data->unlock_if_needed();
}

void Log::simple_trace(LOG_LEVEL level, const char* text)
{
    if (!m_data->passes(level, text))
        return;
    m_data->lock_if_needed();
    m_data->write_plain(text);
    m_data->unlock_if_needed();
}

void Log::simple_tracef(LOG_LEVEL level, const char* fmt, ...)
{
    if (!m_data->passes(level, fmt))
        return;
    m_data->lock_if_needed();
    va_list args;
    va_start(args, fmt);
    vsnprintf(m_data->buffer, kFormatBufferSize, fmt, args);
    va_end(args);
    m_data->write_plain(m_data->buffer);
    m_data->unlock_if_needed();
}

struct LogMgr::LogMgrData {
    bool started = false;
    std::string default_filename;
    Log* default_log = nullptr;
    // Keyed by file name, one Log per file. The manager owns every Log here, and default_log is
    // one of them.
    std::map<std::string, Log*> logs;
    // No entry reaches a log that start, stop or kill_log is changing.
    EntryGate guard;

    void write_default(LOG_LEVEL level, const char* text, bool plain)
    {
        // The shared lock keeps stop or kill_log from deleting default_log while this entry is
        // written.
        std::shared_lock<EntryGate> pass(guard);
        if (!text || !default_log)
            return;
        if (plain)
            default_log->simple_trace(level, text);
        else
            default_log->trace(level, text);
    }

    bool default_passes(LOG_LEVEL level)
    {
        std::shared_lock<EntryGate> pass(guard);
        return default_log && default_log->passes(level);
    }

    // Callers already hold the gate exclusively.
    Log* create_log(const char* filename, bool enabled)
    {
        // A second stream on the same file would truncate the first one's lines.
        auto existing = logs.find(filename);
        // A duplicate name returns the existing log unchanged, ignoring the enabled argument.
        if (existing != logs.end())
            return existing->second;
        Log* log = new Log;
        if (enabled)
            log->enable();
        else
            log->disable();
        log->set_filename(filename);
        // A new log truncates its file when its first line is written.
        log->set_append_mode(false);
        logs[filename] = log;
        return log;
    }
};

LogMgr::LogMgr() : m_data(new LogMgrData) {}

LogMgr::~LogMgr()
{
    stop();
    delete m_data;
}

LogMgr* LogMgr::getptr()
{
    // Created on first use and never deleted, so ~LogMgr does not run at process exit.
    static LogMgr* instance = new LogMgr;
    return instance;
}

LogMgr* LogMgr::get() { return getptr(); }

int LogMgr::start(const char* filename, bool enabled)
{
    std::unique_lock<EntryGate> pass(m_data->guard);
    if (m_data->started)
        return 1;
    // stop clears default_filename, so a later start may pick a different file.
    m_data->default_filename = filename ? filename : kDefaultLogFilename;
    if (!m_data->default_log)
        m_data->default_log = m_data->create_log(m_data->default_filename.c_str(), enabled);
    // started becomes true unless create_log returned null.
    m_data->started = m_data->default_log != nullptr;
    return m_data->started ? 1 : 0;
}

int LogMgr::stop()
{
    std::unique_lock<EntryGate> pass(m_data->guard);
    if (!m_data->started)
        return 1;
    // Every Log, the default included, is closed and deleted. Pointers that callers got from
    // create_log no longer refer to a live log.
    m_data->default_log = nullptr;
    for (auto& entry : m_data->logs) {
        entry.second->close();
        delete entry.second;
    }
    m_data->logs.clear();
    m_data->default_filename.clear();
    m_data->started = false;
    return 1;
}

Log* LogMgr::create_log(const char* filename, bool enabled)
{
    std::unique_lock<EntryGate> pass(m_data->guard);
    // A null name returns the default log, which is null when the manager is not started.
    if (!filename)
        return m_data->default_log;
    return m_data->create_log(filename, enabled);
}

bool LogMgr::kill_log(Log* log)
{
    std::unique_lock<EntryGate> pass(m_data->guard);
    // The default log can only go through stop.
    if (!log || log == m_data->default_log)
        return false;
    auto it = m_data->logs.find(log->get_filename());
    // The pointer must be the one stored under its own file name, so a Log this manager did not
    // make is refused.
    if (it == m_data->logs.end() || it->second != log)
        return false;
    m_data->logs.erase(it);
    log->close();
    delete log;
    return true;
}

Log* LogMgr::get_default_log()
{
    std::shared_lock<EntryGate> pass(m_data->guard);
    return m_data->default_log;
}

void LogMgr::trace(const char* text) { m_data->write_default(LOG_LEVEL_INFO, text, false); }

void LogMgr::trace_warning(const char* text) { m_data->write_default(LOG_LEVEL_WARNING, text, false); }

void LogMgr::trace_error(const char* text) { m_data->write_default(LOG_LEVEL_ERROR, text, false); }

void LogMgr::trace_debug(const char* text) { m_data->write_default(LOG_LEVEL_DEBUG, text, false); }

void LogMgr::simple_trace(const char* text) { m_data->write_default(LOG_LEVEL_INFO, text, true); }

void LogMgr::trace_at(LOG_LEVEL level, const char* text) { m_data->write_default(level, text, false); }

// Reports on the default log's threshold and enabled flag, not on any named log.
bool LogMgr::passes(LOG_LEVEL level) { return m_data->default_passes(level); }

void LogMgr::vformat_to(void (LogMgr::*target)(const char*), LOG_LEVEL level, const char* fmt, va_list args)
{
    // Checked again when the text is written: the log may stop in between.
    if (!fmt || !m_data->default_passes(level))
        return;
    // Each call formats into its own buffer, so these are safe from any thread.
    char text[kFormatBufferSize];
    // Each call puts a 64 KiB buffer on its own stack.
    vsnprintf(text, kFormatBufferSize, fmt, args);
    (this->*target)(text);
}

void LogMgr::tracef(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // Each variadic entry starts and ends its own va_list, which vformat_to consumes once.
    vformat_to(&LogMgr::trace, LOG_LEVEL_INFO, fmt, args);
    va_end(args);
}

void LogMgr::tracef_warning(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vformat_to(&LogMgr::trace_warning, LOG_LEVEL_WARNING, fmt, args);
    va_end(args);
}

void LogMgr::tracef_error(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vformat_to(&LogMgr::trace_error, LOG_LEVEL_ERROR, fmt, args);
    va_end(args);
}

void LogMgr::tracef_debug(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vformat_to(&LogMgr::trace_debug, LOG_LEVEL_DEBUG, fmt, args);
    va_end(args);
}

void LogMgr::simple_tracef(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vformat_to(&LogMgr::simple_trace, LOG_LEVEL_INFO, fmt, args);
    va_end(args);
}

} // namespace morva
