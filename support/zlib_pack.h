#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vk {

// Packed form of a byte string: fewer than 5 bytes stay as they are; longer ones become the
// length as a little-endian int32 followed by a zlib stream at level 9.
inline constexpr std::size_t kMinPackedLength = 5;
// The int32 in front of a packed stream: the length it unpacks to.
inline constexpr std::size_t kPackedLengthSize = 4;
// deflate yields at most this many bytes per byte of stream (258-byte matches at two bits each):
// a longer length prefix cannot be true.
inline constexpr std::int64_t kMaxInflateRatio = 1032;

std::string CompressString(const std::string& s);
// Throws "Error" for a damaged stream and "Stream read error" for one that ends too early. The
// length prefix is a claim: one past `maxLength` throws "Error", one past what the stream's bytes
// can give throws "Stream read error", both before anything is reserved; a stream that would
// give more than the claim gives just the claim. A string too short to be packed is returned as it
// is, and throws "Error" when longer than `maxLength`.
std::string DecompressString(const std::string& packed, std::int64_t maxLength = INT32_MAX);

// Unpacks a whole zlib stream into `out`, which must have room for exactly `expected` bytes.
// False unless the stream is sound and yields exactly that many: the streaming TInflater then
// decides what a damaged or differently long stream gives.
bool InflateWhole(const void* data, std::size_t size, void* out, std::size_t expected);

// Receives output pieces; the pointer is valid only during the call.
using ByteSink = std::function<void(const char* data, std::size_t size)>;

// Streaming deflate at level 9 (zlib framing, stream header 78 DA) into a sink.
class TDeflater {
public:
    TDeflater();
    ~TDeflater();
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    void Feed(const void* data, std::size_t size, const ByteSink& sink);
    void Finish(const ByteSink& sink);

private:
    void Run(int flush, const ByteSink& sink);
    struct State;
    std::unique_ptr<State> FState;
};

// Streaming inflate of a zlib stream that must yield exactly `expected` bytes; bytes the stream
// would give beyond that are not used. Feed packed input until Done().
class TInflater {
public:
    explicit TInflater(std::int64_t expected);
    ~TInflater();
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Feeds input and passes at most the expected bytes on to the sink. Throws "Error" when the
    // data is damaged and "Stream read error" when the stream ends before the expected length.
    void Feed(const void* data, std::size_t size, const ByteSink& sink);
    bool Done() const;
    // Call when no more input exists: throws "Stream read error" unless Done().
    void Finish() const;

private:
    struct State;
    std::unique_ptr<State> FState;
};

} // namespace vk
