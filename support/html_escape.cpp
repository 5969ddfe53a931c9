/*
 * Builds the escaped text byte by byte; UTF-8 sequences pass through unchanged, since HtmlEntity
 * matches only ASCII characters.
 */
#include "support/html_escape.h"

namespace vk {

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (const char* entity = HtmlEntity(static_cast<unsigned char>(c)))
            out += entity;
        else
            out += c;
    }
    return out;
}

} // namespace vk
