#pragma once

#include "archive/content_cache.h"
#include "archive/mount_tree.h"
#include "archive/pbf.h"
#include "support/errors.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vk {

enum class TMountKind { Folder, File, Link };

struct TMountAttr {
    TMountKind Kind = TMountKind::Folder;
    std::int64_t Size = 0;
    std::time_t MTime = 0;
    std::uint32_t Mode = 0; // permission bits
};

struct TMountEntry {
    std::string Name;
    TMountAttr Attr;
};

struct TMountOptions {
    std::size_t CacheBytes = 64 << 20; // unpacked contents of small files kept for every reader
    // Packed files up to this size are unpacked whole into the cache; larger ones stream through
    // a cursor of their own per open file.
    std::int64_t WholeFileLimit = 1 << 20;
    std::size_t TreesKept = 8; // restore point trees kept beyond those in use
    // Open large files that keep their unpacking state (about 2 MiB each) between reads; the
    // least recently read one beyond these starts over at its next read.
    std::size_t CursorsKept = 16;
    std::uint32_t Umask = 022; // files get the modes a restore would give them
};

// The restore points of an archive as a read-only file system: the top folder holds one folder
// per restore point ("0007 1.2.0.31") and a link "latest" to the newest; below each, the
// restore point's files with their stored sizes, dates and modes, stored links as links. Contents are unpacked only
// when read. The operations take paths as the kernel gives them ("/", "/0007 1.2.0.31/src/a.c")
// and return 0 or a negative errno, as a FUSE file system does; they may run on several threads
// at once.
class TMountFs {
public:
    // `pbf` is open, normally for reading only.
    explicit TMountFs(std::unique_ptr<TPBF> pbf, TMountOptions options = {});
    ~TMountFs();
    TMountFs(const TMountFs&) = delete;
    TMountFs& operator=(const TMountFs&) = delete;

    int GetAttr(std::string_view path, TMountAttr& attr);
    int ReadDir(std::string_view path, std::vector<TMountEntry>& entries);
    int ReadLink(std::string_view path, std::string& target);
    int Open(std::string_view path, std::uint64_t& handle);
    // The number of bytes copied (fewer than `size` only at the end of the file) or a negative errno.
    long Read(std::uint64_t handle, char* buffer, std::size_t size, std::int64_t offset);
    int Release(std::uint64_t handle);

    const std::vector<std::string>& PointFolders() const { return FPointFolders; }
    const TPBF& Archive() const { return *FPbf; }
    std::size_t CachedBytes() const { return FCache.Bytes(); }
    std::size_t OpenCount() const;
    // Open files that hold unpacking state now.
    std::size_t CursorCount() const;

    // Receives the text of each failure that a caller sees only as EIO.
    std::function<void(const std::string& message)> OnError;

private:
    struct TOpenFile;
    struct TLocated {
        int Point = -1; // -1: the top folder or the link
        std::shared_ptr<const TMountTree> Tree;
        int Node = -1;
        bool IsLink = false;
    };

    int Locate(std::string_view path, TLocated& located);
    TMountAttr AttrOf(const TLocated& located) const;
    TMountAttr FolderAttr(double date) const;
    // The stored symbolic link at the place, or null.
    const TEffectiveFile* StoredLink(const TLocated& located) const;
    std::shared_ptr<const TMountTree> Tree(int point);
    void UseTree(int point); // under FTreeMutex
    std::shared_ptr<TOpenFile> Opened(std::uint64_t handle) const;
    long ReadFrom(const std::shared_ptr<TOpenFile>& file, char* buffer, std::size_t size, std::int64_t offset);
    long ReadWhole(TOpenFile& file, char* buffer, std::size_t size, std::int64_t offset);
    long ReadStream(TOpenFile& file, char* buffer, std::size_t size, std::int64_t offset);
    void UseCursor(const std::shared_ptr<TOpenFile>& file);
    bool SameBytesAt(const std::uint8_t* kept, std::size_t size, std::int64_t at) const;
    bool PointStillStored(int point) const;
    void CheckStillStored(int point) const;
    bool Unchanged(const TOpenFile& file) const;
    static Error StaleError(int point);
    int Failed(const std::string& path, const std::exception& e);
    template <class F>
    int Guard(std::string_view path, F&& operation);

    std::unique_ptr<TPBF> FPbf;
    TMountOptions FOptions;
    std::vector<std::string> FPointFolders;
    std::unordered_map<std::string, int> FPointByFolder;
    TContentCache FCache;

    // Guards the trees kept; the archive object itself is only read, which threads may do at once.
    std::mutex FTreeMutex;
    std::map<int, std::shared_ptr<const TMountTree>> FTrees;
    std::vector<int> FTreeUse; // most recently used last

    mutable std::mutex FOpenMutex;
    std::unordered_map<std::uint64_t, std::shared_ptr<TOpenFile>> FOpen;
    std::uint64_t FNextHandle = 1;

    std::mutex FCursorMutex;
    std::list<std::weak_ptr<TOpenFile>> FCursorUse; // most recently read last
};

// "0007 1.2.0.31": the restore point's number (at least four digits) and version.
std::string PointFolderName(int index, const TVersion& version);
// The permission bits a restore gives a file with these attributes under this umask.
std::uint32_t MountedFileMode(std::int32_t attributes, std::uint32_t umask);

} // namespace vk
