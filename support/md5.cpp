/*
 * Computes MD5 digests of strings, open descriptors and named files. Update cuts the input into
 * 64-byte blocks and keeps the remainder in FBuffer; Transform mixes each block into FState;
 * Finish pads through that same Update and then writes the state out as bytes. FBytes is both the
 * message length and, modulo 64, the fill level of FBuffer, so nothing else may change it. An Md5
 * object serves one message: Finish leaves the padding in the state and does not reset it.
 */
#include "support/md5.h"

#include "support/errors.h"
#include "support/fd.h"
#include "support/progress.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace vk {

namespace {

// A multiple of 64, so after a full piece FBuffer is as full as before it, and from an empty
// buffer whole pieces are hashed in place.
constexpr std::size_t kPieceSize = 256 * 1024;

// c must be 1 to 31, since a shift by 32 is undefined; the steps below use 4 to 23.
inline std::uint32_t Rotl(std::uint32_t x, int c) {
    return (x << c) | (x >> (32 - c));
}

// Building the word from bytes gives the same value on any host byte order and lets p be
// unaligned. Each byte is widened before its shift, so 0x80 and above cannot run into the sign bit
// of an int.
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

Md5::Md5() : FState{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476}, FBuffer{} {}

// Expands to two statements, so it cannot be the body of an if without braces. Only `a` changes;
// the calls below rotate the order of the four variables instead of moving their values.
#define VK_MD5_STEP(f, a, b, c, d, x, t, s)                                                                            \
    a += f(b, c, d) + (x) + (t);                                                                                       \
    a = Rotl(a, s) + (b)

// Picks the bit of y where x is 1 and the bit of z where x is 0: with x = 1 it is z ^ (y ^ z) = y.
// VK_G does the same with z as the selector.
#define VK_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define VK_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define VK_H(x, y, z) ((x) ^ (y) ^ (z))
#define VK_I(x, y, z) ((y) ^ ((x) | ~(z)))

// Reads exactly 64 bytes from block. The rounds work on copies, because the old FState is needed
// again at the end.
void Md5::Transform(const std::uint8_t* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLe32(block + 4 * i);
    std::uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];

    VK_MD5_STEP(VK_F, a, b, c, d, x[0], 0xd76aa478, 7);
    VK_MD5_STEP(VK_F, d, a, b, c, x[1], 0xe8c7b756, 12);
    VK_MD5_STEP(VK_F, c, d, a, b, x[2], 0x242070db, 17);
    VK_MD5_STEP(VK_F, b, c, d, a, x[3], 0xc1bdceee, 22);
    VK_MD5_STEP(VK_F, a, b, c, d, x[4], 0xf57c0faf, 7);
    VK_MD5_STEP(VK_F, d, a, b, c, x[5], 0x4787c62a, 12);
    VK_MD5_STEP(VK_F, c, d, a, b, x[6], 0xa8304613, 17);
    VK_MD5_STEP(VK_F, b, c, d, a, x[7], 0xfd469501, 22);
    VK_MD5_STEP(VK_F, a, b, c, d, x[8], 0x698098d8, 7);
    VK_MD5_STEP(VK_F, d, a, b, c, x[9], 0x8b44f7af, 12);
    VK_MD5_STEP(VK_F, c, d, a, b, x[10], 0xffff5bb1, 17);
    VK_MD5_STEP(VK_F, b, c, d, a, x[11], 0x895cd7be, 22);
    VK_MD5_STEP(VK_F, a, b, c, d, x[12], 0x6b901122, 7);
    VK_MD5_STEP(VK_F, d, a, b, c, x[13], 0xfd987193, 12);
    VK_MD5_STEP(VK_F, c, d, a, b, x[14], 0xa679438e, 17);
    VK_MD5_STEP(VK_F, b, c, d, a, x[15], 0x49b40821, 22);

    // Each round takes all 16 words in its own order: here the index grows by 5 modulo 16 (1, 6,
    // 11, 0), in the third round by 3 from 5, in the fourth by 7 from 0.
    VK_MD5_STEP(VK_G, a, b, c, d, x[1], 0xf61e2562, 5);
    VK_MD5_STEP(VK_G, d, a, b, c, x[6], 0xc040b340, 9);
    VK_MD5_STEP(VK_G, c, d, a, b, x[11], 0x265e5a51, 14);
    VK_MD5_STEP(VK_G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
    VK_MD5_STEP(VK_G, a, b, c, d, x[5], 0xd62f105d, 5);
    VK_MD5_STEP(VK_G, d, a, b, c, x[10], 0x02441453, 9);
    VK_MD5_STEP(VK_G, c, d, a, b, x[15], 0xd8a1e681, 14);
    VK_MD5_STEP(VK_G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
    VK_MD5_STEP(VK_G, a, b, c, d, x[9], 0x21e1cde6, 5);
    VK_MD5_STEP(VK_G, d, a, b, c, x[14], 0xc33707d6, 9);
    VK_MD5_STEP(VK_G, c, d, a, b, x[3], 0xf4d50d87, 14);
    VK_MD5_STEP(VK_G, b, c, d, a, x[8], 0x455a14ed, 20);
    VK_MD5_STEP(VK_G, a, b, c, d, x[13], 0xa9e3e905, 5);
    VK_MD5_STEP(VK_G, d, a, b, c, x[2], 0xfcefa3f8, 9);
    VK_MD5_STEP(VK_G, c, d, a, b, x[7], 0x676f02d9, 14);
    VK_MD5_STEP(VK_G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

    VK_MD5_STEP(VK_H, a, b, c, d, x[5], 0xfffa3942, 4);
    VK_MD5_STEP(VK_H, d, a, b, c, x[8], 0x8771f681, 11);
    VK_MD5_STEP(VK_H, c, d, a, b, x[11], 0x6d9d6122, 16);
    VK_MD5_STEP(VK_H, b, c, d, a, x[14], 0xfde5380c, 23);
    VK_MD5_STEP(VK_H, a, b, c, d, x[1], 0xa4beea44, 4);
    VK_MD5_STEP(VK_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
    VK_MD5_STEP(VK_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
    VK_MD5_STEP(VK_H, b, c, d, a, x[10], 0xbebfbc70, 23);
    VK_MD5_STEP(VK_H, a, b, c, d, x[13], 0x289b7ec6, 4);
    VK_MD5_STEP(VK_H, d, a, b, c, x[0], 0xeaa127fa, 11);
    VK_MD5_STEP(VK_H, c, d, a, b, x[3], 0xd4ef3085, 16);
    VK_MD5_STEP(VK_H, b, c, d, a, x[6], 0x04881d05, 23);
    VK_MD5_STEP(VK_H, a, b, c, d, x[9], 0xd9d4d039, 4);
    VK_MD5_STEP(VK_H, d, a, b, c, x[12], 0xe6db99e5, 11);
    VK_MD5_STEP(VK_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
    VK_MD5_STEP(VK_H, b, c, d, a, x[2], 0xc4ac5665, 23);

    VK_MD5_STEP(VK_I, a, b, c, d, x[0], 0xf4292244, 6);
    VK_MD5_STEP(VK_I, d, a, b, c, x[7], 0x432aff97, 10);
    VK_MD5_STEP(VK_I, c, d, a, b, x[14], 0xab9423a7, 15);
    VK_MD5_STEP(VK_I, b, c, d, a, x[5], 0xfc93a039, 21);
    VK_MD5_STEP(VK_I, a, b, c, d, x[12], 0x655b59c3, 6);
    VK_MD5_STEP(VK_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
    VK_MD5_STEP(VK_I, c, d, a, b, x[10], 0xffeff47d, 15);
    VK_MD5_STEP(VK_I, b, c, d, a, x[1], 0x85845dd1, 21);
    VK_MD5_STEP(VK_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
    VK_MD5_STEP(VK_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
    VK_MD5_STEP(VK_I, c, d, a, b, x[6], 0xa3014314, 15);
    VK_MD5_STEP(VK_I, b, c, d, a, x[13], 0x4e0811a1, 21);
    VK_MD5_STEP(VK_I, a, b, c, d, x[4], 0xf7537e82, 6);
    VK_MD5_STEP(VK_I, d, a, b, c, x[11], 0xbd3af235, 10);
    VK_MD5_STEP(VK_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
    VK_MD5_STEP(VK_I, b, c, d, a, x[9], 0xeb86d391, 21);

    // Added to the old state, not stored over it: this chains each block to those before it.
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
}

#undef VK_MD5_STEP
#undef VK_F
#undef VK_G
#undef VK_H
#undef VK_I

// Input may come in pieces of any length with the same result. With 60 bytes buffered and 10 new
// ones, 4 complete the block, it is transformed, and the other 6 start the next one.
void Md5::Update(const void* data, std::size_t size) {
    auto p = static_cast<const std::uint8_t*>(data);
    // Must be read before FBytes grows, as it tells where the buffered bytes end.
    std::size_t used = FBytes % 64;
    FBytes += size;
    if (used != 0) {
        std::size_t take = std::min<std::size_t>(64 - used, size);
        std::memcpy(FBuffer + used, p, take);
        p += take;
        size -= take;
        // The block is still incomplete. Going on would let the last memcpy write to the start of
        // FBuffer, over bytes not yet hashed.
        if (used + take < 64)
            return;
        Transform(FBuffer);
    }
    for (; size >= 64; p += 64, size -= 64)
        Transform(p);
    // Fewer than 64 bytes are left and FBuffer holds nothing pending here, so they go to its
    // start.
    std::memcpy(FBuffer, p, size);
}

TMD5Digest Md5::Finish() {
    // Taken before the padding, which Update also counts in FBytes. The length wraps modulo 2^64,
    // as MD5 defines it.
    const std::uint64_t bits = FBytes * 8;
    static const std::uint8_t padding[64] = {0x80};
    std::size_t used = FBytes % 64;
    // Fills up to 56 bytes modulo 64, leaving 8 for the length. With 10 bytes used it adds 46;
    // with 60 it adds 60, running into another block. The count is 1 to 64, so the 0x80 byte is
    // always added and the array suffices.
    Update(padding, used < 56 ? 56 - used : 120 - used);
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    // These 8 bytes complete the last block, so Transform has run on everything before FState is
    // read.
    Update(length, 8);
    TMD5Digest digest;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<std::uint8_t>(FState[i] >> (8 * j));
    return digest;
}

TMD5Digest Md5OfString(const std::string& data) {
    Md5 md5;
    md5.Update(data.data(), data.size());
    return md5.Finish();
}

// A size of zero or less gives the digest of empty input. When the file ends early, the digest
// covers what was read and the caller is not told.
TMD5Digest StreamDigest(int fd, std::int64_t size) {
    Md5 md5;
    std::vector<std::uint8_t> piece(kPieceSize);
    std::int64_t total = 0;
    while (total < size) {
        // The minimum is taken in 64 bits and only then narrowed, so a large remainder is not cut
        // off.
        auto want = static_cast<std::size_t>(std::min<std::int64_t>(size - total, kPieceSize));
        ssize_t got = PreadFully(fd, piece.data(), want, total);
        if (got < 0)
            throw StreamReadError();
        if (got == 0)
            break;
        md5.Update(piece.data(), static_cast<std::size_t>(got));
        total += got;
    }
    return md5.Finish();
}

// Needs no size beforehand: it reads until ReadSome returns 0, and short reads do no harm because
// Update takes any length.
TMD5Digest FileDigest(const std::string& fileName, TProgress* progress) {
    UniqueFd fd(OpenForReading(fileName));
    if (!fd)
        throw Error("Cannot open file \"" + fileName + "\"");
    Md5 md5;
    std::vector<std::uint8_t> piece(kPieceSize);
    for (;;) {
        ssize_t got = ReadSome(fd.get(), piece.data(), piece.size());
        if (got < 0)
            throw StreamReadError();
        if (got == 0)
            break;
        md5.Update(piece.data(), static_cast<std::size_t>(got));
        if (progress)
            progress->Poll();
    }
    return md5.Finish();
}

std::string DigestHex(const TMD5Digest& digest) {
    static const char* const kDigits = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : digest) {
        // High half first, so 0x0a becomes "0a".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

} // namespace vk
