#include "support/exclusion_folder.h"
#include "support/memo_text.h"
#include "support/project_fields.h"
#include "test_util.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace vk {
namespace {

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

TEST(ProjectFields, FolderGetsTrailingSeparatorAndIsAbsolute) {
    EXPECT_EQ(ProjectFolderPath("/work/app"), "/work/app/");
    EXPECT_EQ(ProjectFolderPath("/work/app/"), "/work/app/");
    EXPECT_EQ(ProjectFolderPath("rel"), std::filesystem::current_path().string() + "/rel/");
}

TEST(ExclusionFolder, EntriesBelowTheProjectFolder) {
    TempDir dir;
    const std::string project = dir.Path() + "App/";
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

TEST(MemoText, LineBreaksStoredAsCrLf) {
    EXPECT_EQ(MemoTextToStored("a\nb\n\nc"), "a\r\nb\r\n\r\nc");
    EXPECT_EQ(MemoTextToStored("a\r\nb\rc"), "a\r\nb\r\nc");
    EXPECT_EQ(StoredTextToMemo("a\r\nb\rc\n"), "a\nb\nc\n");
    EXPECT_EQ(StoredTextToMemo(MemoTextToStored("x\ny")), "x\ny");
}

} // namespace
} // namespace vk
