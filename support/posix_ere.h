#pragma once

#include <string>

namespace vk {

// A POSIX extended regular expression rewritten in RE2's syntax (bytes read as Latin-1), or why
// it cannot be.
struct TEreTranslation {
    std::string Pattern;
    std::string Error; // empty when the expression translated
};

// The rewritten expression can match no line break, whatever the text: bracket expressions, \s
// and the other classes leave it out, \n matches nothing, and a line break in the expression
// separates alternatives, as in grep. Back-references are refused: they need backtracking.
// Besides POSIX: \s \S \w \W \d \D, \b \B, and \< \> (taken as \b).
TEreTranslation TranslateEre(const std::string& ere);

} // namespace vk
