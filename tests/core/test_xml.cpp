/*
 * Tests TXmlWriter, which builds a document in a buffer, and TXmlReader, which steps through one.
 * The writer holds attributes back until the next element is written and indents by the depth that
 * OpenElement and CloseElement keep. In the reader, NextTag moves on and returns the tag's name,
 * end tags with a leading slash; Attribute and Text then refer to that current tag, so NextTag
 * comes first. Broken markup yields empty strings rather than exceptions, while a file that can't
 * be read does throw.
 */
#include "support/xml.h"
#include "test_util.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";

TEST(TXmlWriter, WritesDeclarationTabsAndCrLf) {
    TXmlWriter w("UTF-8");
    w.OpenElement("A");
    // A is already written, so the attribute waits for the next element and lands on B.
    w.AddAttribute("n", "x & y");
    w.TextElement("B", "t");
    w.CloseElement("A");
    EXPECT_EQ(w.Buffer(), std::string(kDecl) + "<A>\r\n\t<B n=\"x &amp; y\">t</B>\r\n</A>\r\n");

    TXmlWriter old("windows-1251");
    EXPECT_EQ(old.Buffer(), "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n");
}

TEST(TXmlWriter, EmptyElementKeepsDepthAndAttributesAreConsumed) {
    TXmlWriter w("UTF-8");
    w.OpenElement("R");
    w.AddAttribute("a", "1");
    w.AddAttribute("b", "");
    // Passing true closes the element at once: it needs no CloseElement, and T stays at the same
    // depth of one tab.
    w.OpenElement("E", true);
    w.TextElement("T", "");
    w.CloseElement("R");
    EXPECT_EQ(w.Buffer(), std::string(kDecl) + "<R>\r\n\t<E a=\"1\" b=\"\" />\r\n\t<T></T>\r\n</R>\r\n");
}

TEST(TXmlWriter, EscapesEveryMarkupCharacterInValuesAndText) {
    TXmlWriter w("UTF-8");
    w.AddAttribute("v", "<a & \"b\">");
    w.TextElement("T", "x<y>&\"z\"");
    EXPECT_EQ(w.Buffer(),
              std::string(kDecl) + "<T v=\"&lt;a &amp; &quot;b&quot;&gt;\">x&lt;y&gt;&amp;&quot;z&quot;</T>\r\n");
}

TEST(TXmlWriter, SaveToFileWritesTheBufferAsItIs) {
    TempDir dir;
    TXmlWriter w("UTF-8");
    w.TextElement("T", "\xD0\x96");
    w.SaveToFile(dir / "doc.xml");
    EXPECT_EQ(ReadFile(dir / "doc.xml"), w.Buffer());
    EXPECT_THROW(w.SaveToFile(dir / "missing/doc.xml"), Error);
}

TEST(TXmlReader, RoundTripsValuesAndTexts) {
    const std::string values[] = {"plain",    "a & \"b\"", "&quot;", "&amp;quot;",       "x > y < z",
                                  "&lt;&gt;", "",          "'",      "tab\tnew\r\nline", "\xD0\x96\xD1\x83\xD0\xBA"};
    // Values that already look escaped show that decoding is a single pass: "&quot;" is written as
    // "&amp;quot;" and must come back as "&quot;", not as a bare quote.
    for (const std::string& v : values) {
        TXmlWriter w("UTF-8");
        w.AddAttribute("Name", v);
        w.TextElement("Item", v);
        TXmlReader r(w.Buffer());
        EXPECT_EQ(r.NextTag(), "?xml");
        EXPECT_EQ(r.NextTag(), "Item");
        EXPECT_EQ(r.Attribute("Name"), v);
        EXPECT_EQ(r.Text(), v);
        EXPECT_EQ(r.NextTag(), "/Item");
        EXPECT_EQ(r.NextTag(), "");
    }
}

TEST(TXmlReader, ReadsTheDeclarationAndIsCaseSensitive) {
    TXmlReader r(std::string(kDecl) + "<P/><Q Name=\"n\"/>");
    EXPECT_EQ(r.NextTag(), "?xml");
    EXPECT_EQ(r.Attribute("version"), "1.0");
    EXPECT_EQ(r.Attribute("encoding"), "UTF-8");
    // With no blank before it, the slash counts as part of the name; the spaced form further down
    // gives plain P.
    EXPECT_EQ(r.NextTag(), "P/");
    EXPECT_EQ(r.TagName(), "P/");
    EXPECT_EQ(r.NextTag(), "Q");
    EXPECT_EQ(r.Attribute("Name"), "n");
    TXmlReader spaced("<P Name=\"n\" />");
    EXPECT_EQ(spaced.NextTag(), "P");
    EXPECT_EQ(spaced.Attribute("Name"), "n");
    EXPECT_EQ(spaced.Attribute("name"), "");
    EXPECT_EQ(spaced.Attribute("Missing"), "");
}

TEST(TXmlReader, ParsesEveryAttributeForm) {
    const struct {
        std::string tag;
        std::vector<TXmlAttribute> attrs;
    } cases[] = {
        {"<t>", {}},
        {"<t a>", {{"a", "true"}}},
        {"<t a b>", {{"a", "true"}, {"b", "true"}}},
        {"<t a=\"1\" b='2' c=x_3 d=>", {{"a", "1"}, {"b", "2"}, {"c", "x_3"}, {"d", ""}}},
        {"<t a = \"sp ace\">", {{"a", "sp ace"}}},
        {"<t a=\"it's\" b='say \"hi\"'>", {{"a", "it's"}, {"b", "say \"hi\""}}},
        {"<t a=\"open>", {{"a", "open"}}},
        {"<t a=\"x&quot;y&amp;z\">", {{"a", "x\"y&z"}}},
        {"<t a=\"&amp;lt;\" b=\"&unknown; &\">", {{"a", "&lt;"}, {"b", "&unknown; &"}}},
        {"<t ?a=1 /b=2 ?>", {{"a", "1"}, {"b", "2"}}},
        {"<t a=-1>", {{"a", "1"}}},
        {"<t a.b=1>", {{"a", "true"}, {"b", "1"}}},
    };
    // A bare name reads as "true", "d=" as empty, and an unclosed quote runs to the end of the
    // tag. Outside quotes, characters such as ? / - . merely separate: a=-1 gives "1", and a.b=1
    // gives a bare a and then b with 1.
    for (const auto& c : cases) {
        TXmlReader r(c.tag);
        EXPECT_EQ(r.NextTag(), "t") << c.tag;
        for (const TXmlAttribute& a : c.attrs)
            EXPECT_EQ(r.Attribute(a.Name), a.Value) << c.tag << " " << a.Name;
    }
}

TEST(TXmlReader, FirstOfTwoEqualNamesWins) {
    TXmlReader r("<t a=\"1\" a=\"2\">");
    r.NextTag();
    EXPECT_EQ(r.Attribute("a"), "1");
}

TEST(TXmlReader, TextEndsAtTheEndTagNotAtAnySlashAndName) {
    // The path itself holds "/ProjectFile", so a search for slash and name alone would cut the
    // text to "/home/me".
    TXmlReader r("<ProjectFile Selected=\"0\">/home/me/ProjectFile/app.pbf</ProjectFile>");
    r.NextTag();
    EXPECT_EQ(r.Text(), "/home/me/ProjectFile/app.pbf");
    EXPECT_EQ(r.NextTag(), "/ProjectFile");
}

TEST(TXmlReader, TextEdgeCases) {
    const struct {
        std::string data;
        std::string text;
    } cases[] = {
        {"<T></T>", ""}, {"<T>no end", ""}, {"<T>a</Tx>", "a"}, {"<T>", ""}, {"<T>a<B>b</B></T>", "a<B>b</B>"},
    };
    // The text ends at "</" plus the name, so "</Tx>" ends T as well. Inner markup comes back raw,
    // and without an end tag the text is empty, not the rest of the data.
    for (const auto& c : cases) {
        TXmlReader r(c.data);
        r.NextTag();
        EXPECT_EQ(r.Text(), c.text) << c.data;
    }
}

TEST(TXmlReader, OddAndBrokenInputEndsQuietly) {
    const struct {
        std::string data;
        std::vector<std::string> tags;
    } cases[] = {
        {"", {}},
        {"no tags at all", {}},
        {"<open", {}},
        {"<a><b", {"a"}},
        {"<>< x>", {"", ""}},
        {"<a>>>", {"a"}},
        {"<a\r\nb=\"1\">", {"a\r\nb=\"1\""}},
        {std::string("<a\0b>", 5), {std::string("a\0b", 3)}},
    };
    // A line break or a NUL byte stays part of the name, and an unclosed tag is not reported. "<>"
    // has an empty name as well, so an empty result alone does not prove the end.
    for (const auto& c : cases) {
        TXmlReader r(c.data);
        for (const std::string& tag : c.tags)
            EXPECT_EQ(r.NextTag(), tag);
        EXPECT_EQ(r.NextTag(), "");
        EXPECT_EQ(r.NextTag(), "");
        EXPECT_EQ(r.Text(), "");
    }
}

TEST(TXmlReader, EveryPrefixOfADocumentEnds) {
    TXmlWriter w("UTF-8");
    w.OpenElement("A");
    w.AddAttribute("n", "v \"q\"");
    w.TextElement("B", "t");
    w.CloseElement("A");
    const std::string& doc = w.Buffer();
    for (std::size_t len = 0; len <= doc.size(); ++len) {
        TXmlReader r(doc.substr(0, len));
        int tags = 0;
        while (!r.NextTag().empty()) {
            r.Text();
            // The whole document has five tags, ?xml, A, B, /B and /A, so reaching ten means the
            // reader has stopped moving on.
            ASSERT_LT(++tags, 10);
        }
    }
}

TEST(TXmlReader, FromFileReadsOrReportsTheFileName) {
    TempDir dir;
    const std::string path = dir.Write("doc.xml", "<a>");
    TXmlReader r = TXmlReader::FromFile(path);
    EXPECT_EQ(r.NextTag(), "a");
    try {
        TXmlReader::FromFile(dir / "none.xml");
        FAIL();
    } catch (const XmlFileReadError& e) {
        EXPECT_EQ(std::string(e.what()), "Не удалось прочитать файл " + dir / "none.xml");
    }
    // A folder can be opened like a file on Linux but not read, so the failed read has to be
    // noticed too.
    EXPECT_THROW(TXmlReader::FromFile(dir.Path()), XmlFileReadError);
}

} // namespace
} // namespace vk
