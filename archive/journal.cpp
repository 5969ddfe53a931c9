/*
 * Saves the old bytes of an archive before they are overwritten and puts them back when the change
 * is not completed. Begin writes the journal file and keeps the same ranges in memory for a
 * Rollback by this object, while Recover and SnapshotView get them from disk through Load.
 * Rollback and Recover share Apply, which restores the ranges and cuts the archive to its old
 * size. Callers must not change the archive before Begin returns, and after a restore the journal
 * is removed only once the archive is synced.
 */
#include "archive/journal.h"

#include "archive/pbf_format.h"
#include "support/errors.h"
#include "support/lebytes.h"
#include "support/md5.h"
#include "support/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vk {

// Journal layout: "PBFJ", uint32 version 2, int64 old archive size, uint32 number of saved
// ranges, each as int64 offset, int64 length and the old bytes; then the MD5 of all before.
namespace {

constexpr char kMagic[4] = {'P', 'B', 'F', 'J'};
constexpr std::uint32_t kVersion = 2;
constexpr std::int64_t kSector = 512;
constexpr std::size_t kChecksumSize = 16;
constexpr std::size_t kFixedSize = 20; // magic, version, old size, number of ranges
// Begin saves the header's sector and the changed range, merged when they touch, so it never
// writes a larger count.
constexpr std::uint32_t kMaxExtents = 2;

std::string FolderOf(const std::string& path) {
    std::string folder = FolderPart(path);
    return folder.empty() ? std::string(".") : folder;
}

struct TExtent {
    std::int64_t Offset = 0;
    std::string Bytes;
};

void AppendLe64(std::string& out, std::int64_t v) {
    char number[8];
    StoreLe64(number, static_cast<std::uint64_t>(v));
    out.append(number, 8);
}

} // namespace

// Load fills this step by step, so the content counts only when Load returns Valid.
struct TJournal::Record {
    std::int64_t OldSize = 0;
    std::vector<TExtent> Extents;
};

TJournal::TJournal(TFileSystem& fs, std::string path) : FFileSystem(fs), FPath(std::move(path)) {}

TJournal::~TJournal() = default;

// When this returns, the journal is written, synced and closed, and its folder is synced too. The
// object gets its Record as the last step, so a failure on the way leaves nothing to roll back.
std::unique_ptr<TJournal> TJournal::Begin(TFileSystem& fs, std::string path, TFileHandle& archive, std::int64_t from,
                                          std::int64_t to) {
    std::unique_ptr<TJournal> journal(new TJournal(fs, std::move(path)));
    auto record = std::make_unique<Record>();
    record->OldSize = archive.Size();
    // Whole sectors: the header's, and those of the range.
    const std::int64_t first = std::min(kSector, record->OldSize);
    // Rounds from down and to up to whole sectors, then clips both to the old size, since nothing
    // past the old end needs saving. In an archive of 10000 bytes, 5000 to 5100 becomes 4608 to
    // 5120, and an append at 10000 becomes 9728 to 10000, the partly filled last sector.
    const std::int64_t start = std::min(from / kSector * kSector, record->OldSize);
    const std::int64_t end = std::clamp((to + kSector - 1) / kSector * kSector, start, record->OldSize);
    // A range that starts in or right after the first sector is merged with it, so no byte is
    // saved twice: 1000 to 1500 starts at 512 and gives the single range 0 to 1536.
    const std::vector<std::pair<std::int64_t, std::int64_t>> ranges =
        start <= first ? std::vector<std::pair<std::int64_t, std::int64_t>>{{0, std::max(first, end)}}
                       : std::vector<std::pair<std::int64_t, std::int64_t>>{{0, first}, {start, end}};
    std::string bytes(kMagic, 4);
    AppendLe32(bytes, kVersion);
    AppendLe64(bytes, record->OldSize);
    AppendLe32(bytes, static_cast<std::uint32_t>(ranges.size()));
    for (const auto& [offset, stop] : ranges) {
        TExtent extent{offset, std::string(static_cast<std::size_t>(stop - offset), '\0')};
        // A short read would leave zeros among the saved bytes, and a rollback would write them
        // into the archive.
        if (archive.ReadAt(extent.Bytes.data(), extent.Bytes.size(), offset) != extent.Bytes.size())
            throw StreamReadError();
        AppendLe64(bytes, offset);
        AppendLe64(bytes, stop - offset);
        bytes += extent.Bytes;
        record->Extents.push_back(std::move(extent));
    }
    const TMD5Digest sum = Md5OfString(bytes);
    bytes.append(reinterpret_cast<const char*>(sum.data()), sum.size());

    int error = 0;
    auto file = fs.Open(journal->FPath, TOpenMode::Create, &error);
    if (!file)
        throw Error("Cannot create the journal \"" + journal->FPath + "\": " + std::strerror(error));
    try {
        file->WriteAt(bytes.data(), bytes.size(), 0);
        // First the file, then its folder: both must be on disk before the caller overwrites
        // anything, or a power cut could leave a changed archive without a usable journal.
        file->Sync();
        file.reset();
        fs.SyncFolder(FolderOf(journal->FPath));
    } catch (...) {
        // Closed before the removal, since some systems refuse to delete an open file.
        file.reset();
        fs.Remove(journal->FPath);
        throw;
    }
    journal->FRecord = std::move(record);
    return journal;
}

void TJournal::Commit() {
    // When the removal fails the record is kept, so the caller can still use Rollback.
    if (!FFileSystem.Remove(FPath))
        throw StreamWriteError();
    FRecord.reset();
    // The change stands. Should the folder not reach the disk, a power cut may bring the
    // journal back and roll the change back: either way the archive is whole.
    try {
        FFileSystem.SyncFolder(FolderOf(FPath));
    } catch (const Error&) {
    }
}

// Writes fixed bytes at fixed places, so repeating it after an interruption gives the same result.
// The truncation drops what the change appended.
void TJournal::Apply(const Record& record, TFileHandle& archive) {
    for (const TExtent& extent : record.Extents)
        archive.WriteAt(extent.Bytes.data(), extent.Bytes.size(), extent.Offset);
    archive.Truncate(record.OldSize);
    archive.Sync();
}

void TJournal::Rollback(TFileHandle& archive) {
    if (!FRecord)
        return;
    Apply(*FRecord, archive);
    if (!FFileSystem.Remove(FPath))
        throw StreamWriteError();
    FRecord.reset();
    FFileSystem.SyncFolder(FolderOf(FPath));
}

// Content that does not hold together gives Incomplete, but a failure to open or read throws,
// because Recover deletes an Incomplete journal.
TJournal::TState TJournal::Load(TFileSystem& fs, const std::string& path, Record& record) {
    if (!fs.Exists(path))
        return TState::None;
    int error = 0;
    auto file = fs.Open(path, TOpenMode::ReadOnly, &error);
    if (!file) {
        if (error == ENOENT)
            return TState::None;
        throw StreamReadError();
    }
    const std::int64_t size = file->Size();
    // Checked before the allocation. The lower bound of 36 bytes also guarantees that body below
    // is at least kFixedSize.
    if (size < static_cast<std::int64_t>(kFixedSize + kChecksumSize) || size > kMaxArchiveSize + 2 * kSector)
        return TState::Incomplete;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (file->ReadAt(bytes.data(), bytes.size(), 0) != bytes.size())
        throw StreamReadError();
    const std::size_t body = bytes.size() - kChecksumSize;
    Md5 md5;
    md5.Update(bytes.data(), body);
    const TMD5Digest sum = md5.Finish();
    if (std::memcmp(sum.data(), bytes.data() + body, kChecksumSize) != 0 || std::memcmp(bytes.data(), kMagic, 4) != 0 ||
        LoadLe32(bytes.data() + 4) != kVersion)
        return TState::Incomplete;
    record.OldSize = static_cast<std::int64_t>(LoadLe64(bytes.data() + 8));
    const std::uint32_t count = LoadLe32(bytes.data() + 16);
    std::size_t at = kFixedSize;
    if (record.OldSize < 0 || record.OldSize > kMaxArchiveSize || count > kMaxExtents)
        return TState::Incomplete;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (body - at < 16)
            return TState::Incomplete;
        const auto offset = static_cast<std::int64_t>(LoadLe64(bytes.data() + at));
        const auto length = static_cast<std::int64_t>(LoadLe64(bytes.data() + at + 8));
        at += 16;
        // Subtracting length from OldSize, where a sum of offset and length could overflow. The
        // test against body - at keeps at from passing body, so that unsigned difference never
        // wraps.
        if (offset < 0 || length < 0 || length > static_cast<std::int64_t>(body - at) ||
            offset > record.OldSize - length)
            return TState::Incomplete;
        record.Extents.push_back({offset, bytes.substr(at, static_cast<std::size_t>(length))});
        at += static_cast<std::size_t>(length);
    }
    return at == body ? TState::Valid : TState::Incomplete;
}

TJournal::TState TJournal::Inspect(TFileSystem& fs, const std::string& path) {
    Record record;
    return Load(fs, path, record);
}

bool TJournal::Recover(TFileSystem& fs, const std::string& path, TFileHandle& archive) {
    Record record;
    const TState state = Load(fs, path, record);
    if (state == TState::None)
        return false;
    if (state == TState::Valid)
        Apply(record, archive);
    // Reached for Incomplete as well. If Apply throws, the journal stays for another attempt.
    if (!fs.Remove(path))
        throw StreamWriteError();
    fs.SyncFolder(FolderOf(path));
    return state == TState::Valid;
}

namespace {

// Reads through to the archive, except where the journal holds the old bytes.
class SnapshotFile final : public TFileHandle {
public:
    SnapshotFile(std::unique_ptr<TFileHandle> archive, std::int64_t oldSize, std::vector<TExtent> extents)
        : FArchive(std::move(archive)), FOldSize(oldSize), FExtents(std::move(extents)) {}

    std::size_t ReadAt(void* buffer, std::size_t size, std::int64_t offset) override {
        if (offset < 0 || offset >= FOldSize)
            return 0;
        // Clipped so that appended bytes never show: with an old size of 10000, a request for 4096
        // bytes at 9000 becomes 1000.
        size = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), FOldSize - offset));
        std::size_t got = FArchive->ReadAt(buffer, size, offset);
        auto out = static_cast<char*>(buffer);
        for (const TExtent& extent : FExtents) {
            Overlay(out, size, offset, extent);
            got = std::max(got, Covered(size, offset, extent));
        }
        return got;
    }
    void WriteAt(const void*, std::size_t, std::int64_t) override { throw StreamWriteError(); }
    std::int64_t Size() override { return FOldSize; }
    void Truncate(std::int64_t) override { throw StreamWriteError(); }
    void Sync() override {}
    bool TryLockExclusive() override { return false; }

private:
    // Copies the part that the request and the saved range share. For 1000 bytes at 4700 and a
    // range from 4608 to 5120 that is 4700 to 5120: 420 bytes, taken from position 92 of the saved
    // bytes and put at the start of out.
    static void Overlay(char* out, std::size_t size, std::int64_t offset, const TExtent& extent) {
        const std::int64_t start = std::max(offset, extent.Offset);
        const std::int64_t end = std::min(offset + static_cast<std::int64_t>(size),
                                          extent.Offset + static_cast<std::int64_t>(extent.Bytes.size()));
        if (start < end)
            std::memcpy(out + (start - offset), extent.Bytes.data() + (start - extent.Offset),
                        static_cast<std::size_t>(end - start));
    }
    // Bytes from the start of the request that the saved range alone can answer (the archive
    // itself may be shorter).
    static std::size_t Covered(std::size_t size, std::int64_t offset, const TExtent& extent) {
        const std::int64_t end = extent.Offset + static_cast<std::int64_t>(extent.Bytes.size());
        if (offset < extent.Offset || offset >= end)
            return 0;
        return static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), end - offset));
    }

    std::unique_ptr<TFileHandle> FArchive;
    std::int64_t FOldSize;
    std::vector<TExtent> FExtents;
};

} // namespace

// Takes over the handle and either wraps it or hands it back. An unreadable journal throws, so the
// archive's present bytes are not passed off as its old state.
std::unique_ptr<TFileHandle> TJournal::SnapshotView(TFileSystem& fs, const std::string& path,
                                                    std::unique_ptr<TFileHandle> archive) {
    Record record;
    if (Load(fs, path, record) != TState::Valid)
        return archive;
    return std::make_unique<SnapshotFile>(std::move(archive), record.OldSize, std::move(record.Extents));
}

} // namespace vk
