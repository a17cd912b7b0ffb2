// SPDX-License-Identifier: MIT
#include <morva/loaders/internal/file_bytes.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morva {

namespace {

bool fail(std::string* error, const char* why)
{
    if (error)
        *error = why;
    return false;
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

bool FileBytes::read(const char* path, std::string* error)
{
    return read_up_to(path, size_t(-1), true, error);
}

bool FileBytes::read_prefix(const char* path, size_t count, std::string* error)
{
    return read_up_to(path, count, false, error);
}

bool FileBytes::read_up_to(const char* path, size_t limit, bool whole, std::string* error)
{
    m_bytes.clear();
    if (!path)
        return fail(error, "no file name");
    // Non-blocking, so that opening a pipe does not wait for a writer.
    Descriptor file{::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        return fail(error, std::strerror(errno));
    struct stat st;
    if (fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail(error, "not a regular file");
    const size_t size = size_t(st.st_size) < limit ? size_t(st.st_size) : limit;
    try {
        m_bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return fail(error, "no memory for the file");
    } catch (const std::length_error&) {
        return fail(error, "file too large");
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(file.fd, m_bytes.data() + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_bytes.clear();
            return fail(error, std::strerror(errno));
        }
        if (got == 0)
            break;
        done += size_t(got);
    }
    // A file cut while it was read (an exporter rewriting it in place) is
    // not the file it was: half of it is no model.
    if (done < size) {
        m_bytes.clear();
        return fail(error, whole ? "file shrank while it was read" : "file shorter than expected");
    }
    return true;
}

} // namespace morva
