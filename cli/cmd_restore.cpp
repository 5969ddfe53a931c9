/*
 * Restores files of one restore point into a folder. The point's file list is narrowed by the
 * NAMEs and then, with --no-paths, to one file per bare name; RestoreFiles writes what is left and
 * reports each decision to a counter. Failures are collected while the run goes on, and any
 * failure makes the exit code kExitFailure.
 */
#include "archive/overwrite.h"
#include "archive/restore_run.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/terminal_progress.h"
#include "support/errors.h"
#include "support/paths.h"
#include "support/stored_text.h"

#include <cstdio>
#include <map>
#include <unistd.h>

namespace vk::cli {

namespace {

// --overwrite's value, one that its declaration allows.
TOverwriteChoice OverwriteChoice(const std::string& mode) {
    if (mode == "overwrite")
        return TOverwriteChoice::OverwriteAll;
    // Whatever is neither "overwrite" nor "newer" ends as SkipAll, the choice that leaves existing
    // files alone.
    return mode == "newer" ? TOverwriteChoice::OnlyNewer : TOverwriteChoice::SkipAll;
}

// The files the NAMEs stand for: the file of that name, or every file below the folder of that name.
std::vector<TEffectiveFile> Selection(const TEffectiveList& list, const std::vector<std::string>& names) {
    // Marks the list entries already selected, so that overlapping NAMEs such as a folder and a
    // file in it select the file once. The result follows the order of the NAMEs, and the list's
    // order within each.
    std::vector<bool> taken(list.size());
    std::vector<TEffectiveFile> selected;
    for (const std::string& name : names) {
        std::string stored = ToStoredName(name);
        // Separators at the end are cut so that a folder may be typed with or without them. A NAME
        // that becomes empty matches nothing and ends in the error below.
        while (!stored.empty() && stored.back() == kStoredSeparator)
            stored.pop_back();
        // The separator keeps the prefix test on whole folder names: "src" takes what lies below
        // src, but not below src2.
        const std::string folder = stored + kStoredSeparator;
        bool found = false;
        for (std::size_t i = 0; i < taken.size(); ++i) {
            const TEffectiveFile& file = list[i];
            if (!stored.empty() && (file.Name == stored || file.Name.rfind(folder, 0) == 0)) {
                // Set even for a file taken earlier; otherwise a NAME covered by a previous one
                // would be reported as unknown.
                found = true;
                if (!taken[i])
                    selected.push_back(file);
                taken[i] = true;
            }
        }
        if (!found)
            throw Error(QuotedName(name, true) + " is neither a file nor a folder of restore point " +
                        std::to_string(list.Point()) + ".");
    }
    return selected;
}

// Without paths every file goes straight into the target: of files with the same name only the
// first is restored; the others are named and counted as skipped.
std::vector<TEffectiveFile> FirstOfEachName(const std::vector<TEffectiveFile>& files, int& skipped) {
    std::vector<TEffectiveFile> first;
    std::map<std::string, std::string> firstWithName;
    for (const TEffectiveFile& file : files) {
        const std::string name = FileNamePart(ShownName(file.Name));
        // emplace leaves an existing entry as it is, so it->second is the full name of the file
        // that came first, which the message needs.
        const auto [it, added] = firstWithName.emplace(name, file.Name);
        if (added) {
            first.push_back(file);
            continue;
        }
        std::fprintf(stderr, "vorkeep-cli restore: skipped %s: %s has the same name and came first\n",
                     QuotedName(ShownName(file.Name), true).c_str(), QuotedName(ShownName(it->second), true).c_str());
        ++skipped;
    }
    return first;
}

} // namespace

int RunRestore(const TArgs& args) {
    const TRestoreOptions options{!args.Flag("--no-paths"), OverwriteChoice(args.Value("--overwrite", "skip"))};
    auto pbf = OpenArchive(args.Positional()[0], TAccess::Read);
    const int point = ParsePointIndex(args.Positional()[1], *pbf);
    // Has to live as long as files, which may point into it.
    const TEffectiveList list = pbf->EffectiveList(point, true);
    // The point's own list unless NAMEs or --no-paths narrow it.
    const std::vector<TEffectiveFile>* files = &list.Files();
    std::vector<TEffectiveFile> narrowed;
    if (args.Positional().size() > 2) {
        narrowed = Selection(list, {args.Positional().begin() + 2, args.Positional().end()});
        files = &narrowed;
    }
    const std::string root = AbsoluteFolder(args.Value("--to"));

    std::unique_ptr<TProgress> progress = std::make_unique<TProgress>();
    if (::isatty(STDERR_FILENO))
        progress = std::make_unique<TTerminalProgress>();
    progress->SetCaption("Restoring selected project files...");
    progress->ProgressSetMax(static_cast<int>(files->size()));
    progress->Show();

    int restored = 0, skipped = 0;
    if (!options.KeepPaths) {
        // files may point at narrowed itself. The function fills a vector of its own and the
        // assignment happens after it returns, so the input is not overwritten while it is read.
        narrowed = FirstOfEachName(*files, skipped);
        files = &narrowed;
    }
    const TRestoreOutcome outcome = RestoreFiles(
        *pbf, *files, root, options, *progress, nullptr, nullptr,
        [&](std::size_t, TOverwriteAction action) { ++(action == TOverwriteAction::Write ? restored : skipped); });
    // The progress display is destroyed before the summary is printed, so it cannot write over it.
    progress.reset();
    std::printf("%d files restored, %d skipped", restored, skipped);
    if (!outcome.Failures.empty())
        std::printf(", %zu failed", outcome.Failures.size());
    std::printf(".\n");
    // Standard output may be buffered; flushing keeps the summary ahead of the failures on
    // standard error when both go to the same place.
    std::fflush(stdout);
    // Listed at the end, where a long run's last lines show them.
    for (const TRestoreFailure& failure : outcome.Failures)
        std::fprintf(stderr, "vorkeep-cli restore: cannot restore %s (stored in restore point %d): %s\n",
                     QuotedName(ShownName(failure.Name), true).c_str(), failure.PointIndex, failure.Reason.c_str());
    return outcome.Failures.empty() ? kExitOk : kExitFailure;
}

} // namespace vk::cli
