#include "archive/overwrite.h"
#include "archive/restore_file.h"
#include "archive/restore_run.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/terminal_progress.h"
#include "support/errors.h"
#include "support/kfiles.h"

#include <cstdio>
#include <unistd.h>

namespace vk::cli {

namespace {

int OverwriteChoice(const std::string& mode) {
    if (mode == "skip")
        return ocSkipAll;
    if (mode == "overwrite")
        return ocOverwriteAll;
    if (mode == "newer")
        return ocOnlyNewer;
    throw UsageError("--overwrite takes skip, overwrite or newer");
}

std::vector<TEffectiveFile> Selection(const TPBF& pbf, int point, const std::vector<std::string>& names) {
    if (names.empty())
        return pbf.EffectiveFiles();
    std::vector<TEffectiveFile> selected;
    for (const std::string& name : names) {
        const std::string stored = ToStoredName(name);
        bool found = false;
        for (const TEffectiveFile& file : pbf.EffectiveFiles())
            if (file.Name == stored) {
                selected.push_back(file);
                found = true;
                break;
            }
        if (!found)
            throw Error("\"" + name + "\" is not in restore point " + std::to_string(point) + ".");
    }
    return selected;
}

} // namespace

int RunRestore(const std::vector<std::string>& words) {
    const TArgs args(words, {"--to", "--overwrite"}, {"--no-paths"});
    args.ExpectPositional(2, SIZE_MAX);
    if (!args.Has("--to"))
        throw UsageError("--to is required");
    const int choice = OverwriteChoice(args.Value("--overwrite", "skip"));
    const bool keepPaths = !args.Flag("--no-paths");
    auto pbf = OpenArchive(args.Positional()[0], TAccess::Read);
    const int point = ParsePointIndex(args.Positional()[1], *pbf);
    pbf->BuildEffectiveList(point, true);
    const std::vector<TEffectiveFile> files =
        Selection(*pbf, point, {args.Positional().begin() + 2, args.Positional().end()});
    const std::string root = AbsoluteFolder(args.Value("--to"));

    std::unique_ptr<TProgress> progress = std::make_unique<TProgress>();
    if (::isatty(STDERR_FILENO))
        progress = std::make_unique<TTerminalProgress>();
    progress->SetCaption("Restoring selected project files...");
    progress->ProgressSetMax(static_cast<int>(files.size()));
    progress->Show();

    // Names that would leave the target are refused one by one; the rest are restored.
    std::vector<TEffectiveFile> safe;
    int refused = 0;
    for (const TEffectiveFile& file : files) {
        try {
            SafeNameComponents(file.Name);
            safe.push_back(file);
        } catch (const Error& e) {
            std::fprintf(stderr, "vorkeep-cli restore: %s\n", e.what());
            ++refused;
        }
    }
    int restored = 0, skipped = 0;
    RestoreFiles(
        *pbf, safe, root, keepPaths, *progress,
        [choice](const TOverwriteQuestion&, int) {
            return TOverwriteAnswer{choice, true};
        },
        nullptr,
        [&](std::size_t, TOverwriteAction action) { ++(action == TOverwriteAction::Write ? restored : skipped); });
    progress.reset();
    std::printf("%d files restored, %d skipped", restored, skipped);
    if (refused > 0)
        std::printf(", %d refused", refused);
    std::printf(".\n");
    return refused > 0 ? 1 : 0;
}

} // namespace vk::cli
