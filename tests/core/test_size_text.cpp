/*
 * Checks FormatKb's rounding to two decimals: 5 bytes are 0.0049 KB and give 0.00, 6 are 0.0059
 * and give 0.01.
 */
#include "support/size_text.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

TEST(FormatKb, TwoDecimalsHalfUp) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0.00"}, {5, "0.00"}, {6, "0.01"}, {1024, "1.00"}, {1536, "1.50"}, {2147483647, "2097152.00"},
    };
    for (auto [bytes, text] : cases)
        EXPECT_EQ(FormatKb(bytes), text) << bytes;
}

} // namespace
} // namespace vk
