// SPDX-License-Identifier: MIT
#include <morva/loaders/internal/mapped_file.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morva {

namespace {

// Maps a regular file read-only and privately for the life of a MappedFile. open first closes any
// earlier mapping and refuses anything but a regular file. An empty file gets a non-null empty
// data pointer without a mapping, so m_mapped tells close whether munmap is due. Failures go
// through a helper that stores the reason when asked and returns false.
bool fail(std::string* error, const char* why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

MappedFile::~MappedFile() { close(); }

bool MappedFile::open(const char* path, std::string* error)
{
    close();
    if (!path)
        return fail(error, "no file name");
    // Non-blocking, so that opening a pipe does not wait for a writer.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(error, std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(error, "not a regular file");
    }
    m_size = size_t(st.st_size);
    if (m_size == 0) {
        ::close(fd);
        m_data = "";
        return true;
    }
    void* p = mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) {
        m_size = 0;
        return fail(error, std::strerror(errno));
    }
    // Both passes read front to back.
    madvise(p, m_size, MADV_SEQUENTIAL);
    m_data = static_cast<const char*>(p);
    m_mapped = true;
    return true;
}

void MappedFile::close()
{
    if (m_mapped)
        munmap(const_cast<char*>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
    m_mapped = false;
}

} // namespace morva
