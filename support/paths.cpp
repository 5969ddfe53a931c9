/*
 * Splits path strings at either separator, and asks the system for the executable's path, file
 * sizes and the real spelling of scanned names. The splitting functions work on the text alone and
 * never touch the disk.
 */
#include "support/paths.h"

#include "support/stored_text.h"

#include <algorithm>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace vk {

namespace {

std::size_t LastSeparator(const std::string& path) {
    return path.find_last_of("\\/");
}

} // namespace

std::string ExePath() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length;
    // failure gives an empty path.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string ExeFolder() {
    std::string path = ExePath();
    std::size_t at = LastSeparator(path);
    return at == std::string::npos ? path : path.substr(0, at + 1);
}

std::int64_t FileSizeByName(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0)
        return -1;
    return st.st_size;
}

std::string FileNamePart(const std::string& path) {
    std::size_t at = LastSeparator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string FolderPart(const std::string& path) {
    std::size_t at = LastSeparator(path);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string ExtensionPart(const std::string& path) {
    // Separators are searched together with the dot, so "a.b/c" stops at the slash and has no
    // extension.
    std::size_t at = path.find_last_of(".\\/");
    if (at == std::string::npos || path[at] != '.')
        return {};
    return path.substr(at + 1);
}

std::string RelativePath(const std::string& base, const std::string& full) {
    if (base.empty() || full.find(base) == std::string::npos)
        return {};
    return full.substr(base.size());
}

std::string ShownScanName(const std::string& projectFolder, const std::string& scannedName) {
    struct stat st {};
    const std::string slashed = ToNativeName(scannedName);
    // The scanned name is kept only when the slashed form is missing and the raw one exists. lstat
    // lets a dangling link count as existing.
    if (slashed != scannedName && ::lstat((projectFolder + slashed).c_str(), &st) != 0 &&
        ::lstat((projectFolder + scannedName).c_str(), &st) == 0)
        return scannedName;
    return slashed;
}

} // namespace vk
