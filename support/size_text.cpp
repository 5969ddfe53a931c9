/*
 * Works in whole hundredths of a kilobyte, so no floating point is involved.
 */
#include "support/size_text.h"

#include <cstdio>
#include <cstdlib>

namespace vk {

std::string FormatKb(std::int64_t bytes) {
    const bool negative = bytes < 0;
    const std::int64_t magnitude = negative ? -bytes : bytes;
    // Adding 512, half of 1024, rounds: 1536 gives 154112 / 1024 = 150, printed as 1.50.
    const std::int64_t hundredths = (magnitude * 100 + 512) / 1024;
    char text[40];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", negative ? "-" : "", static_cast<long long>(hundredths / 100),
                  static_cast<long long>(hundredths % 100));
    return text;
}

} // namespace vk
