/*
 * Joins a list of strings into one text and splits such a text again. ForEachEntry alone decides
 * where entries begin and end, so splitting and counting agree, and its callback can end the walk
 * early, which is how the entry limit works.
 */
#include "support/listtext.h"

#include <algorithm>

namespace vk {

std::string ListText(const TStringList& list) {
    std::string text;
    for (const std::string& line : list) {
        text += line;
        text += "\r\n";
    }
    return text;
}

namespace {

// Calls `entry(start, length)` for each entry until it returns false.
template <class F>
void ForEachEntry(const std::string& text, F&& entry) {
    const std::size_t end = std::min(text.find('\0'), text.size());
    std::size_t i = 0;
    while (i < end) {
        std::size_t start = i;
        while (i < end && text[i] != '\r' && text[i] != '\n')
            ++i;
        if (!entry(start, i - start))
            return;
        // Taking one CR and then one LF makes CR LF a single break; "a\r\n\nb" gives "a", an empty
        // entry and "b".
        if (i < end && text[i] == '\r')
            ++i;
        if (i < end && text[i] == '\n')
            ++i;
    }
}

} // namespace

TStringList SplitListText(const std::string& text) {
    // An entry uses up at least one character, its text or its break, so this limit cuts nothing
    // off.
    return SplitListText(text, text.size());
}

TStringList SplitListText(const std::string& text, std::size_t maxEntries) {
    TStringList list;
    if (maxEntries == 0)
        return list;
    // Reserved by the count of line feeds, so a long list is not moved as it grows.
    const std::size_t end = std::min(text.find('\0'), text.size());
    const auto feeds =
        static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
    // Lone CRs are not counted, so the list may still grow past this.
    list.reserve(std::min(feeds + 1, maxEntries));
    ForEachEntry(text, [&](std::size_t start, std::size_t length) {
        list.emplace_back(text, start, length);
        return list.size() < maxEntries;
    });
    return list;
}

std::size_t ListEntryCount(const std::string& text) {
    std::size_t count = 0;
    ForEachEntry(text, [&count](std::size_t, std::size_t) {
        ++count;
        return true;
    });
    return count;
}

} // namespace vk
