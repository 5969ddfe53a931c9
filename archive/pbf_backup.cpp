#include "archive/folder_scan.h"
#include "archive/pbf.h"
#include "support/daycount.h"
#include "support/errors.h"
#include "support/fd.h"
#include "support/kfiles.h"
#include "support/lebytes.h"
#include "support/masks.h"
#include "support/parallel_deflate.h"
#include "support/stored_text.h"
#include "support/workpool.h"

#include <algorithm>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unordered_set>

namespace vk {

namespace {

// Files up to this size are read and packed whole by the workers; larger ones are streamed.
constexpr std::int64_t kPackWholeLimit = 2 << 20;
constexpr std::size_t kPackWindowFiles = 64;
constexpr std::int64_t kPackWindowBytes = 24 << 20;
constexpr std::size_t kCheckBatch = 32;
constexpr std::size_t kChecksInFlight = 8;
constexpr std::size_t kFoldersInFlight = 64;
constexpr std::size_t kStreamPiece = 1 << 20;
constexpr std::size_t kStreamPiecesInFlight = 8;
constexpr std::size_t kWriteBuffer = 1 << 20;

// Opens what the scan found, unless it has been replaced by anything but a regular file since.
UniqueFd OpenSource(const TScanEntry& source) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (source.FollowLink ? 0 : O_NOFOLLOW);
    UniqueFd fd(::open(source.Path.c_str(), flags));
    struct stat st {};
    if (fd && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)))
        fd.reset();
    return fd;
}

struct TPacked {
    bool Ok = false;
    std::string Data;
    TMD5Digest Digest{};
};

// Reads exactly `size` bytes of a small file and packs them.
TPacked ReadAndPack(const TScanEntry& source, std::int64_t size, bool hash, std::uint8_t compression) {
    TPacked packed;
    UniqueFd fd = OpenSource(source);
    if (!fd)
        return packed;
    std::string content(static_cast<std::size_t>(size), '\0');
    if (PreadFully(fd.get(), content.data(), content.size(), 0) != static_cast<ssize_t>(content.size()))
        return packed;
    if (hash)
        packed.Digest = Md5OfString(content);
    packed.Data = compression == kCompressionNone ? std::move(content) : CompressString(content);
    packed.Ok = true;
    return packed;
}

} // namespace

// One run of Backup: scan, compare, write the block.
class TBackupRun {
public:
    TBackupRun(TPBF& pbf, bool quiet) : FPBF(pbf), FQuiet(quiet), FHash(pbf.HasFlag(pfCompareByHash)) {
        if (::stat(pbf.FFileName.c_str(), &FArchiveId) != 0)
            FArchiveId = {};
    }

    std::uint8_t Run(const TVersion& version, const std::string& description) {
        FPBF.BuildEffectiveList(FPBF.PointCount() - 1, FQuiet);
        FPBF.FFilesToBackup.clear();
        FPBF.FReferences.clear();
        FPBF.FUnreadableFiles.clear();
        FPBF.FStoredFiles.clear();
        const int found = ScanFolder();
        if (FPBF.FFilesToBackup.empty() && found == FPBF.EffectiveCount())
            return kBackupNothingNew;
        WriteRestorePoint(version, description);
        return kBackupWritten;
    }

private:
    // --- scan -----------------------------------------------------------------------------

    TScanRules Rules() {
        for (const std::string& mask : FPBF.FExcludeMasks)
            FMasks.emplace_back(mask);
        for (const std::string& folder : FPBF.FExcludeFolders)
            FExcludedFolders.insert(ExcludedFolderKey(folder));
        TScanRules rules;
        rules.IsMaskExcluded = [this](const std::string& name) {
            return std::any_of(FMasks.begin(), FMasks.end(), [&](const TMask& m) { return m.Matches(name); });
        };
        rules.IsFolderExcluded = [this](const std::string& rel) {
            return FExcludedFolders.count(ExcludedFolderKey(rel)) > 0;
        };
        rules.OnFolder = [this](const std::string& rel) { FProgress->SetText(rel); };
        return rules;
    }

    // Checks of consecutive files, done by a worker while the walk goes on.
    struct TCheckBatch {
        std::vector<TScanEntry> Entries;
        std::vector<TFileFacts> Facts;
        std::future<void> Done;
        std::size_t Folders = 0; // distinct open folders the entries hold
    };

    // Walks the project folder and reads every file's facts on the workers; the results are
    // compared in scan order. Few batches are in flight, as their entries hold folders open.
    int ScanFolder() {
        FProgress = FPBF.NewProgress("Looking for new files...", FQuiet);
        FProgress->ProgressHide();
        std::deque<std::shared_ptr<TCheckBatch>> inFlight;
        auto batch = std::make_shared<TCheckBatch>();
        std::size_t foldersInFlight = 0;
        int found = 0;
        const auto submit = [&] {
            batch->Facts.resize(batch->Entries.size());
            batch->Done = FPool.Submit([batch, hash = FHash] {
                for (std::size_t i = 0; i < batch->Entries.size(); ++i)
                    batch->Facts[i] = CheckFile(batch->Entries[i], hash);
            });
            foldersInFlight += batch->Folders;
            inFlight.push_back(std::move(batch));
            batch = std::make_shared<TCheckBatch>();
        };
        const auto compareOldest = [&] {
            const std::shared_ptr<TCheckBatch> done = std::move(inFlight.front());
            inFlight.pop_front();
            foldersInFlight -= done->Folders;
            WaitPolling(done->Done, [this] { FProgress->Poll(); });
            for (std::size_t i = 0; i < done->Entries.size(); ++i)
                found += Compare(std::move(done->Entries[i]), done->Facts[i]) ? 1 : 0;
        };
        WalkProjectFolder(FPBF.FProjectFolder, Rules(), [&](TScanEntry&& entry) {
            if (entry.Folder && (batch->Entries.empty() || batch->Entries.back().Folder != entry.Folder))
                ++batch->Folders;
            batch->Entries.push_back(std::move(entry));
            if (batch->Entries.size() < kCheckBatch)
                return;
            submit();
            while (inFlight.size() > kChecksInFlight || foldersInFlight > kFoldersInFlight)
                compareOldest();
        });
        if (!batch->Entries.empty())
            submit();
        while (!inFlight.empty())
            compareOldest();
        FProgress.reset();
        return found;
    }

    // Sorts one scanned file into references, files to store or unreadable files.
    bool Compare(TScanEntry&& entry, const TFileFacts& facts) {
        if (IsTheArchive(facts))
            return false;
        if (!entry.Storable || !facts.Readable) {
            FPBF.FUnreadableFiles.push_back(entry.Rel);
            return false;
        }
        const TEffectiveFile* same = FHash ? FPBF.FindByDigest(entry.Rel, facts.Digest)
                                           : FPBF.FindByDateSize(entry.Rel, facts.Size, facts.FileDate);
        if (same) {
            FPBF.FReferences.push_back({same->PointIndex, same->FileIndex});
            return true;
        }
        FPBF.FFilesToBackup.push_back(
            {entry.Rel, facts.FileDate, facts.Attributes, static_cast<std::int32_t>(facts.Size), facts.Digest});
        entry.Folder.reset(); // storing opens by path: holding every folder open could exhaust descriptors
        FSources.push_back(std::move(entry));
        return true;
    }

    // An archive kept inside its own project folder is not backed up into itself.
    bool IsTheArchive(const TFileFacts& facts) const {
        return facts.Readable && facts.Device == FArchiveId.st_dev && facts.Inode == FArchiveId.st_ino;
    }

    // --- writing --------------------------------------------------------------------------

    void CheckLimits(std::size_t packedListLength) const {
        if (FPBF.FFilesToBackup.size() > kMaxFilesPerPoint || FPBF.FReferences.size() > kMaxFilesPerPoint)
            throw Error("A restore point cannot hold more than 65535 new or 65535 unchanged files; nothing was "
                        "written. Exclude some files or folders.");
        if (FPBF.FPoints.size() >= UINT16_MAX)
            throw Error("The archive cannot hold more than 65535 restore points.");
        if (FPackedDescription.size() > kMaxShortLength)
            throw Error("The description is too long to be stored.");
        // Unpacked, the size of the new block is known now: refuse before writing anything.
        if (FPBF.FCompression == kCompressionNone) {
            TPointHeader planned;
            planned.NewCount = static_cast<std::uint16_t>(FPBF.FFilesToBackup.size());
            planned.RefCount = static_cast<std::uint16_t>(FPBF.FReferences.size());
            planned.DescriptionLength = static_cast<std::uint16_t>(FPackedDescription.size());
            planned.ListLength = static_cast<std::int32_t>(packedListLength);
            std::vector<std::int32_t> sizes;
            sizes.reserve(FPBF.FFilesToBackup.size());
            for (const TFileToBackup& file : FPBF.FFilesToBackup)
                sizes.push_back(file.Size);
            if (FPBF.DataSize() + BlockContentSize(planned, sizes) > kMaxArchiveSize)
                throw Error(kArchiveTooLarge);
        }
    }

    void WriteRestorePoint(const TVersion& version, const std::string& description) {
        FProgress = FPBF.NewProgress("Backuping files...", FQuiet);
        FProgress->ProgressSetMax(static_cast<int>(FPBF.FFilesToBackup.size()));

        TPoint point;
        point.Description = description;
        for (const TFileToBackup& file : FPBF.FFilesToBackup)
            point.FileList.push_back(file.Name);
        FPackedDescription = FPBF.PackString(description);
        const std::string packedList = FPBF.PackString(ListText(point.FileList));
        CheckLimits(packedList.size());
        point.Position = static_cast<std::int32_t>(FPBF.PointsEnd());
        point.Date = NowDayCount();
        point.Version = version;
        point.NewCount = static_cast<std::uint16_t>(FPBF.FFilesToBackup.size());
        point.RefCount = static_cast<std::uint16_t>(FPBF.FReferences.size());
        point.DescriptionLength = static_cast<std::uint16_t>(FPackedDescription.size());
        point.ListLength = static_cast<std::int32_t>(packedList.size());
        point.DataSizes.assign(point.NewCount, 0);

        FPBF.BeginUpdate(point.Position, FPBF.DataSize());
        try {
            WriteBlock(point, packedList);
            FPBF.FPoints.push_back(point);
            const TArchiveHeader header = FPBF.MakeHeader();
            const std::string tail = FPBF.PropertiesAndToDo();
            FPBF.WriteAt(FPBF.PointsEnd(), tail.data(), tail.size());
            FPBF.CommitUpdate(header);
        } catch (...) {
            if (FPBF.FPoints.size() > 0 && FPBF.FPoints.back().Position == point.Position)
                FPBF.FPoints.pop_back();
            FPBF.RollbackUpdate();
            FPBF.MakeHeader();
            throw;
        }
        FProgress.reset();
    }

    void WriteBlock(TPoint& point, const std::string& packedList) {
        FAt = point.Position;
        std::uint8_t header[kPointHeaderSize];
        EncodePointHeader(point, header);
        Write(header, kPointHeaderSize);
        Write(FPackedDescription.data(), FPackedDescription.size());
        Write(packedList.data(), packedList.size());
        const std::string zeros(kDataSizeEntrySize * point.NewCount, '\0');
        Write(zeros.data(), zeros.size());
        StoreFiles(point);
        for (const TFileReference& ref : FPBF.FReferences) {
            std::uint8_t bytes[kReferenceSize];
            EncodeReference(ref, bytes);
            Write(bytes, kReferenceSize);
        }
        Flush();
        point.BlockSize = static_cast<std::int32_t>(FAt - point.Position);

        std::string sizes;
        for (std::int32_t size : point.DataSizes)
            AppendLe32(sizes, static_cast<std::uint32_t>(size));
        FPBF.WriteAt(point.Position + DataSizesAt(point), sizes.data(), sizes.size());
        EncodePointHeader(point, header);
        FPBF.WriteAt(point.Position, header, kPointHeaderSize);
    }

    bool PackedByWorker(std::size_t j) const { return FPBF.FFilesToBackup[j].Size <= kPackWholeLimit; }

    // Workers pack small files ahead of the writer, within a bounded window; large files are
    // streamed by the writer itself when their turn comes.
    void StoreFiles(TPoint& point) {
        const std::size_t n = FPBF.FFilesToBackup.size();
        std::deque<std::future<TPacked>> window;
        std::size_t submitted = 0;
        std::int64_t windowBytes = 0;
        for (std::size_t j = 0; j < n; ++j) {
            while (submitted < n && window.size() < kPackWindowFiles && windowBytes < kPackWindowBytes) {
                if (PackedByWorker(submitted)) {
                    const TFileToBackup& file = FPBF.FFilesToBackup[submitted];
                    windowBytes += file.Size;
                    window.push_back(FPool.Submit([&source = FSources[submitted], size = file.Size, this] {
                        return ReadAndPack(source, size, FHash, FPBF.FCompression);
                    }));
                } else {
                    window.emplace_back();
                }
                ++submitted;
            }
            std::future<TPacked> next = std::move(window.front());
            window.pop_front();
            const TFileToBackup& file = FPBF.FFilesToBackup[j];
            FProgress->SetText(file.Name);
            if (next.valid()) {
                windowBytes -= file.Size;
                StorePacked(point, j, WaitPolling(next, [this] { FProgress->Poll(); }));
            } else {
                StoreStreamed(point, j);
            }
            FProgress->ProgressStep(1);
        }
    }

    TFileEntry EntryFor(const TFileToBackup& file, bool stored, const TMD5Digest& digest) const {
        TFileEntry entry;
        entry.FileDate = file.FileDate;
        entry.Attributes = file.Attributes;
        // A file that could not be read when its turn came is kept as empty, with a size and
        // digest that make the next backup store it again.
        entry.Size = stored ? file.Size : 0;
        entry.Digest = FHash ? (stored ? digest : Md5OfString("")) : TMD5Digest{};
        return entry;
    }

    void Finish(TPoint& point, std::size_t j, bool stored, std::int64_t dataLength) {
        point.DataSizes[j] = static_cast<std::int32_t>(dataLength);
        const std::string& name = FPBF.FFilesToBackup[j].Name;
        (stored ? FPBF.FStoredFiles : FPBF.FUnreadableFiles).push_back(name);
    }

    void StorePacked(TPoint& point, std::size_t j, const TPacked& packed) {
        std::uint8_t entry[kFileEntrySize];
        EncodeFileEntry(EntryFor(FPBF.FFilesToBackup[j], packed.Ok, packed.Digest), entry);
        Write(entry, kFileEntrySize);
        Write(packed.Data.data(), packed.Data.size());
        Finish(point, j, packed.Ok, static_cast<std::int64_t>(packed.Data.size()));
    }

    void StoreStreamed(TPoint& point, std::size_t j) {
        const TFileToBackup& file = FPBF.FFilesToBackup[j];
        const std::int64_t entryAt = FAt + static_cast<std::int64_t>(FBuffer.size());
        std::uint8_t entry[kFileEntrySize] = {};
        Write(entry, kFileEntrySize);
        const std::int64_t dataAt = entryAt + kRecordDataAt;
        TMD5Digest digest{};
        const bool stored = StreamContent(file, FSources[j], digest);
        if (!stored) {
            Flush();
            FAt = dataAt;
        }
        Flush();
        EncodeFileEntry(EntryFor(file, stored, digest), entry);
        FPBF.WriteAt(entryAt, entry, kFileEntrySize);
        Finish(point, j, stored, FAt - dataAt);
    }

    // Copies or deflates exactly the scanned size; false when the file no longer gives it.
    bool StreamContent(const TFileToBackup& file, const TScanEntry& source, TMD5Digest& digest) {
        UniqueFd fd = OpenSource(source);
        if (!fd)
            return false;
        const bool pack = IsPackedData(FPBF.FCompression, file.Size);
        ParallelDeflater deflater(FPool, kStreamPiecesInFlight);
        const ByteSink sink = [this](const char* data, std::size_t size) { Write(data, size); };
        const auto poll = [this] { FProgress->Poll(); };
        if (pack) {
            char length[4];
            StoreLe32(length, static_cast<std::uint32_t>(file.Size));
            Write(length, 4);
        }
        Md5 md5;
        for (std::int64_t done = 0; done < file.Size;) {
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(file.Size - done, kStreamPiece));
            std::string piece(want, '\0');
            if (PreadFully(fd.get(), piece.data(), want, done) != static_cast<ssize_t>(want))
                return false;
            if (FHash)
                md5.Update(piece.data(), want);
            if (pack)
                deflater.Feed(std::move(piece), sink, poll);
            else
                Write(piece.data(), want);
            done += static_cast<std::int64_t>(want);
            poll();
        }
        if (pack)
            deflater.Finish(sink, poll);
        digest = md5.Finish();
        return true;
    }

    void Write(const void* data, std::size_t size) {
        if (FBuffer.size() + size > kWriteBuffer)
            Flush();
        if (size >= kWriteBuffer) {
            FPBF.WriteAt(FAt, data, size);
            FAt += static_cast<std::int64_t>(size);
            return;
        }
        FBuffer.append(static_cast<const char*>(data), size);
    }

    void Flush() {
        if (FBuffer.empty())
            return;
        FPBF.WriteAt(FAt, FBuffer.data(), FBuffer.size());
        FAt += static_cast<std::int64_t>(FBuffer.size());
        FBuffer.clear();
    }

    TPBF& FPBF;
    const bool FQuiet;
    const bool FHash;
    TWorkPool FPool;
    std::unique_ptr<TProgress> FProgress;
    std::vector<TMask> FMasks;
    std::unordered_set<std::string> FExcludedFolders;
    std::vector<TScanEntry> FSources; // where each file to store is read from
    std::string FPackedDescription;
    std::int64_t FAt = 0; // where the buffered bytes go
    std::string FBuffer;
    struct stat FArchiveId {};
};

std::uint8_t TPBF::Backup(const TVersion& version, const std::string& description, bool quiet) {
    if (!FStream)
        throw Error("The archive is not open.");
    return TBackupRun(*this, quiet).Run(version, description);
}

// Names are unique in an effective list, so the first entry with the name is the only candidate.
const TEffectiveFile* TPBF::FindByDigest(const std::string& name, const TMD5Digest& digest) const {
    const auto found = FEffectiveIndex.find(name);
    if (found == FEffectiveIndex.end())
        return nullptr;
    const TEffectiveFile& file = FEffectiveFiles[found->second];
    return DigestsEqual(file.Digest, digest) ? &file : nullptr;
}

const TEffectiveFile* TPBF::FindByDateSize(const std::string& name, std::int64_t size, double fileDate) const {
    const auto found = FEffectiveIndex.find(name);
    if (found == FEffectiveIndex.end())
        return nullptr;
    const TEffectiveFile& file = FEffectiveFiles[found->second];
    return file.Size == size && file.FileDate == fileDate ? &file : nullptr;
}

bool TPBF::IsMaskExcluded(const std::string& fileName) const {
    return std::any_of(FExcludeMasks.begin(), FExcludeMasks.end(),
                       [&](const std::string& mask) { return MatchesMask(fileName, mask); });
}

bool TPBF::IsFolderExcluded(const std::string& folder) const {
    const std::string rel = ExcludedFolderKey(RelativePath(FProjectFolder, folder));
    return std::any_of(FExcludeFolders.begin(), FExcludeFolders.end(),
                       [&](const std::string& entry) { return ExcludedFolderKey(entry) == rel; });
}

TVersion ProposedVersion(const TPBF& pbf) {
    if (pbf.PointCount() == 0)
        return {};
    TVersion v = pbf.PointVersion(pbf.PointCount() - 1);
    if (v.Build < UINT16_MAX)
        ++v.Build;
    return v;
}

} // namespace vk
