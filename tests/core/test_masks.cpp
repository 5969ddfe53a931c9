/*
 * Checks file name matching against wildcard masks, and the error text that validation gives for a
 * malformed mask. Both tests are tables, so a new rule needs only a new row.
 */
#include "support/errors.h"
#include "support/masks.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

TEST(Masks, Matching) {
    const struct {
        const char *mask, *name;
        bool match;
    } cases[] = {
        {"*.*", "a.txt", true},
        {"*.*", "Makefile", false},
        {"*", "", true},
        {"*.obj", "main.OBJ", true},
        {"*.OBJ", "main.obj", true},
        {"?.c", "a.c", true},
        {"?.c", "ab.c", false},
        {"?.c", ".c", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*~", "file.pas~", true},
        {"[a-c]*", "Bravo", true},
        {"[a-c]*", "delta", false},
        {"[!a-c]*", "delta", true},
        {"[!a-c]*", "alpha", false},
        {"[xyz].txt", "y.txt", true},
        {"*.~*", "unit.~pas", true},
        {"a]b", "a]b", true},
        {"??", "ü", false},
        {"?", "ü", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.mask << " vs " << c.name;
}

TEST(Masks, InvalidMasksNameTheMaskAndPosition) {
    // Positions count from 1. An unclosed set is reported one past the end, so "[abc" with its
    // four characters gives 5.
    const struct {
        std::string mask;
        const char* message;
    } cases[] = {
        {"[abc", "'[abc' is an invalid mask at (5)"},
        {"a[]", "'a[]' is an invalid mask at (3)"},
        {"[-a]", "'[-a]' is an invalid mask at (2)"},
        {std::string(31, '*'), nullptr},
    };
    for (const auto& c : cases) {
        try {
            ValidateMask(c.mask);
            FAIL() << c.mask;
        } catch (const Error& e) {
            if (c.message)
                EXPECT_STREQ(e.what(), c.message);
            else
                EXPECT_EQ(e.what(), "'" + c.mask + "' is an invalid mask at (31)");
        }
    }
    // Thirty stars are the most accepted; the 31st is the one reported above.
    EXPECT_NO_THROW(ValidateMask(std::string(30, '*')));
}

} // namespace
} // namespace vk
