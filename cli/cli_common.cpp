#include "cli/cli_common.h"

#include "cli/args.h"
#include "cli/terminal_progress.h"
#include "support/errors.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <unistd.h>

namespace vk::cli {

namespace {

bool ParseUnsigned(const std::string& text, unsigned long max, unsigned long& value) {
    if (text.empty() || text.size() > 12)
        return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value <= max;
}

} // namespace

std::unique_ptr<TPBF> OpenArchive(const std::string& path, TAccess access, bool needFolder) {
    auto pbf = std::make_unique<TPBF>(path);
    switch (pbf->Open(access == TAccess::Read)) {
    case kOpenOk:
        break;
    case kOpenMissing:
        throw Error("\"" + path + "\" does not exist.");
    case kOpenNotArchive:
        throw Error("\"" + path + "\" is not a project backup file.");
    case kOpenNoFolder:
        if (needFolder)
            throw Error("The project folder \"" + pbf->FProjectFolder + "\" does not exist.");
        break;
    default:
        throw Error("Failed to open file! \"" + path +
                    "\" cannot be opened for writing: another program may be using it.");
    }
    return pbf;
}

int ParsePointIndex(const std::string& text, const TPBF& pbf) {
    unsigned long value = 0;
    if (!ParseUnsigned(text, 65535, value))
        throw UsageError("POINT must be a restore point number, not \"" + text + "\"");
    if (static_cast<int>(value) >= pbf.PointCount())
        throw Error("There is no restore point " + text + " (the archive has " + std::to_string(pbf.PointCount()) +
                    ").");
    return static_cast<int>(value);
}

TVersion ParseVersion(const std::string& text) {
    unsigned long parts[4] = {};
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t dot = i < 3 ? text.find('.', from) : text.size();
        if (dot == std::string::npos || (i == 3 && text.find('.', from) != std::string::npos) ||
            !ParseUnsigned(text.substr(from, dot - from), i < 3 ? 255 : 65535, parts[i]))
            throw UsageError("version must be A.B.C.D with A, B, C up to 255 and D up to 65535");
        from = dot + 1;
    }
    return {static_cast<std::uint8_t>(parts[0]), static_cast<std::uint8_t>(parts[1]),
            static_cast<std::uint8_t>(parts[2]), static_cast<std::uint16_t>(parts[3])};
}

std::string AbsoluteFolder(const std::string& path) {
    std::string folder = std::filesystem::absolute(path).lexically_normal().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

void UseTerminalProgress(TPBF& pbf) {
    if (::isatty(STDERR_FILENO))
        pbf.FProgressFactory = [] { return std::make_unique<TTerminalProgress>(); };
}

} // namespace vk::cli
