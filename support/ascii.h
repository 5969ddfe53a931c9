#pragma once

#include <string>

namespace vk {

// Letters A-Z lower-cased, nothing else, whatever the locale: names and switches compare so.
constexpr char LowerAsciiLetter(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string LowerAsciiLetters(std::string text) {
    for (char& c : text)
        c = LowerAsciiLetter(c);
    return text;
}

} // namespace vk
