/*
 * Loads and stores integers and doubles byte by byte, so neither the host's byte order nor the
 * alignment of the pointer matters. A double travels as the 64-bit integer holding the same bits.
 * No function checks a length, so the caller must provide as many bytes as the value is wide.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace vk {

// Little-endian integers and doubles, the byte order of every number in the archive.

inline std::uint16_t LoadLe16(const void* p) {
    auto b = static_cast<const std::uint8_t*>(p);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

inline std::uint32_t LoadLe32(const void* p) {
    auto b = static_cast<const std::uint8_t*>(p);
    // Each byte is widened before its shift; left as int, a byte of 0x80 or more shifted by 24
    // would run into the sign bit.
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

inline std::uint64_t LoadLe64(const void* p) {
    auto b = static_cast<const std::uint8_t*>(p);
    return static_cast<std::uint64_t>(LoadLe32(b)) | static_cast<std::uint64_t>(LoadLe32(b + 4)) << 32;
}

inline double LoadLeDouble(const void* p) {
    std::uint64_t bits = LoadLe64(p);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void StoreLe16(void* p, std::uint16_t v) {
    auto b = static_cast<std::uint8_t*>(p);
    b[0] = static_cast<std::uint8_t>(v);
    b[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void StoreLe32(void* p, std::uint32_t v) {
    auto b = static_cast<std::uint8_t*>(p);
    // The cast keeps the low eight bits of each shift, so 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void StoreLe64(void* p, std::uint64_t v) {
    auto b = static_cast<std::uint8_t*>(p);
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void StoreLeDouble(void* p, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    StoreLe64(p, bits);
}

inline void AppendLe32(std::string& out, std::uint32_t v) {
    char b[4];
    StoreLe32(b, v);
    out.append(b, 4);
}

} // namespace vk
