#pragma once

#include <string>

namespace vk {

// RFC 4648 Base64, standard alphabet, with padding and no line breaks.
std::string Base64Encode(const std::string& data);
// Skips every character outside the alphabet; stops at padding; drops a final short group.
std::string Base64Decode(const std::string& text);

} // namespace vk
