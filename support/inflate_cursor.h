#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vk {

// Reads up to `size` bytes of a packed stream at `offset` within it; fewer only at its end.
using PackedReader = std::function<std::size_t(void* buffer, std::size_t size, std::int64_t offset)>;

// Reads a zlib stream's unpacked bytes at any offset without holding them all. It unpacks
// forward, keeps the last stretch of output for reads that step back a little, and remembers
// restart points (a block boundary with the 32 KiB before it) on the way, so a read further
// back starts from the nearest restart point instead of the stream's beginning. Unpacked from the
// start to the end in one run, the stream's check value is compared too. Not thread-safe.
class TInflateCursor {
public:
    // `packedLength` bytes of a zlib stream that must unpack to exactly `expected` bytes.
    TInflateCursor(PackedReader read, std::int64_t packedLength, std::int64_t expected);
    ~TInflateCursor();
    TInflateCursor(const TInflateCursor&) = delete;
    TInflateCursor& operator=(const TInflateCursor&) = delete;

    // Copies unpacked bytes from `offset` on; fewer than `size` only at the end. Throws "Error"
    // when the data is damaged and "Stream read error" when it ends before the expected length.
    std::size_t Read(char* buffer, std::size_t size, std::int64_t offset);

    // How many bytes were unpacked in all, restarts included; tests see the cost of a seek in it.
    std::int64_t UnpackedTotal() const { return FUnpackedTotal; }
    std::size_t RestartPointCount() const { return FRestartPoints.size(); }

private:
    struct RestartPoint {
        std::int64_t Out = 0; // unpacked offset
        std::int64_t In = 0;  // packed offset of the first byte not fully used
        int Bits = 0;         // bits of the byte before `In` still unused
        std::vector<char> Window;
    };

    void StartAt(const RestartPoint* point);
    void ReadHeader();
    void Advance();
    void CheckEnd();
    void Refill();
    void MaybeAddRestartPoint();
    const RestartPoint* BestRestartPoint(std::int64_t offset) const;

    struct Stream;
    std::unique_ptr<Stream> FStream;
    PackedReader FRead;
    std::int64_t FPackedLength;
    std::int64_t FExpected;
    std::int64_t FSpacing;

    std::vector<char> FIn;
    std::int64_t FInAt = 0; // packed offset of the byte after those in FIn; 0: the header is next
    // Adler-32 of the output so far while it was unpacked from the stream's start on.
    std::optional<std::uint32_t> FAdler = 1;

    // The last output: unpacked bytes [FWindowAt, FWindowAt + FWindowLength); its end is how far
    // the stream has been unpacked.
    std::vector<char> FWindow;
    std::int64_t FWindowAt = 0;
    std::size_t FWindowLength = 0;

    std::vector<RestartPoint> FRestartPoints; // by Out, ascending
    std::int64_t FUnpackedTotal = 0;
};

} // namespace vk
