/*
 * Runs small styled texts through the exports and compares the strings that come back. A
 * TStyledText pairs Text with Styles, one style byte per byte of UTF-8, and a style byte is an
 * index into StyleSet. ExportStyledText cuts that into runs and line breaks for a TExportWriter
 * and returns what Finish gives, so TRecorder can show the walk alone, without markup. The HTML
 * and RTF tests look for fragments of whole documents instead.
 */
#include "support/styled_export.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

// Records what the walk hands a writer: runs as "<style>:text", line breaks as "|".
class TRecorder : public TExportWriter {
public:
    void Run(int style, const TTextStyle&, std::u32string_view characters) override {
        Calls += std::to_string(style) + ":";
        // The number after U+ is decimal: the Cyrillic letter U+0436 is recorded as U+1078.
        for (char32_t c : characters)
            Calls += c < 0x80 ? std::string(1, static_cast<char>(c)) : "U+" + std::to_string(c);
        Calls += " ";
    }
    void LineBreak() override { Calls += "| "; }
    std::string Finish(const TStyledText&) override { return Calls; }
    std::string Calls;
};

TStyledText Styled(const std::string& text, const std::string& styles) {
    TStyledText t;
    t.Text = text;
    t.Styles = styles;
    return t;
}

TEST(StyledExport, WalkSplitsRunsAtStylesAndLineBreaks) {
    const struct {
        std::string text, styles, calls;
    } cases[] = {
        {"ab", "\1\1", "1:ab "},
        {"abc", "\1\2\2", "1:a 2:bc "},
        {"a\r\nb\rc\nd\n", std::string(9, '\3'), "3:a | 3:b | 3:c | 3:d | "},
        {"\n\n", "\0\0", "| | "},
        {"x\xD0\xB6y", "\1\1\1\2", "1:xU+1078 2:y "}, // a sequence takes the style of its first byte
        {"\xE9t", "\0\0", "0:U+233t "},               // not UTF-8: the byte stands for itself
        {"", "", ""},
    };
    for (const auto& c : cases) {
        TRecorder recorder;
        EXPECT_EQ(ExportStyledText(Styled(c.text, c.styles), recorder), c.calls) << c.text;
    }
}

TEST(StyledExport, HtmlEscapesAndStyles) {
    const std::string text = "if a<b && c>\"d\"\tx\n\xC3\xA9\x01";
    TStyledText t = Styled(text, std::string(text.size(), '\5'));
    // Two style bytes cover the two letters of "if", so that word becomes a run of its own.
    t.Styles[0] = t.Styles[1] = '\7';
    t.StyleSet[7].Fore = 0x000080;
    t.StyleSet[7].Bold = true;
    t.StyleSet[5].Back = 0xBBD0F2;
    t.Title = "a<b & c's <script>x</script>";
    t.FontName = "Courier New";
    const std::string html = ExportHtml(t);
    EXPECT_NE(html.find("<title>a&lt;b &amp; c&#39;s &lt;script&gt;x&lt;/script&gt;</title>"), std::string::npos)
        << html;
    // The span closes before the line break and opens again after it, and the control byte 0x01
    // comes out as U+FFFD (EF BF BD).
    EXPECT_NE(html.find("<pre><code><span class=\"s7\">if</span><span class=\"s5\"> a&lt;b &amp;&amp; "
                        "c&gt;&quot;d&quot;\tx</span>\n<span class=\"s5\">\xC3\xA9\xEF\xBF\xBD</span></code></pre>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find(".s7 { color: #000080; font-weight: bold; }"), std::string::npos) << html;
    EXPECT_NE(html.find(".s5 { color: #000000; background-color: #bbd0f2; }"), std::string::npos) << html;
    EXPECT_NE(html.find("font-family: 'Courier New', monospace; font-size: 8pt; tab-size: 2;"), std::string::npos);
    EXPECT_EQ(html.find(".s0"), std::string::npos); // styles not in use get no rule
}

TEST(StyledExport, RtfEscapesAndColourTable) {
    // \ { } tab, a Cyrillic letter, a character above U+7FFF, one beyond the 16-bit range.
    const std::string text = "a\\b{c}\td\n\xD0\x96\xEF\xBC\xA1\xF0\x9F\x98\x80";
    TStyledText t = Styled(text, std::string(text.size(), '\2'));
    t.Styles[0] = '\1';
    t.StyleSet[1].Fore = 0xFF0000;
    t.StyleSet[1].Italic = true;
    t.StyleSet[2].Fore = 0x008000;
    t.Title = "{x}";
    const std::string rtf = ExportRtf(t);
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi", 0), 0u);
    // The empty first entry takes index 0, so the colours in use count from 1, as \cf1 and \cf2
    // below.
    EXPECT_NE(rtf.find("{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\cf1\\i a}{\\cf2 \\\\b\\{c\\}\\tab d}\\par\n{\\cf2 "
                       "\\u1046\\'3f\\u-223\\'3f\\u-10179\\'3f\\u-8704\\'3f}"),
              std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("{\\info{\\title \\{x\\}}}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fmodern\\fcharset0 Courier New;}}"), std::string::npos) << rtf;
    // \fs counts half points, so 16 is 8pt.
    EXPECT_NE(rtf.find("\\f0\\fs16"), std::string::npos) << rtf;
    // Braces balance, so a reader finds the end of the document.
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            // An escaped brace is text, so the character after a backslash is not counted.
            ++i;
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
}

} // namespace
} // namespace vk
