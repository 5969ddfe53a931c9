// vorkeep-cli: the archive engine for scripts and cron.

#include "cli/commands.h"
#include "support/errors.h"
#include "support/heap_tuning.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace vk::cli {

namespace {

void PrintOverview(std::FILE* out) {
    std::fprintf(out, "Usage: vorkeep-cli COMMAND [ARGUMENTS]\n\n%s\n%s\n%s\n\nCommands:\n", kPurpose, kNamesNote,
                 kArgumentsNote);
    // Names are padded to 15 columns to line up the summaries; a longer name would push its own
    // summary to the right.
    for (const TCommand& command : Commands())
        std::fprintf(out, "  %-15s %s\n", command.Name, command.Summary);
    std::fprintf(out, "\nRun \"vorkeep-cli COMMAND --help\" for the arguments of a command.\n\n%s",
                 ExitCodesText().c_str());
}

void PrintUsage(std::FILE* out, const TCommand& command) {
    std::fprintf(out, "Usage: vorkeep-cli %s %s\n", command.Name, SyntaxText(command.Syntax).c_str());
    // The stream decides the length. Help that was asked for goes to stdout in full, while after a
    // usage error only the syntax line follows the message on stderr.
    if (out == stdout) {
        std::string summary = command.Summary;
        // toupper is defined only for unsigned char values and EOF, hence the cast. The summary
        // must not be empty.
        summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
        std::fprintf(out, "\n%s.\n", summary.c_str());
        if (*command.Details)
            std::fprintf(out, "%s\n", command.Details);
        std::fprintf(out, "\n%s", ExitCodesText().c_str());
    }
}

} // namespace

} // namespace vk::cli

int main(int argc, char** argv) {
    vk::TuneHeap();
    using namespace vk::cli;
    std::vector<std::string> words(argv + 1, argv + argc);
    // A bare call counts as a usage error, with the overview on stderr and kExitUsage. Asking for
    // help prints the same text to stdout and succeeds.
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        PrintOverview(words.empty() ? stderr : stdout);
        return words.empty() ? kExitUsage : kExitOk;
    }
    const TCommand* command = FindCommand(words[0]);
    if (!command) {
        std::fprintf(stderr, "vorkeep-cli: unknown command \"%s\"\n\n", words[0].c_str());
        PrintOverview(stderr);
        return kExitUsage;
    }
    words.erase(words.begin());
    // TArgs is built inside the try block, so what it throws is handled like an exception from the
    // command itself. The handler for std::exception must stay last, since the first one that
    // matches wins.
    try {
        return command->Run(TArgs(words, command->Syntax));
    } catch (const HelpRequest&) {
        PrintUsage(stdout, *command);
        return kExitOk;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "vorkeep-cli %s: %s\n", command->Name, e.what());
        PrintUsage(stderr, *command);
        return kExitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vorkeep-cli %s: %s\n", command->Name, e.what());
        return kExitFailure;
    }
}
