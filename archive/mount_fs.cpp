/*
 * Presents an archive's restore points as a folder tree for reading: one folder per restore point,
 * and a link to the newest. Paths go through Locate, which picks the restore point and finds the
 * node in its tree; Open keeps what it found under a handle for Read and Release. The archive may
 * change while it is mounted, so stored headers and entries are compared with those known to the
 * mount before or after data is read. Failures of these operations come back as negative errno
 * values. Trees, cursors and open handles each have their own mutex.
 */
#include "archive/mount_fs.h"

#include "archive/restore_file.h"
#include "support/daycount.h"
#include "support/errors.h"
#include "support/inflate_cursor.h"
#include "support/lebytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vk {

namespace {

constexpr const char* kLatest = "latest";

// The usual time_t error value, -1, is shown as 0, the start of 1970.
std::time_t ToTime(double dayCount) {
    const std::time_t t = DayCountToFileTime(dayCount);
    return t == -1 ? 0 : t;
}

} // namespace

// Held through shared pointers, so a Release during a Read leaves it alive until that read ends.
struct TMountFs::TOpenFile {
    // Stored reads straight from the archive, Whole unpacks the full content into the shared
    // cache, and Stream unpacks through a cursor that belongs to this open file alone.
    enum class TWay { Stored, Whole, Stream };
    TWay Way = TWay::Stored;
    int Point = -1; // the restore point whose folder it was opened in
    TEffectiveFile File;
    TStoredData Data;
    // The restore point's header and the file's entry as the mount knows them: bytes are served
    // only while the archive still holds these at their places.
    std::uint8_t PointHeader[kPointHeaderSize] = {};
    std::uint8_t Entry[kFileEntrySize] = {};
    std::mutex Mutex; // the cursor
    std::unique_ptr<TInflateCursor> Cursor;
    // Its place among the files that keep a cursor; guarded by FCursorMutex.
    bool InCursorUse = false;
    // Refers to an entry of FCursorUse only while InCursorUse is true.
    std::list<std::weak_ptr<TOpenFile>>::iterator CursorUse;
};

// Index 7 gives a name starting with "0007 ". Four digits keep the names in archive order when
// sorted, up to index 9999, and the index makes each name unique.
std::string PointFolderName(int index, const TVersion& version) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", index);
    return std::string(number) + " " + VersionText(version);
}

std::uint32_t MountedFileMode(std::int32_t attributes, std::uint32_t umask) {
    return NewFileMode(attributes, umask);
}

// The list is indexed by restore point, and the map leads from a name back to that index. The
// methods here only read both afterwards and so take no lock for them.
TMountFs::TMountFs(std::unique_ptr<TPBF> pbf, TMountOptions options)
    : FPbf(std::move(pbf)), FOptions(options), FCache(options.CacheBytes) {
    for (int i = 0; i < FPbf->PointCount(); ++i) {
        FPointFolders.push_back(PointFolderName(i, FPbf->PointVersion(i)));
        FPointByFolder.emplace(FPointFolders.back(), i);
    }
}

TMountFs::~TMountFs() = default;

// Turns exceptions into errno results. bad_alloc has to be caught first because it is a
// std::exception too; it is not passed to OnError.
template <class F>
int TMountFs::Guard(std::string_view path, F&& operation) {
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    } catch (const std::exception& e) {
        return Failed(std::string(path), e);
    }
}

int TMountFs::Failed(const std::string& path, const std::exception& e) {
    if (OnError)
        OnError(path + ": " + e.what());
    return -EIO;
}

// Finds one of three things: the root, with Point below zero; the link, with IsLink set; or a
// place inside a restore point. For a restore point's own folder Tree stays empty, so asking for
// its attributes does not read a file list.
int TMountFs::Locate(std::string_view path, TLocated& located) {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    located = {};
    if (path.empty())
        return 0;
    const std::size_t slash = path.find('/');
    const std::string_view folder = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // Only the bare name is the link. A path such as "latest/a" is looked up as a folder name and
    // gives ENOENT, so the caller has to follow the link itself.
    if (folder == kLatest && rest.empty() && !FPointFolders.empty()) {
        located.IsLink = true;
        return 0;
    }
    const auto found = FPointByFolder.find(std::string(folder));
    if (found == FPointByFolder.end())
        return -ENOENT;
    located.Point = found->second;
    located.Node = TMountTree::kRoot;
    if (!rest.empty()) {
        located.Tree = Tree(located.Point);
        located.Node = located.Tree->Find(rest);
        if (located.Node < 0)
            return -ENOENT;
    }
    return 0;
}

std::shared_ptr<const TMountTree> TMountFs::Tree(int point) {
    {
        std::lock_guard lock(FTreeMutex);
        if (const auto found = FTrees.find(point); found != FTrees.end()) {
            UseTree(point);
            return found->second;
        }
    }
    // Read without the lock, so that other threads go on reading meanwhile; two threads that
    // want the same new tree both read it and the first one kept wins.
    CheckStillStored(point);
    auto tree = std::make_shared<const TMountTree>(FPbf->EffectiveList(point, true).Files());
    // A change while the list was read may have mixed in another restore point's records.
    CheckStillStored(point);
    std::lock_guard lock(FTreeMutex);
    UseTree(point);
    // try_emplace keeps a tree that another thread stored first. The result is copied out before
    // the loop below, which drops even this tree when TreesKept is 0.
    auto result = FTrees.try_emplace(point, std::move(tree)).first->second;
    // Trees still in use by a caller stay alive through their shared pointers.
    while (FTrees.size() > FOptions.TreesKept) {
        FTrees.erase(FTreeUse.front());
        FTreeUse.erase(FTreeUse.begin());
    }
    return result;
}

// Moves the point to the end, so the front is the one unused for longest. FTreeMutex must be held,
// and the point must have an entry in FTrees or get one under the same lock, because eviction
// takes its keys from this list.
void TMountFs::UseTree(int point) {
    FTreeUse.erase(std::remove(FTreeUse.begin(), FTreeUse.end(), point), FTreeUse.end());
    FTreeUse.push_back(point);
}

TMountAttr TMountFs::FolderAttr(double date) const {
    return {TMountKind::Folder, 0, ToTime(date), 0777 & ~FOptions.Umask};
}

TMountAttr TMountFs::AttrOf(const TLocated& located) const {
    const int points = FPbf->PointCount();
    const double newest = points ? FPbf->PointDate(points - 1) : FPbf->Created();
    // A link's size is the length of its target. Locate and ReadDir set IsLink only when there is
    // at least one folder, so back() is valid.
    if (located.IsLink)
        return {TMountKind::Link, static_cast<std::int64_t>(FPointFolders.back().size()), ToTime(newest), 0777};
    if (located.Point < 0)
        return FolderAttr(newest);
    const double date = FPbf->PointDate(located.Point);
    if (!located.Tree)
        return FolderAttr(date);
    const TMountNode& node = located.Tree->Node(located.Node);
    if (node.IsFolder)
        return FolderAttr(date);
    const TEffectiveFile& file = located.Tree->File(node);
    if (file.Attributes & faSymLink)
        return {TMountKind::Link, std::max<std::int64_t>(0, file.Size), ToTime(file.FileDate), 0777};
    return {TMountKind::File, std::max<std::int64_t>(0, file.Size), ToTime(file.FileDate),
            MountedFileMode(file.Attributes, FOptions.Umask)};
}

int TMountFs::GetAttr(std::string_view path, TMountAttr& attr) {
    return Guard(path, [&] {
        TLocated located;
        if (const int rc = Locate(path, located))
            return rc;
        attr = AttrOf(located);
        return 0;
    });
}

int TMountFs::ReadDir(std::string_view path, std::vector<TMountEntry>& entries) {
    return Guard(path, [&] {
        TLocated located;
        if (const int rc = Locate(path, located))
            return rc;
        if (located.IsLink)
            return -ENOTDIR;
        entries.clear();
        if (located.Point < 0) {
            for (int i = 0; i < static_cast<int>(FPointFolders.size()); ++i)
                entries.push_back({FPointFolders[static_cast<std::size_t>(i)], FolderAttr(FPbf->PointDate(i))});
            if (!FPointFolders.empty()) {
                located.IsLink = true;
                entries.push_back({kLatest, AttrOf(located)});
            }
            return 0;
        }
        // Locate leaves Tree empty for a restore point's own folder, but its children are needed
        // now; Node is already the root.
        if (!located.Tree)
            located.Tree = Tree(located.Point);
        const TMountNode& node = located.Tree->Node(located.Node);
        if (!node.IsFolder)
            return -ENOTDIR;
        TLocated child = located;
        for (const int index : node.Children) {
            child.Node = index;
            entries.push_back({located.Tree->Node(index).Name, AttrOf(child)});
        }
        return 0;
    });
}

int TMountFs::ReadLink(std::string_view path, std::string& target) {
    return Guard(path, [&] {
        TLocated located;
        if (const int rc = Locate(path, located))
            return rc;
        if (located.IsLink) {
            target = FPointFolders.back();
            return 0;
        }
        const TEffectiveFile* file = StoredLink(located);
        if (!file)
            return -EINVAL;
        const TStoredData data = FPbf->StoredData(*file);
        CheckStillStored(located.Point);
        std::string content;
        data.ReadTo([&](const char* bytes, std::size_t n) {
            // Tested before each piece is added, so damaged data cannot grow the text past the
            // size in the entry; the test after the loop catches data that ends early.
            if (content.size() + n > static_cast<std::size_t>(std::max<std::int32_t>(0, file->Size)))
                throw StreamReadError();
            content.append(bytes, n);
        });
        if (content.size() != static_cast<std::size_t>(std::max<std::int32_t>(0, file->Size)))
            throw StreamReadError();
        target = std::move(content);
        return 0;
    });
}

const TEffectiveFile* TMountFs::StoredLink(const TLocated& located) const {
    if (!located.Tree || located.Tree->Node(located.Node).IsFolder)
        return nullptr;
    const TEffectiveFile& file = located.Tree->File(located.Tree->Node(located.Node));
    return (file.Attributes & faSymLink) ? &file : nullptr;
}

void TMountFs::CheckStillStored(int point) const {
    if (!PointStillStored(point))
        throw StaleError(point);
}

Error TMountFs::StaleError(int point) {
    // A restore point deleted since the mount may have been overwritten by a later backup.
    return Error("Restore point " + std::to_string(point) +
                 " is no longer in the archive: it was deleted or replaced after the archive was mounted.");
}

// A failed read counts as a difference, for example when the archive has become shorter. The
// buffer fits the larger of the two kinds of record compared here.
bool TMountFs::SameBytesAt(const std::uint8_t* kept, std::size_t size, std::int64_t at) const {
    std::uint8_t now[std::max(kPointHeaderSize, kFileEntrySize)];
    try {
        FPbf->ReadStored(now, size, at);
    } catch (const Error&) {
        return false;
    }
    return std::memcmp(now, kept, size) == 0;
}

bool TMountFs::PointStillStored(int point) const {
    const TPoint& kept = FPbf->Point(point);
    std::uint8_t header[kPointHeaderSize];
    EncodePointHeader(kept, header);
    return SameBytesAt(header, sizeof header, kept.Position);
}

// The whole header (the date to the millisecond, version, sizes, counts) at the block's place and
// the file's own entry: a later restore point written there differs in one of them.
bool TMountFs::Unchanged(const TOpenFile& file) const {
    return SameBytesAt(file.PointHeader, sizeof file.PointHeader, FPbf->Point(file.Point).Position) &&
           SameBytesAt(file.Entry, sizeof file.Entry, file.Data.At() - kRecordDataAt);
}

int TMountFs::Open(std::string_view path, std::uint64_t& handle) {
    return Guard(path, [&] {
        TLocated located;
        if (const int rc = Locate(path, located))
            return rc;
        // The link to the newest restore point gives ELOOP, as stored links do below; the root and
        // folders give EISDIR.
        if (located.Point < 0 || !located.Tree || located.Tree->Node(located.Node).IsFolder)
            return located.IsLink ? -ELOOP : -EISDIR;
        if (StoredLink(located))
            return -ELOOP;
        auto file = std::make_shared<TOpenFile>();
        file->Point = located.Point;
        file->File = located.Tree->File(located.Tree->Node(located.Node));
        file->Data = FPbf->StoredData(file->File);
        EncodePointHeader(FPbf->Point(file->Point), file->PointHeader);
        EncodeFileEntry(file->File, file->Entry);
        // Tested before the data is looked at, so that a replaced restore point is reported as
        // such and not as damage.
        if (!Unchanged(*file))
            throw StaleError(file->Point);
        if (file->File.Size < 0)
            throw StreamReadError();
        // Way is still Stored here, which works only when the stored length equals the file's
        // size: ReadFrom adds the offset straight to the data's position.
        if (!file->Data.Packed()) {
            if (file->Data.Length() != file->File.Size)
                throw StreamReadError();
        } else {
            char length[kPackedLengthSize];
            // Packed data begins with its unpacked length, which must agree with the entry because
            // ReadFrom clips requests by the entry's size.
            FPbf->ReadStored(length, sizeof length, file->Data.At());
            if (static_cast<std::int32_t>(LoadLe32(length)) != file->File.Size)
                throw DecompressError();
            file->Way = file->File.Size <= FOptions.WholeFileLimit ? TOpenFile::TWay::Whole : TOpenFile::TWay::Stream;
        }
        // The length above may already be another restore point's.
        if (!Unchanged(*file))
            throw StaleError(file->Point);
        std::lock_guard lock(FOpenMutex);
        handle = FNextHandle++;
        FOpen.emplace(handle, std::move(file));
        return 0;
    });
}

std::shared_ptr<TMountFs::TOpenFile> TMountFs::Opened(std::uint64_t handle) const {
    std::lock_guard lock(FOpenMutex);
    const auto found = FOpen.find(handle);
    return found == FOpen.end() ? nullptr : found->second;
}

// Needs offset and size already clipped to the file, as ReadFrom does, because the final copy does
// not check them.
long TMountFs::ReadWhole(TOpenFile& file, char* buffer, std::size_t size, std::int64_t offset) {
    // The key comes from the file's own PointIndex and FileIndex, not from the folder it was
    // opened in, so handles opened under different restore points can share one cached copy.
    const std::uint32_t key = TContentCache::Key(file.File.PointIndex, file.File.FileIndex);
    auto content = FCache.Find(key);
    if (!content) {
        const auto expected = static_cast<std::size_t>(file.File.Size);
        auto unpacked = std::make_shared<std::string>();
        unpacked->reserve(expected);
        // The stored length prefix decides how much comes out; damage, or another restore point's
        // bytes, may disagree with the entry. Never serve less or more than the entry says.
        file.Data.ReadTo([&](const char* data, std::size_t n) {
            if (n > expected - unpacked->size())
                throw StreamReadError();
            unpacked->append(data, n);
        });
        if (unpacked->size() != expected)
            throw StreamReadError();
        // Other readers of the record take it from the cache: only bytes read while the restore
        // point stood are kept.
        if (!Unchanged(file))
            throw StaleError(file.Point);
        content = unpacked;
        FCache.Insert(key, content);
    }
    std::memcpy(buffer, content->data() + offset, size);
    return static_cast<long>(size);
}

// The check after the read covers cached content too: a handle whose restore point is gone fails
// even when its bytes are still in memory.
long TMountFs::Read(std::uint64_t handle, char* buffer, std::size_t size, std::int64_t offset) {
    const auto file = Opened(handle);
    if (!file)
        return -EBADF;
    if (offset < 0)
        return -EINVAL;
    try {
        const long n = ReadFrom(file, buffer, size, offset);
        // Checked after the bytes were read: whatever a change overwrote meanwhile shows here.
        if (!Unchanged(*file))
            throw StaleError(file->Point);
        return n;
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    } catch (const std::exception& e) {
        // Damage seen in bytes that are no longer this restore point's is not damage.
        if (!Unchanged(*file))
            return Failed(file->File.Name, StaleError(file->Point));
        return Failed(file->File.Name, e);
    }
}

// A read at or past the end gives 0. Otherwise the size is clipped: 4096 bytes at 900 of a
// 1000-byte file become 100.
long TMountFs::ReadFrom(const std::shared_ptr<TOpenFile>& file, char* buffer, std::size_t size, std::int64_t offset) {
    if (offset >= file->File.Size)
        return 0;
    size = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), file->File.Size - offset));
    switch (file->Way) {
    case TOpenFile::TWay::Stored:
        FPbf->ReadStored(buffer, size, file->Data.At() + offset);
        return static_cast<long>(size);
    case TOpenFile::TWay::Whole:
        return ReadWhole(*file, buffer, size, offset);
    case TOpenFile::TWay::Stream:
        UseCursor(file);
        return ReadStream(*file, buffer, size, offset);
    }
    return -EIO;
}

// The mutex is held for the whole read, since parallel reads of one handle share the cursor. A
// cursor that UseCursor dropped is made again here.
long TMountFs::ReadStream(TOpenFile& file, char* buffer, std::size_t size, std::int64_t offset) {
    std::lock_guard lock(file.Mutex);
    if (!file.Cursor) {
        const TPBF* pbf = FPbf.get();
        // Skips the length prefix, so position 0 of the cursor's input is the first packed byte;
        // length shrinks by the same amount.
        const std::int64_t at = file.Data.At() + kPackedLengthSize;
        const std::int64_t length = file.Data.Length() - static_cast<std::int64_t>(kPackedLengthSize);
        file.Cursor = std::make_unique<TInflateCursor>(
            [pbf, at, length](void* out, std::size_t n, std::int64_t from) {
                n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), length - from));
                pbf->ReadStored(out, n, at + from);
                return n;
            },
            length, file.File.Size);
    }
    // The request was clipped to the file's size, so a short result is an error and not the end of
    // the file.
    if (file.Cursor->Read(buffer, size, offset) != size)
        throw StreamReadError();
    return static_cast<long>(size);
}

// Keeps the files in order of use, the longest unused in front. A call adds at most one entry, so
// dropping one is enough to hold the limit: with CursorsKept at 2 and files a and b listed, a read
// of c drops a's cursor.
void TMountFs::UseCursor(const std::shared_ptr<TOpenFile>& file) {
    std::shared_ptr<TOpenFile> dropped;
    {
        std::lock_guard lock(FCursorMutex);
        if (file->InCursorUse)
            FCursorUse.erase(file->CursorUse);
        file->CursorUse = FCursorUse.insert(FCursorUse.end(), file);
        file->InCursorUse = true;
        // The file about to be read is not dropped, even with CursorsKept at 0. An entry whose
        // file is gone gives a null pointer and is just removed.
        if (FCursorUse.size() > FOptions.CursorsKept && FCursorUse.front().lock() != file) {
            dropped = FCursorUse.front().lock();
            if (dropped)
                dropped->InCursorUse = false;
            FCursorUse.pop_front();
        }
    }
    // Taken outside the list's lock and never waited for: a file being read keeps its cursor.
    if (dropped) {
        // If a read holds the mutex, the cursor stays although its file has left the list; the
        // file's next streaming read lists it again.
        std::unique_lock lock(dropped->Mutex, std::try_to_lock);
        if (lock.owns_lock())
            dropped->Cursor.reset();
    }
}

// The two locks are taken one after the other, never together. Reads that already hold the file
// finish normally.
int TMountFs::Release(std::uint64_t handle) {
    std::shared_ptr<TOpenFile> file;
    {
        std::lock_guard lock(FOpenMutex);
        const auto found = FOpen.find(handle);
        if (found == FOpen.end())
            return -EBADF;
        file = std::move(found->second);
        FOpen.erase(found);
    }
    std::lock_guard lock(FCursorMutex);
    if (file->InCursorUse)
        FCursorUse.erase(file->CursorUse);
    file->InCursorUse = false;
    return 0;
}

// Takes each file's mutex while holding FOpenMutex, so code that holds a file's mutex must not ask
// for FOpenMutex. It also waits for a streaming read in progress.
std::size_t TMountFs::CursorCount() const {
    std::lock_guard lock(FOpenMutex);
    std::size_t count = 0;
    for (const auto& [handle, file] : FOpen) {
        std::lock_guard fileLock(file->Mutex);
        count += file->Cursor ? 1 : 0;
    }
    return count;
}

std::size_t TMountFs::OpenCount() const {
    std::lock_guard lock(FOpenMutex);
    return FOpen.size();
}

} // namespace vk
