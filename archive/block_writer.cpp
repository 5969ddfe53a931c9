#include "archive/block_writer.h"

#include "support/fd.h"
#include "support/lebytes.h"
#include "support/md5.h"
#include "support/parallel_deflate.h"
#include "support/stored_text.h"
#include "support/zlib_pack.h"

#include <algorithm>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>

namespace vk {

namespace {

// Files up to this size are read and packed whole by the workers; larger ones are streamed.
constexpr std::int64_t kPackWholeLimit = 2 << 20;
constexpr std::size_t kPackWindowFiles = 64;
constexpr std::int64_t kPackWindowBytes = 24 << 20;
constexpr std::size_t kStreamPiece = 1 << 20;
constexpr std::size_t kStreamPiecesInFlight = 8;
constexpr std::size_t kWriteBuffer = 1 << 20;

// Opens what the scan found, unless it has been replaced by anything but a regular file since.
UniqueFd OpenSource(const TScanEntry& source) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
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
    std::string content;
    if (source.Link) {
        // A link's content is its target; one that changed since the scan is read next time.
        if (ReadLinkTarget(AT_FDCWD, source.Path.c_str(), content) != 0 ||
            content.size() != static_cast<std::size_t>(size))
            return packed;
    } else {
        UniqueFd fd = OpenSource(source);
        if (!fd)
            return packed;
        content.assign(static_cast<std::size_t>(size), '\0');
        if (PreadFully(fd.get(), content.data(), content.size(), 0) != static_cast<ssize_t>(content.size()))
            return packed;
    }
    if (hash)
        packed.Digest = Md5OfString(content);
    packed.Data = compression == kCompressionNone ? std::move(content) : CompressString(content);
    packed.Ok = true;
    return packed;
}

} // namespace

void TBlockWriter::Write(TPoint& point, const TWriteAt& writeAt, const std::string& packedDescription,
                         const std::string& packedList, const TBackupScan& scan, TStringList& stored,
                         std::vector<TLeftOutFile>& unreadable) {
    FWriteAt = writeAt;
    FAt = point.Position;
    std::uint8_t header[kPointHeaderSize];
    EncodePointHeader(point, header);
    Put(header, kPointHeaderSize);
    Put(packedDescription.data(), packedDescription.size());
    Put(packedList.data(), packedList.size());
    const std::string zeros(kDataSizeEntrySize * point.NewCount, '\0');
    Put(zeros.data(), zeros.size());
    StoreFiles(point, scan, stored, unreadable);
    for (const TFileReference& ref : scan.References) {
        std::uint8_t bytes[kReferenceSize];
        EncodeReference(ref, bytes);
        Put(bytes, kReferenceSize);
    }
    Flush();
    point.BlockSize = static_cast<std::int32_t>(FAt - point.Position);

    std::string sizes;
    for (std::int32_t size : point.DataSizes)
        AppendLe32(sizes, static_cast<std::uint32_t>(size));
    FWriteAt(point.Position + DataSizesAt(point), sizes.data(), sizes.size());
    EncodePointHeader(point, header);
    FWriteAt(point.Position, header, kPointHeaderSize);
}

// Workers pack small files ahead of the writer, within a bounded window; large files are
// streamed by the writer itself when their turn comes. The tasks hold the scan's sources: the
// pool is let go of before the scan.
void TBlockWriter::StoreFiles(TPoint& point, const TBackupScan& scan, TStringList& stored,
                              std::vector<TLeftOutFile>& unreadable) {
    const std::vector<TFileToBackup>& files = scan.FilesToBackup;
    const std::size_t n = files.size();
    std::deque<std::future<TPacked>> window;
    std::size_t submitted = 0;
    std::int64_t windowBytes = 0;
    for (std::size_t j = 0; j < n; ++j) {
        while (submitted < n && window.size() < kPackWindowFiles && windowBytes < kPackWindowBytes) {
            const TFileToBackup& file = files[submitted];
            if (file.Size <= kPackWholeLimit) {
                windowBytes += file.Size;
                window.push_back(FPool.Submit(
                    [&source = scan.Sources[submitted], size = file.Size, hash = FHash, compression = FCompression] {
                        return ReadAndPack(source, size, hash, compression);
                    }));
            } else {
                window.emplace_back();
            }
            ++submitted;
        }
        std::future<TPacked> next = std::move(window.front());
        window.pop_front();
        const TFileToBackup& file = files[j];
        FProgress.SetText(file.Name);
        bool ok = false;
        std::int64_t dataLength = 0;
        if (next.valid()) {
            windowBytes -= file.Size;
            const TPacked packed = WaitPolling(next, [this] { FProgress.Poll(); });
            StorePacked(file, packed.Ok, packed.Data, packed.Digest);
            ok = packed.Ok;
            dataLength = static_cast<std::int64_t>(packed.Data.size());
        } else {
            ok = StoreStreamed(file, scan.Sources[j], dataLength);
        }
        point.DataSizes[j] = static_cast<std::int32_t>(dataLength);
        if (ok)
            stored.push_back(file.Name);
        else // it could be read when scanned, so its name fits the format
            unreadable.push_back({file.Name, ToNativeName(file.Name), {}});
        FProgress.ProgressStep(1);
    }
}

TFileEntry TBlockWriter::EntryFor(const TFileToBackup& file, bool stored, const TMD5Digest& digest) const {
    TFileEntry entry;
    entry.FileDate = file.FileDate;
    entry.Attributes = file.Attributes;
    // A file that could not be read when its turn came is kept as empty, with a size and
    // digest that make the next backup store it again.
    entry.Size = stored ? file.Size : 0;
    entry.Digest = FHash ? (stored ? digest : Md5OfString("")) : TMD5Digest{};
    return entry;
}

void TBlockWriter::StorePacked(const TFileToBackup& file, bool ok, const std::string& data, const TMD5Digest& digest) {
    std::uint8_t entry[kFileEntrySize];
    EncodeFileEntry(EntryFor(file, ok, digest), entry);
    Put(entry, kFileEntrySize);
    Put(data.data(), data.size());
}

// The entry goes in front once the content is through: its size and digest are known then.
bool TBlockWriter::StoreStreamed(const TFileToBackup& file, const TScanEntry& source, std::int64_t& dataLength) {
    const std::int64_t entryAt = FAt + static_cast<std::int64_t>(FBuffer.size());
    std::uint8_t entry[kFileEntrySize] = {};
    Put(entry, kFileEntrySize);
    const std::int64_t dataAt = entryAt + kRecordDataAt;
    TMD5Digest digest{};
    const bool stored = StreamContent(file, source, digest);
    if (!stored) {
        Flush();
        FAt = dataAt;
    }
    Flush();
    EncodeFileEntry(EntryFor(file, stored, digest), entry);
    FWriteAt(entryAt, entry, kFileEntrySize);
    dataLength = FAt - dataAt;
    return stored;
}

// Copies or deflates exactly the scanned size; false when the file no longer gives it.
bool TBlockWriter::StreamContent(const TFileToBackup& file, const TScanEntry& source, TMD5Digest& digest) {
    UniqueFd fd = OpenSource(source);
    if (!fd)
        return false;
    const bool pack = IsPackedData(FCompression, file.Size);
    ParallelDeflater deflater(FPool, kStreamPiecesInFlight);
    const ByteSink sink = [this](const char* data, std::size_t size) { Put(data, size); };
    const auto poll = [this] { FProgress.Poll(); };
    if (pack) {
        char length[kPackedLengthSize];
        StoreLe32(length, static_cast<std::uint32_t>(file.Size));
        Put(length, kPackedLengthSize);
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
            Put(piece.data(), want);
        done += static_cast<std::int64_t>(want);
        FProgress.ProgressPart(done, file.Size);
        poll();
    }
    if (pack)
        deflater.Finish(sink, poll);
    digest = md5.Finish();
    return true;
}

void TBlockWriter::Put(const void* data, std::size_t size) {
    if (FBuffer.size() + size > kWriteBuffer)
        Flush();
    if (size >= kWriteBuffer) {
        FWriteAt(FAt, data, size);
        FAt += static_cast<std::int64_t>(size);
        return;
    }
    FBuffer.append(static_cast<const char*>(data), size);
}

void TBlockWriter::Flush() {
    if (FBuffer.empty())
        return;
    FWriteAt(FAt, FBuffer.data(), FBuffer.size());
    FAt += static_cast<std::int64_t>(FBuffer.size());
    FBuffer.clear();
}

} // namespace vk
