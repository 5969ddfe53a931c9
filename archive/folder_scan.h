#pragma once

#include "support/fd.h"
#include "support/md5.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vk {

// One thing the walk of a project folder met that is not excluded.
struct TScanEntry {
    std::string Rel;      // relative name, backslash-separated; a folder's ends with a backslash
    std::string Path;     // native path
    bool Storable = true; // false: found but cannot be stored (special file, unreadable folder,
                          // a name the format cannot hold)
    bool Link = false;    // a symbolic link, stored as its target, never followed
    int Error = 0;        // not storable: the system's error number of why, where there is one
    std::string Reason;   // not storable for a reason that has no error number
    // A FIFO, socket or device: its kind ("FIFO", "socket", "device"). It is never opened and
    // only listed as skipped.
    const char* Skipped = nullptr;
    // The open folder the entry was listed in: checking a file opens it relative to this
    // handle instead of walking the whole path again. Drop it once the file is checked.
    std::shared_ptr<const UniqueFd> Folder;
};

struct TScanRules {
    std::function<bool(const std::string& relFolder)> IsFolderExcluded; // relFolder ends with '\'
    std::function<bool(const std::string& name)> IsMaskExcluded;
    std::function<void(const std::string& relFolder)> OnFolder; // entering a folder (progress)
};

// Walks `root` (native, trailing '/') in the order the file system lists entries, handing each
// entry to `found` as soon as it is met. Symbolic links are never followed, so a link to a folder
// is not entered; FIFOs, sockets and devices are never opened. Throws when the root itself
// cannot be read.
void WalkProjectFolder(const std::string& root, const TScanRules& rules,
                       const std::function<void(TScanEntry&&)>& found);

// What the backup records of one file.
struct TFileFacts {
    bool Readable = false;
    std::int64_t Size = 0;
    double FileDate = 0;
    std::uint8_t Attributes = 0;
    TMD5Digest Digest{};
    std::uint64_t Device = 0; // identity of the file, to recognise the archive itself
    std::uint64_t Inode = 0;
    int Error = 0; // not readable: the system's error number of why, where there is one
};

// Takes the file's size, date and attributes and whether it can be read now: with `hash` by
// opening it and reading its whole content for the digest; otherwise by its status alone (the
// permission to open it for reading), as an unchanged file is not read at all.
TFileFacts CheckFile(const TScanEntry& entry, bool hash);

// Reads the target of the symbolic link `path` (relative to the open folder `folder`): 0, or
// the system's error number of why it could not.
int ReadLinkTarget(int folder, const char* path, std::string& target);

// Attributes a Linux file gets in the archive; a symbolic link has only those of its name.
std::uint8_t FileAttributes(const std::string& name, unsigned mode);

// Why the archive cannot hold a file or folder of this name, or "" when it can.
std::string NameProblem(const std::string& name);

} // namespace vk
