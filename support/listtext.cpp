#include "support/listtext.h"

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
