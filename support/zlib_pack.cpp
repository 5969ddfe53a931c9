/*
 * Packs byte strings into a length plus a zlib stream and unpacks them again, in one call or piece
 * by piece through a sink. CompressString drives TDeflater: Feed for the input, then one Finish
 * for the tail that deflate still holds back. DecompressString checks the claimed length first,
 * tries InflateWhole, and falls back to TInflater, whose errors tell a damaged stream from a short
 * one. Both streaming classes keep their z_stream and one output buffer in State, so an object
 * serves one stream and its calls must come in order.
 */
#include "support/zlib_pack.h"

#include "support/errors.h"
#include "support/lebytes.h"

#include <algorithm>
#include <climits>
#include <libdeflate.h>
#include <zlib.h>

namespace vk {

namespace {

// Size of the output buffer inside each State, and so the largest piece a sink gets in one call.
constexpr std::size_t kOutPiece = 64 * 1024;

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

} // namespace

bool InflateWhole(const void* data, std::size_t size, void* out, std::size_t expected) {
    // One decompressor per thread, allocated on first use and then reused: libdeflate does not
    // allow two threads to use the same one at once.
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(
        libdeflate_alloc_decompressor());
    // A failed allocation is no error here: DecompressString then takes the streaming way.
    if (!decompressor)
        return false;
    // Without a place for the actual length, only a stream of exactly `expected` bytes succeeds.
    return libdeflate_zlib_decompress(decompressor.get(), data, size, out, expected, nullptr) == LIBDEFLATE_SUCCESS;
}

// Lives on the heap behind FState because zlib's internal state points back to the z_stream, which
// must not move after deflateInit. The zeroed zs also selects zlib's default allocator.
struct TDeflater::State {
    z_stream zs{};
    char out[kOutPiece];
};

TDeflater::TDeflater() : FState(std::make_unique<State>()) {
    if (deflateInit(&FState->zs, Z_BEST_COMPRESSION) != Z_OK)
        throw DecompressError();
}

// Frees zlib's memory even when the stream was abandoned before Finish.
TDeflater::~TDeflater() {
    deflateEnd(&FState->zs);
}

// Calls deflate until it has nothing more to give for this input, handing each filled part of the
// buffer to the sink.
void TDeflater::Run(int flush, const ByteSink& sink) {
    z_stream& zs = FState->zs;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(FState->out);
        zs.avail_out = kOutPiece;
        int rc = deflate(&zs, flush);
        // Z_BUF_ERROR is let through: when the last round filled the buffer exactly, the next may
        // find nothing to do, and the loop then ends below.
        if (rc == Z_STREAM_ERROR)
            throw DecompressError();
        std::size_t produced = kOutPiece - zs.avail_out;
        if (produced > 0)
            sink(FState->out, produced);
        // Finishing ends only at Z_STREAM_END. Otherwise room left in the buffer shows that
        // deflate took all the input. A tail of 150000 bytes reaches the sink as 65536, 65536 and
        // 18928.
        if (flush == Z_FINISH ? rc == Z_STREAM_END : zs.avail_out != 0)
            return;
    }
}

void TDeflater::Feed(const void* data, std::size_t size, const ByteSink& sink) {
    z_stream& zs = FState->zs;
    auto p = static_cast<const Bytef*>(data);
    while (size > 0) {
        // avail_in is only a uInt, so larger input goes in several turns. Run returns only after
        // the whole turn is consumed, so next_in can then be replaced.
        auto take = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
        zs.next_in = const_cast<Bytef*>(p);
        zs.avail_in = take;
        Run(Z_NO_FLUSH, sink);
        p += take;
        size -= take;
    }
}

// Call once, after the last Feed. Feeding more data afterwards makes deflate report
// Z_STREAM_ERROR, and Run throws.
void TDeflater::Finish(const ByteSink& sink) {
    FState->zs.next_in = nullptr;
    FState->zs.avail_in = 0;
    Run(Z_FINISH, sink);
}

struct TInflater::State {
    z_stream zs{};
    std::int64_t expected = 0;
    std::int64_t produced = 0;
    char out[kOutPiece];
};

TInflater::TInflater(std::int64_t expected) : FState(std::make_unique<State>()) {
    if (inflateInit(&FState->zs) != Z_OK)
        throw DecompressError();
    FState->expected = expected;
}

TInflater::~TInflater() {
    inflateEnd(&FState->zs);
}

// True from the start when nothing is expected; Feed then ignores its input.
bool TInflater::Done() const {
    return FState->produced >= FState->expected;
}

void TInflater::Finish() const {
    if (!Done())
        throw StreamReadError();
}

void TInflater::Feed(const void* data, std::size_t size, const ByteSink& sink) {
    State& st = *FState;
    z_stream& zs = st.zs;
    auto p = static_cast<const Bytef*>(data);
    while (!Done()) {
        // New input is taken only when zlib has used up the previous turn; replacing next_in
        // earlier would drop bytes.
        if (zs.avail_in == 0) {
            if (size == 0)
                return;
            auto take = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
            zs.next_in = const_cast<Bytef*>(p);
            zs.avail_in = take;
            p += take;
            size -= take;
        }
        zs.next_out = reinterpret_cast<Bytef*>(st.out);
        zs.avail_out = kOutPiece;
        int rc = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR only means no progress was possible; the next round brings more input or
        // returns to the caller.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            throw DecompressError();
        auto got = static_cast<std::int64_t>(kOutPiece - zs.avail_out);
        // Cuts the last piece to the claim. With 100000 expected and two full pieces, the sink
        // gets 65536 and then 34464 bytes.
        auto use = std::min(got, st.expected - st.produced);
        if (use > 0)
            sink(st.out, static_cast<std::size_t>(use));
        st.produced += use;
        // After the end of the stream no further input can help, so this fails at once instead of
        // waiting for Finish.
        if (rc == Z_STREAM_END && !Done())
            throw StreamReadError();
    }
    // What the stream holds beyond the expected length is not used.
    zs.avail_in = 0;
}

std::string CompressString(const std::string& s) {
    // DecompressString tells the two forms apart by size alone. That works because a packed
    // result, with its prefix and stream, is longer than 4 bytes.
    if (s.size() < kMinPackedLength)
        return s;
    if (s.size() > static_cast<std::size_t>(INT32_MAX))
        throw DecompressError();
    std::string out;
    out.reserve(s.size() / 3 + 64);
    AppendLe32(out, static_cast<std::uint32_t>(s.size()));
    TDeflater deflater;
    ByteSink sink = [&out](const char* data, std::size_t size) { out.append(data, size); };
    deflater.Feed(s.data(), s.size(), sink);
    deflater.Finish(sink);
    return out;
}

std::string DecompressString(const std::string& packed, std::int64_t maxLength) {
    if (packed.size() < kMinPackedLength) {
        if (static_cast<std::int64_t>(packed.size()) > maxLength)
            throw DecompressError();
        return packed;
    }
    // Read as signed, so a prefix with the top bit set turns negative and is refused.
    const auto n = static_cast<std::int32_t>(LoadLe32(packed.data()));
    if (n < 0 || n > maxLength)
        throw DecompressError();
    const std::size_t streamSize = packed.size() - kPackedLengthSize;
    // Checked before the string is allocated, so a few bytes cannot demand a huge buffer: a stream
    // of 10 bytes may claim at most 10320.
    if (static_cast<std::int64_t>(n) > static_cast<std::int64_t>(streamSize) * kMaxInflateRatio)
        throw StreamReadError();
    std::string out(static_cast<std::size_t>(n), '\0');
    if (InflateWhole(packed.data() + kPackedLengthSize, streamSize, out.data(), out.size()))
        return out;
    // The TInflater passes on no more than the claim, so the string never grows past it.
    out.clear();
    TInflater inflater(n);
    inflater.Feed(packed.data() + kPackedLengthSize, streamSize,
                  [&out](const char* data, std::size_t size) { out.append(data, size); });
    inflater.Finish();
    return out;
}

} // namespace vk
