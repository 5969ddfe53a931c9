#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vk {

// MD5 value in the byte order of RFC 1321.
using TMD5Digest = std::array<std::uint8_t, 16>;

// Incremental MD5 (RFC 1321).
class Md5 {
public:
    Md5();
    void Update(const void* data, std::size_t size);
    TMD5Digest Finish();

private:
    void Transform(const std::uint8_t* block);

    std::uint32_t FState[4];
    std::uint64_t FBytes = 0;
    std::uint8_t FBuffer[64];
};

TMD5Digest Md5OfString(const std::string& data);

class TProgress;

// MD5 of a file's whole content, read in bounded pieces; `progress` (may be null) is polled after
// every piece, so a window keeps painting while a large file is hashed.
TMD5Digest FileDigest(const std::string& fileName, TProgress* progress = nullptr);

// MD5 of the first `size` bytes of an open descriptor, read with pread from offset 0; the
// descriptor's position is not used. Stops early at end of file.
TMD5Digest StreamDigest(int fd, std::int64_t size);

// The digest as 32 lower-case hexadecimal digits.
std::string DigestHex(const TMD5Digest& digest);

inline bool DigestsEqual(const TMD5Digest& a, const TMD5Digest& b) {
    return a == b;
}

} // namespace vk
