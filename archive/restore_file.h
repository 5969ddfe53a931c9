#pragma once

#include "support/fd.h"
#include "support/kzlib.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vk {

// The folder components and file name of a stored name. Throws when the name could reach
// outside the target folder: absolute, a drive prefix, an empty, "." or ".." component.
std::vector<std::string> SafeNameComponents(const std::string& storedName);

// Opens `root` (created with its parents when missing) and below it each of `folders`,
// creating what is missing and never following a symbolic link.
UniqueFd OpenTargetFolder(const std::string& root, const std::vector<std::string>& folders);

// Keeps the folder of the last file open during one restore run, so files that share a folder
// do not walk to it again. Not for use across runs: the folders may change in between.
class TTargetFolders {
public:
    int Open(const std::string& root, const std::vector<std::string>& folders);

private:
    std::string FKey;
    UniqueFd FFolder;
};

// Writes a file named `name` in the open folder: the content goes to a temporary file that then
// replaces the target, so a failed write leaves an existing file as it was. Sets the
// last-write time and, for the read-only attribute, clears the write bits; an existing file's
// execute bits are kept. `shownPath` names the file in error messages.
void WriteFileInFolder(int folderFd, const std::string& name, const std::string& shownPath,
                       const std::function<void(const ByteSink&)>& produce, double fileDate, std::int32_t attributes);

} // namespace vk
