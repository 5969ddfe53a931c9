/*
 * Checks that joining lines into CR LF text and splitting such text again agree on where entries
 * begin and end, with the count tested against the same table as the split.
 */
#include "support/listtext.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace vk {
namespace {

TEST(ListText, WritesEveryLineWithCrLf) {
    EXPECT_EQ(ListText({}), "");
    EXPECT_EQ(ListText({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(ListText, SplitsAtEveryKindOfLineBreak) {
    // LF followed by CR counts as two breaks, so "a\n\rb" has an empty middle entry. The last case
    // passes its length, 8, because the text holds a NUL, which ends the list.
    const struct {
        std::string text;
        TStringList lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"\r\n", {""}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {std::string("a\r\nb\0c\r\n", 8), {"a", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitListText(c.text), c.lines);
        EXPECT_EQ(ListEntryCount(c.text), c.lines.size()) << c.text;
        // A bound keeps the first entries only; the count still sees them all.
        const TStringList first(c.lines.begin(), c.lines.begin() + std::min<std::ptrdiff_t>(
                                                                       2, static_cast<std::ptrdiff_t>(c.lines.size())));
        EXPECT_EQ(SplitListText(c.text, 2), first) << c.text;
        // A bound of 0 means no entries, not an unlimited number.
        EXPECT_EQ(SplitListText(c.text, 0), TStringList{});
    }
}

} // namespace
} // namespace vk
