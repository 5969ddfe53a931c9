#pragma once

#include <cstdint>
#include <vector>

namespace vk {

// Longest common extensions between two sequences: how many equal values follow (or precede)
// position i of the first and position j of the second, in time independent of that length. A
// suffix array over both sequences (with separators), its LCP array and a table of minima over
// blocks of it; about 6 ints of memory per value.
class TCommonExtension {
public:
    TCommonExtension(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);
    // The largest k with a[i + t] == b[j + t] for all t < k.
    int Length(int i, int j) const;
    // For each position i of the first sequence, the longest run from i that occurs anywhere in
    // the second.
    std::vector<int> LongestMatches() const;

private:
    int RangeMin(int from, int to) const; // minimum of FLcp[from .. to - 1], from < to

    int FOffset;             // position of b in the joined sequence
    std::vector<int> FOrder; // suffixes in sorted order
    std::vector<int> FRank;
    std::vector<int> FLcp;
    std::vector<std::vector<int>> FBlockMin; // level k: minimum over 2^k blocks from each block
};

} // namespace vk
