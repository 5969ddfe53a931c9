/*
 * Implements the archive's file access on POSIX calls. The file system object opens a path,
 * accepts only regular files and returns a handle that owns the descriptor; reads and writes carry
 * their own offset, so they share no file position. Failures of a handle's reads, writes and syncs
 * are thrown as stream errors, while opening, locking, removing and renaming report theirs through
 * the return value.
 */
#include "archive/archive_io.h"

#include "support/atomicfile.h"
#include "support/errors.h"
#include "support/fd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk {

namespace {

class PosixFile final : public TFileHandle {
public:
    explicit PosixFile(int fd) : FFd(fd) {}

    std::size_t ReadAt(void* buffer, std::size_t size, std::int64_t offset) override {
        ssize_t got = PreadFully(FFd.get(), buffer, size, offset);
        if (got < 0)
            throw StreamReadError();
        return static_cast<std::size_t>(got);
    }

    void WriteAt(const void* data, std::size_t size, std::int64_t offset) override {
        if (!PwriteAll(FFd.get(), data, size, offset))
            throw StreamWriteError();
    }

    std::int64_t Size() override {
        struct stat st {};
        if (::fstat(FFd.get(), &st) != 0)
            throw StreamReadError();
        return st.st_size;
    }

    void Truncate(std::int64_t size) override {
        if (::ftruncate(FFd.get(), static_cast<off_t>(size)) != 0)
            throw StreamWriteError();
    }

    void Sync() override {
        // fdatasync also flushes metadata needed to read the data back, such as a changed size,
        // but not the timestamps.
        if (::fdatasync(FFd.get()) != 0)
            throw StreamWriteError();
    }

    // flock belongs to the open file description, so a second Open of the same file conflicts even
    // within this process. LOCK_NB makes it fail at once instead of waiting.
    bool TryLockExclusive() override { return ::flock(FFd.get(), LOCK_EX | LOCK_NB) == 0; }

private:
    UniqueFd FFd;
};

class PosixFileSystem final : public TFileSystem {
public:
    std::unique_ptr<TFileHandle> Open(const std::string& path, TOpenMode mode, int* error) override {
        int flags = O_CLOEXEC | O_NOCTTY;
        switch (mode) {
        case TOpenMode::ReadOnly:
            // Without O_NONBLOCK, opening a FIFO for reading would hang until a writer came. The
            // flag is cleared again once the file is known to be regular.
            flags |= O_RDONLY | O_NONBLOCK;
            break;
        case TOpenMode::ReadWrite:
            flags |= O_RDWR | O_NONBLOCK;
            break;
        case TOpenMode::Create:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
        }
        int fd = ::open(path.c_str(), flags, 0666);
        if (fd < 0) {
            if (error)
                *error = errno;
            return nullptr;
        }
        struct stat st {};
        // open() also succeeds on folders (read-only) and on devices; these are turned away with
        // EINVAL, as no errno of a failed call describes them.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            if (error)
                *error = EINVAL;
            return nullptr;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return std::make_unique<PosixFile>(fd);
    }

    bool Exists(const std::string& path) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0)
            return true;
        // "Cannot tell" must not pass for "absent": a journal nobody sees is a lost rollback.
        if (errno != ENOENT && errno != ENOTDIR)
            throw StreamReadError();
        return false;
    }

    // A file that is already gone counts as removed.
    bool Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

    bool Rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0;
    }

    void SyncFolder(const std::string& folder) override {
        // Qualified, because this member hides the free function of the same name.
        if (!vk::SyncFolder(folder))
            throw StreamWriteError();
    }
};

} // namespace

TFileSystem& PosixFileSystem() {
    // The word "class" is needed since the function's name hides the class. The instance is built
    // on first use, which C++ makes safe between threads.
    static class PosixFileSystem instance;
    return instance;
}

} // namespace vk
