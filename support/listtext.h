#pragma once

#include <string>
#include <vector>

namespace vk {

using TStringList = std::vector<std::string>;

// Every entry followed by CR LF; the empty list is the empty string.
std::string ListText(const TStringList& list);
// Splits at CR LF, a lone CR or a lone LF; a final line break adds no entry; a zero byte ends
// the text.
TStringList SplitListText(const std::string& text);

} // namespace vk
