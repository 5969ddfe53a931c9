#pragma once

#include <cstdint>
#include <string>

namespace vk {

// Path helpers. Names inside an archive use the backslash, native paths the slash; both count
// as separators here (a Linux file name never holds a slash, and a name with a backslash is
// never stored).

std::string ExePath();
// Folder of the running executable, with a trailing separator.
std::string ExeFolder();
// Size of the file, or -1 when there is none.
std::int64_t FileSizeByName(const std::string& fileName);
// The part after the last separator; empty when the path ends with one.
std::string FileNamePart(const std::string& path);
// The part up to and including the last separator; empty when there is none.
std::string FolderPart(const std::string& path);
// The extension without its dot; empty when a separator or nothing comes before a dot.
std::string ExtensionPart(const std::string& path);
// Full without the length of Base when Base occurs in Full (callers pass Base as a prefix);
// otherwise empty. An empty Base never occurs.
std::string RelativePath(const std::string& base, const std::string& full);

// A scanned name below `projectFolder` (native, trailing '/') as the windows show it: with '/',
// unless the name itself holds a backslash (such a file cannot be stored, so it is reported as
// unreadable under its real name).
std::string ShownScanName(const std::string& projectFolder, const std::string& scannedName);

inline bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace vk
