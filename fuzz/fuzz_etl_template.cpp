// Reads any bytes as an exclusion template, once as they are and once with the CRC field set to
// the payload's CRC, so the lengths and texts get exercised too. A short or damaged file may
// only end in the template's own errors; a file that reads must give the same lists again once
// rewritten.

#include "support/exclusions.h"
#include "support/lebytes.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <zlib.h>

namespace {

void ReadAndRewrite(const std::string& bytes) {
    vk::TExclusionTemplate lists;
    try {
        lists = vk::ReadExclusionTemplate(bytes);
    } catch (const vk::TemplateError&) {
        return;
    }
    const vk::TExclusionTemplate back = vk::ReadExclusionTemplate(vk::WriteExclusionTemplate(lists));
    if (back.Masks != lists.Masks || back.Folders != lists.Folders)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadAndRewrite(bytes);
    if (size >= vk::kTemplateHeaderSize) {
        const auto crc = ::crc32(0, data + vk::kTemplateHeaderSize, static_cast<uInt>(size - vk::kTemplateHeaderSize));
        vk::StoreLe32(bytes.data() + 8, static_cast<std::uint32_t>(crc));
        ReadAndRewrite(bytes);
    }
    return 0;
}
