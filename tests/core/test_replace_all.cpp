/*
 * Pins text replacement: matches are taken left to right without overlap, so replacing aa by b in
 * aaa gives ba; inserted text is not searched again, and an empty search text changes nothing.
 */
#include "support/replace_all.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

TEST(ReplaceAll, Cases) {
    const struct {
        const char *source, *find, *replacement, *expected;
    } cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"abc", "", "X", "abc"},
        {"a&b&", "&", "&amp;", "a&amp;b&amp;"},
        {"l1\r\nl2\r\nl3", "\r\n", "; ", "l1; l2; l3"},
        {"", "x", "y", ""},
        {"xyz", "xyz", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceAll(c.source, c.find, c.replacement), c.expected) << c.source;
}

} // namespace
} // namespace vk
