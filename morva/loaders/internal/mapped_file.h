// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace morva {

// A regular file mapped read-only into memory for the time this object
// lives. Devices, pipes and directories are refused so that a read never
// blocks or runs without end.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False, with the reason in `error` when given, when the file cannot be read.
    bool open(const char* path, std::string* error = nullptr);
    void close();

    const char* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    const char* m_data = nullptr;
    size_t m_size = 0;
    bool m_mapped = false;
};

} // namespace morva
