/*
 * Tests the to-do list functions, which work on a plain vector where an item's Id is its position.
 * Adding returns the new position, deleting renumbers what is left, and closing goes by these ids.
 * Ids a caller holds therefore go stale on a deletion, and FollowToDoDeletion has to be run on
 * them with the same removed id.
 */
#include "archive/todo_list.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

std::vector<TToDoItem> Items(int n) {
    std::vector<TToDoItem> items;
    for (int i = 0; i < n; ++i)
        AddToDoItem(items, "item " + std::to_string(i), "", 0x00FF0000);
    return items;
}

void ExpectIdsArePositions(const std::vector<TToDoItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].Id, static_cast<int>(i));
}

TEST(ToDoList, AddedItemsAreOpenWithTheirPosition) {
    std::vector<TToDoItem> items;
    EXPECT_EQ(AddToDoItem(items, "first", "Work", 0x00FF0000), 0);
    EXPECT_EQ(AddToDoItem(items, "second", "", 0x000000FF), 1);
    // -1 marks an open item; closing stores the given point here instead.
    EXPECT_EQ(items[0].DonePoint, -1);
    EXPECT_EQ(items[0].Category, "Work");
    EXPECT_EQ(items[1].Color, 0x000000FF);
}

TEST(ToDoList, DeletingKeepsIdsEqualToPositions) {
    for (int removed = 0; removed < 3; ++removed) {
        SCOPED_TRACE(removed);
        std::vector<TToDoItem> items = Items(3);
        DeleteToDoItem(items, removed);
        ASSERT_EQ(items.size(), 2u);
        ExpectIdsArePositions(items);
        for (const TToDoItem& item : items)
            EXPECT_NE(item.Text, "item " + std::to_string(removed));
    }
    std::vector<TToDoItem> items = Items(2);
    // An id past the end removes nothing.
    DeleteToDoItem(items, 5);
    EXPECT_EQ(items.size(), 2u);
}

TEST(ToDoList, ClosingMarksExactlyThePickedItems) {
    std::vector<TToDoItem> items = Items(3);
    // The deletion moves "item 2" from id 2 to id 1, so closing id 1 must hit it and not "item 1".
    DeleteToDoItem(items, 0);
    CloseToDoItems(items, {1}, 4);
    EXPECT_EQ(items[0].DonePoint, -1);
    EXPECT_EQ(items[1].DonePoint, 4);
    EXPECT_EQ(items[1].Text, "item 2");
}

// Ids picked before a deletion still name the same items after it; the deleted one is dropped.
TEST(ToDoList, PickedIdsFollowADeletion) {
    const std::vector<int> picked = {0, 1, 3};
    for (int removed = 0; removed < 4; ++removed) {
        SCOPED_TRACE(removed);
        std::vector<TToDoItem> items = Items(4);
        std::vector<int> ids = picked;
        DeleteToDoItem(items, removed);
        // With 1 removed, {0, 1, 3} becomes {0, 2}; with 2 removed, which was not picked, it
        // becomes {0, 1, 2}.
        FollowToDoDeletion(ids, removed);
        std::vector<std::string> named, expected;
        for (const int id : ids)
            named.push_back(items.at(static_cast<std::size_t>(id)).Text);
        for (const int id : picked)
            if (id != removed)
                expected.push_back("item " + std::to_string(id));
        EXPECT_EQ(named, expected);
    }
}

TEST(ToDoList, PickLinesGoOnTopInReverseOrder) {
    EXPECT_EQ(ToDoPickLine("A", "C"), "+(C)A");
    EXPECT_EQ(ToDoPickLine("B", ""), "+B");
    // First row (A, category C) then second row (B): B ends up first, above the typed text.
    EXPECT_EQ(InsertPickLines("typed\nmore", {"+(C)A", "+B"}), "+B\n+(C)A\ntyped\nmore");
    // No line break is added when there was no text to separate.
    EXPECT_EQ(InsertPickLines("", {"+A"}), "+A");
    EXPECT_EQ(InsertPickLines("x", {}), "x");
}

} // namespace
} // namespace vk
