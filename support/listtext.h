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
// The same, keeping no more than the first `maxEntries` entries: a text of millions of short
// lines costs no more than the entries kept.
TStringList SplitListText(const std::string& text, std::size_t maxEntries);
// How many entries SplitListText finds, without keeping them.
std::size_t ListEntryCount(const std::string& text);

} // namespace vk
