#pragma once

#include "support/listtext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

// Line comparison of the file history viewer. Not a longest-common-subsequence diff: blocks of
// at least two equal consecutive lines are found by a search with a halving window, the first
// block at the largest window that matches winning, and the two texts are merged around them.
// Two lines are equal when their CRC-32 values are.

enum class TLineMark : std::uint8_t {
    Common,     // in both texts (taken from the first)
    FirstOnly,  // only in the first text
    SecondOnly, // only in the second text
};

struct TMatchBlock {
    int Line1 = 0; // first line in the first text, from 0
    int Line2 = 0; // first line in the second text
    int Span = 0;  // length in lines minus 1
    bool operator==(const TMatchBlock&) const = default;
};

// One line of the merged text: its mark and its index in the first text (Common, FirstOnly) or
// in the second (SecondOnly).
struct TMergedLine {
    TLineMark Mark;
    int Index;
};

struct TComparedLines {
    TStringList Lines;
    std::vector<TLineMark> Marks; // one per line
};

// CRC-32 of every line; an empty line has 0.
std::vector<std::uint32_t> LineHashes(const TStringList& lines);

// The blocks of the whole search over both texts, in the order they are found.
std::vector<TMatchBlock> FindBlocks(const std::vector<std::uint32_t>& hashes1,
                                    const std::vector<std::uint32_t>& hashes2);
// Orders blocks by Line1; they then ascend in Line2 as well and never overlap.
void SortBlocks(std::vector<TMatchBlock>& blocks);
// Both texts merged around sorted blocks: before each block and after the last, the lines only
// in the first text, then those only in the second.
std::vector<TMergedLine> MergeLines(int count1, int count2, const std::vector<TMatchBlock>& sortedBlocks);

TComparedLines CompareLists(const TStringList& lines1, const TStringList& lines2);

} // namespace vk
