#include "support/listtext.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

TEST(ListText, WritesEveryLineWithCrLf) {
    EXPECT_EQ(ListText({}), "");
    EXPECT_EQ(ListText({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(ListText, SplitsAtEveryKindOfLineBreak) {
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
    for (const auto& c : cases)
        EXPECT_EQ(SplitListText(c.text), c.lines);
}

} // namespace
} // namespace vk
