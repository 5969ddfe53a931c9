/*
 * Compresses a long input into one zlib stream on a worker pool. Feed holds back the newest piece
 * until the next call shows whether it is the last, Submit queues the held one, and Drain passes
 * results to the sink in queue order. DeflatePiece does the compression on data and a dictionary
 * that its task owns, so workers share no state with the caller. One object makes one stream:
 * Finish resets neither the checksum nor FStarted.
 */
#include "support/parallel_deflate.h"

#include "support/errors.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

namespace vk {

namespace {

constexpr std::size_t kWindow = 32 * 1024;
// Negative means raw deflate: a piece must carry no header or checksum of its own.
constexpr int kRawWindowBits = -15;
constexpr int kMemLevel = 8;

// The last 32 KiB of `before` followed by `piece`: what the piece after them is primed with.
std::string WindowAfter(const std::string& before, const std::string& piece) {
    if (piece.size() >= kWindow)
        return piece.substr(piece.size() - kWindow);
    // A 20 KiB piece takes up to 12 KiB from the end of `before`.
    const std::size_t fromBefore = std::min(before.size(), kWindow - piece.size());
    return before.substr(before.size() - fromBefore) + piece;
}

} // namespace

std::string DeflatePiece(const std::string& data, const std::string& dictionary, bool last) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, kRawWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        throw DecompressError();
    std::string out;
    try {
        if (!dictionary.empty() && deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(dictionary.data()),
                                                        static_cast<uInt>(dictionary.size())) != Z_OK)
            throw DecompressError();
        // avail_in is a uInt; a larger size would be cut by the cast below.
        if (data.size() > UINT_MAX)
            throw DecompressError();
        out.resize(deflateBound(&zs, static_cast<uLong>(data.size())) + 16);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        zs.avail_in = static_cast<uInt>(data.size());
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        // The bound covers the whole piece and its flush marker: one call does it all.
        const int rc = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
        // A full output buffer counts as failure after a sync flush, since zlib may then still
        // hold output.
        if (last ? rc != Z_STREAM_END : (rc != Z_OK || zs.avail_in != 0 || zs.avail_out == 0))
            throw DecompressError();
        out.resize(out.size() - zs.avail_out);
    } catch (...) {
        deflateEnd(&zs);
        throw;
    }
    deflateEnd(&zs);
    return out;
}

// A limit of 0 becomes 1, because Feed computes FInFlight - 1, which would wrap.
ParallelDeflater::ParallelDeflater(TWorkPool& pool, std::size_t inFlight)
    : FPool(pool), FInFlight(std::max<std::size_t>(inFlight, 1)),
      FAdler(static_cast<std::uint32_t>(adler32(0, nullptr, 0))) {}

void ParallelDeflater::Start(const ByteSink& sink) {
    if (!FStarted)
        sink("\x78\xDA", 2); // level 9, default window
    FStarted = true;
}

void ParallelDeflater::Submit(bool last) {
    // The dictionary is copied, the piece moved; Feed therefore computes the next window before
    // calling this.
    FPieces.push_back(FPool.Submit(
        [piece = std::move(FHeld), dictionary = FDictionary, last] { return DeflatePiece(piece, dictionary, last); }));
    FHeld.clear();
}

void ParallelDeflater::Drain(std::size_t keep, const ByteSink& sink, const std::function<void()>& poll) {
    while (FPieces.size() > keep) {
        const std::string out = WaitPolling(FPieces.front(), poll);
        FPieces.pop_front();
        sink(out.data(), out.size());
    }
}

void ParallelDeflater::Feed(std::string piece, const ByteSink& sink, const std::function<void()>& poll) {
    if (piece.empty())
        return;
    Start(sink);
    FAdler = static_cast<std::uint32_t>(adler32_z(FAdler, reinterpret_cast<const Bytef*>(piece.data()), piece.size()));
    if (!FHeld.empty()) {
        // A piece follows, so the held one is not the last.
        std::string next = WindowAfter(FDictionary, FHeld);
        Submit(false);
        FDictionary = std::move(next);
    }
    FHeld = std::move(piece);
    // With a limit of 4, at most 3 pieces stay queued beside the held one.
    Drain(FInFlight - 1, sink, poll);
}

void ParallelDeflater::Finish(const ByteSink& sink, const std::function<void()>& poll) {
    Start(sink);
    // Without any input FHeld is empty, and the empty final piece still makes a valid stream.
    Submit(true);
    Drain(0, sink, poll);
    // zlib stores the Adler-32 with its high byte first.
    const char trailer[4] = {static_cast<char>(FAdler >> 24), static_cast<char>(FAdler >> 16),
                             static_cast<char>(FAdler >> 8), static_cast<char>(FAdler)};
    sink(trailer, 4);
}

} // namespace vk
