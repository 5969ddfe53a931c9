/*
 * Holds what the commands share: it opens archives, turns typed points and versions into checked
 * numbers, and makes names and read errors fit to print. OpenArchive returns an opened archive or
 * throws, and goes back to the file for a reason when the open result itself gives none. A word
 * that is malformed is thrown as UsageError, while a well-formed request the archive cannot meet
 * is thrown as Error. Names are escaped in QuotedName, which ListedName and StoredFileError go
 * through.
 */
#include "cli/cli_common.h"

#include "cli/args.h"
#include "cli/terminal_progress.h"
#include "support/errors.h"
#include "support/fd.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk::cli {

namespace {

// The length of the valid UTF-8 sequence starting at `at` (a byte >= 0x80), or 1 when none.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // This test comes before any following byte is read, so a sequence cut off by the end of the
    // text counts as one invalid byte. Past it, length is at least 2 and text[at + 1] exists.
    if (length == 0 || at + length > text.size())
        return 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80)
            return 1;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
        (c == 0xF4 && second > 0x8F))
        return 1;
    return length;
}

// Takes plain decimal digits, with no sign, space or trailing text. On false the caller must
// ignore value, which may already be overwritten: "300" with a max of 255 leaves 300 in it.
bool ParseUnsigned(const std::string& text, unsigned long max, unsigned long& value) {
    if (text.empty() || text.size() > 12)
        return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value <= max;
}

// Why Open gave TOpenResult::Failed, looked at again: the kind of file, the rights, or the writer's lock.
std::string OpenFailureReason(const std::string& path, TAccess access) {
    const std::string problem = ArchiveFileProblem(path);
    if (!problem.empty())
        return problem;
    const bool write = access == TAccess::Write;
    // O_NONBLOCK keeps this probe from hanging if the path has become a FIFO since the check
    // above.
    UniqueFd fd(::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK));
    if (!fd)
        return "\"" + path + "\" cannot be opened for " + (write ? "writing" : "reading") + ": " +
               std::strerror(errno) + ".";
    // LOCK_NB makes a held lock fail at once instead of waiting for the other writer to finish.
    if (write && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return "\"" + path + "\" is being written by another program.";
    return "\"" + path + "\" cannot be opened.";
}

} // namespace

std::unique_ptr<TPBF> OpenArchive(const std::string& path, TAccess access, bool needFolder) {
    auto pbf = std::make_unique<TPBF>(path);
    switch (pbf->Open(access == TAccess::Read)) {
    case TOpenResult::Ok:
        break;
    case TOpenResult::Missing:
        throw Error("\"" + path + "\" does not exist.");
    case TOpenResult::NotArchive:
        throw Error("\"" + path + "\" is not a project backup file.");
    // Without needFolder the archive is still returned, so its stored data can be read after the
    // project folder is gone.
    case TOpenResult::NoFolder:
        if (needFolder)
            throw Error("The project folder \"" + pbf->ProjectFolder() + "\" does not exist.");
        break;
    default:
        throw Error("Failed to open file! " + OpenFailureReason(path, access));
    }
    return pbf;
}

std::string ArchiveFileProblem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? "\"" + path + "\" does not exist."
                               : "\"" + path + "\" cannot be reached: " + std::strerror(errno) + ".";
    if (S_ISDIR(st.st_mode))
        return "\"" + path + "\" is a folder, not a project backup file.";
    if (!S_ISREG(st.st_mode))
        return "\"" + path + "\" is not a regular file.";
    return {};
}

Error StoredFileError(const TEffectiveFile& file, const Error& cause) {
    const bool damaged = dynamic_cast<const DecompressError*>(&cause) != nullptr;
    return Error("Cannot read " + QuotedName(ShownName(file.Name), true) + " (stored in restore point " +
                 std::to_string(file.PointIndex) +
                 "): " + (damaged ? "its stored data is damaged" : "the archive cannot be read there") + " (" +
                 cause.what() + ").");
}

// Other exceptions pass through unchanged, so a failure in the callback's own work, such as
// RunCat's output, is not blamed on the stored file.
void ReadingStoredFile(const TEffectiveFile& file, const std::function<void()>& read) {
    try {
        read();
    } catch (const DecompressError& e) {
        throw StoredFileError(file, e);
    } catch (const StreamReadError& e) {
        throw StoredFileError(file, e);
    }
}

int ParsePointIndex(const std::string& text, const TPBF& pbf) {
    unsigned long value = 0;
    // With three restore points, "x" and "70000" are usage errors, "3" is an Error, and 0 to 2 are
    // returned. An archive without points refuses every number.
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

std::string QuotedName(const std::string& name, bool always) {
    static const char kHex[] = "01234567";
    std::string quoted;
    bool needed = false;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        const std::size_t length = c < 0x80 ? 1 : Utf8SequenceLength(name, i);
        // A valid multi-byte sequence is copied whole. An invalid byte has length 1 and reaches
        // the octal escape below, after which the next byte is tried afresh.
        if (length > 1) {
            quoted.append(name, i, length);
            i += length;
            continue;
        }
        const char* escape = nullptr;
        switch (c) {
        case '"':
            escape = "\\\"";
            break;
        case '\\':
            escape = "\\\\";
            break;
        case '\a':
            escape = "\\a";
            break;
        case '\b':
            escape = "\\b";
            break;
        case '\t':
            escape = "\\t";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\v':
            escape = "\\v";
            break;
        case '\f':
            escape = "\\f";
            break;
        case '\r':
            escape = "\\r";
            break;
        default:
            break;
        }
        if (escape) {
            quoted += escape;
            needed = true;
        } else if (c < 0x20 || c >= 0x7F) {
            // Three octal digits hold the top 2, middle 3 and low 3 bits: 0x1B gives \033 and 0xE9
            // gives \351. The fixed width keeps a digit that follows in the name from being read
            // as part of the escape.
            quoted += '\\';
            quoted += kHex[c >> 6];
            quoted += kHex[(c >> 3) & 7];
            quoted += kHex[c & 7];
            needed = true;
        } else {
            quoted += static_cast<char>(c);
        }
        ++i;
    }
    // Quotes appear when something was escaped or always is set; a space alone does not bring
    // them.
    return needed || always ? "\"" + quoted + "\"" : name;
}

std::string ListedName(const std::string& stored) {
    return QuotedName(ShownName(stored));
}

// Resolves "." and ".." in the text of the path, without following symbolic links or needing the
// folder to exist: "/a/../b" becomes "/b/", and "/" stays as it is.
std::string AbsoluteFolder(const std::string& path) {
    std::string folder = std::filesystem::absolute(path).lexically_normal().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

void UseTerminalProgress(TPBF& pbf) {
    // Standard error is tested rather than standard output, so progress still shows when the
    // output is piped.
    if (::isatty(STDERR_FILENO))
        pbf.SetProgressFactory([] { return std::make_unique<TTerminalProgress>(); });
}

} // namespace vk::cli
