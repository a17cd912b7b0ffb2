// SPDX-License-Identifier: MIT
#include "support/log_capture.h"

#include <morva/core/log.h>

namespace morva_test {

namespace {

// A stamp is "YYYY:MM:DD@hh:mm:ss(nnnnnnnnnn)": 31 characters.
constexpr size_t kStampLength = 31;

// Lines too short, or without '@' and '(' at the stamp's positions, come back unchanged.
std::string strip_stamp(const std::string& line)
{
    if (line.size() < kStampLength || line[10] != '@' || line[19] != '(')
        return line;
    return line.substr(kStampLength);
}

std::string strip_marker(const std::string& entry)
{
    // Any one character may sit between the angle brackets, e.g. " <!> text" becomes "text".
    if (entry.size() >= 5 && entry[0] == ' ' && entry[1] == '<' && entry[3] == '>' && entry[4] == ' ')
        return entry.substr(5);
    return entry;
}

} // namespace

// m_dir is declared before m_path, so it already exists when this initialiser asks it for the file
// name.
LogCapture::LogCapture(morva::LOG_LEVEL threshold) : m_path(m_dir.file("capture_log.txt"))
{
    morva::LogMgr* mgr = morva::LogMgr::get();
    // Stopping first lets the manager restart with the capture file even if a log was already
    // running.
    mgr->stop();
    mgr->start(m_path.c_str(), true);
    morva::Log* log = mgr->get_default_log();
    log->set_trace_level_threshold(threshold);
    log->set_trace_callback(&LogCapture::on_line, this);
}

LogCapture::~LogCapture() { morva::LogMgr::get()->stop(); }

void LogCapture::on_line(const char* line, void* self)
{
    auto* capture = static_cast<LogCapture*>(self);
    // raw() and clear() take the same mutex, so an append never overlaps their reads or clearing.
    std::lock_guard<std::mutex> lock(capture->m_mutex);
    capture->m_lines.emplace_back(line);
}

std::vector<std::string> LogCapture::raw() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy taken under the lock, so entries(), texts() and count() work on a snapshot.
    return m_lines;
}

std::vector<std::string> LogCapture::entries() const
{
    std::vector<std::string> out;
    for (const std::string& line : raw())
        out.push_back(strip_stamp(line));
    return out;
}

std::vector<std::string> LogCapture::texts() const
{
    std::vector<std::string> out;
    for (const std::string& e : entries())
        out.push_back(strip_marker(e));
    return out;
}

bool LogCapture::contains(const std::string& text) const { return count(text) > 0; }

size_t LogCapture::count(const std::string& text) const
{
    size_t n = 0;
    // Counts entries, not occurrences: an entry holding the text twice adds 1.
    for (const std::string& t : texts())
        if (t.find(text) != std::string::npos)
            ++n;
    return n;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

} // namespace morva_test
