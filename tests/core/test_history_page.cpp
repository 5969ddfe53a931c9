/*
 * Checks the HTML history page from the bare templates up to the exported file. The first tests
 * build pages from a name, a description and a list of points, and compare them with a stored page
 * or look for exact fragments. The last test makes the same three points as real backups under a
 * test clock. It then expects the page built from the archive to equal the one built from the
 * list.
 */
#include "archive/history_page.h"
#include "archive_util.h"
#include "support/daycount.h"
#include "support/errors.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

// Every time made here is at half past the hour, so Day(2005, 3, 7, 23) is 23:30. A title that
// rounded the day count instead of cutting it would show the next day.
double Day(int year, int month, int day, int hour = 12) {
    return EncodeDayCount({year, month, day, hour, 30, 0, 0});
}

// Built at run time: the date conversion is not ready during static initialisation.
std::vector<THistoryPoint> DemoPoints() {
    // The middle point has no description and the first one spans two lines, so a single page
    // covers both cases.
    return {
        {{1, 0, 0, 1}, Day(2005, 3, 5), "First\r\nsecond line"},
        {{1, 0, 0, 2}, Day(2005, 3, 6), ""},
        {{1, 2, 3, 45}, Day(2005, 3, 7, 23), "Auto backup!"},
    };
}

std::string Title(const std::string& page) {
    // 7 is the length of "<title>", so the text starts just after the tag. The page must hold both
    // tags.
    const auto from = page.find("<title>") + 7;
    return page.substr(from, page.find("</title>") - from);
}

TEST(HistoryPage, WritesTheFilledTemplatesNewestFirst) {
    EXPECT_EQ(HistoryPage("Demo", "Line one\r\nLine two", DemoPoints()),
              ReadFile(FixturePath("history/DemoThreePoints.htm")));
}

// "windows-1251" has 12 characters and "UTF-8" has 5, so the header must be 365 - 12 + 5 = 358
// long.
TEST(HistoryPage, TemplatesAreTheKnownOnes) {
    // The known lengths, with the declared character set now UTF-8 instead of windows-1251.
    EXPECT_EQ(std::string(kHistoryHeaderTemplate).size(), 365u - std::string("windows-1251").size() + 5);
    EXPECT_EQ(std::string(kHistoryPointTemplate).size(), 517u);
    EXPECT_NE(std::string(kHistoryHeaderTemplate).find("charset=UTF-8\""), std::string::npos);
}

TEST(HistoryPage, WithoutDescribedPointsOnlyTheHeader) {
    const std::string empty = HistoryPage("P", "", {});
    EXPECT_EQ(empty.substr(empty.size() - 16), "\r\n</body></html>");
    // The first line break on the page is the one before the closing tags, so a header for an
    // empty description holds none of its own.
    EXPECT_EQ(empty.find("\r\n"), empty.size() - 16);
    // A point without a description adds nothing, not even its version title.
    EXPECT_EQ(HistoryPage("P", "", {{{1, 0, 0, 0}, Day(2020, 1, 1), ""}}), empty);
}

// Names and descriptions are text: markup in them shows as written and never runs. The
// placeholders are still filled in order, so a name holding one changes the title.
TEST(HistoryPage, EscapesEveryInsertedTextInOrder) {
    // In the first case the placeholder inside the name is filled with the name again: "A"
    // followed by "A[ProjectName]" gives "AA[ProjectName]". In the second the whole name is a
    // placeholder and turns into the description, "d".
    const struct {
        std::string name, description, title, body;
    } cases[] = {
        {"A[ProjectName]", "", "AA[ProjectName] project history", "<i>A[ProjectName]</i>"},
        {"[ProjectDesc]", "d", "d project history", "<i>d</i></b>"},
        {"R&D <x>", "a & <b>", "R&amp;D &lt;x&gt; project history", "<i>a &amp; &lt;b&gt;</i>"},
        {"N", "[Title]", "N project history", "<i>[Title]</i><br><br>"},
        {"<script>alert('n')</script>", "<script>alert(\"d\")</script>\r\nnext",
         "&lt;script&gt;alert(&#39;n&#39;)&lt;/script&gt; project history",
         "<i>&lt;script&gt;alert(&quot;d&quot;)&lt;/script&gt;\r\nnext</i>"},
    };
    for (const auto& c : cases) {
        const std::string page = HistoryPage(c.name, c.description, {});
        EXPECT_EQ(Title(page), c.title) << c.name;
        EXPECT_NE(page.find(c.body), std::string::npos) << c.name;
        EXPECT_EQ(page.find("<script"), std::string::npos) << c.name;
    }
    // CR LF counts as one break, and a lone LF or CR as one each, so "\r\n\r\nx\ny\rz" becomes
    // "<br><br>x<br>y<br>z". "[Version]" in the description stays as written.
    const std::string point = HistoryPage(
        "P", "",
        {{{9, 8, 7, 65535}, Day(1999, 12, 31), "[Version] <script>alert('x')</script>\r\n\r\nx\ny\rz & \"q\""}});
    EXPECT_NE(point.find("<b>Version 9.8.7.65535 (1999.12.31)</b>"), std::string::npos);
    EXPECT_NE(point.find(">[Version] &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;<br><br>x<br>y<br>z &amp; "
                         "&quot;q&quot;</font>"),
              std::string::npos)
        << point;
    EXPECT_EQ(point.find("<script"), std::string::npos);
}

TEST(HistoryPage, VersionTitle) {
    EXPECT_EQ(HistoryVersionTitle({1, 2, 3, 45}, Day(2005, 3, 7)), "Version 1.2.3.45 (2005.03.07)");
    EXPECT_EQ(HistoryVersionTitle({0, 0, 0, 0}, Day(2024, 12, 31, 23)), "Version 0.0.0.0 (2024.12.31)");
}

class HistoryExport : public ArchiveTest {};

// Kept outside the test because the clock lambda captures nothing. It is set before each backup to
// the date that point must carry.
double gNow = 0;

TEST_F(HistoryExport, PageOfAnArchive) {
    Create();
    const std::vector<THistoryPoint> points = DemoPoints();
    SetClockForTesting([] { return gNow; });
    gNow = points[0].Date;
    Put("a.txt", "1");
    ASSERT_EQ(Backup(points[0].Description, points[0].Version), TBackupResult::Written);
    gNow = points[1].Date;
    Put("a.txt", "22");
    ASSERT_EQ(Backup(points[1].Description, points[1].Version), TBackupResult::Written);
    gNow = points[2].Date;
    Put("a.txt", "333");
    ASSERT_EQ(Backup(points[2].Description, points[2].Version), TBackupResult::Written);
    SetClockForTesting(nullptr);

    EXPECT_EQ(HistoryPage(*pbf), HistoryPage("Test", "Test project", points));
    EXPECT_EQ(HistoryFileName(*pbf), "Test.htm");
    // Each slash becomes one underscore, so "/x//y" gives "_x__y" with the double slash still
    // visible. A backslash is kept.
    EXPECT_EQ(HistoryFileName("src/app"), "src_app.htm");
    EXPECT_EQ(HistoryFileName("/x//y"), "_x__y.htm");
    EXPECT_EQ(HistoryFileName("back\\slash"), "back\\slash.htm");
    const std::string path = FDir / HistoryFileName(*pbf);
    // The older page is there so that the export has to replace a file, not just create one.
    FDir.Write("Test.htm", "an older page");
    ExportHistory(*pbf, path);
    EXPECT_EQ(ReadFile(path), HistoryPage(*pbf));
    // The export does not create a missing parent folder; it throws.
    EXPECT_THROW(ExportHistory(*pbf, FDir / "missing/Test.htm"), Error);
}

} // namespace
} // namespace vk
