// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace morva {

// The bytes of a regular file, read into memory. Files are read rather than
// mapped: a mapped file that another process shortens while it is parsed
// kills the reader with SIGBUS, where a read just comes up short and the
// load fails. Devices, pipes and directories are refused so that a read
// never blocks or runs without end.
class FileBytes {
public:
    // The whole file. False, with the reason in `error` when given, when it
    // cannot be read or changes size while it is read.
    bool read(const char* path, std::string* error = nullptr);
    // At most `count` bytes from the start of the file, so that a format can
    // be told from its first bytes without reading the rest.
    bool read_prefix(const char* path, size_t count, std::string* error = nullptr);

    const char* data() const { return reinterpret_cast<const char*>(m_bytes.data()); }
    size_t size() const { return m_bytes.size(); }
    std::vector<unsigned char>& bytes() { return m_bytes; }

private:
    bool read_up_to(const char* path, size_t limit, bool whole, std::string* error);

    std::vector<unsigned char> m_bytes;
};

} // namespace morva
