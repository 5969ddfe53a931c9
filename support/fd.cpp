/*
 * Gives a POSIX descriptor one owner that closes it, opens regular files for reading, and moves
 * whole buffers in four loops. Ownership passes through release and reset, with -1 standing for
 * nothing held. The loops advance by what each call transferred, so a partial transfer continues
 * where it stopped. The positioned pair takes its offset from the caller and leaves the
 * descriptor's file position alone.
 */
#include "support/fd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

UniqueFd::~UniqueFd() {
    reset();
}

int UniqueFd::release() {
    int fd = FFd;
    // From here the caller must close it; the destructor sees -1 and does nothing.
    FFd = -1;
    return fd;
}

void UniqueFd::reset(int fd) {
    if (FFd >= 0)
        ::close(FFd);
    FFd = fd;
}

int OpenForReading(const std::string& path) {
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, and O_NOCTTY keeps a
    // terminal from becoming the controlling one, before fstat turns either away.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close, which may change errno itself.
        errno = EINVAL;
        return -1;
    }
    // Regular files never block; clear the flag so reads behave normally.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

ssize_t ReadSome(int fd, void* buffer, std::size_t size) {
    auto p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::read(fd, p + done, size - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

ssize_t PreadFully(int fd, void* buffer, std::size_t size, std::int64_t offset) {
    auto p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // With offset 4096 and 100 bytes done, the next call reads from 4196.
        ssize_t got = ::pread(fd, p + done, size - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    auto p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t put = ::write(fd, p, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool PwriteAll(int fd, const void* data, std::size_t size, std::int64_t offset) {
    auto p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t put = ::pwrite(fd, p, size, static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // No progress and no error: repeating the call could loop forever.
        if (put == 0)
            return false;
        p += put;
        offset += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace vk
