/*
 * Converts item text between its one-line stored form and the editor's lines, builds the category
 * list and maps colours to priorities. Folded supplies the key by which categories are both
 * compared and sorted, while the original spelling travels beside it to the result.
 */
#include "window_rules/todo_text.h"

#include "support/replace_all.h"
#include "support/utf8.h"

#include <algorithm>
#include <set>

namespace vk {

namespace {

// Code points of UTF-8 text with the common letters folded to lower case (ASCII, Latin-1,
// Greek, Cyrillic).
std::u32string Folded(const std::string& text) {
    std::u32string out = DecodeUtf8(text);
    for (char32_t& cp : out) {
        // Capitals in these ranges lie 0x20 below their small letters; 0xD7 is the multiplication
        // sign and 0x3A2 is unassigned, so both stay. Cyrillic 0x400 to 0x40F lies 0x50 below, as
        // in 0x401 to 0x451.
        if ((cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) ||
            (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) || (cp >= 0x410 && cp <= 0x42F))
            cp += 0x20;
        else if (cp >= 0x400 && cp <= 0x40F)
            cp += 0x50;
    }
    return out;
}

} // namespace

std::string ToDoTextFromEditor(const std::string& edited) {
    std::string out;
    for (std::size_t i = 0; i < edited.size(); ++i) {
        if (edited[i] == '\r' || edited[i] == '\n') {
            // Skipping the LF makes CR LF count as one break: "a\r\nb" becomes "a; b", not "a; ;
            // b".
            if (edited[i] == '\r' && i + 1 < edited.size() && edited[i + 1] == '\n')
                ++i;
            out += "; ";
        } else {
            out += edited[i];
        }
    }
    return out;
}

std::string ToDoTextForEditor(const std::string& stored) {
    return ReplaceAll(stored, "; ", "\n");
}

std::vector<std::string> ToDoCategoryChoices(const std::vector<std::string>& categories) {
    std::vector<std::pair<std::u32string, std::string>> choices;
    std::set<std::u32string> seen;
    for (const std::string& category : categories) {
        if (category.empty())
            continue;
        std::u32string key = Folded(category);
        // insert copies the key, so it can still be moved into choices afterwards.
        if (seen.insert(key).second)
            choices.emplace_back(std::move(key), category);
    }
    // Orders by code point of the folded key, not by any locale's rules.
    std::stable_sort(choices.begin(), choices.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& c : choices)
        out.push_back(std::move(c.second));
    return out;
}

int ToDoPriorityOfColor(std::int32_t color) {
    // The index is the priority, so 0x00FF0000 gives 2; the whole value must match.
    for (int i = 0; i < 5; ++i)
        if (kToDoPriorityColors[i] == color)
            return i;
    return -1;
}

} // namespace vk
