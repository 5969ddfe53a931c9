#pragma once

#include <cstdint>
#include <string>

namespace vk {

// Bytes as kilobytes with two decimals, a half rounding up: 1536 -> "1.50", 5 -> "0.00",
// 6 -> "0.01". No unit, no thousands separator.
std::string FormatKb(std::int64_t bytes);

} // namespace vk
