// A backup: the scan (archive/backup_scan.h), the limits of the new block, then one change of the
// archive (TPBF::Update) whose block the block writer (archive/block_writer.h) streams.

#include "archive/backup_scan.h"
#include "archive/block_writer.h"
#include "archive/pbf.h"
#include "support/daycount.h"
#include "support/errors.h"
#include "support/stored_text.h"

namespace vk {

namespace {

// Backup calls this before it narrows the same counts and lengths to the 16-bit and 32-bit header
// fields; without these checks an oversized count would be cut silently.
void CheckLimits(const TPBF& pbf, const TBackupScan& scan, const TPoint& point, std::size_t packedDescriptionLength,
                 std::size_t packedListLength) {
    if (scan.FilesToBackup.size() > kMaxFilesPerPoint || scan.References.size() > kMaxFilesPerPoint)
        throw Error("A restore point cannot hold more than 65535 new or 65535 unchanged files; nothing was "
                    "written. Exclude some files or folders.");
    // An archive with 65534 restore points still takes one more, which gets index 65534; with
    // 65535 it is refused. Point indexes are handled as 16-bit numbers in references.
    if (pbf.PointCount() >= UINT16_MAX)
        throw Error("The archive cannot hold more than 65535 restore points.");
    if (packedDescriptionLength > kMaxShortLength ||
        static_cast<std::int64_t>(point.Description.size()) > kMaxDescriptionLength)
        throw Error("The description is too long to be stored.");
    // What a reader would take for damage is never written.
    std::int64_t names = 0;
    for (const std::string& name : point.FileList)
        names += static_cast<std::int64_t>(name.size()) + kListLineBreakLength;
    if (names > MaxNameListLength(static_cast<std::int64_t>(point.FileList.size())))
        throw Error("The names of the files are too long to be stored; nothing was written.");
    // Unpacked, the size of the new block is known now: refuse before writing anything.
    if (pbf.Compression() == kCompressionNone) {
        // This header is filled only to work out the block's size and is then dropped. It works
        // without compression because each record's data size is the scanned file size; packed
        // sizes are not known at this stage.
        TPointHeader planned;
        planned.NewCount = static_cast<std::uint16_t>(scan.FilesToBackup.size());
        planned.RefCount = static_cast<std::uint16_t>(scan.References.size());
        planned.DescriptionLength = static_cast<std::uint16_t>(packedDescriptionLength);
        planned.ListLength = static_cast<std::int32_t>(packedListLength);
        std::vector<std::int32_t> sizes;
        sizes.reserve(scan.FilesToBackup.size());
        for (const TFileToBackup& file : scan.FilesToBackup)
            sizes.push_back(file.Size);
        if (pbf.DataSize() + BlockContentSize(planned, sizes) > kMaxArchiveSize)
            throw Error(kArchiveTooLarge);
    }
}

} // namespace

TBackupReport TPBF::Backup(const TVersion& version, const std::string& description, bool quiet) {
    if (!FStream)
        throw Error("The archive is not open.");
    TBackupScan scan;
    TWorkPool pool; // declared after the scan: its tasks read the scan's sources until it is let go of
    // Without restore points the index is -1, which EffectiveList accepts and answers with an
    // empty list.
    const TEffectiveList newest = EffectiveList(PointCount() - 1, quiet);
    scan = ScanForBackup(*this, newest, pool, quiet);
    TBackupReport report;
    report.Unreadable = scan.Unreadable;
    report.Skipped = scan.Skipped;
    // Having nothing to store is not enough to stop. With 10 files in the newest list and Found at
    // 9, a new point is still written, holding references alone.
    if (scan.FilesToBackup.empty() && scan.Found == static_cast<int>(newest.size()))
        return report;

    const auto progress = NewProgress("Backuping files...", quiet);
    progress->ProgressSetMax(static_cast<int>(scan.FilesToBackup.size()));
    TArchiveState next = CurrentState();
    // This reference points into `next`, so it must not be used after `next` is moved into Update;
    // the block writer gets the point as `block` instead.
    TPoint& point = next.NewPoint.emplace();
    point.Description = description;
    for (const TFileToBackup& file : scan.FilesToBackup)
        point.FileList.push_back(file.Name);
    const std::string packedDescription = PackString(description);
    const std::string packedList = PackString(ListText(point.FileList));
    CheckLimits(*this, scan, point, packedDescription.size(), packedList.size());
    point.Date = NowDayCount();
    point.Version = version;
    point.NewCount = static_cast<std::uint16_t>(scan.FilesToBackup.size());
    point.RefCount = static_cast<std::uint16_t>(scan.References.size());
    point.DescriptionLength = static_cast<std::uint16_t>(packedDescription.size());
    point.ListLength = static_cast<std::int32_t>(packedList.size());
    point.ListedNames = point.FileList.size();
    // LocateRecords reads one size for each of the NewCount records, so the table gets its full
    // length here, with zeros as placeholders.
    point.DataSizes.assign(point.NewCount, 0);

    TBlockWriter writer(pool, *progress, HasFlag(pfCompareByHash), FCompression);
    // The callback holds the packed texts, the scan and the report by reference, so they must
    // outlive the Update call.
    Update(std::move(next), [&](TPoint& block, const TWriteAt& writeAt) {
        writer.Write(block, writeAt, packedDescription, packedList, scan, report.StoredFiles, report.Unreadable);
    });
    // Reached only when Update has returned; if it throws, the caller gets the exception and no
    // report.
    report.Result = TBackupResult::Written;
    return report;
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
