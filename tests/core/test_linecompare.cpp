/*
 * Checks the comparison of two texts by their line hashes, both the common blocks it finds and the
 * merged list made from them. SlowSearch is the reference: a plain recursive search whose blocks,
 * in the order found, must equal those of FindBlocks. Small cases are written out by hand, while
 * larger ones come from generators with fixed seeds, so a failing round can be run again. A
 * block's Span is one less than its number of lines, and a single common line is never a block.
 */
#include "support/linecompare.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace vk {
namespace {

// The search exactly as defined, scanning every pair of positions at every window. Only for
// checking the fast one.
class SlowSearch {
public:
    // Ranges include both ends, so an empty text gives the range 0 to -1. The window then starts
    // at 0 and the search loop does not run.
    SlowSearch(const std::vector<std::uint32_t>& h1, const std::vector<std::uint32_t>& h2) : H1(h1), H2(h2) {
        const int l1 = static_cast<int>(h1.size()), l2 = static_cast<int>(h2.size());
        Find(0, l1 - 1, 0, l2 - 1, std::min(l1, l2));
    }
    // Kept in the order found: a block, then those before it, then those after it. The tests
    // compare this order too.
    std::vector<TMatchBlock> Blocks;

private:
    // Compares n + 1 lines, since a window of n spans n + 1 of them.
    bool LinesMatch(int c, int d, int n) const {
        for (int k = 0; k <= n; ++k)
            if (H1[c + k] != H2[d + k])
                return false;
        return true;
    }
    // Takes the first match at the largest window that has one, then searches the parts before and
    // after it. A range of one line is given up at once, because the smallest window, 1, already
    // needs two lines.
    void Find(int s1, int e1, int s2, int e2, int w) {
        if (s1 == e1 || s2 == e2)
            return;
        for (; w >= 1; w /= 2)
            for (int c = s1; c <= e1 - w; ++c)
                for (int d = s2; d <= e2 - w; ++d)
                    if (LinesMatch(c, d, w)) {
                        // Growing forward is enough. Had the lines just before matched as well,
                        // the scan would have met that earlier position first at this same window.
                        int n = w;
                        while (c + n + 1 <= e1 && d + n + 1 <= e2 && H1[c + n + 1] == H2[d + n + 1])
                            ++n;
                        Blocks.push_back({c, d, n});
                        // The found span can exceed the part left to search, and it still sets the
                        // window. With 3 lines left and n = 5 the windows are 5, 2, 1 and not 3,
                        // 1, which can change the block chosen.
                        Find(s1, c - 1, s2, d - 1, std::max(std::min(c - s1, d - s2), n));
                        Find(c + n + 1, e1, d + n + 1, e2, std::max(std::min(e1 - c - n, e2 - d - n), n));
                        return;
                    }
    }
    // References only: both vectors must outlive the object, which does all its work in the
    // constructor.
    const std::vector<std::uint32_t>& H1;
    const std::vector<std::uint32_t>& H2;
};

TStringList Letters(const std::string& s) {
    TStringList lines;
    for (char c : s)
        lines.emplace_back(1, c);
    return lines;
}

// Merged lines as "<mark><line>" joined, e.g. "0A 0B 1C 2X".
std::string Merged(const TComparedLines& r) {
    std::string out;
    for (std::size_t i = 0; i < r.Lines.size(); ++i)
        out += (i ? " " : "") + std::to_string(static_cast<int>(r.Marks[i])) + r.Lines[i];
    return out;
}

std::vector<TMatchBlock> SortedBlocks(const TStringList& a, const TStringList& b) {
    // Blocks come in the order found, where one further left may follow one further right, so they
    // are sorted before being compared with the expected lists.
    std::vector<TMatchBlock> blocks = FindBlocks(LineHashes(a), LineHashes(b));
    SortBlocks(blocks);
    return blocks;
}

TEST(LineCompare, WorkedExampleAndEdgeCases) {
    const struct {
        std::string first, second;
        // {0, 0, 1} means two lines from position 0 in both texts. "AXB" and "AYB" share only
        // single lines, so they have no block, and even A and B appear once for each text.
        std::vector<TMatchBlock> blocks;
        std::string merged;
    } cases[] = {
        {"ABCDE", "ABXDE", {{0, 0, 1}, {3, 3, 1}}, "0A 0B 1C 2X 0D 0E"},
        {"ABCDEF", "ABCDEF", {{0, 0, 5}}, "0A 0B 0C 0D 0E 0F"},
        {"AB", "AB", {{0, 0, 1}}, "0A 0B"},
        {"AXB", "AYB", {}, "1A 1X 1B 2A 2Y 2B"},
        {"A", "ABC", {}, "1A 2A 2B 2C"},
        {"ABC", "A", {}, "1A 1B 1C 2A"},
        {"ABCD", "XABCD", {{0, 1, 3}}, "2X 0A 0B 0C 0D"},
        {"ABCD", "ABCDX", {{0, 0, 3}}, "0A 0B 0C 0D 2X"},
        {"", "AB", {}, "2A 2B"},
        {"AB", "", {}, "1A 1B"},
        {"", "", {}, ""},
        {"ABcDE", "ABCDE", {{0, 0, 1}, {3, 3, 1}}, "0A 0B 1c 2C 0D 0E"},
        // Moved block: the first block at the largest window wins, the other side is left over.
        {"ABCDEFGH", "EFGHABCD", {{0, 4, 3}}, "2E 2F 2G 2H 0A 0B 0C 0D 1E 1F 1G 1H"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SortedBlocks(Letters(c.first), Letters(c.second)), c.blocks) << c.first << " / " << c.second;
        EXPECT_EQ(Merged(CompareLists(Letters(c.first), Letters(c.second))), c.merged) << c.first << " / " << c.second;
    }
}

TEST(LineCompare, LinesAreEqualWhenTheirCrcIs) {
    // "plumless" and "buckeroo" share their CRC-32; the common line comes from the first text.
    const TComparedLines r = CompareLists({"x", "plumless", "z"}, {"x", "buckeroo", "z"});
    EXPECT_EQ(r.Lines, (TStringList{"x", "plumless", "z"}));
    EXPECT_EQ(r.Marks, (std::vector<TLineMark>{TLineMark::Common, TLineMark::Common, TLineMark::Common}));
    // An empty string is still a line and gets a hash; its CRC-32 is 0.
    EXPECT_EQ(LineHashes({""}), std::vector<std::uint32_t>{0});
}

TEST(LineCompare, MergedLengthIsBothTextsLessTheBlocks) {
    const TStringList a = Letters("ABCABCXXABAB"), b = Letters("XABCABXABABC");
    const TComparedLines r = CompareLists(a, b);
    std::size_t common = 0;
    // A common line stands in both texts but only once in the merged list, so each block saves
    // Span + 1 lines.
    for (const TMatchBlock& blk : SortedBlocks(a, b))
        common += static_cast<std::size_t>(blk.Span) + 1;
    EXPECT_EQ(r.Lines.size(), a.size() + b.size() - common);
    EXPECT_EQ(r.Marks.size(), r.Lines.size());
}

// Random texts over small alphabets (many repeats), and edited copies of one text (long runs,
// moved pieces): the fast search finds exactly the blocks of the definition, in the same order.
TEST(LineCompare, SameBlocksAsTheDefinitionOnRandomInput) {
    std::mt19937 rng(20240531);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto randomText = [&](int length, int alphabet) {
        std::vector<std::uint32_t> h(static_cast<std::size_t>(length));
        for (auto& x : h)
            x = static_cast<std::uint32_t>(pick(0, alphabet - 1));
        return h;
    };
    auto edited = [&](std::vector<std::uint32_t> h, int alphabet) {
        // Kinds 0 to 3 erase, insert, overwrite and move. On an empty text, kinds 0 and 2 fall
        // through to the last branch, whose size check makes them do nothing.
        for (int edits = pick(0, 4); edits > 0; --edits) {
            const int kind = pick(0, 3);
            // pick needs lo <= hi, so an empty text must not ask for 0 to -1.
            const int at = h.empty() ? 0 : pick(0, static_cast<int>(h.size()) - 1);
            if (kind == 0 && !h.empty())
                h.erase(h.begin() + at, h.begin() + std::min<int>(at + pick(1, 3), static_cast<int>(h.size())));
            else if (kind == 1)
                h.insert(h.begin() + at, static_cast<std::uint32_t>(pick(0, alphabet - 1)));
            else if (kind == 2 && !h.empty())
                h[static_cast<std::size_t>(at)] = static_cast<std::uint32_t>(pick(0, alphabet - 1));
            else if (h.size() > 4) {
                const int len = pick(1, static_cast<int>(h.size()) / 2);
                const int from = pick(0, static_cast<int>(h.size()) - len);
                // Copied out first, because the erase below removes these elements. The new place
                // is picked after the erase, so it fits the shortened text and may be its end.
                std::vector<std::uint32_t> piece(h.begin() + from, h.begin() + from + len);
                h.erase(h.begin() + from, h.begin() + from + len);
                const int to = pick(0, static_cast<int>(h.size()));
                h.insert(h.begin() + to, piece.begin(), piece.end());
            }
        }
        return h;
    };
    for (int round = 0; round < 30000; ++round) {
        const int alphabet = pick(1, round % 3 == 0 ? 3 : 12);
        std::vector<std::uint32_t> h1 = randomText(pick(0, 40), alphabet);
        // Odd rounds edit a copy of the first text. The alphabet is two larger, so edits can bring
        // in lines that the first text cannot hold.
        std::vector<std::uint32_t> h2 = round % 2 ? edited(h1, alphabet + 2) : randomText(pick(0, 40), alphabet);
        // The search tries positions of the first text in its outer loop, so the roles of the two
        // texts are not interchangeable; swapping covers both.
        if (round % 5 == 0)
            std::swap(h1, h2);
        ASSERT_EQ(FindBlocks(h1, h2), SlowSearch(h1, h2).Blocks) << "round " << round;
    }
}

// Stretches of one repeated line longer than the walk's step limit.
TEST(LineCompare, LongStretchesOfOneLine) {
    const std::vector<std::uint32_t> same(140000, 7);
    std::vector<std::uint32_t> split(70000, 7);
    split.push_back(8);
    split.insert(split.end(), 70000, 7);
    EXPECT_EQ(FindBlocks(same, same), (std::vector<TMatchBlock>{{0, 0, 139999}}));
    EXPECT_EQ(FindBlocks(same, split), (std::vector<TMatchBlock>{{0, 0, 69999}, {70000, 70001, 69999}}));
}

TEST(LineCompare, SameBlocksAsTheDefinitionOnLargerEditedTexts) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        const int length = 200 + round;
        std::vector<std::uint32_t> h1(static_cast<std::size_t>(length));
        for (auto& x : h1)
            x = rng() % (round % 2 ? 8u : 1000u);
        std::vector<std::uint32_t> h2 = h1;
        for (int e = 0; e < 6; ++e) {
            // At least 200 lines less two erasures remain, so the remainder is never taken by
            // zero.
            const auto at = rng() % h2.size();
            if (e % 3 == 0)
                h2.erase(h2.begin() + static_cast<long>(at));
            else if (e % 3 == 1)
                h2.insert(h2.begin() + static_cast<long>(at), rng() % 1000u);
            else
                std::rotate(h2.begin() + static_cast<long>(at / 2), h2.begin() + static_cast<long>(at),
                            h2.begin() + static_cast<long>(std::min(h2.size(), at + 30)));
        }
        ASSERT_EQ(FindBlocks(h1, h2), SlowSearch(h1, h2).Blocks) << "round " << round;
    }
}

// Texts of a few lines repeated many times, edited here and there: the runs on many diagonals are
// long, so the search answers its walks from the extension tables.
TEST(LineCompare, SameBlocksAsTheDefinitionOnRepetitiveTexts) {
    std::mt19937 rng(11);
    for (int round = 0; round < 120; ++round) {
        const int period = 1 + round % 3;
        const int length = 150 + static_cast<int>(rng() % 250);
        std::vector<std::uint32_t> h1(static_cast<std::size_t>(length));
        // With period 3 this gives 0, 1, 2, 0, 1, 2 and so on. The edits below put in 100 to 102,
        // which do not occur in that pattern.
        for (int i = 0; i < length; ++i)
            h1[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i % period);
        std::vector<std::uint32_t> h2 = h1;
        for (int e = static_cast<int>(rng() % 6); e > 0; --e) {
            const auto at = static_cast<long>(rng() % h2.size());
            if (e % 3 == 0)
                h2.erase(h2.begin() + at);
            else if (e % 3 == 1)
                h2.insert(h2.begin() + at, 100 + rng() % 3);
            else
                h2[static_cast<std::size_t>(at)] = 100 + rng() % 3;
        }
        // Reversed, the pattern 0 1 2 reads 2 1 0 and shares no two-line run with the original
        // apart from what the edits create.
        if (round % 4 == 1)
            std::reverse(h2.begin(), h2.end());
        if (round % 5 == 2)
            std::swap(h1, h2);
        ASSERT_EQ(FindBlocks(h1, h2), SlowSearch(h1, h2).Blocks) << "round " << round;
    }
}

// A block of exactly 2, 3, 5, 9 or 17 lines between alternating lines, and a minimised pair
// where a search lost the last two-line block: every block the definition finds is found.
TEST(LineCompare, ShortBlocksInsideAlternatingLinesAreFound) {
    // Gives 2 * pairs lines. first has to be 0 or 1, since the other line is computed as 1 -
    // first.
    auto alternating = [](int pairs, std::uint32_t first) {
        std::vector<std::uint32_t> h;
        for (int i = 0; i < pairs; ++i)
            h.insert(h.end(), {first, 1 - first});
        return h;
    };
    auto join = [](std::initializer_list<std::vector<std::uint32_t>> parts) {
        std::vector<std::uint32_t> h;
        for (const auto& part : parts)
            h.insert(h.end(), part.begin(), part.end());
        return h;
    };
    // These lengths are one more than the windows 1, 2, 4, 8 and 16, so each block is the shortest
    // that such a window can match.
    for (const int n : {2, 3, 5, 9, 17}) {
        std::vector<std::uint32_t> block;
        for (int i = 0; i < n; ++i)
            block.push_back(static_cast<std::uint32_t>(1000 + i));
        // The separators 70 and 50 differ from 80 and 60 in the other text, so the block cannot
        // grow beyond its n lines on either side.
        const auto h1 = join({alternating(12, 0), {70}, block, {50}, alternating(7, 1)});
        const auto h2 = join({alternating(9, 1), {80}, block, {60}, alternating(11, 0)});
        EXPECT_EQ(FindBlocks(h1, h2), SlowSearch(h1, h2).Blocks) << n << " lines";
    }
    // 51435 here and 100 in the second text each occur on one side only, so no block can run
    // across them.
    const std::vector<std::uint32_t> first = {51435, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,
                                              0,     1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0,
                                              1,     0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1};
    const auto second = join({alternating(25, 1), {1, 100, 1}, alternating(9, 0), {0, 1}});
    EXPECT_EQ(FindBlocks(first, second), SlowSearch(first, second).Blocks);
}

} // namespace
} // namespace vk
