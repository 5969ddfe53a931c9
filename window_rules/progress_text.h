#pragma once

#include <functional>
#include <string>

namespace vk {

// Width of a text in pixels, in the font of the line that shows it.
using TextWidthFunc = std::function<int(const std::string&)>;

// The progress window's text line: while `text` is wider than `maxWidth`, its trailing path
// component is dropped, cutting after the last separator that stands at least two characters
// before the end, so a shortened text ends with a separator ("src\forms\a" -> "src\"). A text
// that fits is returned as given; one with no such separator left is returned as it stands.
std::string ShortenProgressText(const std::string& text, int maxWidth, const TextWidthFunc& width);

} // namespace vk
