#include "support/errors.h"
#include "support/line_search.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

// "3:text" per matched line, or "binary" / "" for a binary content with or without a match.
std::vector<std::string> Search(const std::string& regex, const std::string& content, std::size_t piece = 0) {
    const TLineRegex re(regex);
    TContentSearch search(re);
    if (piece == 0)
        search.Feed(content.data(), content.size());
    else
        for (std::size_t at = 0; at < content.size(); at += piece)
            search.Feed(content.data() + at, std::min(piece, content.size() - at));
    const TContentMatches found = search.Finish();
    if (found.Binary)
        return found.Matched ? std::vector<std::string>{"binary"} : std::vector<std::string>{};
    EXPECT_EQ(found.Matched, !found.Lines.empty());
    std::vector<std::string> lines;
    for (const TMatchedLine& line : found.Lines)
        lines.push_back(std::to_string(line.Number) + ":" + line.Text);
    return lines;
}

using Lines = std::vector<std::string>;

TEST(LineSearch, Lines) {
    const std::string text = "int main() {\n  return 0;\n}\n\nint helper();\n";
    const struct {
        const char* regex;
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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Search(c.regex, c.content), c.expected) << c.regex;
        // Fed in small pieces, lines cut anywhere: the same answer.
        for (std::size_t piece : {1u, 2u, 3u, 7u})
            EXPECT_EQ(Search(c.regex, c.content, piece), c.expected) << c.regex << " in pieces of " << piece;
    }
}

TEST(LineSearch, ZeroByteLateMakesTheContentBinary) {
    const std::string content = "match\n" + std::string(100, 'x') + std::string(1, '\0');
    EXPECT_EQ(Search("match", content, 10), Lines{"binary"});
    EXPECT_EQ(Search("nothing", content, 10), Lines{});
}

TEST(LineSearch, LongContentCountsLinesAcrossPieces) {
    std::string content;
    for (int i = 1; i <= 10000; ++i)
        content += (i % 1000 == 0 ? "needle " : "hay ") + std::to_string(i) + "\n";
    const Lines expected = {"1000:needle 1000", "2000:needle 2000",  "3000:needle 3000", "4000:needle 4000",
                            "5000:needle 5000", "6000:needle 6000",  "7000:needle 7000", "8000:needle 8000",
                            "9000:needle 9000", "10000:needle 10000"};
    EXPECT_EQ(Search("needle", content), expected);
    EXPECT_EQ(Search("needle", content, 4096), expected);
}

TEST(LineSearch, InvalidRegexIsAnError) {
    try {
        TLineRegex re("a(b");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Invalid regular expression \"a(b\": ", 0), 0u) << e.what();
    }
}

} // namespace
} // namespace vk
