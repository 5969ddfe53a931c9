/*
 * Tests how paths are tidied into absolute form and when two paths mean the same file. Relative
 * paths depend on the process's current folder, so both tests move into a temporary folder first
 * through a scope object that moves back at the end.
 */
#include "support/file_identity.h"
#include "test_util.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vk {
namespace {

// Runs the test body in `folder`, going back to the old current folder afterwards.
class CurrentFolder {
public:
    // The old folder is captured in the initializer list, before the body changes it.
    explicit CurrentFolder(const std::string& folder) : FOld(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(FOld); }

private:
    std::filesystem::path FOld;
};

TEST(FileIdentity, CleanAbsolutePath) {
    TempDir dir;
    // Declared after dir and so destroyed before it: the process leaves the folder before dir goes
    // away.
    CurrentFolder here(dir.Path());
    // Asked of the system, since the temporary path may itself run through a link and differ from
    // it.
    const std::string cwd = std::filesystem::current_path().string();
    const struct {
        const char *path, *clean;
    } cases[] = {
        {"/a/b/c.pbf", "/a/b/c.pbf"},
        {"/a//b/./c.pbf", "/a/b/c.pbf"},
        {"/a/x/../b/c.pbf", "/a/b/c.pbf"},
        {"/a/b/", "/a/b"},
        {"/", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanAbsolutePath(c.path), c.clean) << c.path;
    EXPECT_EQ(CleanAbsolutePath("delta.pbf"), cwd + "/delta.pbf");
    // No "sub" exists here, so ".." is resolved from the text alone.
    EXPECT_EQ(CleanAbsolutePath("sub/../delta.pbf"), cwd + "/delta.pbf");
}

TEST(FileIdentity, SameFile) {
    TempDir dir;
    dir.Write("delta.pbf", "d");
    // The next two files have equal contents, so a comparison by content would wrongly call them
    // the same.
    dir.Write("Other.pbf", "o");
    dir.Write("other.pbf", "o");
    dir.Write("sub/x", "");
    std::filesystem::create_symlink(dir / "delta.pbf", dir / "link.pbf");
    std::filesystem::create_symlink(dir / "sub", dir / "linkdir");
    std::filesystem::create_hard_link(dir / "delta.pbf", dir / "hard.pbf");
    CurrentFolder here(dir.Path());
    const struct {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"delta.pbf", "delta.pbf", true},
        {"delta.pbf", "DELTA.pbf", false}, // the second does not exist
        {"Other.pbf", "other.pbf", false}, // two existing files
        {"./sub/../delta.pbf", "delta.pbf", true},
        {"link.pbf", "delta.pbf", true},
        {"hard.pbf", "delta.pbf", true},
        {"linkdir/../delta.pbf", "delta.pbf", true},
        {"missing.pbf", "./sub/../missing.pbf", true},
        {"missing.pbf", "MISSING.pbf", false},
        {"missing.pbf", "delta.pbf", false},
    };
    // Missing files have no identity on disk, yet two spellings of one missing path must match.
    // Each pair is tried in both orders, then with one side absolute.
    for (const auto& c : cases) {
        EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(SameFile(c.b, c.a), c.same) << c.b << " / " << c.a;
        EXPECT_EQ(SameFile(dir / c.a, c.b), c.same) << dir / c.a << " / " << c.b;
    }
}

} // namespace
} // namespace vk
