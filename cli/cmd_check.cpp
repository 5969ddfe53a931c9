/*
 * Checks an archive and prints the findings as JSON or text, with an exit code that tells sound
 * from damaged. The path goes straight to CheckArchive rather than through OpenArchive, so damage
 * can be reported as findings.
 */
#include "archive/check.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/terminal_progress.h"
#include "support/errors.h"

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace vk::cli {

int RunCheck(const TArgs& args) {
    // A missing archive is not a damaged one.
    if (const std::string problem = ArchiveFileProblem(args.Positional()[0]); !problem.empty())
        throw Error(problem);
    // The base object stands in when there is no terminal, so the calls below need no null test.
    std::unique_ptr<TProgress> progress = std::make_unique<TProgress>();
    if (::isatty(STDERR_FILENO))
        progress = std::make_unique<TTerminalProgress>();
    progress->SetCaption("Checking the archive...");
    progress->Show();
    const std::vector<TFinding> findings =
        CheckArchive(args.Positional()[0], args.Flag("--read-data"), PosixFileSystem(), progress.get());
    // Ends the progress display before any result is printed.
    progress.reset();
    if (args.Flag("--json")) {
        PrintJson(CheckJson(findings));
        return IsSound(findings) ? 0 : 1;
    }
    int damage = 0;
    for (const TFinding& finding : findings) {
        const std::string text =
            FindingText(finding, [](const std::string& name) { return QuotedName(ShownName(name), true); });
        std::printf("%s: %s\n", finding.Damage ? "damage" : "note", text.c_str());
        // Notes are printed but not counted: one damage and two notes end as "1 problem found".
        damage += finding.Damage ? 1 : 0;
    }
    if (damage == 0) {
        std::printf("The archive is sound.\n");
        return kExitOk;
    }
    std::printf("The archive is damaged: %d problem%s found.\n", damage, damage == 1 ? "" : "s");
    return kExitFailure;
}

} // namespace vk::cli
