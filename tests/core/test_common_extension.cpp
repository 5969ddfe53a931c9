/*
 * Compares TCommonExtension with a plain element-by-element count on random sequences: Length for
 * each pair of positions, and LongestMatches with the largest such length for each position of the
 * first sequence.
 */
#include "support/common_extension.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace vk {
namespace {

int PlainLength(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, std::size_t i,
                std::size_t j) {
    int k = 0;
    while (i + k < a.size() && j + k < b.size() && a[i + k] == b[j + k])
        ++k;
    return k;
}

TEST(CommonExtension, LengthsAndLongestMatchesAsByComparing) {
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        // From 1 to 4 distinct values, so that long matches are common; with 1 both sequences hold
        // nothing but zeros.
        const unsigned alphabet = 1 + round % 4;
        // Lengths run from 0 to 59, so empty sequences can occur; with b empty, the expected
        // longest match is 0.
        std::vector<std::uint32_t> a(rng() % 60), b(rng() % 60);
        for (auto& x : a)
            x = rng() % alphabet * 0x9E3779B9u; // large values, renumbered inside
        for (auto& x : b)
            x = rng() % alphabet * 0x9E3779B9u;
        const TCommonExtension ext(a, b);
        const std::vector<int> longest = ext.LongestMatches();
        ASSERT_EQ(longest.size(), a.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            int best = 0;
            for (std::size_t j = 0; j < b.size(); ++j) {
                ASSERT_EQ(ext.Length(static_cast<int>(i), static_cast<int>(j)), PlainLength(a, b, i, j))
                    << round << " " << i << " " << j;
                best = std::max(best, PlainLength(a, b, i, j));
            }
            ASSERT_EQ(longest[i], best) << round << " " << i;
        }
    }
}

} // namespace
} // namespace vk
