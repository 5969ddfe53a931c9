/*
 * Answers how far two sequences agree from given positions, after one costly build. The
 * constructor joins the sequences, sorts the suffixes, and derives ranks, neighbour prefix lengths
 * and block minima from that order. Length turns two positions into ranks and takes the minimum
 * between them, while LongestMatches walks the sorted order directly. Both read only what the
 * constructor stored, so later changes to the input vectors have no effect.
 */
#include "support/common_extension.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace vk {

namespace {

constexpr int kBlock = 32;

// Values renumbered 1.., the separator between the sequences one above them all, and a unique
// 0 at the end, so that sorting cyclic shifts sorts the suffixes.
std::vector<int> Joined(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int& alphabet) {
    // For first {7, 9} and second {9} the result is 1 2 3 2 0 with alphabet 4. The separator 3
    // occurs once, so no common prefix can run across it.
    std::vector<std::uint32_t> values(a);
    values.insert(values.end(), b.begin(), b.end());
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    auto code = [&](std::uint32_t v) {
        return static_cast<int>(std::lower_bound(values.begin(), values.end(), v) - values.begin()) + 1;
    };
    std::vector<int> s;
    s.reserve(a.size() + b.size() + 2);
    for (std::uint32_t v : a)
        s.push_back(code(v));
    s.push_back(static_cast<int>(values.size()) + 1);
    for (std::uint32_t v : b)
        s.push_back(code(v));
    s.push_back(0);
    alphabet = static_cast<int>(values.size()) + 2;
    return s;
}

// Prefix doubling with counting sorts.
std::vector<int> SortCyclicShifts(const std::vector<int>& s, int alphabet) {
    const int n = static_cast<int>(s.size());
    // p lists the shift starts in sorted order; c gives each start's class, equal while the values
    // compared so far are equal.
    std::vector<int> p(static_cast<std::size_t>(n)), c(p.size()), pn(p.size()), cn(p.size());
    std::vector<int> count(static_cast<std::size_t>(std::max(alphabet, n)), 0);
    for (int v : s)
        ++count[static_cast<std::size_t>(v)];
    for (int i = 1; i < alphabet; ++i)
        count[i] += count[i - 1];
    for (int i = n - 1; i >= 0; --i)
        p[--count[s[i]]] = i;
    int classes = 1;
    c[p[0]] = 0;
    for (int i = 1; i < n; ++i) {
        classes += s[p[i]] != s[p[i - 1]];
        c[p[i]] = classes - 1;
    }
    for (int h = 1; h < n && classes < n; h *= 2) {
        // p is sorted by the first h values, so moving each start back by h lists the shifts
        // sorted by their second half.
        for (int i = 0; i < n; ++i)
            pn[i] = p[i] - h < 0 ? p[i] - h + n : p[i] - h;
        std::fill(count.begin(), count.begin() + classes, 0);
        for (int i = 0; i < n; ++i)
            ++count[c[pn[i]]];
        for (int i = 1; i < classes; ++i)
            count[i] += count[i - 1];
        // Filling from the back keeps equal classes in pn's order, so the second half breaks ties;
        // a forward loop would reverse them.
        for (int i = n - 1; i >= 0; --i)
            p[--count[c[pn[i]]]] = pn[i];
        classes = 1;
        cn[p[0]] = 0;
        for (int i = 1; i < n; ++i) {
            const int a = p[i], b = p[i - 1];
            // A new class begins where either half differs from the previous shift's. This reads
            // the old classes, so the new ones stay in cn until the swap.
            classes += c[a] != c[b] || c[(a + h) % n] != c[(b + h) % n];
            cn[p[i]] = classes - 1;
        }
        c.swap(cn);
    }
    return p;
}

} // namespace

TCommonExtension::TCommonExtension(const std::vector<std::uint32_t>& first, const std::vector<std::uint32_t>& second)
    : FOffset(static_cast<int>(first.size()) + 1) {
    int alphabet = 0;
    const std::vector<int> s = Joined(first, second, alphabet);
    const int n = static_cast<int>(s.size());
    FOrder = SortCyclicShifts(s, alphabet);
    const std::vector<int>& order = FOrder;
    FRank.resize(s.size());
    for (int i = 0; i < n; ++i)
        FRank[order[i]] = i;
    // Kasai: FLcp[r] is the common prefix of the suffixes ranked r and r + 1.
    FLcp.assign(s.size(), 0);
    for (int i = 0, k = 0; i < n; ++i) {
        if (FRank[i] == n - 1) {
            k = 0;
            continue;
        }
        const int j = order[FRank[i] + 1];
        while (i + k < n && j + k < n && s[i + k] == s[j + k])
            ++k;
        FLcp[FRank[i]] = k;
        // Dropping the first value of both suffixes leaves k - 1 equal ones, so the next i starts
        // there; this keeps the scan linear.
        if (k > 0)
            --k;
    }
    const int blocks = (n + kBlock - 1) / kBlock;
    FBlockMin.emplace_back(static_cast<std::size_t>(blocks));
    for (int b = 0; b < blocks; ++b)
        FBlockMin[0][b] = *std::min_element(FLcp.begin() + b * kBlock, FLcp.begin() + std::min(n, (b + 1) * kBlock));
    // Entry b of level k joins two halves from the level below. A joined length of 100 gives 4
    // blocks and levels of 4, 3 and 1 entries.
    for (int k = 1; (1 << k) <= blocks; ++k) {
        const std::vector<int>& prev = FBlockMin.back();
        std::vector<int> level(static_cast<std::size_t>(blocks - (1 << k) + 1));
        for (std::size_t b = 0; b < level.size(); ++b)
            level[b] = std::min(prev[b], prev[b + (1u << (k - 1))]);
        FBlockMin.push_back(std::move(level));
    }
}

int TCommonExtension::RangeMin(int from, int to) const {
    const auto lcp = [this](int at) { return FLcp.begin() + at; };
    // For from 10 and to 150 the whole blocks are 1 to 3, with loose ends 10-31 and 128-149.
    const int firstBlock = (from + kBlock - 1) / kBlock, endBlock = to / kBlock; // whole blocks inside
    if (firstBlock >= endBlock)
        return *std::min_element(lcp(from), lcp(to));
    int m = std::numeric_limits<int>::max();
    if (from < firstBlock * kBlock)
        m = *std::min_element(lcp(from), lcp(firstBlock * kBlock));
    if (endBlock * kBlock < to)
        m = std::min(m, *std::min_element(lcp(endBlock * kBlock), lcp(to)));
    // Two spans of 2^k blocks may overlap, since a minimum can count a block twice: blocks 1 to 3
    // give k = 1 and spans 1-2 and 2-3.
    const int k = std::bit_width(static_cast<unsigned>(endBlock - firstBlock)) - 1;
    return std::min({m, FBlockMin[static_cast<std::size_t>(k)][static_cast<std::size_t>(firstBlock)],
                     FBlockMin[static_cast<std::size_t>(k)][static_cast<std::size_t>(endBlock - (1 << k))]});
}

std::vector<int> TCommonExtension::LongestMatches() const {
    const int n = static_cast<int>(FOrder.size());
    std::vector<int> longest(static_cast<std::size_t>(FOffset - 1), 0);
    // Down and up the sorted suffixes: the common prefix with the nearest suffix of the second
    // sequence on either side.
    for (int pass = 0; pass < 2; ++pass) {
        // The smallest FLcp since the last suffix of the second sequence. First 1 2 3 and second 2
        // 3 give 0 2 1.
        int run = 0;
        bool seen = false;
        for (int k = 0; k < n; ++k) {
            const int r = pass == 0 ? k : n - 1 - k;
            if (pass == 0 && r > 0)
                run = std::min(run, FLcp[r - 1]);
            const int at = FOrder[r];
            if (at >= FOffset && at < n - 1) {
                run = std::numeric_limits<int>::max();
                seen = true;
            } else if (at < FOffset - 1 && seen) {
                longest[at] = std::max(longest[at], run);
            }
            // FLcp[r - 1] links ranks r - 1 and r, so the downward pass applies it after handling
            // r, the upward pass before.
            if (pass == 1 && r > 0)
                run = std::min(run, FLcp[r - 1]);
        }
    }
    return longest;
}

int TCommonExtension::Length(int i, int j) const {
    // i and j may equal the sequence lengths: they then hit the separator or end mark and give 0.
    // The two ranks always differ, as RangeMin needs.
    int ri = FRank[static_cast<std::size_t>(i)], rj = FRank[static_cast<std::size_t>(FOffset + j)];
    if (ri > rj)
        std::swap(ri, rj);
    return RangeMin(ri, rj);
}

} // namespace vk
