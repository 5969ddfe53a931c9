#pragma once

#include "cli/args.h"

#include <string>
#include <vector>

namespace vk::cli {

// One command of vorkeep-cli. `Run` receives the words after the command name and returns the
// exit code; errors are thrown (vk::Error for the engine's texts, UsageError for bad words).
struct TCommand {
    const char* Name;
    const char* Usage;   // the words after the command name
    const char* Summary; // one line
    const char* Details; // shown by --help below the usage
    int (*Run)(const std::vector<std::string>& words);
};

int RunCreate(const std::vector<std::string>& words);
int RunInfo(const std::vector<std::string>& words);
int RunPoints(const std::vector<std::string>& words);
int RunFiles(const std::vector<std::string>& words);
int RunBackup(const std::vector<std::string>& words);
int RunRestore(const std::vector<std::string>& words);
int RunCat(const std::vector<std::string>& words);
int RunHistory(const std::vector<std::string>& words);
int RunDeleteLast(const std::vector<std::string>& words);
int RunShrink(const std::vector<std::string>& words);
int RunCheck(const std::vector<std::string>& words);
inline constexpr const char* kCheckDetails =
    "Checks the layout without changing the archive: block sizes against their contents and the file,\n"
    "name lists against counts, references to older stored records, stored sizes, unique and safe\n"
    "names, the ToDo section, the used size against the file size, a journal left by an interrupted\n"
    "change. --read-data also unpacks every stored file and compares its size and MD5 digest.\n"
    "Prints one line per finding (damage or note).";
int RunCompare(const std::vector<std::string>& words);
int RunExportHistory(const std::vector<std::string>& words);
int RunMount(const std::vector<std::string>& words);
inline constexpr const char* kMountDetails =
    "Shows every restore point as a read-only folder below DIR, named by its number and version\n"
    "(\"0007 1.2.0.31\"), and a link \"latest\" to the newest; the files carry their stored sizes, dates and\n"
    "modes, and are unpacked only when read. Runs until \"fusermount3 -u DIR\" or Ctrl+C; --background\n"
    "returns once the folders are there. The archive is only read, so backups can go on meanwhile;\n"
    "restore points made after the mount show at the next mount.";

// Every command, in the order --help lists them.
const std::vector<TCommand>& Commands();
const TCommand* FindCommand(const std::string& name);

} // namespace vk::cli
