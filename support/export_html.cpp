// The HTML writer of the styled text export: one CSS class per style in use, the text in
// <pre><code> (a line break right after <pre> would be dropped by browsers; after <code> it is kept).
#include "support/html_escape.h"
#include "support/styled_export.h"
#include "support/utf8.h"

#include <bitset>
#include <cstdio>

namespace vk {

namespace {

std::string Colour(std::uint32_t rgb) {
    // Seven characters and the terminating zero fill the buffer exactly. The mask drops the top
    // byte, which could add digits: 0xFF336699 gives #336699.
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
    return text;
}

void AppendUtf8(std::string& out, char32_t c) {
    // Surrogates and values above 0x10FFFF have no UTF-8 form, so the replacement character U+FFFD
    // is written for them.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Shifts bind tighter than & and |. U+20AC gives 0xE2, 0x82, 0xAC: the top 4 bits, then
        // two groups of 6.
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendEscaped(std::string& out, std::u32string_view text) {
    for (char32_t c : text) {
        // Entities come first. A newline inside the text would turn into U+FFFD here; line breaks
        // reach the body through LineBreak instead.
        if (const char* entity = HtmlEntity(c))
            out += entity;
        else // control characters have no place in HTML text
            AppendUtf8(out, (c < 0x20 && c != '\t') || c == 0x7F ? char32_t{0xFFFD} : c);
    }
}

std::string Escaped(const std::string& utf8) {
    std::string out;
    AppendEscaped(out, DecodeUtf8(utf8));
    return out;
}

// A CSS string in single quotes.
std::string CssString(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\')
            out += '\\';
        // Written as a hex escape so that a name containing </style> cannot end the style element.
        // The blank closes the escape; without it a following hex digit would be read as part of
        // it.
        if (c == '<') {
            out += "\\3c ";
            continue;
        }
        // A raw line break would end the CSS string early.
        if (c == '\n' || c == '\r')
            continue;
        out += c;
    }
    return out + "'";
}

// Collects the body while runs arrive and notes which styles they use. The style sheet stands
// before the body in the page, so Finish can write it only after the last run. Nothing is reset,
// so each export needs a new writer.
class THtmlWriter : public TExportWriter {
public:
    void Run(int style, const TTextStyle&, std::u32string_view characters) override {
        // set throws for a number outside 0 to 255, before anything is added to the body.
        FUsed.set(static_cast<std::size_t>(style));
        FBody += "<span class=\"s" + std::to_string(style) + "\">";
        AppendEscaped(FBody, characters);
        FBody += "</span>";
    }
    void LineBreak() override { FBody += '\n'; }
    std::string Finish(const TStyledText& text) override;

private:
    std::bitset<256> FUsed;
    std::string FBody;
};

std::string THtmlWriter::Finish(const TStyledText& text) {
    char size[32];
    // %g leaves out trailing zeros: 10 gives 10pt.
    std::snprintf(size, sizeof size, "%gpt", text.FontSize);
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    out += Escaped(text.Title);
    out += "</title>\n<style>\nbody { background-color: " + Colour(text.Background) + "; }\n";
    out += "pre { font-family: " + CssString(text.FontName) + ", monospace; font-size: " + size +
           "; tab-size: " + std::to_string(text.TabWidth) + "; }\n";
    for (std::size_t style = 0; style < FUsed.size(); ++style) {
        if (!FUsed[style])
            continue;
        const TTextStyle& look = text.StyleSet[style];
        out += ".s" + std::to_string(style) + " { color: " + Colour(look.Fore) + ";";
        // A style with the page's own background needs no colour of its own, as the body's shows
        // through.
        if (look.Back != text.Background)
            out += " background-color: " + Colour(look.Back) + ";";
        if (look.Bold)
            out += " font-weight: bold;";
        if (look.Italic)
            out += " font-style: italic;";
        if (look.Underline)
            out += " text-decoration: underline;";
        out += " }\n";
    }
    out += "</style>\n</head>\n<body>\n<pre><code>";
    out += FBody;
    out += "</code></pre>\n</body>\n</html>\n";
    return out;
}

} // namespace

std::string ExportHtml(const TStyledText& text) {
    THtmlWriter writer;
    return ExportStyledText(text, writer);
}

} // namespace vk
