#pragma once

#include "support/workpool.h"
#include "support/zlib_pack.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <string>

namespace vk {

// Deflates one long input on the workers of a pool, piece by piece, as pigz does: each piece is
// raw deflate at level 9 primed with the last 32 KiB before it and ended on a byte boundary, so
// the pieces in order, between the header 78 DA and the Adler-32 of all input, make one ordinary
// zlib stream. Output reaches the sink in order.
class ParallelDeflater {
public:
    // At most `inFlight` pieces (input and output) are held at once.
    ParallelDeflater(TWorkPool& pool, std::size_t inFlight);

    // Takes the next piece of input; may pass finished output on to the sink, calling `poll`
    // while it waits for a worker.
    void Feed(std::string piece, const ByteSink& sink, const std::function<void()>& poll);
    // Ends the stream: the rest of the output and the trailer.
    void Finish(const ByteSink& sink, const std::function<void()>& poll);

private:
    void Start(const ByteSink& sink);
    void Submit(bool last);
    void Drain(std::size_t keep, const ByteSink& sink, const std::function<void()>& poll);

    TWorkPool& FPool;
    const std::size_t FInFlight;
    std::deque<std::future<std::string>> FPieces;
    std::string FHeld;       // the newest piece: whether it is the last is known at the next call
    std::string FDictionary; // the last 32 KiB before the held piece
    std::uint32_t FAdler;
    bool FStarted = false;
};

// One piece as ParallelDeflater makes it: raw deflate of `data` primed with `dictionary`,
// flushed to a byte boundary, or finished when `last`.
std::string DeflatePiece(const std::string& data, const std::string& dictionary, bool last);

} // namespace vk
