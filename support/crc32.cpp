/*
 * Computes CRC-32 a byte at a time from a table built at compile time. StringCrc32 first hashes
 * the table itself and gives a result only when that matches the expected value. Callers of
 * Crc32Update keep the running value: it starts as all ones, passes through the calls and is
 * inverted at the end.
 */
#include "support/crc32.h"

#include <array>
#include <cstdio>

namespace vk {

namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        // Eight steps shift a byte out at the low end, mixing in the polynomial for each 1 that
        // leaves: entry 128 takes seven plain shifts, then becomes 0xEDB88320.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();
static_assert(kTable[1] == 0x77073096 && kTable[2] == 0xEE0E612C && kTable[3] == 0x990951BA);

constexpr std::uint32_t kTableCheck = 0x6FCF9E13;

std::uint32_t TableCrc() {
    std::uint32_t value = 0xFFFFFFFF;
    for (std::uint32_t entry : kTable) {
        // Split by shifts, low byte first, so the check does not depend on the machine's byte
        // order.
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(entry), static_cast<std::uint8_t>(entry >> 8),
                                       static_cast<std::uint8_t>(entry >> 16), static_cast<std::uint8_t>(entry >> 24)};
        Crc32Update(bytes, 4, value);
    }
    return ~value;
}

} // namespace

void Crc32Update(const void* buffer, std::size_t count, std::uint32_t& value) {
    auto p = static_cast<const std::uint8_t*>(buffer);
    std::uint32_t c = value;
    for (std::size_t i = 0; i < count; ++i)
        c = kTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    value = c;
}

bool StringCrc32(const std::string& s, std::uint32_t& value, std::string* failureMessage) {
    const std::uint32_t check = TableCrc();
    if (check != kTableCheck) {
        if (failureMessage) {
            char hex[9];
            std::snprintf(hex, sizeof hex, "%08X", check);
            *failureMessage = std::string("CRC32 Table CRC32 is ") + hex + ", expecting $6FCF9E13";
        }
        return false;
    }
    // Empty text skips the update and yields ~0xFFFFFFFF = 0.
    std::uint32_t c = 0xFFFFFFFF;
    if (!s.empty())
        Crc32Update(s.data(), s.size(), c);
    value = ~c;
    return true;
}

} // namespace vk
