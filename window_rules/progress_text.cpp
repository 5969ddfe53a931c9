#include "window_rules/progress_text.h"

#include "support/paths.h"

namespace vk {

std::string ShortenProgressText(const std::string& text, int maxWidth, const TextWidthFunc& width) {
    std::string shown = text;
    while (width(shown) > maxWidth) {
        if (shown.size() < 3)
            break;
        // Index of the character two before the end; a separator in the last two places is
        // never the cutting point.
        std::size_t p = shown.size() - 3;
        while (p > 0 && !IsPathSeparator(shown[p]))
            --p;
        if (!IsPathSeparator(shown[p]))
            break;
        shown.resize(p + 1);
    }
    return shown;
}

} // namespace vk
