/*
 * Checks that CompareTexts merges two texts into one list of marked lines, and that its note
 * speaks only when the texts differ in a way these lines cannot show.
 */
#include "window_rules/compare_view.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

TEST(CompareView, MergedTextAndMarks) {
    // The line endings differ too, CR LF against LF, but only C and X are marked. The line of the
    // first text comes before the one that replaces it, and the break at the end adds no seventh
    // line.
    const TCompareView v = CompareTexts("A\r\nB\r\nC\r\nD\r\nE\r\n", "A\nB\nX\nD\nE\n");
    EXPECT_EQ(v.Text, "A\nB\nC\nX\nD\nE");
    EXPECT_EQ(v.Marks, (std::vector<TLineMark>{TLineMark::Common, TLineMark::Common, TLineMark::FirstOnly,
                                               TLineMark::SecondOnly, TLineMark::Common, TLineMark::Common}));
    EXPECT_EQ(v.Note, ""); // the lines show the difference
    EXPECT_EQ(CompareTexts("", "").Text, "");
    EXPECT_TRUE(CompareTexts("", "").Marks.empty());
}

TEST(CompareView, NoteWhenOnlyWhatTheLinesCannotShowDiffers) {
    // The texts with a zero byte are built with their length, 6, because a plain literal would end
    // at that byte.
    const struct {
        std::string first, second, note;
    } cases[] = {
        {"a\nb\nc\n", "a\nb\nc\n", ""},
        {"a\r\nb\r\nc\r\n", "a\nb\nc\n", "The versions differ only in their line endings (first: CR LF, second: LF)."},
        {"a\nb\nc\n", "a\nb\nc",
         "The versions differ only in the line break at the end (only the first version has one)."},
        {"a\nb\nc", "a\r\nb\r\nc\r\n",
         "The versions differ only in their line endings (first: LF, second: CR LF) and the line break at the end "
         "(only the second version has one)."},
        {"a\r\nb\nc\n", "a\nb\r\nc\n",
         "The versions differ only in their line endings (first: CR LF and LF, second: CR LF and LF)."},
        {std::string("a\nb\n\0x", 6), std::string("a\nb\n\0y", 6),
         "The versions differ only in the bytes after a zero byte, where the comparison stops reading."},
        {"x\nplumless\nz\n", "x\nbuckeroo\nz\n",
         "The versions differ only in lines that differ but have the same CRC-32, which the comparison takes as "
         "equal."},
        {"a\nb\nc\n", "a\nb\nd\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareTexts(c.first, c.second).Note, c.note) << c.first << " / " << c.second;
}

} // namespace
} // namespace vk
