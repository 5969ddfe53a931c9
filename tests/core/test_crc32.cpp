/*
 * Checks the one-shot string CRC-32 against known values, and that feeding the same text in pieces
 * gives the same result.
 */
#include "support/crc32.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

TEST(Crc32, StandardValues) {
    const struct {
        std::string input;
        std::uint32_t crc;
    } cases[] = {
        {"", 0},
        {"123456789", 0xCBF43926},
        {"a", 0xE8B7BE43},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const auto& c : cases) {
        // Starts at a non-zero value, so the empty string passes only if the call really writes 0.
        std::uint32_t value = 12345;
        std::string message;
        EXPECT_TRUE(StringCrc32(c.input, value, &message)) << message;
        EXPECT_EQ(value, c.crc) << c.input;
    }
}

TEST(Crc32, UpdateRunsOnAcrossPieces) {
    std::uint32_t c = 0xFFFFFFFF;
    Crc32Update("1234", 4, c);
    Crc32Update("56789", 5, c);
    EXPECT_EQ(~c, 0xCBF43926u);
}

} // namespace
} // namespace vk
