/*
 * Runs the line search over in-memory text and compares what its callback receives with lists
 * written out by hand. Search compiles the expression, feeds the content whole or in pieces, calls
 * Finish last and turns the outcome into strings; Numbers reduces those strings to line numbers.
 * Two rules recur in the cases: a match stays within one line, and the size of the pieces does not
 * change the answer. Content with a zero byte counts as binary, and a match in it is reported by
 * one closing entry.
 */
#include "support/errors.h"
#include "support/line_search.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

// "3:text" per matched line as the sink got it, then "binary" for a binary content that matched.
std::vector<std::string> Search(const std::string& regex, const std::string& content, std::size_t piece = 0,
                                std::size_t held = TContentSearch::kHeldBytes) {
    const TLineRegex re(regex);
    std::vector<std::string> lines;
    TContentSearch search(
        re,
        [&](int number, std::string_view text) { lines.push_back(std::to_string(number) + ":" + std::string(text)); },
        held);
    // Zero stands for one single Feed. Otherwise the last piece is cut to what is left: 7 bytes in
    // pieces of 3 go in as 3, 3 and 1. Empty content then gets no Feed at all, just Finish, and
    // must still yield no lines.
    if (piece == 0) {
        search.Feed(content.data(), content.size());
    } else {
        for (std::size_t at = 0; at < content.size(); at += piece)
            search.Feed(content.data() + at, std::min(piece, content.size() - at));
    }
    const TContentOutcome found = search.Finish();
    if (found.Binary && found.Matched)
        lines.push_back("binary");
    if (!found.Binary) {
        EXPECT_EQ(found.Matched, !lines.empty());
    }
    return lines;
}

// The numbers of the matched lines.
std::vector<int> Numbers(const std::string& regex, const std::string& content) {
    std::vector<int> numbers;
    // stoi stops at the colon, so "5:int helper();" becomes 5. It throws on "binary", so this
    // helper suits content without zero bytes.
    for (const std::string& line : Search(regex, content))
        numbers.push_back(std::stoi(line));
    return numbers;
}

using Lines = std::vector<std::string>;

TEST(LineSearch, Lines) {
    const std::string text = "int main() {\n  return 0;\n}\n\nint helper();\n";
    const struct {
        const char* regex;
        // A std::string, since three cases hold a zero byte: the explicit length 5 keeps "a\0b\nc"
        // whole, where a plain literal would end after the a.
        std::string content;
        Lines expected;
    } cases[] = {
        {"int", text, {"1:int main() {", "5:int helper();"}},
        {"^int h", text, {"5:int helper();"}},
        {"^}$", text, {"3:}"}},
        {"^$", text, {"4:"}},
        {"return|helper", text, {"2:  return 0;", "5:int helper();"}},
        {"(ma|hel)[a-z]+\\(", text, {"1:int main() {", "5:int helper();"}},
        {"x{2,}", "ax\nbxx\ncxxx", {"2:bxx", "3:cxxx"}},
        {"last", "first\nlast", {"2:last"}},
        {"a.b", "a\nb\naxb", {"3:axb"}},        // '.' never takes the line break
        {"a[^z]b", "a\nb", {}},                 // nor does a negated set
        {"", "one\ntwo\n", {"1:one", "2:two"}}, // the empty regex matches every line
        {"one", "", {}},
        {"x", "x\r\ny\r\n", {"1:x\r"}}, // a CR stays part of the line
        {"b", std::string("a\0b\nc", 5), {"binary"}},
        {"zzz", std::string("a\0b\nc", 5), {}},
        {"c", std::string("a\0b\nc", 5), {"binary"}},
        {"a.b",
         "a\xe9"
         "b",
         {"1:a\xe9"
          "b"}}, // bytes, whatever their encoding
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Search(c.regex, c.content), c.expected) << c.regex;
        // Fed in small pieces, lines cut anywhere: the same answer.
        for (std::size_t piece : {1u, 2u, 3u, 7u})
            EXPECT_EQ(Search(c.regex, c.content, piece), c.expected) << c.regex << " in pieces of " << piece;
    }
}

// No match takes a line break, whatever in the expression could stand for one.
TEST(LineSearch, MatchesStayWithinALine) {
    const std::string text = "foo\n"        // 1
                             "bar\n"        // 2
                             "foo  bar\n"   // 3
                             "\n"           // 4
                             "tail \n"      // 5
                             "x42\n"        // 6
                             "foo\tbar\r\n" // 7
                             "\n"           // 8
                             "end";         // 9
    const struct {
        const char* regex;
        std::vector<int> lines;
    } cases[] = {
        {"[[:space:]]$", {5, 7}},
        {"foo[[:space:]]+bar", {3, 7}},
        {"^$", {4, 8}},
        {"[[:digit:]]+", {6}},
        {"foo\\s+bar", {3, 7}},
        {"foo[^x]+bar", {3, 7}},
        {"foo[[:cntrl:][:space:]]bar", {7}},
        {"foo\\W+bar", {3, 7}},
        {"foo\\S*\\s*bar", {3, 7}},
        {"foo.*bar", {3, 7}},
        {"foo\\nbar", {}},
        {"o\\n", {}},
        {"[\\n]", {9}}, // a backslash or an n
        {"[^a-z]$", {5, 6, 7}},
        {"\\s\\s", {3}},
        {"^[[:space:]]*$", {4, 8}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Numbers(c.regex, text), c.lines) << c.regex;
}

TEST(LineSearch, PosixSyntax) {
    const struct {
        const char* regex;
        std::string content;
        // "\\w\\W" must miss "ab", where only the end of the line follows the b. "\\<is\\>" must
        // miss "this" for want of a word start and "isle" for want of a word end.
        std::vector<int> lines;
    } cases[] = {
        {"[]a]", "]\na\nb", {1, 2}}, // ']' first in a set is literal
        {"[^]a]", "]\na\nb", {3}},
        {"[a\\]", "\\\na\nb", {1, 2}}, // so is the backslash
        {"[a-]", "-\nb", {1}},
        {"[[:upper:][:digit:]_]", "a\nB\n3\n_", {2, 3, 4}},
        {"[[.-.]]", "-\nb", {1}},
        {"[[=e=]]", "e\nf", {1}},
        {"a{,2}b", "b\nxb", {1, 2}}, // {,n} is {0,n}
        {"^a{2}$", "a\naa\naaa", {2}},
        {"a{", "a{\na", {1}}, // not an interval: literal
        {"\\.", "a.b\nab", {1}},
        {"\\(", "f(x)\nfx", {1}},
        {"\\<is\\>", "this\nis it\nisle", {2}},
        {"\\bit", "bit\nit", {2}},
        {"\\d+", "x\n7", {2}},
        {"\\w\\W", "ab\na b", {2}},
        {"one\ntwo", "one\ntwo\nthree", {1, 2}}, // a line break separates alternatives
        {"^(a|b)+c", "abxc\nbc\nc", {2}},
        {"caf\xc3\xa9", "cafe\ncaf\xc3\xa9", {2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Numbers(c.regex, c.content), c.lines) << c.regex;
}

TEST(LineSearch, RefusedExpressions) {
    // The count 1000 is one below the refused 1001, and the groups stand side by side, so counts
    // do not multiply as in the nested case (10 * 10 * 10 * 10 = 10000). Here it is the sum of a
    // thousand groups that must be refused.
    std::string tooBig;
    for (int i = 0; i < 1000; ++i)
        tooBig += "([a-z]{1000})";
    const struct {
        std::string regex;
        const char* reason;
    } cases[] = {
        {"(a)\\1", "back-references such as \\1 are not supported"},
        {"^(ab)*\\2$", "back-references such as \\2 are not supported"},
        {"a(b", "missing )"},
        {"[z-a]", "invalid range end"},
        {"[[:nope:]]", "unknown character class [:nope:]"},
        {"[abc", "unmatched [ or ]"},
        {"[[.ab.]]", "unsupported collating element [.ab.]"},
        {"\\y", "unknown escape \\y"},
        {"a\\", "trailing backslash"},
        {"*a", "no argument for repetition operator"},
        {"x{1001}", "invalid repetition size"},
        {"(((a{10}){10}){10}){10}", "invalid repetition size"},
        {tooBig, "too big"},
    };
    for (const auto& c : cases) {
        try {
            // The constructor itself must throw. Messages are cut to 200 characters because tooBig
            // alone has 13000.
            TLineRegex re(c.regex);
            ADD_FAILURE() << c.regex.substr(0, 200) << " was taken";
        } catch (const RegexError& e) {
            const std::string text = e.what();
            // With start position 0, rfind can match only at the very front, so this is a prefix
            // test; the reason may stand anywhere in the message.
            EXPECT_EQ(text.rfind("Invalid regular expression \"" + c.regex + "\": ", 0), 0u) << text.substr(0, 200);
            EXPECT_NE(text.find(c.reason), std::string::npos) << text.substr(0, 200);
        }
    }
}

// An expression that makes a backtracking matcher take exponential time: the search just ends.
TEST(LineSearch, NestedRepetitionOnALongLine) {
    const std::string line(30000, 'x');
    EXPECT_EQ(Search("(x+x+)+y", line + "\n" + line), Lines{});
    EXPECT_EQ(Search("(x+x+)+y", line + "y"), Lines{"1:" + line + "y"});
}

TEST(LineSearch, ZeroByteLateMakesTheContentBinary) {
    // The match lies in the first piece of 10 bytes and the zero byte, at offset 106, in the
    // eleventh. The matched line must still be waiting by then, so that it can be dropped in
    // favour of "binary".
    const std::string content = "match\n" + std::string(100, 'x') + std::string(1, '\0');
    EXPECT_EQ(Search("match", content, 10), Lines{"binary"});
    EXPECT_EQ(Search("nothing", content, 10), Lines{});
}

TEST(LineSearch, LinesGoOutOnceTooManyWait) {
    // More matched lines than may wait: they go out as found; a zero byte after them ends them.
    const std::string content = "m1\nm2\nm3\nm4\n" + std::string(1, '\0') + "\nm5\n";
    // Room for two waiting lines, each counted as its 2 bytes of text plus its record, with one
    // byte to spare; a third line exceeds it.
    const std::size_t twoLines = 2 * (2 + sizeof(TMatchedLine)) + 1;
    // Four matches overflow the limit, so they are already out when the zero byte comes, and m5
    // behind it is not reported.
    EXPECT_EQ(Search("m", content, 3, twoLines), (Lines{"1:m1", "2:m2", "3:m3", "4:m4", "binary"}));
    // m1 and m2 alone fit, are still held at the zero byte and never reach the callback.
    EXPECT_EQ(Search("m[12]", content, 3, twoLines), (Lines{"binary"}));
    EXPECT_EQ(Search("m", "m1\nm2\nm3\n", 3, twoLines), (Lines{"1:m1", "2:m2", "3:m3"}));
}

TEST(LineSearch, LongContentCountsLinesAcrossPieces) {
    std::string content;
    // The content comes to 88924 bytes, so pieces of 4096 make 22 calls, and the line count has to
    // carry over from each to the next.
    for (int i = 1; i <= 10000; ++i)
        content += (i % 1000 == 0 ? "needle " : "hay ") + std::to_string(i) + "\n";
    const Lines expected = {"1000:needle 1000", "2000:needle 2000",  "3000:needle 3000", "4000:needle 4000",
                            "5000:needle 5000", "6000:needle 6000",  "7000:needle 7000", "8000:needle 8000",
                            "9000:needle 9000", "10000:needle 10000"};
    EXPECT_EQ(Search("needle", content), expected);
    EXPECT_EQ(Search("needle", content, 4096), expected);
}

} // namespace
} // namespace vk
