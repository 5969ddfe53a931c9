/*
 * Decodes UTF-8 leniently and checks it strictly with the same decoder: IsUtf8 rejects by length
 * and value what DecodeUtf8At lets through.
 */
#include "support/utf8.h"

namespace vk {

char32_t DecodeUtf8At(std::string_view text, std::size_t& at) {
    // `at` has to lie inside the text. For C3 A9 the lead byte leaves 3, and 3 << 6 | 0x29 gives
    // U+00E9.
    const auto b = static_cast<unsigned char>(text[at]);
    std::size_t extra = b >= 0xC2 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xF0 && b < 0xF5 ? 3 : 0;
    char32_t cp = extra == 0 ? b : b & (0x3Fu >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u;
        // A broken or cut sequence falls back to its first byte alone.
        if ((next & 0xC0) != 0x80) {
            extra = 0;
            cp = b;
            break;
        }
        cp = cp << 6 | (next & 0x3Fu);
    }
    at += extra + 1;
    return cp;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t from = at;
        const char32_t cp = DecodeUtf8At(text, at);
        const std::size_t length = at - from;
        // Length 2 needs no test: its lead bytes start at 0xC2, which rules out overlong forms.
        if ((length == 1 && cp >= 0x80) || (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
    }
    return true;
}

std::u32string DecodeUtf8(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        out += DecodeUtf8At(text, i);
    return out;
}

} // namespace vk
