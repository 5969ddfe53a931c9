// Finding the history: every version of the files a pattern names, with their deletions, and
// searching the stored contents once per distinct content.
#include "archive/history_find.h"
#include "archive/history_grep.h"
#include "archive_util.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace vk {
namespace {

// Four restore points of one project:
//   0  a.txt, src/main.c, doc/readme.md, doc/copy.md (same bytes as readme.md), empty.txt
//   1  a.txt changed, doc/readme.md deleted
//   2  doc/readme.md back with its old bytes, src/main.c changed
//   3  a.txt deleted
class History : public ArchiveTest {
protected:
    void MakePoints(bool hash) {
        Create(hash);
        Put("a.txt", "alpha\nneedle one\n", 1700000000);
        Put("src/main.c", "int main() {\n    return 0; // needle\n}\n", 1700000000);
        Put("doc/readme.md", "read me\nneedle in the readme\n", 1700000000);
        Put("doc/copy.md", "read me\nneedle in the readme\n", 1700000000);
        Put("empty.txt", "", 1700000000);
        ASSERT_EQ(Backup(), TBackupResult::Written);
        Put("a.txt", "alpha two\nno match\n", 1700000100);
        Remove("doc/readme.md");
        ASSERT_EQ(Backup(), TBackupResult::Written);
        Put("doc/readme.md", "read me\nneedle in the readme\n", 1700000000);
        Put("src/main.c", "int main() {\n    return 1; // needle\n}\n", 1700000200);
        ASSERT_EQ(Backup(), TBackupResult::Written);
        Remove("a.txt");
        ASSERT_EQ(Backup(), TBackupResult::Written);
    }

    // "point name" or "point name deleted" per line, with the stored size.
    std::vector<std::string> Find(const std::string& pattern) {
        std::vector<std::string> lines;
        for (const TFoundVersion& v : FindVersions(*pbf, TNamePattern(pattern)))
            lines.push_back(std::to_string(v.Point) + " " + v.Name +
                            (v.Deleted ? " deleted" : " " + std::to_string(v.File.Size)));
        return lines;
    }

    // "point:name:line:text" per matched line, "point:name:binary" for a binary file.
    std::vector<std::string> Grep(const std::string& regex, int point, std::vector<std::string> names = {},
                                  std::size_t keptBytes = kGrepKeptBytes) {
        TGrepScope scope;
        scope.Point = point;
        for (const std::string& name : names)
            scope.Names.emplace_back(name);
        std::vector<std::string> lines;
        FCounts = GrepArchive(
            *pbf, TLineRegex(regex), scope,
            [&](const TGrepHit& hit) {
                const std::string head = std::to_string(hit.Point) + ":" + std::string(hit.Name) + ":";
                lines.push_back(head +
                                (hit.Binary ? "binary" : std::to_string(hit.Line) + ":" + std::string(hit.Text)));
            },
            keptBytes);
        return lines;
    }

    TGrepCounts FCounts;
};

using Lines = std::vector<std::string>;

TEST_F(History, FindListsStoredVersionsAndDeletions) {
    MakePoints(true);
    const struct {
        const char* pattern;
        Lines expected;
    } cases[] = {
        {"a.txt", {"0 a.txt 17", "1 a.txt 19", "3 a.txt deleted"}},
        {"README", {"0 doc\\readme.md 29", "1 doc\\readme.md deleted", "2 doc\\readme.md 29"}},
        {"*.c", {"0 src\\main.c 39", "2 src\\main.c 39"}},
        {"src/*", {"0 src\\main.c 39", "2 src\\main.c 39"}},
        {"doc/c*", {"0 doc\\copy.md 29"}},
        {"empty", {"0 empty.txt 0"}},
        {"nothing", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(c.pattern), c.expected) << c.pattern;
}

TEST_F(History, FindGroupsByFileInOrderOfFirstAppearance) {
    MakePoints(false);
    const Lines all = Find("");
    ASSERT_EQ(all.size(), 10u);
    // Each file's lines are together and in restore point order.
    std::vector<std::string> order;
    for (const std::string& line : all) {
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        if (order.empty() || order.back() != name) {
            EXPECT_EQ(std::count(order.begin(), order.end(), name), 0) << name << " appears twice";
            order.push_back(name);
        }
    }
    EXPECT_EQ(order.size(), 5u);
}

TEST_F(History, FindInOnePointGivesTheVersionItHolds) {
    MakePoints(true);
    std::vector<std::string> lines;
    for (const TFoundVersion& v : FindInPoint(*pbf, 2, TNamePattern("*.txt")))
        lines.push_back(std::to_string(v.Point) + " " + v.Name);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{"0 empty.txt", "1 a.txt"}));
    EXPECT_TRUE(FindInPoint(*pbf, 3, TNamePattern("a.txt")).empty());
}

TEST_F(History, FindAfterADeletionAtTheFirstPointThatHasNoMatch) {
    // The only match is stored in point 0 and deleted in point 1, which stores nothing that matches.
    Create();
    Put("gone.txt", "x");
    Put("stays.txt", "y");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    Remove("gone.txt");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    Put("stays.txt", "z", 1700000300);
    ASSERT_EQ(Backup(), TBackupResult::Written);
    EXPECT_EQ(Find("gone"), (Lines{"0 gone.txt 1", "1 gone.txt deleted"}));
}

TEST_F(History, GrepOnePointSearchesItsFiles) {
    MakePoints(true);
    Lines lines = Grep("needle", 2);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{"2:doc\\copy.md:2:needle in the readme", "2:doc\\readme.md:2:needle in the readme",
                            "2:src\\main.c:2:    return 1; // needle"}));
    // copy.md and readme.md hold the same bytes: one unpacking; empty.txt needs none.
    EXPECT_EQ(FCounts.Files, 5);
    EXPECT_EQ(FCounts.Unpacked, 3);
    EXPECT_EQ(Grep("needle", 2, {"*.c", "nothing"}), (Lines{"2:src\\main.c:2:    return 1; // needle"}));
    EXPECT_EQ(FCounts.Files, 1);
}

TEST_F(History, GrepAllVersionsSearchesEachContentOnce) {
    MakePoints(true);
    Lines lines = Grep("needle", TGrepScope::kAllVersions);
    // Restore point by restore point.
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(),
                               [](const std::string& a, const std::string& b) { return a[0] < b[0]; }));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{"0:a.txt:2:needle one", "0:doc\\copy.md:2:needle in the readme",
                            "0:doc\\readme.md:2:needle in the readme", "0:src\\main.c:2:    return 0; // needle",
                            "2:doc\\readme.md:2:needle in the readme", "2:src\\main.c:2:    return 1; // needle"}));
    // Stored versions: 5 in point 0, a.txt in 1, readme.md and main.c in 2. The readme's bytes,
    // stored three times, are unpacked once; the empty file never.
    EXPECT_EQ(FCounts.Files, 8);
    EXPECT_EQ(FCounts.Unpacked, 5);
}

TEST_F(History, GrepAllVersionsSearchesAgainWhatItCannotKeep) {
    MakePoints(true);
    const Lines kept = Grep("needle|read", TGrepScope::kAllVersions);
    EXPECT_EQ(FCounts.Unpacked, 5);
    // Room for the readme's two lines, not for four: its second and third files unpack it again.
    const std::size_t twoLines = 2 * sizeof(TMatchedLine) + 40;
    EXPECT_EQ(Grep("needle|read", TGrepScope::kAllVersions, {}, twoLines), kept);
    EXPECT_EQ(FCounts.Unpacked, 5);
    EXPECT_EQ(Grep("needle|read", TGrepScope::kAllVersions, {}, 0), kept);
    EXPECT_EQ(FCounts.Unpacked, 7);
}

TEST_F(History, GrepAllVersionsByRecordWithoutDigests) {
    MakePoints(false);
    Grep("needle", TGrepScope::kAllVersions);
    EXPECT_EQ(FCounts.Files, 8);
    EXPECT_EQ(FCounts.Unpacked, 7);
}

TEST_F(History, GrepReportsBinaryFilesOnce) {
    Create();
    Put("tool.bin", std::string("head\0needle\0tail", 16));
    Put("notes.txt", "no\nneedle\n");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    Lines lines = Grep("needle", 0);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{"0:notes.txt:2:needle", "0:tool.bin:binary"}));
}

} // namespace
} // namespace vk
