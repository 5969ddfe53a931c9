// vorkeep-cli: the archive engine for scripts and cron.

#include "cli/commands.h"
#include "support/errors.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace vk::cli {

const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> commands = {
        {"create",
         "ARCHIVE --name NAME --folder DIR [--description TEXT] [--compare hash|date] [--compression zlib|none] "
         "[--mask MASK]... [--exclude-folder REL]...",
         "create a new project backup file",
         "Compares files by MD5 digest (hash, the default) or by size and date (date); packs with zlib (the\n"
         "default) or stores files unpacked (none). --mask excludes file names (wildcards * and ?);\n"
         "--exclude-folder excludes a folder of the project by its relative name. An existing file is not\n"
         "replaced.",
         RunCreate},
        {"info", "ARCHIVE [--json]", "show the project's properties and sizes", "", RunInfo},
        {"points", "ARCHIVE [--json]", "list the restore points, newest first",
         "Columns: rpid, date, size in kb, files (new), version, first line of the description.", RunPoints},
        {"files", "ARCHIVE [POINT] [--json]", "list the files of a restore point (default: the newest)",
         "Columns: name, size in bytes, date, rpid of the restore point that stores the content.", RunFiles},
        {"backup", "ARCHIVE [--version A.B.C.D] [--description TEXT]", "back the project folder up",
         "Without --version the newest version with the build raised by one is used. Prints the stored and\n"
         "unreadable files and a summary, or \"No new files.\" when nothing changed. Files that could not be\n"
         "read are also named on standard error, with the system's reason where it gave one, and the exit\n"
         "code is then 3.",
         RunBackup},
        {"restore", "ARCHIVE POINT --to DIR [--no-paths] [--overwrite skip|overwrite|newer] [NAME...]",
         "restore files of a restore point into a folder",
         "Without NAME every file of the restore point is restored; a NAME that is a folder stands for every\n"
         "file below it. Existing files are skipped (skip, the default), replaced (overwrite) or replaced when\n"
         "the stored copy is newer (newer). --no-paths writes every file directly into DIR; of files with the\n"
         "same name only the first is restored, the others are named on standard error and counted as skipped.",
         RunRestore},
        {"cat", "ARCHIVE POINT NAME", "write a file as it stands in a restore point to standard output", "", RunCat},
        {"history", "ARCHIVE NAME [--json]", "list the restore points that store a file", "", RunHistory},
        {"find", "ARCHIVE PATTERN [--point P] [--json]", "list every stored version of the files a pattern names",
         kFindDetails, RunFind},
        {"grep", "ARCHIVE REGEX [--point P | --all] [--name MASK]...", "search the stored contents for a regex",
         kGrepDetails, RunGrep},
        {"compare", "ARCHIVE NAME POINT1 [POINT2]", "compare two versions of a file line by line",
         "Takes the version stored in POINT1 (the newest restore point at or before it that stores NAME, as\n"
         "the file history viewer does) and that of POINT2, or the current file in the project folder when\n"
         "POINT2 is left out. Prints the merged lines, each after its mark: two blanks (in both), \"- \" (only\n"
         "in the first) or \"+ \" (only in the second).",
         RunCompare},
        {"export-history", "ARCHIVE FILE", "write the project's version history as an HTML page",
         "One box per restore point that has a description, newest first. FILE is replaced.", RunExportHistory},
        {"delete-last", "ARCHIVE", "delete the newest restore point", "", RunDeleteLast},
        {"shrink", "ARCHIVE", "cut the unused bytes off the end of the archive file", "", RunShrink},
        {"check", "ARCHIVE [--read-data] [--json]", "verify the archive (exit 0 only when it is sound)", kCheckDetails,
         RunCheck},
        {"schedule", "ARCHIVE hourly|daily|weekly [--at HH:MM] | ARCHIVE off | --list",
         "back an archive up on a schedule (systemd user timer)", kScheduleDetails, RunSchedule},
        {"mount", "ARCHIVE DIR [--background]", "browse the restore points as folders (FUSE)", kMountDetails, RunMount},
    };
    return commands;
}

const TCommand* FindCommand(const std::string& name) {
    for (const TCommand& command : Commands())
        if (name == command.Name)
            return &command;
    return nullptr;
}

namespace {

void PrintOverview(std::FILE* out) {
    std::fprintf(out, "Usage: vorkeep-cli COMMAND [ARGUMENTS]\n\n"
                      "Keeps versioned backups of a project folder in a .pbf archive.\n"
                      "NAME is a file's path below the project folder, written with / or \\. Listings print a\n"
                      "name holding a backslash, a double quote or a control character in double quotes,\n"
                      "with C escapes (\\\\, \\\", \\n, \\t, \\ooo).\n\n"
                      "Commands:\n");
    for (const TCommand& command : Commands())
        std::fprintf(out, "  %-15s %s\n", command.Name, command.Summary);
    std::fprintf(out, "\nRun \"vorkeep-cli COMMAND --help\" for the arguments of a command.\n\n%s", kExitCodes);
}

void PrintUsage(std::FILE* out, const TCommand& command) {
    std::fprintf(out, "Usage: vorkeep-cli %s %s\n", command.Name, command.Usage);
    if (out == stdout) {
        std::string summary = command.Summary;
        summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
        std::fprintf(out, "\n%s.\n", summary.c_str());
        if (*command.Details)
            std::fprintf(out, "%s\n", command.Details);
        std::fprintf(out, "\n%s", kExitCodes);
    }
}

} // namespace

} // namespace vk::cli

int main(int argc, char** argv) {
    using namespace vk::cli;
    std::vector<std::string> words(argv + 1, argv + argc);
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
    try {
        return command->Run(words);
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
