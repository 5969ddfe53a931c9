#include "support/inflate_cursor.h"

#include "support/errors.h"

#include <algorithm>
#include <cstring>
#include <libdeflate.h>
#include <zlib.h>

namespace vk {

namespace {

constexpr std::size_t kInPiece = 64 << 10;
constexpr std::size_t kWindowSize = 1 << 20;
// Kept when the window slides: reads of one file that arrive a little out of order (read-ahead
// on several threads) find their bytes still there.
constexpr std::size_t kKeepBehind = 256 << 10;
// What deflate may refer back to, and so what a restart point must carry.
constexpr std::size_t kDictionarySize = 32 << 10;
constexpr std::int64_t kMinSpacing = 1 << 20;
// Restart points hold 32 KiB each; their number is bounded, their spacing grows with the file.
constexpr std::int64_t kMaxRestartPoints = 32;
constexpr std::int64_t kHeaderSize = 2;
constexpr std::size_t kCheckSize = 4;

} // namespace

struct TInflateCursor::Stream {
    z_stream zs{};
};

TInflateCursor::TInflateCursor(PackedReader read, std::int64_t packedLength, std::int64_t expected)
    : FStream(std::make_unique<Stream>()), FRead(std::move(read)), FPackedLength(packedLength), FExpected(expected),
      FSpacing(std::max(kMinSpacing, expected / kMaxRestartPoints)), FIn(kInPiece),
      FWindow(static_cast<std::size_t>(std::clamp<std::int64_t>(expected, 1, kWindowSize))) {
    // Raw deflate with the zlib frame read here: zlib's own Adler-32 is a quarter of the unpacking
    // time, libdeflate's takes a fraction of that.
    if (inflateInit2(&FStream->zs, -MAX_WBITS) != Z_OK)
        throw DecompressError();
}

TInflateCursor::~TInflateCursor() {
    inflateEnd(&FStream->zs);
}

std::size_t TInflateCursor::Read(char* buffer, std::size_t size, std::int64_t offset) {
    if (offset < 0 || offset >= FExpected)
        return 0;
    size = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), FExpected - offset));
    std::size_t done = 0;
    while (done < size) {
        const std::int64_t at = offset + static_cast<std::int64_t>(done);
        const std::int64_t end = FWindowAt + static_cast<std::int64_t>(FWindowLength);
        if (at < FWindowAt) {
            StartAt(BestRestartPoint(at));
        } else if (at < end) {
            const auto n =
                static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size - done), end - at));
            std::memcpy(buffer + done, FWindow.data() + (at - FWindowAt), n);
            done += n;
        } else if (const RestartPoint* point = BestRestartPoint(at); point && point->Out > end) {
            // Known from an earlier pass: jump ahead instead of unpacking the way there.
            StartAt(point);
        } else {
            Advance();
        }
    }
    return size;
}

const TInflateCursor::RestartPoint* TInflateCursor::BestRestartPoint(std::int64_t offset) const {
    auto after = std::upper_bound(FRestartPoints.begin(), FRestartPoints.end(), offset,
                                  [](std::int64_t value, const RestartPoint& p) { return value < p.Out; });
    return after == FRestartPoints.begin() ? nullptr : &*(after - 1);
}

void TInflateCursor::StartAt(const RestartPoint* point) {
    z_stream& zs = FStream->zs;
    zs.avail_in = 0;
    FWindowLength = 0;
    if (inflateReset2(&zs, -MAX_WBITS) != Z_OK)
        throw DecompressError();
    if (!point) {
        FInAt = 0;
        FWindowAt = 0;
        FAdler = 1;
        return;
    }
    // Primed with the bits and the window. The check value covers the stream from its start only.
    FAdler.reset();
    FInAt = point->In - (point->Bits ? 1 : 0);
    if (point->Bits) {
        unsigned char byte = 0;
        if (FRead(&byte, 1, FInAt) != 1)
            throw StreamReadError();
        ++FInAt;
        if (inflatePrime(&zs, point->Bits, byte >> (8 - point->Bits)) != Z_OK)
            throw DecompressError();
    }
    if (inflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(point->Window.data()),
                             static_cast<uInt>(point->Window.size())) != Z_OK)
        throw DecompressError();
    std::memcpy(FWindow.data(), point->Window.data(), point->Window.size());
    FWindowLength = point->Window.size();
    FWindowAt = point->Out - static_cast<std::int64_t>(FWindowLength);
}

void TInflateCursor::ReadHeader() {
    unsigned char header[kHeaderSize];
    if (FRead(header, sizeof header, 0) != sizeof header)
        throw StreamReadError();
    // Deflate, a window zlib can hold, no preset dictionary, and the header's own check.
    if ((header[0] & 0x0f) != Z_DEFLATED || (header[0] >> 4) > 7 || (header[1] & 0x20) != 0 ||
        (header[0] * 256 + header[1]) % 31 != 0)
        throw DecompressError();
    FInAt = kHeaderSize;
}

void TInflateCursor::CheckEnd() {
    z_stream& zs = FStream->zs;
    // The last output byte may come before the end of the deflate data: unpack on into a byte
    // that must stay unused.
    int rc = Z_OK;
    for (char spare = 0; rc != Z_STREAM_END;) {
        if (zs.avail_in == 0)
            Refill();
        zs.next_out = reinterpret_cast<Bytef*>(&spare);
        zs.avail_out = 1;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (zs.avail_out == 0 || (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR))
            throw DecompressError();
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && FInAt >= FPackedLength)
            throw StreamReadError();
    }
    unsigned char check[kCheckSize];
    if (FRead(check, sizeof check, FInAt - zs.avail_in) != sizeof check)
        throw StreamReadError();
    const std::uint32_t stored = std::uint32_t{check[0]} << 24 | std::uint32_t{check[1]} << 16 |
                                 std::uint32_t{check[2]} << 8 | std::uint32_t{check[3]};
    if (stored != *FAdler)
        throw DecompressError();
    FAdler.reset();
}

void TInflateCursor::Refill() {
    if (FInAt >= FPackedLength)
        return;
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kInPiece, FPackedLength - FInAt));
    const std::size_t got = FRead(FIn.data(), want, FInAt);
    if (got == 0)
        throw StreamReadError();
    FStream->zs.next_in = reinterpret_cast<Bytef*>(FIn.data());
    FStream->zs.avail_in = static_cast<uInt>(got);
    FInAt += static_cast<std::int64_t>(got);
}

void TInflateCursor::Advance() {
    z_stream& zs = FStream->zs;
    if (FWindowLength == FWindow.size()) {
        const std::size_t keep = std::min(kKeepBehind, FWindow.size() / 2);
        std::memmove(FWindow.data(), FWindow.data() + (FWindowLength - keep), keep);
        FWindowAt += static_cast<std::int64_t>(FWindowLength - keep);
        FWindowLength = keep;
    }
    if (FInAt == 0)
        ReadHeader();
    if (zs.avail_in == 0)
        Refill();
    const std::int64_t end = FWindowAt + static_cast<std::int64_t>(FWindowLength);
    const auto room = static_cast<uInt>(
        std::min<std::int64_t>(static_cast<std::int64_t>(FWindow.size() - FWindowLength), FExpected - end));
    zs.next_out = reinterpret_cast<Bytef*>(FWindow.data() + FWindowLength);
    zs.avail_out = room;
    // Z_BLOCK stops at every block boundary: the places a restart point can be taken.
    const int rc = inflate(&zs, Z_BLOCK);
    const uInt produced = room - zs.avail_out;
    if (FAdler)
        FAdler = static_cast<std::uint32_t>(libdeflate_adler32(*FAdler, zs.next_out - produced, produced));
    FWindowLength += produced;
    FUnpackedTotal += produced;
    if (rc == Z_STREAM_END && end + produced < FExpected)
        throw StreamReadError();
    if (FAdler && end + produced == FExpected)
        CheckEnd();
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
        throw DecompressError();
    if (rc == Z_BUF_ERROR && produced == 0 && zs.avail_in == 0 && FInAt >= FPackedLength)
        throw StreamReadError();
    MaybeAddRestartPoint();
}

void TInflateCursor::MaybeAddRestartPoint() {
    const z_stream& zs = FStream->zs;
    const bool blockEnd = (zs.data_type & 128) != 0 && (zs.data_type & 64) == 0;
    const std::int64_t out = FWindowAt + static_cast<std::int64_t>(FWindowLength);
    const std::int64_t last = FRestartPoints.empty() ? 0 : FRestartPoints.back().Out;
    const std::size_t dictionary = std::min<std::size_t>(kDictionarySize, static_cast<std::size_t>(out));
    if (!blockEnd || out < last + FSpacing || out >= FExpected || FWindowLength < dictionary)
        return;
    RestartPoint point;
    point.Out = out;
    point.In = FInAt - zs.avail_in;
    point.Bits = zs.data_type & 7;
    const char* windowEnd = FWindow.data() + FWindowLength;
    point.Window.assign(windowEnd - dictionary, windowEnd);
    FRestartPoints.push_back(std::move(point));
}

} // namespace vk
