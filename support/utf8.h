#pragma once

#include <string>
#include <string_view>

namespace vk {

// Code points of UTF-8 text; a byte that starts no valid sequence stands for itself, so any
// byte string (a Linux file name, say) decodes.
std::u32string DecodeUtf8(const std::string& text);

// The same for the one code point at `at`, which moves past it.
char32_t DecodeUtf8At(std::string_view text, std::size_t& at);

// Well-formed UTF-8: no stray bytes, overlong forms, surrogates or code points past U+10FFFF.
bool IsUtf8(std::string_view text);

} // namespace vk
