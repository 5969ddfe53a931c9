#include "archive/journal.h"

#include "archive/pbf_format.h"
#include "support/errors.h"
#include "support/kfiles.h"
#include "support/lebytes.h"
#include "support/md5.h"

#include <algorithm>
#include <cstring>

namespace vk {

// Journal layout: "PBFJ", uint32 version 1, int64 old archive size, int64 offset of the saved
// range, int64 its length, the old 32-byte archive header, the saved bytes, MD5 of all before.
namespace {

constexpr char kMagic[4] = {'P', 'B', 'F', 'J'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kFixedSize = 4 + 4 + 8 + 8 + 8 + kArchiveHeaderSize;
constexpr std::size_t kChecksumSize = 16;

std::string FolderOf(const std::string& path) {
    std::string folder = FolderPart(path);
    return folder.empty() ? std::string(".") : folder;
}

} // namespace

struct TJournal::Record {
    std::int64_t OldSize = 0;
    std::int64_t From = 0;
    std::uint8_t Header[kArchiveHeaderSize] = {};
    std::string Saved;
};

TJournal::TJournal(TFileSystem& fs, std::string path) : FFileSystem(fs), FPath(std::move(path)) {}

TJournal::~TJournal() = default;

std::unique_ptr<TJournal> TJournal::Begin(TFileSystem& fs, std::string path, TFileHandle& archive, std::int64_t from,
                                          std::int64_t to) {
    std::unique_ptr<TJournal> journal(new TJournal(fs, std::move(path)));
    auto record = std::make_unique<Record>();
    record->OldSize = archive.Size();
    record->From = std::min(from, record->OldSize);
    const std::int64_t end = std::clamp(to, record->From, record->OldSize);
    if (archive.ReadAt(record->Header, kArchiveHeaderSize, 0) != kArchiveHeaderSize)
        throw StreamReadError();
    record->Saved.resize(static_cast<std::size_t>(end - record->From));
    if (archive.ReadAt(record->Saved.data(), record->Saved.size(), record->From) != record->Saved.size())
        throw StreamReadError();

    std::string bytes(kMagic, 4);
    AppendLe32(bytes, kVersion);
    char number[8];
    for (std::int64_t v : {record->OldSize, record->From, static_cast<std::int64_t>(record->Saved.size())}) {
        StoreLe64(number, static_cast<std::uint64_t>(v));
        bytes.append(number, 8);
    }
    bytes.append(reinterpret_cast<const char*>(record->Header), kArchiveHeaderSize);
    bytes += record->Saved;
    const TMD5Digest sum = Md5OfString(bytes);
    bytes.append(reinterpret_cast<const char*>(sum.data()), sum.size());

    auto file = fs.Open(journal->FPath, TOpenMode::Create);
    if (!file)
        throw StreamWriteError();
    try {
        file->WriteAt(bytes.data(), bytes.size(), 0);
        file->Sync();
        file.reset();
        fs.SyncFolder(FolderOf(journal->FPath));
    } catch (...) {
        file.reset();
        fs.Remove(journal->FPath);
        throw;
    }
    journal->FRecord = std::move(record);
    return journal;
}

void TJournal::Commit() {
    if (!FFileSystem.Remove(FPath))
        throw StreamWriteError();
    FFileSystem.SyncFolder(FolderOf(FPath));
}

void TJournal::Apply(const Record& record, TFileHandle& archive) {
    archive.WriteAt(record.Saved.data(), record.Saved.size(), record.From);
    archive.WriteAt(record.Header, kArchiveHeaderSize, 0);
    archive.Truncate(record.OldSize);
    archive.Sync();
}

void TJournal::Rollback(TFileHandle& archive) {
    Apply(*FRecord, archive);
    Commit();
}

bool TJournal::Load(TFileSystem& fs, const std::string& path, Record& record) {
    auto file = fs.Open(path, TOpenMode::ReadOnly);
    if (!file)
        return false;
    const std::int64_t size = file->Size();
    if (size < static_cast<std::int64_t>(kFixedSize + kChecksumSize) || size > kMaxArchiveSize)
        return false;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (file->ReadAt(bytes.data(), bytes.size(), 0) != bytes.size())
        return false;
    const std::size_t body = bytes.size() - kChecksumSize;
    const TMD5Digest sum = Md5OfString(bytes.substr(0, body));
    if (std::memcmp(sum.data(), bytes.data() + body, kChecksumSize) != 0 || std::memcmp(bytes.data(), kMagic, 4) != 0 ||
        LoadLe32(bytes.data() + 4) != kVersion)
        return false;
    record.OldSize = static_cast<std::int64_t>(LoadLe64(bytes.data() + 8));
    record.From = static_cast<std::int64_t>(LoadLe64(bytes.data() + 16));
    const auto length = static_cast<std::int64_t>(LoadLe64(bytes.data() + 24));
    if (length != static_cast<std::int64_t>(body - kFixedSize) || record.From < 0 || record.OldSize < 0 ||
        record.From + length > record.OldSize)
        return false;
    std::memcpy(record.Header, bytes.data() + 32, kArchiveHeaderSize);
    record.Saved = bytes.substr(kFixedSize, static_cast<std::size_t>(length));
    return true;
}

bool TJournal::Recover(TFileSystem& fs, const std::string& path, TFileHandle& archive) {
    if (!fs.Exists(path))
        return false;
    Record record;
    const bool valid = Load(fs, path, record);
    if (valid)
        Apply(record, archive);
    if (!fs.Remove(path))
        throw StreamWriteError();
    fs.SyncFolder(FolderOf(path));
    return valid;
}

namespace {

// Reads through to the archive, except where the journal holds the old bytes.
class SnapshotFile final : public TFileHandle {
public:
    SnapshotFile(std::unique_ptr<TFileHandle> archive, std::int64_t oldSize, std::int64_t from, std::string saved,
                 const std::uint8_t* header)
        : FArchive(std::move(archive)), FOldSize(oldSize), FFrom(from), FSaved(std::move(saved)) {
        std::memcpy(FHeader, header, kArchiveHeaderSize);
    }

    std::size_t ReadAt(void* buffer, std::size_t size, std::int64_t offset) override {
        if (offset >= FOldSize)
            return 0;
        size = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), FOldSize - offset));
        std::size_t got = FArchive->ReadAt(buffer, size, offset);
        auto out = static_cast<char*>(buffer);
        Overlay(out, size, offset, FFrom, FSaved.data(), FSaved.size());
        Overlay(out, size, offset, 0, reinterpret_cast<const char*>(FHeader), kArchiveHeaderSize);
        return std::max<std::size_t>(got, Covered(size, offset));
    }
    void WriteAt(const void*, std::size_t, std::int64_t) override { throw StreamWriteError(); }
    std::int64_t Size() override { return FOldSize; }
    void Truncate(std::int64_t) override { throw StreamWriteError(); }
    void Sync() override {}
    bool TryLockExclusive() override { return false; }

private:
    static void Overlay(char* out, std::size_t size, std::int64_t offset, std::int64_t from, const char* data,
                        std::size_t length) {
        const std::int64_t start = std::max(offset, from);
        const std::int64_t end =
            std::min(offset + static_cast<std::int64_t>(size), from + static_cast<std::int64_t>(length));
        if (start < end)
            std::memcpy(out + (start - offset), data + (start - from), static_cast<std::size_t>(end - start));
    }
    // Bytes of the request that the saved range alone can answer (the archive may be shorter).
    std::size_t Covered(std::size_t size, std::int64_t offset) const {
        const std::int64_t end = FFrom + static_cast<std::int64_t>(FSaved.size());
        if (offset < FFrom || offset >= end)
            return 0;
        return static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), end - offset));
    }

    std::unique_ptr<TFileHandle> FArchive;
    std::int64_t FOldSize;
    std::int64_t FFrom;
    std::string FSaved;
    std::uint8_t FHeader[kArchiveHeaderSize];
};

} // namespace

std::unique_ptr<TFileHandle> TJournal::SnapshotView(TFileSystem& fs, const std::string& path,
                                                    std::unique_ptr<TFileHandle> archive) {
    Record record;
    if (!fs.Exists(path) || !Load(fs, path, record))
        return archive;
    return std::make_unique<SnapshotFile>(std::move(archive), record.OldSize, record.From, std::move(record.Saved),
                                          record.Header);
}

} // namespace vk
