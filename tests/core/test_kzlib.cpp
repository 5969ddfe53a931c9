/*
 * Tests the packed string format, a 4-byte length followed by a zlib stream, and the classes that
 * pack and unpack such a stream piece by piece. Most tests pack a string, change a byte or the
 * length, and check what unpacking returns or which error it throws. The streaming tests use
 * CompressString as their reference and skip its prefix, since the classes handle the bare stream.
 */
#include "support/errors.h"
#include "support/kzlib.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

// Below five bytes there is neither prefix nor stream, so unpacking must also hand such short
// input back untouched.
TEST(Kzlib, StringsShorterThanFiveBytesStayAsTheyAre) {
    for (std::string s : {"", "a", "ab", "abc", "abcd"}) {
        EXPECT_EQ(CompressString(s), s);
        EXPECT_EQ(DecompressString(s), s);
    }
}

TEST(Kzlib, FiveBytesGetLengthPrefixAndLevelNineStream) {
    const std::string packed = CompressString("hello");
    ASSERT_GT(packed.size(), 6u);
    // The length 5 is stored lowest byte first, and 78 DA is the zlib header for the best
    // compression level. The explicit 6 keeps the zero bytes in the expected string.
    EXPECT_EQ(packed.substr(0, 6), std::string("\x05\x00\x00\x00\x78\xDA", 6));
    EXPECT_EQ(DecompressString(packed), "hello");
}

TEST(Kzlib, RoundTripOfLargeData) {
    std::string data;
    for (int i = 0; i < 500000; ++i)
        data += static_cast<char>((i * 31) ^ (i >> 7));
    EXPECT_EQ(DecompressString(CompressString(data)), data);
}

TEST(Kzlib, ShorterLengthPrefixGivesJustTheFirstBytes) {
    std::string packed = CompressString("abcdefghij");
    // Changes the lowest byte of the length from 10 to 7. The prefix decides how much is returned,
    // and the rest of the stream is not an error.
    packed[0] = 7;
    EXPECT_EQ(DecompressString(packed), "abcdefg");
}

TEST(Kzlib, StreamThatEndsBeforeTheLengthIsAReadError) {
    std::string packed = CompressString("abcdefghij");
    // The prefix now promises 20 bytes, but the stream ends after 10.
    packed[0] = 20;
    try {
        DecompressString(packed);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

TEST(Kzlib, TruncatedStreamIsAReadError) {
    std::string packed = CompressString(std::string(1000, 'q') + "xyz");
    // Takes away the 4-byte check value at the end and two bytes of packed data before it.
    packed.resize(packed.size() - 6);
    try {
        DecompressString(packed);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

TEST(Kzlib, DamagedStreamIsError) {
    std::string packed = CompressString("abcdefghijklmnop");
    packed[4] = 0x11; // not a zlib header
    try {
        DecompressString(packed);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Error");
    }
}

TEST(Kzlib, StreamingDeflaterMatchesCompressString) {
    const std::string data(200000, 'z');
    std::string out;
    Deflater d;
    ByteSink sink = [&out](const char* p, std::size_t n) { out.append(p, n); };
    // 200,000 bytes make 48 pieces of 4096 and a last one of 3392. The output must not depend on
    // how the input is cut.
    for (std::size_t i = 0; i < data.size(); i += 4096)
        d.Feed(data.data() + i, std::min<std::size_t>(4096, data.size() - i), sink);
    d.Finish(sink);
    EXPECT_EQ(out, CompressString(data).substr(4));
}

TEST(Kzlib, StreamingInflaterTakesInputInPieces) {
    const std::string data = std::string(100000, 'a') + "end";
    const std::string packed = CompressString(data);
    std::string out;
    Inflater inf(static_cast<std::int64_t>(data.size()));
    // Starts behind the 4-byte length. Seven bytes at a time splits the stream at arbitrary
    // places, so the inflater has to keep its state between calls.
    for (std::size_t i = 4; i < packed.size(); i += 7)
        inf.Feed(packed.data() + i, std::min<std::size_t>(7, packed.size() - i),
                 [&out](const char* p, std::size_t n) { out.append(p, n); });
    EXPECT_TRUE(inf.Done());
    EXPECT_NO_THROW(inf.Finish());
    EXPECT_EQ(out, data);
}

} // namespace
} // namespace vk
