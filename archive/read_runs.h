#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vk {

// Pieces of the archive that lie close together are read with one call: a call costs about as
// much as copying a few kilobytes more.
struct TReadRun {
    std::size_t End = 0; // one past the run's last piece
    std::int64_t To = 0; // one past the run's last byte
};

// The run that starts at piece `first` of `count`, pieces [begin(i), end(i)) in ascending order of
// begin. It ends before a gap over `gap` bytes, at `span` bytes in all, or before a piece that
// `joins` turns down (the first piece is taken as it is).
template <class Begin, class End, class Joins>
TReadRun ReadRunFrom(std::size_t first, std::size_t count, Begin begin, End end, std::int64_t gap, std::int64_t span,
                     Joins joins) {
    TReadRun run{first + 1, end(first)};
    while (run.End < count && joins(run.End) && begin(run.End) >= begin(run.End - 1) &&
           begin(run.End) - run.To <= gap && std::max(run.To, end(run.End)) - begin(first) <= span) {
        run.To = std::max(run.To, end(run.End));
        ++run.End;
    }
    return run;
}

template <class Begin, class End>
TReadRun ReadRunFrom(std::size_t first, std::size_t count, Begin begin, End end, std::int64_t gap, std::int64_t span) {
    return ReadRunFrom(first, count, begin, end, gap, span, [](std::size_t) { return true; });
}

} // namespace vk
