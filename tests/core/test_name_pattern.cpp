/*
 * Checks how a file name pattern decides whether a relative name matches. A pattern without * or ?
 * is looked for as plain text anywhere in the name; one with them has to cover the whole file name
 * or the whole relative name. Matches takes a name as it is, while MatchesKey takes one already
 * prepared by Key.
 */
#include "support/name_pattern.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

TEST(NamePattern, Matching) {
    const struct {
        const char *pattern, *name;
        bool match;
    } cases[] = {
        // Plain text: anywhere in the relative name, letter case ignored.
        {"main", "src\\Main.cpp", true},
        {"MAIN.C", "src\\main.cpp", true},
        {"src", "src\\forms\\a.pas", true},
        {"rc\\fo", "src\\forms\\a.pas", true},
        {"rc/fo", "src\\forms\\a.pas", true},
        {"forms/b", "src\\forms\\a.pas", false},
        {"", "anything", true},
        {"[a]", "x[a].txt", true},
        {"[a]", "a", false},
        // Wildcards: the whole file name or the whole relative name.
        {"*.c", "src\\main.c", true},
        {"*.c", "src\\main.cpp", false},
        {"*.C", "main.c", true},
        {"main.*", "src\\main.c", true},
        {"src/*.c", "src\\main.c", true},
        {"src/*.c", "lib\\src\\main.c", false},
        {"*/src/*", "lib\\src\\main.c", true},
        {"src*", "src\\main.c", true},
        {"ma?n.c", "main.c", true},
        {"ma?n.c", "man.c", false},
        {"m*n", "src\\main.c", false},
        {"*a*b*c*", "xaxbxcx", true},
        {"*a*b*c*", "xaxcxbx", false},
        {"*", "", true},
        {"?", "", false},
        // Letters beyond ASCII fold too; '?' takes a whole character.
        {"ÄRGER", "doc\\ärger.txt", true},
        {"отчёт", "doc\\ОТЧЁТ.TXT", true},
        {"Ωmega", "ωMEGA", true},
        {"łódź", "ŁÓDŹ.txt", true},
        {"?rger.txt", "ärger.txt", true},
        {"??rger.txt", "ärger.txt", false},
        // Bytes that are not UTF-8 match as themselves.
        {"\xff",
         "a\xff"
         "b",
         true},
        {"?b",
         "\xff"
         "b",
         true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TNamePattern(c.pattern).Matches(c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(NamePattern, KeysAreFoldedOnce) {
    // Key lowers letters beyond ASCII and turns / into \, so one prepared name can be tested
    // against many patterns.
    EXPECT_EQ(TNamePattern::Key("Src/Ä.TXT"), "src\\ä.txt");
    const TNamePattern pattern("*.txt");
    EXPECT_TRUE(pattern.MatchesKey(TNamePattern::Key("DOC\\A.TXT")));
    EXPECT_TRUE(pattern.IsWildcard());
    EXPECT_FALSE(TNamePattern("a.txt").IsWildcard());
    EXPECT_TRUE(TNamePattern().Empty());
}

} // namespace
} // namespace vk
