#pragma once

#include "support/linecompare.h"

#include <string>
#include <vector>

namespace vk {

// What the file history viewer shows after comparing two versions: the merged lines as one text
// (LF between lines, none after the last), one mark per line, and a note when the texts differ
// although every line is common (line endings, the final line break, bytes after a zero byte,
// lines with the same CRC-32): the comparison cannot show such differences.
struct TCompareView {
    std::string Text;
    std::vector<TLineMark> Marks;
    std::string Note; // empty when there is nothing to add
};

TCompareView CompareTexts(const std::string& text1, const std::string& text2);

// The note alone (empty when the lines show every difference).
std::string HiddenDifferenceNote(const std::string& text1, const std::string& text2, const TComparedLines& compared);

} // namespace vk
