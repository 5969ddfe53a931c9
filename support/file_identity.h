#pragma once

#include <string>

namespace vk {

// The path made absolute (against the current folder) and clean: no "." or ".." components,
// no doubled or trailing separators. Symbolic links are not resolved.
std::string CleanAbsolutePath(const std::string& path);

// Do the two paths name the same file? Two existing files are the same when they share
// device and inode (a symbolic link or a hard link reaches the same archive); otherwise the
// clean absolute paths are compared exactly, letter case included.
bool SameFile(const std::string& a, const std::string& b);

} // namespace vk
