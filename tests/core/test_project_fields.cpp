/*
 * Pins the rules that turn what a user types or picks into project settings and stored text.
 * Project fields are validated in a fixed order, project folders become absolute paths, and
 * excluded folders become entries with backslashes and lower-case ASCII letters. File names and
 * line breaks are converted between a native and a stored form.
 */
#include "support/stored_text.h"
#include "test_util.h"
#include "window_rules/exclusion_folder.h"
#include "window_rules/project_fields.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace vk {
namespace {

// Several fields can be wrong at once, but one problem is reported: name before folder, folder
// before archive name. The folder must exist and be a directory, so a missing path and a regular
// file give the same problem. Blanks count as filled in; only an empty name or file is refused.
TEST(ProjectFields, ChecksInOrderAndStopsAtTheFirst) {
    TempDir dir;
    const std::string folder = dir.Path();
    struct Case {
        std::string name, folder, file, problem;
    };
    const Case cases[] = {
        {"", "", "", kProjectNameRequired},
        {"", folder, "x.pbf", kProjectNameRequired},
        {"App", "", "", kInvalidProjectFolder},
        {"App", dir / "missing", "x.pbf", kInvalidProjectFolder},
        {"App", dir.Write("file", "x"), "x.pbf", kInvalidProjectFolder},
        {"App", folder, "", kArchiveNameRequired},
        {"   ", folder, " ", ""},
        {"App", dir / "", "x.pbf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + "|" + c.folder + "|" + c.file);
        EXPECT_EQ(ProjectFieldsProblem(c.name, c.folder, c.file), c.problem);
    }
}

// The separator is added only when it is missing, and a relative folder is resolved against the
// current directory of the process.
TEST(ProjectFields, FolderGetsTrailingSeparatorAndIsAbsolute) {
    EXPECT_EQ(ProjectFolderPath("/work/app"), "/work/app/");
    EXPECT_EQ(ProjectFolderPath("/work/app/"), "/work/app/");
    EXPECT_EQ(ProjectFolderPath("rel"), std::filesystem::current_path().string() + "/rel/");
}

TEST(ExclusionFolder, EntriesBelowTheProjectFolder) {
    TempDir dir;
    const std::string project = dir.Path() + "App/";
    // These must really exist, because a picked path that is gone yields an empty entry.
    for (const char* sub : {"App/Bin", "App/src/Old", "App/obj", "Other"})
        std::filesystem::create_directories(dir / sub);
    struct Case {
        std::string picked, entry;
    };
    const Case cases[] = {
        {project + "Bin", "bin\\"},
        {project + "Bin/", "bin\\"},
        {project + "src/Old", "src\\old\\"},
        {project + "obj", "obj\\"},
        {dir.Path() + "App", ""},          // the project folder itself
        {project, ""},                     // ... with its separator
        {dir.Path() + "Other", ""},        // beside it
        {project + "gone", ""},            // vanished
        {dir.Path() + "app/Bin", "bin\\"}, // letters compare without case, the folder exists as typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked);
        EXPECT_EQ(ExcludedFolderEntry(project, c.picked), c.entry);
    }
}

// A lone CR, a lone LF and a CR LF pair each count as one break, so a pair already present is not
// doubled.
TEST(MemoText, LineBreaksStoredAsCrLf) {
    EXPECT_EQ(MemoTextToStored("a\nb\n\nc"), "a\r\nb\r\n\r\nc");
    EXPECT_EQ(MemoTextToStored("a\r\nb\rc"), "a\r\nb\r\nc");
    EXPECT_EQ(StoredTextToMemo("a\r\nb\rc\n"), "a\nb\nc\n");
    EXPECT_EQ(StoredTextToMemo(MemoTextToStored("x\ny")), "x\ny");
}

TEST(StoredText, NamesBetweenTheTwoForms) {
    struct Case {
        std::string native, stored;
    };
    const Case cases[] = {
        {"src/old/a.c", "src\\old\\a.c"}, // a file in sub-folders
        {"build/", "build\\"},            // a folder's own entry keeps its trailing separator
        {"src/old/", "src\\old\\"},
        {"readme.txt", "readme.txt"}, // no folder: unchanged
        {"", ""},
    };
    // Each row is checked both ways, so the conversion must lose nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.native);
        EXPECT_EQ(ToStoredName(c.native), c.stored);
        EXPECT_EQ(ToNativeName(c.stored), c.native);
    }
}

// The CLI and the exclusions dialog write entries, the backup compares scanned folders with
// them: all three must agree on one key.
TEST(StoredText, ExcludedFolderKeysAgree) {
    struct Case {
        std::string entry, scanned;
        bool excluded;
    };
    const Case cases[] = {
        {"bin\\", "bin\\", true},       {"Src\\Old\\", "src\\old\\", true},  {"src/old/", "SRC\\OLD\\", true},
        {"src\\", "src\\old\\", false}, {"\xc3\x84\\", "\xc3\xa4\\", false}, // only A-Z fold, whatever the locale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry + " " + c.scanned);
        EXPECT_EQ(ExcludedFolderKey(c.entry) == ExcludedFolderKey(c.scanned), c.excluded);
    }
    // A missing final separator is added, an existing one is not doubled.
    EXPECT_EQ(ExcludedFolderEntryFor("Src/Old"), "src\\old\\");
    EXPECT_EQ(ExcludedFolderEntryFor("bin\\"), "bin\\");
}

} // namespace
} // namespace vk
