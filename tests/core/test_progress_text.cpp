/*
 * Pins how a path shown during progress is cut to a width: text that fits stays whole, otherwise
 * components go from the end, and the caller supplies the function that measures.
 */
#include "window_rules/progress_text.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

// One pixel per byte.
int Bytes(const std::string& s) {
    return static_cast<int>(s.size());
}

TEST(ProgressText, DropsWholeTrailingComponentsUntilItFits) {
    const struct {
        std::string text;
        int width;
        std::string shown;
    } cases[] = {
        {"", 0, ""},
        {"src\\forms\\dialogs\\long_name.pas", 100, "src\\forms\\dialogs\\long_name.pas"},
        {"src\\forms\\", 10, "src\\forms\\"},
        {"src\\forms\\dialogs\\long_name.pas", 30, "src\\forms\\dialogs\\"},
        {"src\\forms\\dialogs\\long_name.pas", 17, "src\\forms\\"},
        {"src\\forms\\dialogs\\long_name.pas", 9, "src\\"},
        {"src\\forms\\a", 10, "src\\"},
        {"src\\forms\\", 9, "src\\"},
        {"src/forms/a.c", 12, "src/forms/"},
        {"long_name_at_the_top.pas", 5, "long_name_at_the_top.pas"},
        {"src\\", 3, "src\\"},
        {"\\abc", 3, "\\"},
        {"a\\", 1, "a\\"},
        {"\\\\\\", 1, "\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortenProgressText(c.text, c.width, Bytes), c.shown) << c.text << " " << c.width;
}

TEST(ProgressText, UsesTheMeasureItIsGiven) {
    int calls = 0;
    const auto wide = [&](const std::string& s) {
        ++calls;
        return static_cast<int>(s.size()) * 10;
    };
    // The candidates measure 80, 60 and 30 against 50, one measurement each, hence three calls.
    EXPECT_EQ(ShortenProgressText("ab\\cd\\ef", 50, wide), "ab\\");
    EXPECT_EQ(calls, 3);
}

} // namespace
} // namespace vk
