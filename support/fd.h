#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace vk {

// Owns a POSIX file descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : FFd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : FFd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return FFd; }
    explicit operator bool() const { return FFd >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int FFd = -1;
};

// Opens a regular file (or a link to one) for reading without ever blocking on a FIFO or a
// device: anything that is not a regular file fails with errno EINVAL. -1 on failure.
int OpenForReading(const std::string& path);

// read/pread/write/pwrite that retry after EINTR and short transfers. The reads return the
// bytes read (less than asked only at end of file) or -1; the writes return false on failure.
ssize_t ReadSome(int fd, void* buffer, std::size_t size);
ssize_t PreadFully(int fd, void* buffer, std::size_t size, std::int64_t offset);
bool WriteAll(int fd, const void* data, std::size_t size);
bool PwriteAll(int fd, const void* data, std::size_t size, std::int64_t offset);

} // namespace vk
