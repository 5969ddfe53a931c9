/*
 * Checks the helpers that split, shorten and display paths, and those that look at the disk for
 * the program's own folder and for file sizes.
 */
#include "support/paths.h"
#include "test_util.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

TEST(Paths, NameFolderAndExtensionParts) {
    // The folder keeps its last separator, so folder and name joined give the path again. The
    // extension follows the last dot of the name: gz for report.tar.gz, but nothing for
    // C:\a.b\readme, whose dot belongs to the folder.
    const struct {
        const char *path, *name, *folder, *extension;
    } cases[] = {
        {"C:\\dir\\", "", "C:\\dir\\", ""},
        {"file.txt", "file.txt", "", "txt"},
        {"src\\forms\\main.pas", "main.pas", "src\\forms\\", "pas"},
        {"/home/me/app.pbf", "app.pbf", "/home/me/", "pbf"},
        {"report.tar.gz", "report.tar.gz", "", "gz"},
        {"C:\\a.b\\readme", "readme", "C:\\a.b\\", ""},
        {".cvsignore", ".cvsignore", "", "cvsignore"},
        {"name.", "name.", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNamePart(c.path), c.name) << c.path;
        EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtensionPart(c.path), c.extension) << c.path;
    }
}

TEST(Paths, ShownScanNameKeepsABackslashOfTheName) {
    TempDir dir;
    dir.Write("src/main.c", "");
    // A backslash is an ordinary character in a POSIX name, so this makes one file and no folder.
    dir.Write("bad\\name.txt", "");
    EXPECT_EQ(ShownScanName(dir.Path(), "src\\main.c"), "src/main.c");
    EXPECT_EQ(ShownScanName(dir.Path(), "bad\\name.txt"), "bad\\name.txt");
    // Nothing of this name exists on disk, so the backslash is taken for a separator.
    EXPECT_EQ(ShownScanName(dir.Path(), "gone\\file.c"), "gone/file.c");
    EXPECT_EQ(ShownScanName(dir.Path(), "plain.txt"), "plain.txt");
}

TEST(Paths, RelativePath) {
    EXPECT_EQ(RelativePath("c:\\work\\app\\", "c:\\work\\app\\src\\main.c"), "src\\main.c");
    EXPECT_EQ(RelativePath("c:\\work\\app\\", "c:\\work\\app\\"), "");
    // A path outside the folder gives the same empty text as the folder itself.
    EXPECT_EQ(RelativePath("c:\\work\\app\\", "c:\\work\\other"), "");
    EXPECT_EQ(RelativePath("", "anything"), "");
    EXPECT_EQ(RelativePath("/home/me/p/", "/home/me/p/src/"), "src/");
}

TEST(Paths, ExeFolderEndsWithSeparatorAndHoldsExe) {
    const std::string exe = ExePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(ExeFolder() + FileNamePart(exe), exe);
    EXPECT_EQ(ExeFolder().back(), '/');
}

TEST(Paths, FileSizeByName) {
    TempDir dir;
    EXPECT_EQ(FileSizeByName(dir.Write("a", "12345")), 5);
    EXPECT_EQ(FileSizeByName(dir / "missing"), -1);
}

} // namespace
} // namespace vk
