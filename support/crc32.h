#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vk {

// Feeds `count` bytes (at least 1) into a running CRC-32 (reflected polynomial 0xEDB88320).
void Crc32Update(const void* buffer, std::size_t count, std::uint32_t& value);

// The standard CRC-32 of `s` (zlib's crc32). Checks the table first; when that check fails the
// value is left unchanged, `failureMessage` (if given) receives the text to show, and the
// result is false.
bool StringCrc32(const std::string& s, std::uint32_t& value, std::string* failureMessage = nullptr);

} // namespace vk
