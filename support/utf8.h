#pragma once

#include <string>

namespace vk {

// Code points of UTF-8 text; a byte that starts no valid sequence stands for itself, so any
// byte string (a Linux file name, say) decodes.
std::u32string DecodeUtf8(const std::string& text);

} // namespace vk
