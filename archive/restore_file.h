#pragma once

#include "support/fd.h"
#include "support/zlib_pack.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace vk {

// The folder components and file name of a stored name. Throws when the name could reach
// outside the target folder: absolute, a drive prefix, an empty, "." or ".." component.
std::vector<std::string> SafeNameComponents(const std::string& storedName);
// The same without copies: the components as views into `storedName`, in `parts`; false where
// SafeNameComponents throws.
bool SafeNameParts(std::string_view storedName, std::vector<std::string_view>& parts);

// The permission bits a restored file gets from `base` (the replaced file's, or the default of a
// new one) and its stored attributes: no write bits when read-only, execute wherever read is
// granted when executable.
mode_t RestoredMode(mode_t base, std::int32_t attributes);
// The permission bits a new file gets: read and write as `umask` allows, or for a private file
// read and write for the owner alone whatever the umask; then as RestoredMode.
mode_t NewFileMode(std::int32_t attributes, mode_t umask);

// Opens `root` (created with its parents when missing) and below it each of `folders`,
// creating what is missing and never following a symbolic link.
UniqueFd OpenTargetFolder(const std::string& root, const std::vector<std::string>& folders);

// The part of a temporary name ".NAME.vkDIGITS" that stands for the file it was written for
// (NAME, or its first 200 bytes); nothing for another name.
std::optional<std::string_view> TempNameStem(std::string_view entry);
// The stem a temporary name for the file `name` carries.
std::string_view TempStemOf(std::string_view name);

// The folders of one restore run, each created (when missing) and opened once: the most
// recently opened ones are kept open for the files after them. Several threads may use one
// object. Not for use across runs: the folders may change in between.
class TTargetFolders {
public:
    using TFolder = std::shared_ptr<const UniqueFd>;
    // Whether a temporary file `entry`, written for `stem`, is one the run recognises as left
    // by an earlier run of its own.
    using TLeftover = std::function<bool(std::string_view stem, std::string_view entry)>;

    TTargetFolders() = default;
    // Each folder that was there before the run is cleared of the leftovers `ours` recognises
    // when first opened (a named temporary file outlives a killed run).
    explicit TTargetFolders(TLeftover ours) : FLeftover(std::move(ours)) {}

    // `created`, when given, tells whether this object created the folder (so it held nothing
    // before the run).
    TFolder Open(const std::string& root, const std::vector<std::string>& folders, bool* created = nullptr);

private:
    TFolder OpenLocked(const std::string& root, const std::vector<std::string>& folders, std::size_t depth);

    mutable std::mutex FMutex;
    std::map<std::string, TFolder> FOpen;
    std::deque<std::string> FOrder; // keys of FOpen, oldest first
    std::set<const UniqueFd*> FCreated;
    TLeftover FLeftover;
    std::set<std::string> FSwept; // keys of folders cleared of leftovers
};

// What is at `name` in the open folder now (a file, a folder, a link, never followed), if anything.
std::optional<struct stat> StatInFolder(int folderFd, const std::string& name);

// Writes a file named `name` in the open folder: the content goes to an unnamed file (a named
// temporary one where the file system has none) that then takes the name or replaces the target,
// so a failed or killed write leaves an existing file as it was and no partial file behind. Sets the
// last-write time; a replaced file's permission bits (and, for root, its owner and group) are
// kept, a new file gets NewFileMode. The read-only attribute clears the write bits, the
// executable one adds execute wherever read is granted. With the link attribute the content is
// a symbolic link's target: the link replaces whatever file or link is at the name, and nothing
// is written through one. `existing` is what StatInFolder gave; `shownPath` names the file in
// error messages.
void WriteFileInFolder(int folderFd, const std::string& name, const std::string& shownPath,
                       const std::function<void(const ByteSink&)>& produce, double fileDate, std::int32_t attributes,
                       const std::optional<struct stat>& existing);

// Makes the symbolic link `name` to `target` in the open folder, replacing a file or link of that
// name in one step, with `fileDate` as the link's own date. Throws when it cannot, or when a
// folder is there.
void WriteLinkInFolder(int folderFd, const std::string& name, const std::string& shownPath, const std::string& target,
                       double fileDate, const std::optional<struct stat>& existing);

// Writes `size` bytes as a new file `name` in the open folder, only when nothing is there: the
// file appears under its name complete, with its date and mode. False, leaving nothing behind,
// when something is there or the file system cannot do it this way; the caller then takes the
// ordinary way, which reports errors. With the link attribute the bytes are a link's target.
bool WriteNewFileInFolder(int folderFd, const std::string& name, const char* data, std::size_t size, double fileDate,
                          std::int32_t attributes);

// One stored file's place below a restore target (PlaceStoredName): the folder it goes into, opened
// (and created when missing) through `folders`, and what is there now. Throws for a name a
// restore refuses.
class TTargetFile {
public:
    TTargetFile(const std::string& root, const std::string& storedName, bool keepPaths, TTargetFolders& folders);

    const std::string& Path() const { return FPath; }
    const std::optional<struct stat>& Existing() const { return FExisting; }
    void Write(const std::function<void(const ByteSink&)>& produce, double fileDate, std::int32_t attributes) const;

private:
    TTargetFolders::TFolder FFolder;
    std::string FName;
    std::string FPath;
    std::optional<struct stat> FExisting;
};

} // namespace vk
