/*
 * Converts the two exclusion lists to and from a template: a 12-byte header, then the masks text
 * and the folders text. Saving builds all bytes in memory before the file is replaced; loading
 * reads the whole file before ReadExclusionTemplate checks its size and CRC and splits it.
 * IsValidMaskText stands apart and tests typed masks only.
 */
#include "support/exclusions.h"

#include "support/atomicfile.h"
#include "support/crc32.h"
#include "support/fd.h"
#include "support/lebytes.h"

#include <cerrno>
#include <cstring>
#include <limits>

namespace vk {

namespace {

std::uint32_t TextCrc(const std::string& payload) {
    std::uint32_t crc = 0;
    std::string failure;
    if (!StringCrc32(payload, crc, &failure))
        throw Error(failure);
    return crc;
}

std::uint32_t Length32(const std::string& text) {
    // The header field has 32 bits; a longer text would be stored with its length cut, so it is
    // refused.
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw Error("Exclusion lists too long for a template");
    return static_cast<std::uint32_t>(text.size());
}

} // namespace

std::string WriteExclusionTemplate(const TExclusionTemplate& lists) {
    const std::string masks = ListText(lists.Masks);
    const std::string folders = ListText(lists.Folders);
    const std::string payload = masks + folders;
    std::string out;
    out.reserve(kTemplateHeaderSize + payload.size());
    // The order of these calls is the file layout. Masks of 7 bytes and folders of 5 give 7, 5,
    // the CRC and a 24-byte file.
    AppendLe32(out, Length32(masks));
    AppendLe32(out, Length32(folders));
    AppendLe32(out, TextCrc(payload));
    return out + payload;
}

TExclusionTemplate ReadExclusionTemplate(const std::string& bytes) {
    if (bytes.size() < kTemplateHeaderSize)
        throw TemplateError(kWrongTemplateFormat);
    const std::uint32_t masksLength = LoadLe32(bytes.data());
    const std::uint32_t foldersLength = LoadLe32(bytes.data() + 4);
    const std::string payload = bytes.substr(kTemplateHeaderSize);
    if (TextCrc(payload) != LoadLe32(bytes.data() + 8))
        throw TemplateError(kWrongTemplateCrc);
    const std::string masks = payload.substr(0, masksLength);
    // Starts at masks.size(), not masksLength: substr throws for a start beyond the end. With 10
    // payload bytes and lengths 7 and 9, folders gets the last 3.
    const std::string folders = payload.substr(masks.size(), foldersLength);
    return {SplitListText(masks), SplitListText(folders)};
}

void SaveExclusionTemplate(const std::string& path, const TExclusionTemplate& lists) {
    WriteFileAtomically(path, WriteExclusionTemplate(lists));
}

TExclusionTemplate LoadExclusionTemplate(const std::string& path) {
    UniqueFd fd(OpenForReading(path));
    if (!fd)
        throw Error("Cannot open \"" + path + "\": " + std::strerror(errno));
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = ReadSome(fd.get(), buffer, sizeof buffer)) != 0;) {
        if (n < 0)
            throw StreamReadError();
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return ReadExclusionTemplate(bytes);
}

bool IsValidMaskText(const std::string& mask) {
    for (char c : mask) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // strchr also finds the terminating zero, so a zero byte is ruled out first. An empty mask
        // passes.
        if (!alnum && (c == '\0' || !std::strchr("!$%()*+-.=?_|~", c)))
            return false;
    }
    return true;
}

} // namespace vk
