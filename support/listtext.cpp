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

TStringList SplitListText(const std::string& text) {
    TStringList list;
    const std::size_t end = std::min(text.find('\0'), text.size());
    // Reserved by the count of line feeds, so a long list is not moved as it grows.
    list.reserve(
        static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n')) + 1);
    std::size_t i = 0;
    while (i < end) {
        std::size_t start = i;
        while (i < end && text[i] != '\r' && text[i] != '\n')
            ++i;
        list.emplace_back(text, start, i - start);
        if (i < end && text[i] == '\r')
            ++i;
        if (i < end && text[i] == '\n')
            ++i;
    }
    return list;
}

} // namespace vk
