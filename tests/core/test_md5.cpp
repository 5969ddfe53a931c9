/*
 * Checks the MD5 code against known digests, then uses it as its own reference: input fed in
 * pieces, read from a file or read from a descriptor must give the digest of the same bytes hashed
 * in one call. The known digests therefore carry the rest, and a failure there makes the later
 * comparisons meaningless.
 */
#include "support/md5.h"
#include "test_util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vk {
namespace {

struct Md5Case {
    std::string input;
    const char* hex;
};

TEST(Md5, MatchesRfc1321TestSuite) {
    const Md5Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DigestHex(Md5OfString(c.input)), c.hex) << c.input;
}

// Lengths around the padding boundary (56 mod 64), where the length no longer fits the last
// block; digests from md5sum.
TEST(Md5, LengthsAroundThePaddingBoundary) {
    // Padding takes one byte and the length eight, so 55 bytes fill a block exactly (55 + 1 + 8 =
    // 64) and 56 need a second one. 119 and 120 are the same pair one block later.
    const std::pair<std::size_t, const char*> cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},  {56, "3b0c8ac703f828b04c6c197006d17218"},
        {57, "652b906d60af96844ebd21b674f35e93"},  {63, "b06521f39153d618550606be297466d5"},
        {64, "014842d480b571495a4a0363793f7367"},  {119, "8a7bd0732ed6a28ce75f6dabc90e1613"},
        {120, "5f61c0ccad4cac44c75ff505e1f1e537"},
    };
    for (const auto& [length, hex] : cases)
        EXPECT_EQ(DigestHex(Md5OfString(std::string(length, 'a'))), hex) << length << " times 'a'";
}

TEST(Md5, PieceBoundariesDoNotChangeTheDigest) {
    std::string data;
    // The product wraps in a char, so the data includes zero bytes and bytes above 127.
    for (int i = 0; i < 1000; ++i)
        data += static_cast<char>(i * 7);
    const TMD5Digest whole = Md5OfString(data);
    // The splits leave a partly filled, an exactly full or a just begun block between the two
    // updates.
    for (std::size_t split : {1u, 55u, 56u, 63u, 64u, 65u, 127u, 999u}) {
        Md5 md5;
        md5.Update(data.data(), split);
        md5.Update(data.data() + split, data.size() - split);
        EXPECT_EQ(md5.Finish(), whole) << split;
    }
}

TEST(Md5, FileAndStreamDigestCoverTheWholeContent) {
    TempDir dir;
    const std::string path = dir.Write("f.bin", std::string(300000, 'x') + "tail");
    const TMD5Digest expected = Md5OfString(std::string(300000, 'x') + "tail");
    EXPECT_EQ(FileDigest(path), expected);

    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::lseek(fd, 1234, SEEK_SET);
    // The descriptor stands at 1234, yet the digest covers the content from its first byte: 300000
    // times 'x' and the four bytes of "tail".
    EXPECT_EQ(StreamDigest(fd, 300004), expected);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 1234) << "position left unchanged";
    // A stream larger than the size asked for gives the digest of its first bytes only.
    EXPECT_EQ(StreamDigest(fd, 3), Md5OfString("xxx"));
    ::close(fd);
}

TEST(Md5, DigestsThatDifferInTheLastByteAreNotEqual) {
    TMD5Digest a = Md5OfString("abc");
    TMD5Digest b = a;
    // Only the last of the 16 bytes differs, so a comparison that stops early would call the two
    // equal.
    b[15] ^= 1;
    EXPECT_TRUE(DigestsEqual(a, a));
    EXPECT_FALSE(DigestsEqual(a, b));
}

TEST(Md5, FileDigestOfMissingFileThrows) {
    EXPECT_THROW(FileDigest("/nonexistent/file"), std::exception);
}

} // namespace
} // namespace vk
