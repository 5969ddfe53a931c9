/*
 * Turns the blocks of restore points into file lists and file contents. A pair of point and file
 * index is checked by StoredPoint, placed by RecordOffset through the table LocateRecords filled,
 * and decoded by ResolveReferences into a TEffectiveFile. StoredData turns that into a
 * TStoredData, whose ReadTo streams the bytes, inflated if packed, to a sink that collects them or
 * writes the target file. The offset table must be filled before a record or reference can be
 * located.
 */
#include "archive/pbf.h"
#include "archive/read_runs.h"
#include "archive/restore_file.h"
#include "support/errors.h"
#include "support/lebytes.h"
#include "support/paths.h"

#include <algorithm>

namespace vk {

void LocateRecords(TPoint& point) {
    // One slot more than there are records, so a point with NewCount 0 still has an entry for its
    // references. With the first record at 1100 and record sizes of 50 and 70, the table is 1100,
    // 1150, 1220, and the references start at 1220.
    std::vector<std::int64_t> offsets(point.NewCount + 1u);
    std::int64_t at = point.Position + RecordsAt(point);
    for (std::size_t k = 0; k < point.NewCount; ++k) {
        offsets[k] = at;
        at += RecordSize(point.DataSizes.at(k));
    }
    offsets[point.NewCount] = at;
    // Records and references must fit the block, or the sizes are damaged.
    if (at + ReferencesSize(point.RefCount) > std::int64_t{point.Position} + point.BlockSize)
        throw StreamReadError();
    // Stored only after the check, so a point that throws keeps the table it had.
    point.RecordOffsets = std::move(offsets);
}

namespace {

// Bounds the buffer of ReadTo whatever the file's size: 2.5 MiB of stored data is read as 1, 1 and
// 0.5 MiB.
constexpr std::size_t kReadPiece = 1 << 20;
constexpr std::int64_t kRecordGap = 8 << 10;
constexpr std::int64_t kRecordSpan = 1 << 20;

// Where each stored record of a block starts, and where the references start after the last.
const std::vector<std::int64_t>& RecordOffsets(const TPoint& point) {
    // A point whose table was never filled fails here too, as an empty table cannot match. Callers
    // may therefore use back() and any index below NewCount.
    if (point.RecordOffsets.size() != point.NewCount + 1u)
        throw StreamReadError();
    return point.RecordOffsets;
}

} // namespace

const TPoint& TPBF::StoredPoint(int pointIndex, int fileIndex) const {
    const TPoint& point = PointAt(pointIndex);
    // Both bounds matter, as the list may keep fewer names than NewCount: with NewCount 5 and 3
    // names, index 3 throws. ResolveReferences relies on this when it looks up the name.
    if (fileIndex < 0 || fileIndex >= point.NewCount || static_cast<std::size_t>(fileIndex) >= point.FileList.size())
        throw StreamReadError();
    return point;
}

std::int64_t TPBF::RecordOffset(int pointIndex, int fileIndex) const {
    return RecordOffsets(StoredPoint(pointIndex, fileIndex))[static_cast<std::size_t>(fileIndex)];
}

TEffectiveList TPBF::EffectiveList(int pointIndex, bool quiet) const {
    auto progress = NewProgress("Building backuped file list...", quiet);
    progress->SetText("");
    // Only -1 on an empty table gets this answer; with restore points present, -1 goes on to
    // PointAt and throws.
    if (FPoints.empty() && pointIndex == -1)
        return TEffectiveList(pointIndex, {}); // the newest of none, as a first backup asks for it
    const TPoint& point = PointAt(pointIndex);
    const int n = point.NewCount;
    const int m = point.RefCount;
    std::vector<TFileReference> records;
    records.reserve(static_cast<std::size_t>(n + m));
    // The point's own records come first, then its references, and the result keeps that order.
    // Point 2 with three new files starts with {2,0}, {2,1}, {2,2}.
    for (int i = 0; i < n; ++i)
        records.push_back({static_cast<std::uint16_t>(pointIndex), static_cast<std::uint16_t>(i)});
    const std::vector<TFileReference> refs = PointReferences(pointIndex);
    records.insert(records.end(), refs.begin(), refs.end());
    progress->ProgressSetMax(n + m);
    return TEffectiveList(pointIndex, ResolveReferences(records, progress.get()));
}

namespace {

// The references of a restore point's block from the bytes at `bytes`.
std::vector<TFileReference> DecodeReferences(const TPoint& point, int pointIndex, const char* bytes) {
    std::vector<TFileReference> refs(point.RefCount);
    for (std::size_t j = 0; j < refs.size(); ++j) {
        // The caller must supply RefCount * kReferenceSize bytes. The file index is not checked
        // here but by StoredPoint, when the reference is resolved.
        refs[j] = DecodeReference(reinterpret_cast<const std::uint8_t*>(bytes) + kReferenceSize * j);
        // A reference names a stored record of an older restore point, never its own block.
        if (refs[j].PointIndex >= pointIndex)
            throw StreamReadError();
    }
    return refs;
}

} // namespace

std::vector<TFileReference> TPBF::PointReferences(int pointIndex) const {
    const TPoint& point = PointAt(pointIndex);
    // The references follow the records.
    const std::string bytes = ReadBytes(RecordOffsets(point).back(), ReferencesSize(point.RefCount));
    return DecodeReferences(point, pointIndex, bytes.data());
}

void TPBF::ForEachPointReferences(
    int first, int last, const std::function<void(int pointIndex, const std::vector<TFileReference>&)>& each) const {
    // After this check the points are indexed directly. A `first` greater than `last` passes if
    // both bounds hold, and then `each` is not called.
    if (first < 0 || last >= PointCount())
        throw NoRestorePointError(first < 0 ? first : last);
    const auto refsAt = [this](int p) { return RecordOffsets(FPoints[static_cast<std::size_t>(p)]).back(); };
    const auto refsEnd = [&](int p) {
        return refsAt(p) + ReferencesSize(FPoints[static_cast<std::size_t>(p)].RefCount);
    };
    std::string span;
    for (int from = first; from <= last;) {
        // One read for the blocks whose references lie close together, as for records.
        const TReadRun run = ReadRunFrom(
            static_cast<std::size_t>(from), static_cast<std::size_t>(last) + 1,
            [&](std::size_t p) { return refsAt(static_cast<int>(p)); },
            [&](std::size_t p) { return refsEnd(static_cast<int>(p)); }, kRecordGap, kRecordSpan);
        // run.End is one past the last point of the run, while this loop counts inclusively.
        const int to = static_cast<int>(run.End) - 1;
        const std::int64_t at = refsAt(from);
        span = ReadBytes(at, run.To - at);
        // Each point's references are found by their distance from the start of the read: with
        // references at 5000 and 5400, the second point decodes from byte 400. A bad reference
        // throws after `each` has already run for the points before it.
        for (int p = from; p <= to; ++p)
            each(p, DecodeReferences(FPoints[static_cast<std::size_t>(p)], p, span.data() + (refsAt(p) - at)));
        from = to + 1;
    }
}

std::vector<TEffectiveFile> TPBF::ResolveReferences(const std::vector<TFileReference>& references,
                                                    TProgress* progress) const {
    struct TWanted {
        std::int64_t At;
        std::size_t Index;
    };
    std::vector<TWanted> wanted(references.size());
    // Every reference is checked and located before the first read. The index remembers its place
    // in the request: offsets 900, 100, 500 are read as 100, 500, 900, yet the results come back
    // in the order asked.
    for (std::size_t k = 0; k < references.size(); ++k)
        wanted[k] = {RecordOffset(references[k].PointIndex, references[k].FileIndex), k};
    // A record asked for twice gives equal offsets; their order does not matter, since each fills
    // its own result.
    std::sort(wanted.begin(), wanted.end(), [](const TWanted& a, const TWanted& b) { return a.At < b.At; });

    std::vector<TEffectiveFile> files(references.size());
    TScratch span;
    for (std::size_t first = 0; first < wanted.size();) {
        // Only the fixed-size entry of each record is wanted, not the file data behind it.
        const TReadRun run = ReadRunFrom(
            first, wanted.size(), [&](std::size_t k) { return wanted[k].At; },
            [&](std::size_t k) { return wanted[k].At + static_cast<std::int64_t>(kFileEntrySize); }, kRecordGap,
            kRecordSpan);
        const std::size_t last = run.End - 1;
        const std::int64_t from = wanted[first].At;
        const auto length = static_cast<std::size_t>(run.To - from);
        char* const bytes = span.Reserve(length);
        ReadExact(bytes, length, from);
        for (std::size_t k = first; k <= last; ++k) {
            const TFileReference& ref = references[wanted[k].Index];
            TEffectiveFile& file = files[wanted[k].Index];
            // Assigns just the TFileEntry part; the name and the indexes are filled in from the
            // point's list and the reference.
            static_cast<TFileEntry&>(file) =
                DecodeFileEntry(reinterpret_cast<const std::uint8_t*>(bytes) + (wanted[k].At - from));
            file.Name = FPoints[ref.PointIndex].FileList[ref.FileIndex];
            file.PointIndex = ref.PointIndex;
            file.FileIndex = ref.FileIndex;
        }
        // Steps by the whole run, so the steps add up to the number of references, the maximum
        // EffectiveList sets.
        if (progress) {
            progress->SetText(files[wanted[first].Index].Name);
            progress->ProgressStep(static_cast<int>(last - first + 1));
        }
        first = last + 1;
    }
    return files;
}

TEffectiveFile TPBF::ResolveReference(const TFileReference& reference) const {
    return ResolveReferences({reference}).front();
}

TStoredData TPBF::StoredData(const TEffectiveFile& file) const {
    // Checks the indexes before DataSizes is read with them. The result refers to this archive,
    // which must outlive it.
    const TPoint& point = StoredPoint(file.PointIndex, file.FileIndex);
    const std::int64_t length = point.DataSizes[file.FileIndex];
    return {*this, RecordOffset(file.PointIndex, file.FileIndex) + kRecordDataAt, length,
            IsPackedData(FCompression, length)};
}

// The buffer must hold FLength bytes; packed data arrives still packed, with its length prefix.
void TStoredData::ReadStoredBytes(void* buffer) const {
    FArchive->ReadStored(buffer, static_cast<std::size_t>(FLength), FAt);
}

void TStoredData::ReadTo(const ByteSink& sink, TProgress* progress) const {
    // Refuses a record that runs past the end of the archive before the sink has received
    // anything.
    if (FAt + FLength > FArchive->ArchiveSize())
        throw StreamReadError();
    std::unique_ptr<TInflater> inflater;
    std::vector<char> piece(static_cast<std::size_t>(std::min<std::int64_t>(FLength, kReadPiece)));
    // The packed form's length prefix comes with the first piece: one read for a small file.
    for (std::int64_t done = 0; done < FLength && !(inflater && inflater->Done());) {
        const auto take = static_cast<std::size_t>(std::min<std::int64_t>(FLength - done, kReadPiece));
        FArchive->ReadStored(piece.data(), take, FAt + done);
        std::size_t skip = 0;
        // True only for the first piece of packed data, which starts with the unpacked length;
        // later pieces are fed whole.
        if (FPacked && !inflater) {
            const auto expected = static_cast<std::int32_t>(LoadLe32(piece.data()));
            if (expected < 0)
                throw DecompressError();
            inflater = std::make_unique<TInflater>(expected);
            skip = kPackedLengthSize;
        }
        if (inflater)
            inflater->Feed(piece.data() + skip, take - skip, sink);
        else
            sink(piece.data(), take);
        done += static_cast<std::int64_t>(take);
        // Progress counts stored bytes, not unpacked ones.
        if (progress) {
            progress->ProgressPart(done, FLength);
            progress->Poll();
        }
    }
    if (inflater)
        inflater->Finish();
}

// A small file's packed form is never much longer than the file.
bool TStoredData::MayTakeWhole(std::int64_t limit) const {
    // For a limit of 800, packed data may take 800 + 100 + 64 = 964 bytes, unpacked data 800.
    const std::int64_t longest = FPacked ? limit + limit / 8 + 64 : limit;
    return FLength >= 0 && FLength <= longest;
}

std::optional<std::string_view> TStoredData::UnpackWhole(std::string_view stored, std::int64_t limit,
                                                         TScratch& out) const {
    // Data stored unpacked is returned as a view of `stored` itself, without applying the limit;
    // otherwise the view lies in `out`. The caller must keep the buffer behind it alive.
    if (!FPacked)
        return stored;
    const auto expected = static_cast<std::int32_t>(LoadLe32(stored.data()));
    if (expected < 0 || expected > limit)
        return std::nullopt;
    const auto size = static_cast<std::size_t>(expected);
    char* content = out.Reserve(size);
    if (!InflateWhole(stored.data() + kPackedLengthSize, stored.size() - kPackedLengthSize, content, size))
        return std::nullopt;
    return std::string_view(content, size);
}

void TPBF::ReadContentTo(const TEffectiveFile& file, const ByteSink& sink, TProgress* progress) const {
    StoredData(file).ReadTo(sink, progress);
}

std::string TPBF::ReadContent(const TEffectiveFile& file) const {
    std::string data;
    ReadContentTo(file, [&data](const char* p, std::size_t n) { data.append(p, n); });
    return data;
}

void TPBF::ExtractFile(const TTargetFile& target, const TEffectiveFile& file, TProgress* progress,
                       const std::string* unpacked) const {
    target.Write(
        [&](const ByteSink& sink) {
            // Content already read goes to the sink in one call, and `progress` is then not used.
            if (unpacked)
                sink(unpacked->data(), unpacked->size());
            else
                ReadContentTo(file, sink, progress);
        },
        file.FileDate, file.Attributes);
}

std::unique_ptr<TEffectiveFile> TPBF::FindStoredFile(int pointIndex, const std::string& name) const {
    const TPoint& point = PointAt(pointIndex);
    // Only the first NewCount names belong to stored records.
    const auto end = point.FileList.begin() + std::min<std::ptrdiff_t>(point.NewCount, point.FileList.size());
    // Names must match exactly. A file the point holds only as a reference is not found and gives
    // null.
    const auto found = std::find(point.FileList.begin(), end, name);
    if (found == end)
        return nullptr;
    const TStringList& names = point.FileList;
    const auto index = static_cast<std::uint16_t>(found - names.begin());
    return std::make_unique<TEffectiveFile>(ResolveReference({static_cast<std::uint16_t>(pointIndex), index}));
}

void SaveDataToFile(const std::string& fileName, const std::string& data, double fileDate, std::int32_t attributes) {
    const std::string folder = FolderPart(fileName);
    // A bare file name has no folder part and is written to the current directory.
    UniqueFd dir = OpenTargetFolder(folder.empty() ? "." : folder, {});
    const std::string name = FileNamePart(fileName);
    WriteFileInFolder(
        dir.get(), name, fileName, [&](const ByteSink& sink) { sink(data.data(), data.size()); }, fileDate, attributes,
        StatInFolder(dir.get(), name));
}

} // namespace vk
