#include "archive/todo_list.h"

#include <algorithm>

namespace vk {

int AddToDoItem(std::vector<TToDoItem>& items, const std::string& text, const std::string& category,
                std::int32_t color) {
    TToDoItem item;
    item.Id = static_cast<std::int32_t>(items.size());
    // -1 marks the item as open; CloseToDoItems later replaces it with a point.
    item.DonePoint = -1;
    item.Color = color;
    item.Text = text;
    item.Category = category;
    items.push_back(std::move(item));
    return items.back().Id;
}

void DeleteToDoItem(std::vector<TToDoItem>& items, int id) {
    if (id < 0 || static_cast<std::size_t>(id) >= items.size())
        return;
    items.erase(items.begin() + id);
    for (std::size_t i = static_cast<std::size_t>(id); i < items.size(); ++i)
        items[i].Id = static_cast<std::int32_t>(i);
}

// Removing 3 from {1, 3, 4} leaves {1, 3}: the old 4 now names the item that moved up.
void FollowToDoDeletion(std::vector<int>& ids, int id) {
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    for (int& other : ids)
        if (other > id)
            --other;
}

void CloseToDoItems(std::vector<TToDoItem>& items, const std::vector<int>& ids, int point) {
    for (TToDoItem& item : items)
        if (std::find(ids.begin(), ids.end(), item.Id) != ids.end())
            item.DonePoint = point;
}

std::string ToDoPickLine(const std::string& text, const std::string& category) {
    return category.empty() ? "+" + text : "+(" + category + ")" + text;
}

// Lines "+a", "+b" on "d" give "+b\n+a\nd"; an empty description adds no trailing newline.
std::string InsertPickLines(const std::string& description, const std::vector<std::string>& lines) {
    std::string result = description;
    for (const std::string& line : lines)
        result = line + (result.empty() ? "" : "\n") + result;
    return result;
}

} // namespace vk
