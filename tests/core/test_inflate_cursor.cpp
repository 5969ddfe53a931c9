/*
 * Tests reading at any offset of a zlib stream as if it were unpacked. Packed makes the stream and
 * hands the cursor a callback that fetches packed bytes, and ReadAt turns a cursor read into a
 * string to compare with the source. Besides the bytes, the tests check the cost: UnpackedTotal
 * shows how much was inflated, and RestartPointCount how many places the cursor can resume from.
 * The last test damages the stream and expects an Error instead of wrong data.
 */
#include "support/errors.h"
#include "support/inflate_cursor.h"
#include "support/zlib_pack.h"
#include "test_util.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

namespace vk {
namespace {

// Text that packs well, with random stretches that do not, so deflate blocks vary in kind.
std::string MixedBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < size) {
        // About one piece in eight is random, up to 3999 bytes long; the others are short text
        // lines. The same seed gives the same bytes on each run.
        if (random() % 8 == 0) {
            bytes += RandomBytes(random() % 4000, static_cast<unsigned>(random()));
        } else {
            char line[64];
            std::snprintf(line, sizeof line, "line %u value %u\n", static_cast<unsigned>(bytes.size()),
                          static_cast<unsigned>(random() % 1000));
            bytes += line;
        }
    }
    // The last piece usually runs over, so the string is cut to the exact size asked for.
    bytes.resize(size);
    return bytes;
}

// A packed string's zlib stream and a reader of it.
struct Packed {
    // CompressString puts a 4-byte length before the stream. The cursor is told the length
    // separately, so it is dropped here.
    explicit Packed(const std::string& data) : Stream(CompressString(data).substr(4)) {}
    PackedReader Reader() {
        // The callback holds a pointer to this object, which must therefore stay in place for as
        // long as the cursor reads.
        return [this](void* out, std::size_t n, std::int64_t at) {
            ++Reads;
            // Near the end fewer bytes are given than asked for. The offset must not lie beyond
            // the stream, or the unsigned difference would wrap round to a huge count.
            n = std::min<std::size_t>(n, Stream.size() - static_cast<std::size_t>(at));
            std::copy_n(Stream.data() + at, n, static_cast<char*>(out));
            return n;
        };
    }
    std::int64_t Length() const { return static_cast<std::int64_t>(Stream.size()); }
    std::string Stream;
    int Reads = 0;
};

// The string is cut to the count the cursor returns, so a read across the end comes back short and
// one at the end comes back empty.
std::string ReadAt(TInflateCursor& cursor, std::int64_t offset, std::size_t size) {
    std::string out(size, '\0');
    out.resize(cursor.Read(out.data(), size, offset));
    return out;
}

TEST(InflateCursor, RandomOffsetsGiveTheBytesAtThem) {
    const struct {
        std::size_t size;
        unsigned seed;
    } cases[] = {{5, 1}, {70000, 2}, {3 << 20, 3}, {6 << 20, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string data = MixedBytes(c.size, c.seed);
        Packed packed(data);
        TInflateCursor cursor(packed.Reader(), packed.Length(), static_cast<std::int64_t>(data.size()));
        std::mt19937 random(c.seed);
        for (int i = 0; i < 200; ++i) {
            const std::size_t at = random() % data.size();
            // The length may reach past the end of the data. substr cuts the expected text in the
            // same way, so short reads are checked along with full ones.
            const std::size_t n = 1 + random() % 200000;
            ASSERT_EQ(ReadAt(cursor, static_cast<std::int64_t>(at), n), data.substr(at, n)) << "at " << at;
        }
        EXPECT_EQ(ReadAt(cursor, static_cast<std::int64_t>(data.size()), 10), "");
    }
}

TEST(InflateCursor, ReadingForwardUnpacksEveryByteOnce) {
    const std::string data = MixedBytes(5 << 20, 5);
    Packed packed(data);
    TInflateCursor cursor(packed.Reader(), packed.Length(), static_cast<std::int64_t>(data.size()));
    std::string all;
    for (std::size_t at = 0; at < data.size(); at += 128 << 10)
        all += ReadAt(cursor, static_cast<std::int64_t>(at), 128 << 10);
    EXPECT_TRUE(all == data);
    // Equal to the data size, so none of the 40 reads of 128 KiB made the cursor unpack anything a
    // second time.
    EXPECT_EQ(cursor.UnpackedTotal(), static_cast<std::int64_t>(data.size()));
    EXPECT_GE(cursor.RestartPointCount(), 4u);
}

TEST(InflateCursor, ReadsOutOfOrderNearbyNeedNoRestart) {
    const std::string data = MixedBytes(4 << 20, 6);
    Packed packed(data);
    TInflateCursor cursor(packed.Reader(), packed.Length(), static_cast<std::int64_t>(data.size()));
    // Read-ahead on two threads: the second piece may be asked for before the first.
    for (std::size_t at = 0; at + (256 << 10) <= data.size(); at += 256 << 10) {
        // The later half of each 256 KiB pair is read first, so the cursor has to unpack the
        // earlier half on the way. The total at the end shows that it kept those bytes for the
        // second read instead of going back.
        ASSERT_EQ(ReadAt(cursor, static_cast<std::int64_t>(at + (128 << 10)), 128 << 10),
                  data.substr(at + (128 << 10), 128 << 10));
        ASSERT_EQ(ReadAt(cursor, static_cast<std::int64_t>(at), 128 << 10), data.substr(at, 128 << 10));
    }
    EXPECT_EQ(cursor.UnpackedTotal(), static_cast<std::int64_t>(data.size()));
}

TEST(InflateCursor, SeekingBackStartsFromTheNearestRestartPoint) {
    const std::string data = MixedBytes(8 << 20, 7);
    Packed packed(data);
    TInflateCursor cursor(packed.Reader(), packed.Length(), static_cast<std::int64_t>(data.size()));
    // Reading the last bytes first takes the cursor through the whole stream, so restart points
    // exist when it has to go back.
    ASSERT_EQ(ReadAt(cursor, static_cast<std::int64_t>(data.size()) - 10, 10), data.substr(data.size() - 10));
    const std::int64_t before = cursor.UnpackedTotal();
    // Starting over would unpack more than 7 MiB to get here, well above the 3 MiB allowed below.
    const std::size_t at = 7 << 20;
    ASSERT_EQ(ReadAt(cursor, static_cast<std::int64_t>(at), 1000), data.substr(at, 1000));
    // Not from the beginning: at most one spacing (1 MiB here) plus a window's worth.
    EXPECT_LT(cursor.UnpackedTotal() - before, 3 << 20);
    // Known restart points ahead are jumped to as well.
    const std::int64_t jump = cursor.UnpackedTotal();
    ASSERT_EQ(ReadAt(cursor, static_cast<std::int64_t>(data.size()) - 100, 100), data.substr(data.size() - 100));
    EXPECT_LT(cursor.UnpackedTotal() - jump, 3 << 20);
}

TEST(InflateCursor, RestartPointsStayFewOnLargeData) {
    const std::string data(64 << 20, 'z');
    Packed packed(data);
    TInflateCursor cursor(packed.Reader(), packed.Length(), static_cast<std::int64_t>(data.size()));
    ASSERT_EQ(ReadAt(cursor, static_cast<std::int64_t>(data.size()) - 3, 3), "zzz");
    // One point per MiB would make about 64 here, so the points have to be further apart on large
    // data.
    EXPECT_LE(cursor.RestartPointCount(), 32u);
}

TEST(InflateCursor, DamageIsAnError) {
    const std::string data = MixedBytes(3 << 20, 8);
    const auto size = static_cast<std::int64_t>(data.size());
    // Each case damages the stream, sets the length the cursor is told to expect, or both. The
    // second header byte carries check bits: 0x78DA is 30938, a multiple of 31, and flipping its
    // lowest bit gives 30939, which is not. A null text accepts whichever message comes, because
    // flipped bytes can go wrong in more than one way.
    const struct {
        const char* what;
        std::function<void(Packed&)> damage;
        std::int64_t expected;
        const char* text;
    } cases[] = {
        {"cut short", [](Packed& p) { p.Stream.resize(p.Stream.size() / 2); }, size, kStreamReadError},
        {"claims more than it holds", [](Packed&) {}, size + 1, kStreamReadError},
        {"bad header", [](Packed& p) { p.Stream[0] = 0x12; }, size, kDecompressError},
        {"header check wrong", [](Packed& p) { p.Stream[1] = static_cast<char>(p.Stream[1] ^ 1); }, size,
         kDecompressError},
        {"wrong check value", [](Packed& p) { p.Stream.back() = static_cast<char>(p.Stream.back() ^ 1); }, size,
         kDecompressError},
        {"check value cut off", [](Packed& p) { p.Stream.pop_back(); }, size, kStreamReadError},
        {"holds more than it claims", [](Packed&) {}, size - 1, kDecompressError},
        {"flipped bytes", [](Packed& p) { std::fill_n(p.Stream.begin() + 1000, 64, '\xff'); }, size, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Packed packed(data);
        c.damage(packed);
        // Created after the damage, because the packed length is taken here and some cases shorten
        // the stream.
        TInflateCursor cursor(packed.Reader(), packed.Length(), c.expected);
        try {
            // The last claimed byte is asked for, so the cursor has to go through all the data and
            // also notice a wrong check value or leftover output behind it.
            ReadAt(cursor, c.expected - 1, 1);
            FAIL() << "no error";
        } catch (const Error& e) {
            if (c.text) {
                EXPECT_STREQ(e.what(), c.text);
            }
        }
    }
}

} // namespace
} // namespace vk
