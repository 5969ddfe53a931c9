/*
 * Stores a new restore point and reports what became of the files. The version and description are
 * settled before Backup runs, so a malformed version stops the command before anything is stored.
 * The report goes to standard output as sorted rows; unreadable files are then repeated on
 * standard error with their reasons and decide the exit code, even when a point was stored.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "support/errors.h"
#include "support/stored_text.h"

#include <algorithm>
#include <cstdio>

namespace vk::cli {

namespace {

// Status is not owned, so it must point to text that outlives the row, as the string literals used
// here do.
struct TReportRow {
    std::string Name;
    const char* Status;
    std::string Kind; // of a skipped special file
};

void PrintRows(std::vector<TReportRow>& rows) {
    // Reorders the caller's rows by unescaped name. Rows with equal names keep the order they were
    // added in.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    for (const TReportRow& row : rows)
        std::printf("%-5s  %s%s%s%s\n", row.Status, QuotedName(row.Name).c_str(), row.Kind.empty() ? "" : " (",
                    row.Kind.c_str(), row.Kind.empty() ? "" : ")");
}

// FIFOs, sockets and devices: listed, never errors.
void AddSkipped(const TBackupReport& report, std::vector<TReportRow>& rows) {
    for (const TSkippedFile& file : report.Skipped)
        rows.push_back({file.Path, "skipped", file.Kind});
}

// The backup report: every unreadable, skipped and stored file sorted by name, then the summary.
void PrintReport(const TBackupReport& report) {
    std::vector<TReportRow> rows;
    for (const TLeftOutFile& file : report.Unreadable)
        rows.push_back({file.Path, "error", {}});
    for (const std::string& name : report.StoredFiles)
        rows.push_back({ShownName(name), "ok", {}});
    AddSkipped(report, rows);
    PrintRows(rows);
    std::printf("%zu files successfully copied, %zu errors!\n", report.StoredFiles.size(), report.Unreadable.size());
}

} // namespace

int RunBackup(const TArgs& args) {
    auto pbf = OpenArchive(args.Positional()[0], TAccess::Write, true);
    const TVersion version = args.Has("--version") ? ParseVersion(args.Value("--version")) : ProposedVersion(*pbf);
    UseTerminalProgress(*pbf);
    // Stored as the Backup dialog stores it, so the history page breaks its lines.
    const std::string description = MemoTextToStored(args.Value("--description"));
    const TBackupReport report = pbf->Backup(version, description, false);
    // Finding nothing new does not hide problems: skipped files are listed here, and unreadable
    // ones still reach the loop below.
    if (report.Result == TBackupResult::NothingNew) {
        std::printf("No new files.\n");
        std::vector<TReportRow> skipped;
        AddSkipped(report, skipped);
        PrintRows(skipped);
    } else {
        PrintReport(report);
        // Points are numbered from zero, so the newest one's number is the count less one.
        std::printf("Restore point %d, version %s.\n", pbf->PointCount() - 1, VersionText(version).c_str());
    }
    // Pushes the buffered report out before the errors, which keeps them in order when both
    // streams go to the same place.
    std::fflush(stdout);
    for (const TLeftOutFile& file : report.Unreadable)
        std::fprintf(stderr, "vorkeep-cli backup: cannot back up %s%s%s\n", QuotedName(file.Path, true).c_str(),
                     file.Reason.empty() ? "" : ": ", file.Reason.c_str());
    return report.Unreadable.empty() ? kExitOk : kExitUnreadable;
}

} // namespace vk::cli
