#pragma once

#include <string>

namespace vk {

// Source with every occurrence of Find replaced, left to right, without overlapping; the
// replacement is never searched again. An empty Find is never found.
std::string ReplaceAll(const std::string& source, const std::string& find, const std::string& replacement);

} // namespace vk
