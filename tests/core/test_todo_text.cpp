/*
 * Checks how to-do text is converted between the editor's lines and the stored "; " form, and how
 * category choices and priorities are derived.
 */
#include "window_rules/todo_text.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

TEST(ToDoText, LineBreaksAreStoredAsSemicolonBlank) {
    const struct {
        std::string edited, stored;
    } cases[] = {
        {"one", "one"},
        {"one\r\ntwo\r\nthree", "one; two; three"},
        {"one\ntwo\rthree", "one; two; three"},
        {"\r\n\n", "; ; "},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToDoTextFromEditor(c.edited), c.stored) << c.edited;
}

TEST(ToDoText, EverySemicolonBlankOpensOnItsOwnLine) {
    EXPECT_EQ(ToDoTextForEditor("one; two; three"), "one\ntwo\nthree");
    // A typed "; " can't be told from a stored line break, so it splits too; a semicolon without a
    // blank stays.
    EXPECT_EQ(ToDoTextForEditor("typed; by hand;no blank"), "typed\nby hand;no blank");
    EXPECT_EQ(ToDoTextForEditor(ToDoTextFromEditor("a\nb\nc")), "a\nb\nc");
}

TEST(ToDoText, CategoryChoicesAreUniqueIgnoringCase) {
    // The first spelling met is kept, and sorting ignores case, so "home" stands between "Bugs"
    // and "Work".
    EXPECT_EQ(ToDoCategoryChoices({"Work", "", "home", "work", "Bugs", "HOME", "bugs", "Work"}),
              (std::vector<std::string>{"Bugs", "home", "Work"}));
    // Case folding covers Cyrillic too: both spellings merge into the first.
    EXPECT_EQ(ToDoCategoryChoices({"\xD0\xA0\xD0\xB0\xD0\xB1", "\xD1\x80\xD0\xB0\xD0\xB1", "Zeta", "alpha"}),
              (std::vector<std::string>{"alpha", "Zeta", "\xD0\xA0\xD0\xB0\xD0\xB1"}));
    EXPECT_TRUE(ToDoCategoryChoices({"", ""}).empty());
}

TEST(ToDoText, PriorityOfColour) {
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ToDoPriorityOfColor(kToDoPriorityColors[i]), i);
    EXPECT_EQ(ToDoPriorityOfColor(0x00FF0000), kToDoDefaultPriority);
    // A colour outside the known ones gives -1, not the default priority.
    EXPECT_EQ(ToDoPriorityOfColor(0x00123456), -1);
    EXPECT_EQ(ToDoPriorityOfColor(0x00FF), 0);
}

} // namespace
} // namespace vk
