#pragma once

#include <string>
#include <string_view>

namespace vk {

// The entity for a character HTML would read as markup, or null for one that stands for itself.
constexpr const char* HtmlEntity(char32_t c) {
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&#39;";
    default:
        return nullptr;
    }
}

// The user's text as HTML text: a "<script>" in it shows as written.
std::string EscapeHtml(std::string_view text);

} // namespace vk
