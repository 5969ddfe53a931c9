#pragma once

#include "cli/args.h"

#include <string>
#include <vector>

namespace vk::cli {

// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;    // what failed and why is on standard error
inline constexpr int kExitUsage = 2;      // a mistake in the command line
inline constexpr int kExitUnreadable = 3; // backup: done, but files could not be read

// What --help and the manual page say about the tool as a whole.
inline constexpr const char* kPurpose = "Keeps versioned backups of a project folder in a .pbf archive.";
inline constexpr const char* kNamesNote =
    "NAME is a file's path below the project folder, written with / or \\. Listings print a\n"
    "name holding a backslash, a double quote or a control character in double quotes,\n"
    "with C escapes (\\\\, \\\", \\n, \\t, \\ooo).";
inline constexpr const char* kArgumentsNote =
    "Options and arguments may come in any order; an option's value is the next word whatever it\n"
    "is, and -- ends the options.";

struct TExitCode {
    int Code;
    const char* Meaning; // lines after the first are indented below it
};
const std::vector<TExitCode>& ExitCodes();
// "Exit codes:" and one line per code, as --help ends.
std::string ExitCodesText();

// One command of vorkeep-cli. `Run` receives the words after the command name, already read by
// `Syntax`, and returns the exit code; errors are thrown (vk::Error for the engine's texts,
// UsageError for bad words).
struct TCommand {
    const char* Name;
    TSyntax Syntax;      // its arguments and options, the words after the command name
    const char* Summary; // one line
    const char* Details; // shown by --help below the usage
    int (*Run)(const TArgs& args);
};

int RunCreate(const TArgs& args);
int RunInfo(const TArgs& args);
int RunPoints(const TArgs& args);
int RunFiles(const TArgs& args);
int RunBackup(const TArgs& args);
int RunRestore(const TArgs& args);
int RunCat(const TArgs& args);
int RunHistory(const TArgs& args);
int RunDeleteLast(const TArgs& args);
int RunShrink(const TArgs& args);
int RunCheck(const TArgs& args);
inline constexpr const char* kCheckDetails =
    "Checks the layout without changing the archive: block sizes against their contents and the file,\n"
    "name lists against counts, references to older stored records, stored sizes, unique names, the\n"
    "ToDo section, the used size against the file size. Names a restore would refuse or cannot create\n"
    "(leaving the target folder, a file where other files' folder goes, a part over 255 bytes) are\n"
    "notes: the other files restore. A journal left by an interrupted\n"
    "change is rolled back first, as every reader does, unless a program is writing the archive or it\n"
    "cannot be written; then it is reported and the archive is checked as it will be after the\n"
    "rollback. --read-data also unpacks every stored file and compares its size and MD5 digest.\n"
    "Prints one line per finding (damage or note).";
int RunCompare(const TArgs& args);
int RunFind(const TArgs& args);
inline constexpr const char* kFindDetails =
    "PATTERN is plain text found anywhere in a file's relative name, or a wildcard (* and ?) that the\n"
    "whole file name or the whole relative name must match; letter case does not count. Prints one line\n"
    "per version a restore point stored (new or changed): rpid, version, file date, size, name; and\n"
    "\"deleted\" with the restore point's date where a file is gone. Lines are grouped by file. With\n"
    "--point, the matching files of that restore point with the rpid that stores each one.";
int RunGrep(const TArgs& args);
inline constexpr const char* kGrepDetails =
    "Searches the newest restore point, restore point P, or with --all every stored version of every\n"
    "file, each distinct content once, and prints what it finds as it goes. REGEX is a POSIX extended\n"
    "regular expression matched line by line, byte by byte; no match takes a line break, whatever the\n"
    "expression ([[:space:]], \\s and \\n included). Also known: \\s \\S \\w \\W \\d \\D \\b \\B \\< \\>.\n"
    "Back-references (\\1) are refused: the search never backtracks, so no expression can make it\n"
    "hang. Prints rpid:name:line:text (with --all, the rpid that stores the version), or\n"
    "rpid:name: binary file matches for a file holding zero bytes. --name (repeatable) searches only\n"
    "files whose name or relative name matches MASK, as find's PATTERN. Exits 0 when a line matched,\n"
    "1 when none did, 2 when REGEX is bad (wrong syntax, a back-reference, too big).";
int RunExportHistory(const TArgs& args);
int RunSchedule(const TArgs& args);
inline constexpr const char* kScheduleDetails =
    "Writes a systemd user timer and service under $XDG_CONFIG_HOME/systemd/user that run\n"
    "\"vorkeep-cli backup ARCHIVE --description 'Scheduled backup'\": hourly on the hour, daily at\n"
    "--at (default 00:00) or weekly on Monday at --at. A run missed while the computer was off\n"
    "happens after it starts. The timer is enabled at once when the systemd user manager answers;\n"
    "otherwise the commands that enable it are shown. \"off\" disables and removes the timer;\n"
    "--list shows every scheduled archive. An archive or program path that is not UTF-8 is refused:\n"
    "systemd reads unit files as UTF-8 only.";
int RunMount(const TArgs& args);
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
