// The command table: what each command is called, what it takes (its syntax: arguments and
// options, from which the parser, --help and the manual page are made), what --help and the
// manual page say about it.

#include "cli/commands.h"

namespace vk::cli {

const std::vector<TCommand>& Commands() {
    // Built on the first call, so it does not depend on the order in which other globals are
    // initialised. The Run functions lean on the syntax: RunGrep reads Positional()[1] without
    // counting the words, and RunRestore reads --to without asking whether it was given. Turning
    // an Arg into an OptionalArg, or a Required into a Value, therefore calls for a new test
    // there. A word added to the --overwrite choices would act as skip until OverwriteChoice knows
    // it. In schedule, "off" arrives as the second argument, and --list is handled before any
    // argument is read.
    static const std::vector<TCommand> commands = {
        {"create",
         {Arg("ARCHIVE"), Required("--name", "NAME"), Required("--folder", "DIR"), Value("--description", "TEXT"),
          Choice("--compare", "hash|date"), Choice("--compression", "zlib|none"), Repeated("--mask", "MASK"),
          Repeated("--exclude-folder", "REL")},
         "create a new project backup file",
         "Compares files by MD5 digest (hash, the default) or by size and date (date); packs with zlib (the\n"
         "default) or stores files unpacked (none). --mask excludes file names (wildcards * and ?);\n"
         "--exclude-folder excludes a folder of the project by its relative name. An existing file is not\n"
         "replaced.",
         RunCreate},
        {"info", {Arg("ARCHIVE"), Flag("--json")}, "show the project's properties and sizes", "", RunInfo},
        {"points",
         {Arg("ARCHIVE"), Flag("--json")},
         "list the restore points, newest first",
         "Columns: rpid, date, size in kb, files (new), version, first line of the description.",
         RunPoints},
        {"files",
         {Arg("ARCHIVE"), OptionalArg("POINT"), Flag("--json")},
         "list the files of a restore point (default: the newest)",
         "Columns: name, size in bytes, date, rpid of the restore point that stores the content.",
         RunFiles},
        {"backup",
         {Arg("ARCHIVE"), Value("--version", "A.B.C.D"), Value("--description", "TEXT")},
         "back the project folder up",
         "Without --version the newest version with the build raised by one is used. Prints the stored and\n"
         "unreadable files and a summary, or \"No new files.\" when nothing changed. Symbolic links are stored\n"
         "as links; FIFOs, sockets and devices are never opened and are listed as skipped, with their kind,\n"
         "which is no error. Files that could not be read are also named on standard error, with the reason\n"
         "where there is one, and the exit code is then 3.",
         RunBackup},
        {"restore",
         {Arg("ARCHIVE"), Arg("POINT"), Required("--to", "DIR"), Flag("--no-paths"),
          Choice("--overwrite", "skip|overwrite|newer"), MoreArgs("NAME")},
         "restore files of a restore point into a folder",
         "Without NAME every file of the restore point is restored; a NAME that is a folder stands for every\n"
         "file below it. Existing files are skipped (skip, the default), replaced (overwrite) or replaced when\n"
         "the stored copy is newer (newer). --no-paths writes every file directly into DIR; of files with the\n"
         "same name only the first is restored, the others are named on standard error and counted as skipped.\n"
         "A file that cannot be restored (damaged data, a name that cannot be created there, a write error)\n"
         "does not stop the run: each is listed at the end on standard error with its reason, and the exit\n"
         "code is 1.",
         RunRestore},
        {"cat",
         {Arg("ARCHIVE"), Arg("POINT"), Arg("NAME")},
         "write a file as it stands in a restore point to standard output",
         "",
         RunCat},
        {"history",
         {Arg("ARCHIVE"), Arg("NAME"), Flag("--json")},
         "list the restore points that store a file",
         "",
         RunHistory},
        {"find",
         {Arg("ARCHIVE"), Arg("PATTERN"), Value("--point", "P"), Flag("--json")},
         "list every stored version of the files a pattern names",
         kFindDetails,
         RunFind},
        {"grep",
         {Arg("ARCHIVE"), Arg("REGEX"), Value("--point", "P"), OrInstead(Flag("--all")), Repeated("--name", "MASK")},
         "search the stored contents for a regex",
         kGrepDetails,
         RunGrep},
        {"compare",
         {Arg("ARCHIVE"), Arg("NAME"), Arg("POINT1"), OptionalArg("POINT2")},
         "compare two versions of a file line by line",
         "Takes the version stored in POINT1 (the newest restore point at or before it that stores NAME, as\n"
         "the file history viewer does) and that of POINT2, or the current file in the project folder when\n"
         "POINT2 is left out. Prints the merged lines, each after its mark: two blanks (in both), \"- \" (only\n"
         "in the first) or \"+ \" (only in the second).",
         RunCompare},
        {"export-history",
         {Arg("ARCHIVE"), Arg("FILE")},
         "write the project's version history as an HTML page",
         "One box per restore point that has a description, newest first. FILE is replaced.",
         RunExportHistory},
        {"delete-last", {Arg("ARCHIVE")}, "delete the newest restore point", "", RunDeleteLast},
        {"shrink", {Arg("ARCHIVE")}, "cut the unused bytes off the end of the archive file", "", RunShrink},
        {"check",
         {Arg("ARCHIVE"), Flag("--read-data"), Flag("--json")},
         "verify the archive (exit 0 only when it is sound)",
         kCheckDetails,
         RunCheck},
        {"schedule",
         {Arg("ARCHIVE"), Arg("hourly|daily|weekly"), Value("--at", "HH:MM"), OtherForm("ARCHIVE off"),
          Alone("--list")},
         "back an archive up on a schedule (systemd user timer)",
         kScheduleDetails,
         RunSchedule},
        {"mount",
         {Arg("ARCHIVE"), Arg("DIR"), Flag("--background")},
         "browse the restore points as folders (FUSE)",
         kMountDetails,
         RunMount},
    };
    return commands;
}

// Compares whole names character by character with letter case counting, so neither "Backup" nor
// "back" finds backup. The result points into the table and must not be freed.
const TCommand* FindCommand(const std::string& name) {
    for (const TCommand& command : Commands())
        if (name == command.Name)
            return &command;
    // An unknown name is no error here; the caller has to test for nullptr before it uses Syntax
    // or Run.
    return nullptr;
}

// Pairs each exit code with its explanation, in the order in which ExitCodesText prints them. A
// Meaning may span lines but carries no indentation of its own, since that is added when the text
// is built.
const std::vector<TExitCode>& ExitCodes() {
    // The numbers come from the constants in commands.h, but several commands return a literal
    // instead: RunInfo returns 0, and RunGrep returns 1 when nothing matched. Changing a constant
    // would not change those.
    static const std::vector<TExitCode> codes = {
        {kExitOk, "success"},
        {kExitFailure, "failure (what failed and why is on standard error); check: the archive is damaged;\n"
                       "restore: some files could not be restored"},
        {kExitUsage, "a mistake in the command line (grep: also a bad regular expression)"},
        {kExitUnreadable, "backup: a restore point was made, or nothing changed, but some files could not be read\n"
                          "(their names are on standard error)"},
    };
    return codes;
}

// Builds the text in one string and leaves the printing to the caller. The first entry comes out
// as "  0  success" and a line break.
std::string ExitCodesText() {
    std::string text = "Exit codes:\n";
    for (const TExitCode& code : ExitCodes()) {
        // Two blanks, one digit and two blanks make five columns, the same width as the
        // indentation of the further lines below. A code of two digits would put its first line
        // one column to the right of the rest.
        text += "  " + std::to_string(code.Code) + "  ";
        // Copies Meaning up to its terminating zero, so it must not be null. Each line break in it
        // is followed by five blanks, which puts the next line under the start of the first. A
        // break at the very end would leave a line of blanks only.
        for (const char* c = code.Meaning; *c; ++c)
            text += *c == '\n' ? std::string("\n     ") : std::string(1, *c);
        text += '\n';
    }
    return text;
}

} // namespace vk::cli
