/*
 * Splits highlighted text into runs and line breaks for a writer, which alone decides the
 * document's format.
 */
#include "support/styled_export.h"

#include "support/utf8.h"

namespace vk {

std::string ExportStyledText(const TStyledText& text, TExportWriter& writer) {
    const std::string_view s = text.Text;
    std::u32string run;
    int runStyle = 0;
    // Has to run before runStyle changes, since it labels the pending characters with the current
    // style.
    auto flush = [&] {
        if (!run.empty())
            writer.Run(runStyle, text.StyleSet[static_cast<std::size_t>(runStyle)], run);
        run.clear();
    };
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '\r' || s[i] == '\n') {
            flush();
            writer.LineBreak();
            i += s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        // A character takes the style of its first byte; bytes past the end of Styles take style
        // 0.
        const int style = i < text.Styles.size() ? static_cast<unsigned char>(text.Styles[i]) : 0;
        if (style != runStyle) {
            flush();
            runStyle = style;
        }
        run += DecodeUtf8At(s, i);
    }
    flush();
    return writer.Finish(text);
}

} // namespace vk
