#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vk {

// The thin layer through which every byte of an archive and its journal is read and written.
// The POSIX implementation is the real one; tests put their own in its place to cut writes,
// drop unsynced data or fail a call on purpose. ReadAt and Size may be called from several
// threads at once.
class TFileHandle {
public:
    virtual ~TFileHandle() = default;
    // Reads up to `size` bytes; fewer only at the end of the file. Throws "Stream read error"
    // when the read fails.
    virtual std::size_t ReadAt(void* buffer, std::size_t size, std::int64_t offset) = 0;
    // Throws "Stream write error" unless all bytes were written.
    virtual void WriteAt(const void* data, std::size_t size, std::int64_t offset) = 0;
    virtual std::int64_t Size() = 0;
    virtual void Truncate(std::int64_t size) = 0;
    // Flushes the file's data to the disk; throws "Stream write error" when that fails.
    virtual void Sync() = 0;
    // An exclusive advisory lock held until the handle closes; false when another holds it.
    virtual bool TryLockExclusive() = 0;
};

enum class TOpenMode {
    ReadOnly,
    ReadWrite,
    Create, // create or empty, read-write
};

class TFileSystem {
public:
    virtual ~TFileSystem() = default;
    // nullptr when the file cannot be opened; `error` (if given) receives errno.
    virtual std::unique_ptr<TFileHandle> Open(const std::string& path, TOpenMode mode, int* error = nullptr) = 0;
    // Throws "Stream read error" when it cannot tell (an I/O error, no permission to look).
    virtual bool Exists(const std::string& path) = 0;
    virtual bool Remove(const std::string& path) = 0;
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    // Flushes the entries of a folder (creations, renames, removals) to the disk.
    virtual void SyncFolder(const std::string& folder) = 0;
};

// The real file system.
TFileSystem& PosixFileSystem();

} // namespace vk
