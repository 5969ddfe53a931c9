#pragma once

#include "support/fd.h"
#include "support/kzlib.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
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

// What is at `name` in the open folder now (a file, a folder, a link, never followed), if anything.
std::optional<struct stat> StatInFolder(int folderFd, const std::string& name);

// Writes a file named `name` in the open folder: the content goes to a temporary file that then
// replaces the target, so a failed write leaves an existing file as it was. Sets the
// last-write time; a replaced file's permission bits (and, for root, its owner and group) are
// kept, a new file gets the default mode. The read-only attribute clears the write bits, the
// executable one adds execute wherever read is granted. `existing` is what StatInFolder gave;
// `shownPath` names the file in error messages.
void WriteFileInFolder(int folderFd, const std::string& name, const std::string& shownPath,
                       const std::function<void(const ByteSink&)>& produce, double fileDate, std::int32_t attributes,
                       const std::optional<struct stat>& existing);

// One stored file's place below a restore target: the folder it goes into, opened (and created
// when missing) through `folders`, and what is there now. Valid until `folders` opens another.
class TTargetFile {
public:
    TTargetFile(const std::string& root, const std::string& storedName, bool keepPaths, TTargetFolders& folders);

    const std::string& Path() const { return FPath; }
    const std::optional<struct stat>& Existing() const { return FExisting; }
    void Write(const std::function<void(const ByteSink&)>& produce, double fileDate, std::int32_t attributes) const;

private:
    int FFolder = -1;
    std::string FName;
    std::string FPath;
    std::optional<struct stat> FExisting;
};

} // namespace vk
