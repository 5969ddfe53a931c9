#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vk {

// Export of highlighted text: one walk over the text and its styles feeds a writer (HTML or RTF)
// with runs of one style and line breaks.

struct TTextStyle {
    std::uint32_t Fore = 0x000000; // 0xRRGGBB
    std::uint32_t Back = 0xFFFFFF;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};

struct TStyledText {
    std::string Text;                     // UTF-8 as the view holds it; other bytes stand for themselves
    std::string Styles;                   // the style number of each byte of Text
    std::array<TTextStyle, 256> StyleSet; // by style number
    std::string FontName = "Courier New";
    double FontSize = 8; // points
    int TabWidth = 2;
    std::uint32_t Background = 0xFFFFFF; // the page behind the text
    std::string Title;
};

class TExportWriter {
public:
    virtual ~TExportWriter() = default;
    // Characters of one style, never holding a line break.
    virtual void Run(int style, const TTextStyle& look, std::u32string_view characters) = 0;
    virtual void LineBreak() = 0;
    // The whole document.
    virtual std::string Finish(const TStyledText& text) = 0;
};

// Walks the text once: CR LF, a lone CR and a lone LF are one line break each.
std::string ExportStyledText(const TStyledText& text, TExportWriter& writer);

std::string ExportHtml(const TStyledText& text);
std::string ExportRtf(const TStyledText& text);

} // namespace vk
