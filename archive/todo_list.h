#pragma once

#include "archive/pbf.h"

#include <string>
#include <vector>

namespace vk {

// Changes of a ToDo list that keep every item's Id equal to its position.

// Appends an open item and returns its Id.
int AddToDoItem(std::vector<TToDoItem>& items, const std::string& text, const std::string& category,
                std::int32_t color);
// Removes the item with this Id; the items after it move up and get their new positions.
void DeleteToDoItem(std::vector<TToDoItem>& items, int id);
// Ids taken before DeleteToDoItem(items, id), as they are after it: that Id is gone, later ones move up.
void FollowToDoDeletion(std::vector<int>& ids, int id);
// Marks the items with these Ids as done by restore point `point`.
void CloseToDoItems(std::vector<TToDoItem>& items, const std::vector<int>& ids, int point);

// The line a picked item puts at the top of a backup's description: "+(category)text", or
// "+text" without a category.
std::string ToDoPickLine(const std::string& text, const std::string& category);

// The description after picking: one line per picked item, each inserted at the very top, so
// the last picked stands first.
std::string InsertPickLines(const std::string& description, const std::vector<std::string>& lines);

} // namespace vk
