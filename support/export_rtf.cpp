// The RTF writer of the styled text export: a colour table of the colours in use, one group per
// run, non-ASCII characters as \u escapes (UTF-16, signed) with "?" for readers without Unicode,
// written as \'3f so that no reader takes the text after it for part of the control word.
#include "support/styled_export.h"
#include "support/utf8.h"

#include <cmath>
#include <vector>

namespace vk {

namespace {

void AppendUnicode(std::string& out, char32_t c) {
    auto unit = [&out](unsigned u) { out += "\\u" + std::to_string(static_cast<std::int16_t>(u)) + "\\'3f"; };
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x10000) {
        unit(c);
    } else {
        c -= 0x10000;
        unit(0xD800 + (c >> 10));
        unit(0xDC00 + (c & 0x3FF));
    }
}

void AppendEscaped(std::string& out, std::u32string_view text) {
    for (char32_t c : text) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c < 0x20 || c == 0x7F) {
            out += '?';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            AppendUnicode(out, c);
        }
    }
}

std::string Escaped(const std::string& utf8) {
    std::string out;
    AppendEscaped(out, DecodeUtf8(utf8));
    return out;
}

class TRtfWriter : public TExportWriter {
public:
    explicit TRtfWriter(std::uint32_t background) : FBackground(background) {}
    void Run(int, const TTextStyle& look, std::u32string_view characters) override {
        FBody += "{\\cf" + std::to_string(ColourIndex(look.Fore));
        if (look.Back != FBackground) {
            const std::string back = std::to_string(ColourIndex(look.Back));
            FBody += "\\chcbpat" + back + "\\cb" + back;
        }
        if (look.Bold)
            FBody += "\\b";
        if (look.Italic)
            FBody += "\\i";
        if (look.Underline)
            FBody += "\\ul";
        FBody += ' ';
        AppendEscaped(FBody, characters);
        FBody += '}';
    }
    void LineBreak() override { FBody += "\\par\n"; }
    std::string Finish(const TStyledText& text) override;

private:
    // Colour tables count from 1 (0 is the reader's default).
    int ColourIndex(std::uint32_t rgb) {
        for (std::size_t i = 0; i < FColours.size(); ++i)
            if (FColours[i] == rgb)
                return static_cast<int>(i) + 1;
        FColours.push_back(rgb);
        return static_cast<int>(FColours.size());
    }

    std::uint32_t FBackground;
    std::vector<std::uint32_t> FColours;
    std::string FBody;
};

std::string TRtfWriter::Finish(const TStyledText& text) {
    const long halfPoints = std::lround(text.FontSize * 2);
    // A monospace character is about 0.6 em wide; twips are 1/20 point.
    const long tabTwips = std::lround(text.TabWidth * text.FontSize * 0.6 * 20);
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fmodern\\fcharset0 ";
    out += Escaped(text.FontName) + ";}}\n{\\colortbl;";
    for (std::uint32_t rgb : FColours)
        out += "\\red" + std::to_string(rgb >> 16 & 0xFF) + "\\green" + std::to_string(rgb >> 8 & 0xFF) + "\\blue" +
               std::to_string(rgb & 0xFF) + ";";
    out += "}\n{\\info{\\title " + Escaped(text.Title) + "}}\n";
    // The page colour (fillColor is 0x00BBGGRR).
    const std::uint32_t bgr = (FBackground & 0xFF) << 16 | (FBackground & 0xFF00) | (FBackground >> 16 & 0xFF);
    out +=
        "\\viewbksp1{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv " + std::to_string(bgr) + "}}}}}\n";
    out += "\\deftab" + std::to_string(tabTwips) + "\\f0\\fs" + std::to_string(halfPoints) + "\n";
    out += FBody;
    out += "}\n";
    return out;
}

} // namespace

std::string ExportRtf(const TStyledText& text) {
    TRtfWriter writer(text.Background);
    return ExportStyledText(text, writer);
}

} // namespace vk
