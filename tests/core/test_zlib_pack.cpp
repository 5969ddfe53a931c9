/*
 * Tests the packed string format and the zlib wrappers under it. A packed string is a four-byte
 * length, low byte first, followed by a zlib stream, while strings under five bytes are left as
 * they are. CompressString and DecompressString work on the whole form; InflateWhole, TDeflater
 * and TInflater handle the bare stream, so the tests leave out the first four bytes for them.
 * Failures carry one of two messages, and the tests pin which one comes when.
 */
#include "support/errors.h"
#include "support/zlib_pack.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace vk {
namespace {

TEST(ZlibPack, StringsShorterThanFiveBytesStayAsTheyAre) {
    for (std::string s : {"", "a", "ab", "abc", "abcd"}) {
        // Nothing marks the plain form. Size alone tells the two apart, as a packed string has
        // four bytes of length and a stream after them.
        EXPECT_EQ(CompressString(s), s);
        EXPECT_EQ(DecompressString(s), s);
    }
}

TEST(ZlibPack, FiveBytesGetLengthPrefixAndLevelNineStream) {
    const std::string packed = CompressString("hello");
    ASSERT_GT(packed.size(), 6u);
    // 05 00 00 00 is the length 5, and 78 DA is the zlib header for the best compression level.
    // The explicit 6 keeps the zero bytes from ending the literal.
    EXPECT_EQ(packed.substr(0, 6), std::string("\x05\x00\x00\x00\x78\xDA", 6));
    EXPECT_EQ(DecompressString(packed), "hello");
}

TEST(ZlibPack, RoundTripOfLargeData) {
    std::string data;
    for (int i = 0; i < 500000; ++i)
        data += static_cast<char>((i * 31) ^ (i >> 7));
    EXPECT_EQ(DecompressString(CompressString(data)), data);
}

TEST(ZlibPack, ShorterLengthPrefixGivesJustTheFirstBytes) {
    std::string packed = CompressString("abcdefghij");
    // The low byte holds the whole length of 10, so this one write makes it 7.
    packed[0] = 7;
    EXPECT_EQ(DecompressString(packed), "abcdefg");
}

// A stream that cannot give what its prefix says is a read error; one that is no zlib stream is
// "Error".
TEST(ZlibPack, DamagedStreamsAreNamedByKind) {
    std::string longClaim = CompressString("abcdefghij");
    longClaim[0] = 20;
    std::string truncated = CompressString(std::string(1000, 'q') + "xyz");
    // Six bytes are more than the four-byte checksum at the end, so the cut reaches into the
    // compressed data.
    truncated.resize(truncated.size() - 6);
    std::string noHeader = CompressString("abcdefghijklmnop");
    // Byte 4 is the first of the stream; the low four bits of 0x11 are 1, where zlib needs 8 for
    // deflate.
    noHeader[4] = 0x11;
    const struct {
        const char* Name;
        std::string Packed;
        const char* Error;
    } cases[] = {
        {"the stream ends before the length", longClaim, "Stream read error"},
        {"the stream is cut short", truncated, "Stream read error"},
        {"no zlib header", noHeader, "Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            DecompressString(c.Packed);
            ADD_FAILURE() << "unpacked";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.Error);
        }
    }
}

// The length prefix is a claim, trusted only up to the caller's bound and to what deflate can give
// from the stream's bytes; beyond either nothing is unpacked.
TEST(ZlibPack, LengthPrefixIsTrustedOnlyWithinItsBounds) {
    const std::string packed = CompressString(std::string(100000, 'a'));
    std::string overclaimed = packed;
    // One more than the stream, without its prefix, could unpack to at the greatest ratio. The
    // caller's bound in that case is INT32_MAX, so the ratio alone refuses it.
    const auto claim = static_cast<std::int64_t>(packed.size() - 4) * kMaxInflateRatio + 1;
    overclaimed.replace(0, 4,
                        std::string{static_cast<char>(claim & 0xFF), static_cast<char>((claim >> 8) & 0xFF),
                                    static_cast<char>((claim >> 16) & 0xFF), static_cast<char>(claim >> 24)});
    const struct {
        const char* Name;
        std::string Packed;
        std::int64_t Max;
        const char* Error; // null: unpacks
    } cases[] = {
        {"a claim at the bound", packed, 100000, nullptr},
        {"a claim past the bound", packed, 99999, "Error"},
        {"a claim past what the stream can give", overclaimed, INT32_MAX, "Stream read error"},
        {"a short string at the bound", "abcd", 4, nullptr},
        {"a short string past the bound", "abcd", 3, "Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            const std::string out = DecompressString(c.Packed, c.Max);
            EXPECT_EQ(c.Error, nullptr);
            // Max doubles as the expected size, since the cases that unpack sit exactly at their
            // bound.
            EXPECT_EQ(static_cast<std::int64_t>(out.size()), c.Max);
        } catch (const Error& e) {
            ASSERT_NE(c.Error, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.Error);
        }
    }
}

// The whole-buffer inflate gives exactly what zlib's own uncompress gives, and only for a sound
// stream of exactly the length asked for; everything else goes to the streaming inflate.
TEST(ZlibPack, WholeBufferInflateTakesOnlyASoundStreamOfExactlyTheLength) {
    std::string data;
    for (int i = 0; i < 300000; ++i)
        data += static_cast<char>((i * 7) ^ (i >> 5));
    const std::string stream = CompressString(data).substr(4);
    std::string byZlib(data.size(), '\0');
    // uncompress reads the room in the buffer from this variable and writes back the number of
    // bytes produced.
    uLongf zlibLength = byZlib.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(byZlib.data()), &zlibLength,
                         reinterpret_cast<const Bytef*>(stream.data()), stream.size()),
              Z_OK);
    ASSERT_EQ(byZlib, data);
    std::string badAdler = stream;
    // The stream ends in its Adler-32 checksum, so this flipped bit leaves the compressed data
    // whole and only the check fails.
    badAdler.back() = static_cast<char>(badAdler.back() ^ 1);
    struct Case {
        const char* Name;
        std::string Stream;
        std::size_t Expected;
        bool Taken;
    } const cases[] = {
        {"exact", stream, data.size(), true},
        {"shorter than asked", stream, data.size() + 1, false},
        {"longer than asked", stream, data.size() - 1, false},
        {"cut short", stream.substr(0, stream.size() - 10), data.size(), false},
        {"checksum wrong", badAdler, data.size(), false},
        {"no zlib header", "\x11" + stream.substr(1), data.size(), false},
    };
    for (const Case& c : cases) {
        std::string out(c.Expected, '\0');
        EXPECT_EQ(InflateWhole(c.Stream.data(), c.Stream.size(), out.data(), out.size()), c.Taken) << c.Name;
        if (c.Taken) {
            EXPECT_EQ(out, byZlib) << c.Name;
        }
    }
}

TEST(ZlibPack, StreamingDeflaterMatchesCompressString) {
    const std::string data(200000, 'z');
    std::string out;
    TDeflater d;
    ByteSink sink = [&out](const char* p, std::size_t n) { out.append(p, n); };
    for (std::size_t i = 0; i < data.size(); i += 4096)
        d.Feed(data.data() + i, std::min<std::size_t>(4096, data.size() - i), sink);
    // The stream is complete only after Finish. Cutting the input into 4096-byte pieces, the last
    // of 3392, must not change a byte of the output.
    d.Finish(sink);
    EXPECT_EQ(out, CompressString(data).substr(4));
}

TEST(ZlibPack, StreamingInflaterTakesInputInPieces) {
    const std::string data = std::string(100000, 'a') + "end";
    const std::string packed = CompressString(data);
    std::string out;
    TInflater inf(static_cast<std::int64_t>(data.size()));
    // Starts at 4 to pass over the length, which the inflater got in its constructor. Pieces of 7
    // bytes split the stream without regard to its structure, so state has to carry over from one
    // Feed to the next.
    for (std::size_t i = 4; i < packed.size(); i += 7)
        inf.Feed(packed.data() + i, std::min<std::size_t>(7, packed.size() - i),
                 [&out](const char* p, std::size_t n) { out.append(p, n); });
    EXPECT_TRUE(inf.Done());
    EXPECT_NO_THROW(inf.Finish());
    EXPECT_EQ(out, data);
}

} // namespace
} // namespace vk
