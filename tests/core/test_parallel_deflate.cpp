/*
 * Checks that data deflated in pieces on a work pool comes out as one zlib stream which plain zlib
 * can inflate. Deflate feeds the input and finishes the stream; Uncompress turns it back for
 * comparison with the input.
 */
#include "support/lebytes.h"
#include "support/parallel_deflate.h"
#include "test_util.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace vk {
namespace {

std::string Text(std::size_t size) {
    std::string s;
    // The name repeats after 977 lines but the count keeps rising, so the text packs well although
    // no two full lines are equal.
    for (int line = 0; s.size() < size; ++line)
        s += "procedure Line" + std::to_string(line % 977) + "; begin Inc(Count, " + std::to_string(line) + "); end;\n";
    return s.substr(0, size);
}

// Deflates `input` fed in pieces of `piece` bytes, as the backup streams a large file.
std::string Deflate(const std::string& input, std::size_t piece) {
    TWorkPool pool(2);
    ParallelDeflater deflater(pool, 3);
    std::string out;
    const ByteSink sink = [&out](const char* data, std::size_t size) { out.append(data, size); };
    for (std::size_t at = 0; at < input.size(); at += piece)
        deflater.Feed(input.substr(at, piece), sink, [] {});
    // With empty input the loop above never runs, and Finish alone has to produce a complete
    // stream.
    deflater.Finish(sink, [] {});
    return out;
}

// zlib's own one-shot inflate, which also checks the Adler-32 trailer.
std::string Uncompress(const std::string& stream, std::size_t size) {
    std::string out(size, '\0');
    // Goes in as the room in out and comes back as the bytes written. A stream that yields more
    // than size makes uncompress fail instead of being cut short unnoticed.
    uLongf length = static_cast<uLongf>(size);
    const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                              reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size()));
    EXPECT_EQ(rc, Z_OK);
    out.resize(length);
    return out;
}

TEST(ParallelDeflate, PiecesMakeOneZlibStreamAtLevelNine) {
    struct Case {
        const char* name;
        std::string input;
        std::size_t piece;
    };
    const Case cases[] = {
        {"five bytes", "hello", 5},
        {"exactly one piece", Text(65536), 65536},
        {"one piece and a byte", Text(65537), 65536},
        {"pieces shorter than the window", Text(100000), 1000},
        {"pieces of noise", RandomBytes(300000, 1), 70000},
        {"text in many pieces", Text(1 << 20), 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stream = Deflate(c.input, c.piece);
        EXPECT_EQ(stream.substr(0, 2), "\x78\xDA");
        EXPECT_EQ(Uncompress(stream, c.input.size()), c.input);
        std::string packed;
        // DecompressString expects the unpacked length as four little-endian bytes before the
        // stream.
        AppendLe32(packed, static_cast<std::uint32_t>(c.input.size()));
        EXPECT_EQ(DecompressString(packed + stream), c.input);
    }
}

// Each piece is primed with the 32 KiB before it, so repeats across pieces still pack small.
TEST(ParallelDeflate, RepeatsAcrossPiecesAreFound) {
    // Noise does not pack by itself, so the size can fall only through matches with earlier
    // copies. The input is 50 times 20000 bytes, the limit 40000. With pieces of 4096 bytes the
    // previous copy lies almost five pieces back, so priming with just the preceding piece would
    // not find it.
    const std::string block = RandomBytes(20000, 2);
    std::string input;
    for (int i = 0; i < 50; ++i)
        input += block;
    for (const std::size_t piece : {std::size_t{65536}, std::size_t{4096}}) {
        SCOPED_TRACE(piece);
        const std::string stream = Deflate(input, piece);
        EXPECT_LT(stream.size(), 2 * block.size());
        EXPECT_EQ(Uncompress(stream, input.size()), input);
    }
}

TEST(ParallelDeflate, NoInputIsAnEmptyStream) {
    const std::string stream = Deflate("", 1);
    EXPECT_EQ(Uncompress(stream, 0), "");
}

} // namespace
} // namespace vk
