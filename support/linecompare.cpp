#include "support/linecompare.h"

#include "support/common_extension.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>
#include <new>
#include <zlib.h>

namespace vk {

namespace {

// Dense ids of the pairs of consecutive line hashes of the second text: an open-addressing
// table holding only ids; a slot's pair is read back from the text at the id's first position.
class TBigramIds {
public:
    explicit TBigramIds(const std::vector<std::uint32_t>& h2) : H2(h2) {
        std::size_t size = 16;
        while (size < h2.size() + h2.size() / 2)
            size *= 2;
        FSlots.assign(size, -1);
    }
    int Add(int q) {
        const std::size_t at = Slot(H2[q], H2[q + 1]);
        if (FSlots[at] < 0) {
            FSlots[at] = static_cast<int>(FFirst.size());
            FFirst.push_back(q);
        }
        return FSlots[at];
    }
    // -1 when the pair never occurs in the second text.
    int Find(std::uint32_t a, std::uint32_t b) const { return FSlots[Slot(a, b)]; }
    int Count() const { return static_cast<int>(FFirst.size()); }

private:
    std::size_t Slot(std::uint32_t a, std::uint32_t b) const {
        const std::size_t mask = FSlots.size() - 1;
        const std::uint64_t key = static_cast<std::uint64_t>(a) << 32 | b;
        std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
        for (; FSlots[at] >= 0; at = (at + 1) & mask) {
            const int q = FFirst[static_cast<std::size_t>(FSlots[at])];
            if (H2[q] == a && H2[q + 1] == b)
                break;
        }
        return at;
    }
    const std::vector<std::uint32_t>& H2;
    std::vector<int> FSlots;
    std::vector<int> FFirst; // per id, its first position
};

// The search of the definition, done without scanning every pair of positions:
//
// - A window W of the definition asks for a run of at least M = W + 1 equal consecutive line
//   pairs. Such a run spans at least M - 1 line pairs ("bigrams") in each text, and so covers
//   a whole aligned piece of floor(M / 2) bigram positions of the first text. Any bigram of
//   that piece (we take a rare one) leads through its occurrences in the second text to every
//   run that can hold the window; each run is grown to its ends once.
// - The first match of the definition is the run with the smallest start, then the smallest
//   start in the second text. A run is met at its first whole piece, which lies no later than
//   that of any run starting after it, so the scan stops after the piece where the first run
//   long enough was met.
// - A range without a run of M lines has none in its sub-ranges either: each range carries an
//   upper bound of its longest run, and windows above it are skipped without a scan.
//
// Ranges are searched in the order of the definition (before a block, then after it), from a
// stack rather than by recursion, so the blocks come out in the same order.
class TBlockSearch {
public:
    TBlockSearch(const std::vector<std::uint32_t>& h1, const std::vector<std::uint32_t>& h2);
    std::vector<TMatchBlock> Run();

private:
    struct Range {
        int S1, E1, S2, E2, W;
        int Bound; // no run in the range is longer than this
    };
    struct Run_ {
        int C = -1, D = -1, N = 0;
    };

    void BuildIndex();
    void Process(const Range& r);
    Run_ Search(const Range& r, int m);
    void Candidate(const Range& r, int m, int p, int delta, Run_& best);
    int Walk(int c, int delta, int limit);
    int WalkBack(int c, int delta, int low);
    bool UseExtensions();
    int Anchor(int from, int to) const;

    // Lengths of the stretches of one repeated line: from each line on, and up to each line. A
    // walk along a diagonal crosses two such stretches in one step.
    struct Stretches {
        explicit Stretches(const std::vector<std::uint32_t>& h);
        // Capped, to keep them small; a longer stretch takes more steps.
        std::vector<std::uint16_t> Forward, Backward;
    };

    const std::vector<std::uint32_t>& H1;
    const std::vector<std::uint32_t>& H2;
    int L1, L2;
    Stretches FSame1, FSame2;

    std::vector<int> FBigram1;      // bigram id at each position of the first text, -1 if absent in the second
    std::vector<int> FOccStart;     // per bigram id: its positions in the second text are
    std::vector<int> FOccPositions; // FOccPositions[FOccStart[id] .. FOccStart[id + 1]), ascending

    // Runs met by the current scan, per diagonal (D - C + L1): the scan's stamp and the run's end.
    // Zeroed by calloc, so only the pages of diagonals a scan meets are ever touched.
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned[], Free> FStamp;
    std::unique_ptr<int[], Free> FRunEnd;
    unsigned FScan = 0;

    // Longest common extensions ahead of and behind a pair of lines, made when walks get long.
    static constexpr int kDirectSteps = 16;
    static constexpr int kWalkBudget = 4;
    std::int64_t FWalked = 0;
    std::unique_ptr<TCommonExtension> FAhead, FBehind;
    // With them: the longest run from each line of the first text found anywhere in the second,
    // as a table of maxima over 2^k lines, to skip pieces no long run can cover.
    std::vector<std::vector<int>> FLongest;
    bool MayCover(int from, int to, int m) const;

    std::vector<Range> FStack;
    std::vector<TMatchBlock> FBlocks;
};

TBlockSearch::Stretches::Stretches(const std::vector<std::uint32_t>& h) : Forward(h.size(), 1), Backward(h.size(), 1) {
    constexpr std::uint16_t kCap = 0xFFFF;
    for (std::size_t i = 1; i < h.size(); ++i)
        if (h[i] == h[i - 1] && Backward[i - 1] < kCap)
            Backward[i] = static_cast<std::uint16_t>(Backward[i - 1] + 1);
    for (std::size_t i = h.size(); i-- > 1;)
        if (h[i - 1] == h[i] && Forward[i] < kCap)
            Forward[i - 1] = static_cast<std::uint16_t>(Forward[i] + 1);
}

TBlockSearch::TBlockSearch(const std::vector<std::uint32_t>& h1, const std::vector<std::uint32_t>& h2)
    : H1(h1), H2(h2), L1(static_cast<int>(h1.size())), L2(static_cast<int>(h2.size())), FSame1(h1), FSame2(h2) {}

void TBlockSearch::BuildIndex() {
    TBigramIds ids(H2);
    std::vector<int> bigram2(static_cast<std::size_t>(std::max(L2 - 1, 0)));
    for (int q = 0; q + 1 < L2; ++q)
        bigram2[q] = ids.Add(q);
    FOccStart.assign(static_cast<std::size_t>(ids.Count()) + 1, 0);
    for (int id : bigram2)
        ++FOccStart[id + 1];
    for (std::size_t i = 1; i < FOccStart.size(); ++i)
        FOccStart[i] += FOccStart[i - 1];
    FOccPositions.resize(bigram2.size());
    std::vector<int> fill(FOccStart.begin(), FOccStart.end() - 1);
    for (int q = 0; q + 1 < L2; ++q)
        FOccPositions[fill[bigram2[q]]++] = q;
    FBigram1.resize(static_cast<std::size_t>(std::max(L1 - 1, 0)));
    for (int p = 0; p + 1 < L1; ++p)
        FBigram1[p] = ids.Find(H1[p], H1[p + 1]);
    const auto diagonals = static_cast<std::size_t>(L1 + L2 + 1);
    FStamp.reset(static_cast<unsigned*>(std::calloc(diagonals, sizeof(unsigned))));
    FRunEnd.reset(static_cast<int*>(std::calloc(diagonals, sizeof(int))));
    if (!FStamp || !FRunEnd)
        throw std::bad_alloc();
}

std::vector<TMatchBlock> TBlockSearch::Run() {
    if (L1 < 2 || L2 < 2)
        return {};
    BuildIndex();
    FStack.push_back({0, L1 - 1, 0, L2 - 1, std::min(L1, L2), std::min(L1, L2)});
    while (!FStack.empty()) {
        const Range r = FStack.back();
        FStack.pop_back();
        Process(r);
    }
    return std::move(FBlocks);
}

void TBlockSearch::Process(const Range& r) {
    if (r.S1 == r.E1 || r.S2 == r.E2 || r.E1 < r.S1 || r.E2 < r.S2)
        return;
    int bound = std::min({r.Bound, r.E1 - r.S1 + 1, r.E2 - r.S2 + 1});
    for (int w = r.W; w >= 1; w /= 2) {
        if (w + 1 > bound)
            continue;
        const Run_ run = Search(r, w + 1);
        if (run.C < 0) {
            bound = w;
            continue;
        }
        const int c = run.C, d = run.D, n = run.N;
        FBlocks.push_back({c, d, n});
        // The range after the block keeps the bound of this one; the range before it holds no run
        // that starts before this block's start, so none longer than this window.
        FStack.push_back({c + n + 1, r.E1, d + n + 1, r.E2, std::max(std::min(r.E1 - c - n, r.E2 - d - n), n), bound});
        FStack.push_back({r.S1, c - 1, r.S2, d - 1, std::max(std::min(c - r.S1, d - r.S2), n), w});
        return;
    }
}

// A position of [from, to] whose bigram is rare in the second text; -1 when a bigram there never
// occurs in it (no run covers the piece). Looks at a bounded number of positions.
int TBlockSearch::Anchor(int from, int to) const {
    constexpr int kProbes = 64;
    const int step = std::max(1, (to - from + 1) / kProbes);
    int best = from, bestCount = -1;
    for (int p = from; p <= to; p += step) {
        const int id = FBigram1[p];
        if (id < 0)
            return -1;
        const int count = FOccStart[id + 1] - FOccStart[id];
        if (bestCount < 0 || count < bestCount) {
            best = p;
            bestCount = count;
            if (count <= 1)
                break;
        }
    }
    return best;
}

// The first run of at least m lines in the range: smallest start, then smallest start in the
// second text. C is -1 when there is none.
TBlockSearch::Run_ TBlockSearch::Search(const Range& r, int m) {
    const int piece = std::max(1, m / 2);
    const int lastBigram1 = r.E1 - 1, lastBigram2 = r.E2 - 1;
    Run_ best;
    ++FScan;
    for (int from = r.S1; best.C < 0 && from + piece - 1 <= lastBigram1; from += piece) {
        // A run that covers the piece has its first m lines start at one of these lines.
        if (!MayCover(std::max(r.S1, from + piece - m + 1), from, m))
            continue;
        const int p = Anchor(from, from + piece - 1);
        if (p < 0)
            continue;
        const int id = FBigram1[p];
        const int* first = FOccPositions.data() + FOccStart[id];
        const int* last = FOccPositions.data() + FOccStart[id + 1];
        for (const int* it = std::lower_bound(first, last, r.S2); it != last && *it <= lastBigram2; ++it)
            Candidate(r, m, p, *it - p, best);
    }
    if (best.C >= 0)
        best.N = Walk(best.C + best.N, best.D - best.C, std::min(r.E1, r.E2 - best.D + best.C)) - best.C;
    return best;
}

// The run through lines p and p + 1 on the diagonal `delta` (D - C). Becomes `best` when it is
// long enough and starts before it; grown only as far as that takes (the winner is grown to its
// end afterwards). A run that ends short is remembered, so later pieces skip it and stop
// walking back at its end.
void TBlockSearch::Candidate(const Range& r, int m, int p, int delta, Run_& best) {
    const auto slot = static_cast<std::size_t>(delta + L1);
    const bool known = FStamp[slot] == FScan;
    if (known && FRunEnd[slot] >= p + 1)
        return;
    // Before a remembered run's end + 1 lies a mismatch.
    const int low = std::max({r.S1, r.S2 - delta, known ? FRunEnd[slot] + 2 : r.S1});
    const int c0 = WalkBack(p, delta, low);
    if (best.C >= 0 && (c0 > best.C || (c0 == best.C && c0 + delta >= best.D)))
        return;
    const int end = std::min(r.E1, r.E2 - delta);
    const int c1 = Walk(p + 1, delta, std::min(end, c0 + m - 1));
    if (c1 - c0 + 1 >= m) {
        best = {c0, c0 + delta, c1 - c0};
        return;
    }
    FStamp[slot] = FScan;
    FRunEnd[slot] = c1;
}

// The last line from `c` on, up to `limit`, that stays equal on the diagonal `delta`.
int TBlockSearch::Walk(int c, int delta, int limit) {
    int steps = 0;
    for (; c < limit && H1[c + 1] == H2[c + 1 + delta]; ++steps) {
        if (steps == kDirectSteps && UseExtensions())
            return std::min(limit, c + FAhead->Length(c + 1, c + 1 + delta));
        c += std::min({int{FSame1.Forward[c + 1]}, int{FSame2.Forward[c + 1 + delta]}, limit - c});
    }
    FWalked += steps;
    return c;
}

// The first line down to `low` that stays equal on the diagonal `delta`, walking back from `c`.
int TBlockSearch::WalkBack(int c, int delta, int low) {
    int steps = 0;
    for (; c > low && H1[c - 1] == H2[c - 1 + delta]; ++steps) {
        if (steps == kDirectSteps && UseExtensions())
            return std::max(low, c - FBehind->Length(L1 - c, L2 - c - delta));
        c -= std::min({int{FSame1.Backward[c - 1]}, int{FSame2.Backward[c - 1 + delta]}, c - low});
    }
    FWalked += steps;
    return c;
}

// Once the walks add up to many times the texts' length (repetitive texts, where runs on many
// diagonals are long), the extension tables answer long walks at once.
bool TBlockSearch::UseExtensions() {
    if (!FAhead && FWalked >= kWalkBudget * (static_cast<std::int64_t>(L1) + L2)) {
        FAhead = std::make_unique<TCommonExtension>(H1, H2);
        const std::vector<std::uint32_t> r1(H1.rbegin(), H1.rend()), r2(H2.rbegin(), H2.rend());
        FBehind = std::make_unique<TCommonExtension>(r1, r2);
        FLongest.push_back(FAhead->LongestMatches());
        for (std::size_t k = 1; (std::size_t{1} << k) <= FLongest[0].size(); ++k) {
            const std::vector<int>& prev = FLongest.back();
            std::vector<int> level(FLongest[0].size() - (std::size_t{1} << k) + 1);
            for (std::size_t i = 0; i < level.size(); ++i)
                level[i] = std::max(prev[i], prev[i + (std::size_t{1} << (k - 1))]);
            FLongest.push_back(std::move(level));
        }
    }
    return FAhead != nullptr;
}

// Whether a run of m lines may start at one of the lines from..to (both inclusive).
bool TBlockSearch::MayCover(int from, int to, int m) const {
    if (FLongest.empty())
        return true;
    const int k = std::bit_width(static_cast<unsigned>(to - from + 1)) - 1;
    const std::vector<int>& level = FLongest[static_cast<std::size_t>(k)];
    return std::max(level[static_cast<std::size_t>(from)], level[static_cast<std::size_t>(to - (1 << k) + 1)]) >= m;
}

} // namespace

std::vector<std::uint32_t> LineHashes(const TStringList& lines) {
    // The same CRC-32 as StringCrc32 (which checks its table on every call), by zlib's faster
    // implementation.
    std::vector<std::uint32_t> hashes;
    hashes.reserve(lines.size());
    for (const std::string& line : lines)
        hashes.push_back(static_cast<std::uint32_t>(
            ::crc32_z(0, reinterpret_cast<const Bytef*>(line.data()), static_cast<z_size_t>(line.size()))));
    return hashes;
}

std::vector<TMatchBlock> FindBlocks(const std::vector<std::uint32_t>& hashes1,
                                    const std::vector<std::uint32_t>& hashes2) {
    return TBlockSearch(hashes1, hashes2).Run();
}

void SortBlocks(std::vector<TMatchBlock>& blocks) {
    std::sort(blocks.begin(), blocks.end(),
              [](const TMatchBlock& a, const TMatchBlock& b) { return a.Line1 < b.Line1; });
}

std::vector<TMergedLine> MergeLines(int count1, int count2, const std::vector<TMatchBlock>& sortedBlocks) {
    std::vector<TMergedLine> out;
    out.reserve(static_cast<std::size_t>(count1 + count2));
    auto add = [&](int first, int last, TLineMark mark) {
        for (int i = first; i <= last; ++i)
            out.push_back({mark, i});
    };
    int next1 = 0, next2 = 0;
    for (const TMatchBlock& b : sortedBlocks) {
        add(next1, b.Line1 - 1, TLineMark::FirstOnly);
        add(next2, b.Line2 - 1, TLineMark::SecondOnly);
        add(b.Line1, b.Line1 + b.Span, TLineMark::Common);
        next1 = b.Line1 + b.Span + 1;
        next2 = b.Line2 + b.Span + 1;
    }
    add(next1, count1 - 1, TLineMark::FirstOnly);
    add(next2, count2 - 1, TLineMark::SecondOnly);
    return out;
}

TComparedLines CompareLists(const TStringList& lines1, const TStringList& lines2) {
    std::vector<TMatchBlock> blocks = FindBlocks(LineHashes(lines1), LineHashes(lines2));
    SortBlocks(blocks);
    TComparedLines out;
    for (const TMergedLine& m : MergeLines(static_cast<int>(lines1.size()), static_cast<int>(lines2.size()), blocks)) {
        out.Lines.push_back((m.Mark == TLineMark::SecondOnly ? lines2 : lines1)[static_cast<std::size_t>(m.Index)]);
        out.Marks.push_back(m.Mark);
    }
    return out;
}

} // namespace vk
