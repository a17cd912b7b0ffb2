// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/log.h>

#include <mutex>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace morva_test {

// Starts the default log (in a temp folder) and records every entry that
// reaches the host callback. Stops the log manager when destroyed.
class LogCapture {
public:
    explicit LogCapture(morva::LOG_LEVEL threshold = morva::LOG_LEVEL_DEBUG);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Entries as written, stamp and marker included.
    std::vector<std::string> raw() const;
    // Entries with the stamp removed: marker and text, e.g. " <!> text".
    std::vector<std::string> entries() const;
    // Entries' text alone (stamp and marker removed).
    std::vector<std::string> texts() const;
    bool contains(const std::string& text) const;
    size_t count(const std::string& text) const;
    void clear();
    const std::string& log_path() const { return m_path; }

private:
    static void on_line(const char* line, void* self);

    TempDir m_dir;
    std::string m_path;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

} // namespace morva_test
