/*
 * Pins three decisions behind a file history view: which highlighter a name gets, which row is
 * selected first, and which buttons are enabled. Each is a plain function from values to a result,
 * so the tests are tables of inputs and answers and need no archive or window.
 */
#include "window_rules/file_history_rules.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

TEST(FileHistoryRules, HighlighterByExtensionWithLetterCase) {
    // The extension is what follows the last dot of the final path part, matched with its letter
    // case. So "a.tar.gz" is judged by "gz", the dot in "dir.pas\readme" does not count, and
    // "src\.pas" counts as pas although nothing precedes the dot.
    const struct {
        const char* name;
        THighlighter highlighter;
    } cases[] = {
        {"src\\a.pas", THighlighter::pas}, {"a.PAS", THighlighter::None},    {"makefile", THighlighter::None},
        {"x.perl", THighlighter::perl},    {"x.pl", THighlighter::None},     {"y.bdsproj", THighlighter::xml},
        {"main.dfm", THighlighter::pas},   {"q.tps", THighlighter::sql},     {"p.shtml", THighlighter::html},
        {"m.h", THighlighter::cpp},        {"a.cs", THighlighter::cs},       {"m.bas", THighlighter::bas},
        {"w.vbs", THighlighter::vbs},      {"r.resx", THighlighter::xml},    {"app.config", THighlighter::xml},
        {"go.cmd", THighlighter::bat},     {"boot.asm", THighlighter::sasm}, {"t.tex", THighlighter::tex},
        {"s.ini", THighlighter::ini},      {"w.css", THighlighter::css},     {"j.js", THighlighter::js},
        {"J.java", THighlighter::java},    {"a.tar.gz", THighlighter::None}, {"dir.pas\\readme", THighlighter::None},
        {"src\\.pas", THighlighter::pas},  {"a.", THighlighter::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HighlighterForName(c.name), c.highlighter) << c.name;
    EXPECT_STREQ(HighlighterName(THighlighter::sasm), "sasm");
    EXPECT_STREQ(HighlighterName(THighlighter::None), "");
}

TEST(FileHistoryRules, FirstSelectedRow) {
    // The points are in ascending order and the result is an index into them. For point 4 in {0,
    // 3, 5} the newest not above it is 3, hence row 1. An empty list gives -1.
    const struct {
        std::vector<int> points;
        int pointIndex;
        int row;
    } cases[] = {
        {{0, 3, 5}, 3, 1},                                       // the point asked for
        {{0, 3, 5}, 4, 1},                                       // else the newest older version
        {{0, 3, 5}, 0, 0}, {{0, 3, 5}, 5, 2}, {{0, 3, 5}, 9, 2}, // nothing newer: the last row
        {{3, 5}, 1, 0}, // nothing older: the row before the second newer one, the first
        {{5}, 2, 0},       {{}, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstSelectedRow(c.points, c.pointIndex), c.row) << c.pointIndex;
}

TEST(FileHistoryRules, EnablingTable) {
    // The three export buttons share one flag because they go on and off together. Font is not set
    // here and keeps the struct's default.
    auto buttons = [](bool compare, bool current, bool exports, bool save) {
        TFileViewButtons b;
        b.Compare = compare;
        b.CompareCurrent = current;
        b.ExportRTF = b.HTML = b.Print = exports;
        b.Save = save;
        return b;
    };
    // The flag matters only for CompareCurrent, and only with a count of 1. Compare needs exactly
    // 2, and Save exactly 1; at 3 everything in this table is off.
    EXPECT_EQ(FileViewButtons(0, true), buttons(false, false, false, false));
    EXPECT_EQ(FileViewButtons(1, true), buttons(false, true, true, true));
    EXPECT_EQ(FileViewButtons(1, false), buttons(false, false, true, true));
    EXPECT_EQ(FileViewButtons(2, true), buttons(true, false, true, false));
    EXPECT_EQ(FileViewButtons(2, false), buttons(true, false, true, false));
    EXPECT_EQ(FileViewButtons(3, true), buttons(false, false, false, false));
    EXPECT_TRUE(FileViewButtons(0, false).Font);
}

} // namespace
} // namespace vk
