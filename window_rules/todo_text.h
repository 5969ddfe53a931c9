#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

// Rules of the ToDo dialogs that need no window.

// An item's text is stored on one line: every line break typed in the editor (CR LF, CR or
// LF) becomes "; ".
std::string ToDoTextFromEditor(const std::string& edited);
// The editor shows every "; " of a stored text as a line break ("\n").
std::string ToDoTextForEditor(const std::string& stored);

// The category choices of the edit dialog: every non-empty category once, the first spelling
// met when two differ only in letter case, sorted without regard to case.
std::vector<std::string> ToDoCategoryChoices(const std::vector<std::string>& categories);

// Priorities in the order of the edit dialog, as Windows colour values 0x00BBGGRR.
inline constexpr std::int32_t kToDoPriorityColors[5] = {0x000000FF, 0x00FF00FF, 0x00FF0000, 0x00008000, 0x00000000};
inline constexpr const char* kToDoPriorityCaptions[5] = {"Very Hight (red)", "Hight (magenta)", "Normal (blue)",
                                                         "Low (Green)", "Very Low (Black)"};
inline constexpr int kToDoDefaultPriority = 2;
// The priority whose colour is `color`, or -1 for any other colour.
int ToDoPriorityOfColor(std::int32_t color);

} // namespace vk
