#include "archive/restore_file.h"

#include "archive/pbf_format.h"
#include "archive/restore_places.h"
#include "support/daycount.h"
#include "support/errors.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace vk {

namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
    throw Error("Cannot write \"" + path + "\": " + std::strerror(error) + ".");
}

bool IsDrivePrefix(std::string_view part) {
    return part.size() >= 2 && part[1] == ':' && std::isalpha(static_cast<unsigned char>(part[0]));
}

// The process's umask, read once: reading it means setting it, twice.
mode_t CurrentUmask() {
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

void MakeFolders(const std::string& path) {
    std::string partial;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!partial.empty() && ::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
                Fail(path, errno);
        }
        if (i < path.size())
            partial += path[i];
    }
}

// Opens the folder `name` in the open folder `parent`, creating it when missing; never through
// a symbolic link. `created` tells whether this call made it. In a folder made by this run
// (`parentCreated`) nothing is there yet, so making it comes first.
UniqueFd OpenOrMakeFolder(int parent, const std::string& name, const std::string& shown, bool& created,
                          bool parentCreated = false) {
    created = false;
    int next = parentCreated ? -1 : ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && (parentCreated || errno == ENOENT)) {
        if (::mkdirat(parent, name.c_str(), 0777) == 0)
            created = true;
        else if (errno != EEXIST)
            Fail(shown, errno);
        next = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (next < 0)
        Fail(shown, errno);
    return UniqueFd(next);
}

UniqueFd OpenRoot(const std::string& root) {
    const char* rootPath = root.empty() ? "/" : root.c_str();
    UniqueFd dir(::open(rootPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir && errno == ENOENT) {
        MakeFolders(root);
        dir.reset(::open(rootPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!dir)
        Fail(root, errno);
    return dir;
}

// The mode a restored file gets: read and write as the umask allows, no write for the read-only
// attribute; an existing file's execute bits are kept.
// Gives an open file its last-write time, the owner of the file it replaces when `owner` is set,
// and its mode when the umask kept bits from it at creation or a change of owner cleared them.
bool FinishTimeAndMode(int fd, double fileDate, mode_t mode, bool chmod, const struct stat* owner = nullptr) {
    const std::time_t mtime = DayCountToFileTime(fileDate);
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    return !(mtime != -1 && ::futimens(fd, times) != 0) &&
           !(owner && ::fchown(fd, owner->st_uid, owner->st_gid) != 0) &&
           !((chmod || owner) && ::fchmod(fd, mode) != 0);
}

// A symbolic link's own last-write time.
bool SetLinkTime(int folderFd, const std::string& name, double fileDate) {
    const std::time_t mtime = DayCountToFileTime(fileDate);
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    return mtime == -1 || ::utimensat(folderFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

constexpr std::size_t kTempStem = 200;
constexpr std::size_t kTempDigits = 9;

std::string TempName(const std::string& name) {
    static std::mt19937_64 random{std::random_device{}()};
    return "." + name.substr(0, kTempStem) + ".vk" + std::to_string(random() % 1000000000);
}

// Removes the files and links in the open folder that `ours` recognises as leftovers (a killed run
// may leave a temporary link too; removing a link never touches what it points to).
void RemoveLeftovers(int folderFd, const TTargetFolders::TLeftover& ours) {
    const int listed = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return;
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir))
        if (const auto stem = TempNameStem(entry->d_name); stem && ours(*stem, entry->d_name))
            found.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : found)
        if (const auto st = StatInFolder(folderFd, name); st && (S_ISREG(st->st_mode) || S_ISLNK(st->st_mode)))
            ::unlinkat(folderFd, name.c_str(), 0);
}

// Gives an unnamed file its name. Linking by descriptor saves a path walk through /proc, but the
// kernel allows it only to some callers; the first refusal sends every later call the long way.
bool LinkUnnamed(int fd, int folderFd, const std::string& name) {
    static std::atomic<bool> byDescriptor{true};
    if (byDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT && errno != EPERM)
            return false;
        byDescriptor.store(false, std::memory_order_relaxed);
    }
    char path[48];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, path, folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// An unnamed file in the open folder, or none where the file system (or a missing /proc, which
// naming it may need) does not allow it.
UniqueFd OpenUnnamed(int folderFd, mode_t mode) {
    static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
    if (!procFds)
        return UniqueFd();
    return UniqueFd(::openat(folderFd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, mode));
}

// Links the unnamed file under a free temporary name beside `name` and returns that name.
std::string LinkUnderTempName(int fd, int folderFd, const std::string& name, const std::string& shownPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = TempName(name);
        if (LinkUnnamed(fd, folderFd, temp))
            return temp;
        if (errno != EEXIST)
            Fail(shownPath, errno);
    }
    Fail(shownPath, EEXIST);
}

} // namespace

// The permission bits a restored file gets from `base` (the replaced file's, or the default
// of a new one) and its stored attributes.
mode_t RestoredMode(mode_t base, std::int32_t attributes) {
    mode_t mode = base;
    if (attributes & faReadOnly)
        mode &= ~static_cast<mode_t>(0222);
    if (attributes & faExecutable)
        mode |= (mode & 0444) >> 2;
    return mode;
}

mode_t NewFileMode(std::int32_t attributes, mode_t umask) {
    return RestoredMode((attributes & faPrivate) ? 0600 : 0666 & ~umask, attributes);
}

bool SafeNameParts(std::string_view storedName, std::vector<std::string_view>& parts) {
    parts.clear();
    std::size_t from = 0;
    for (std::size_t i = 0; i <= storedName.size(); ++i) {
        if (i < storedName.size() && storedName[i] != '\\' && storedName[i] != '/')
            continue;
        const std::string_view part = storedName.substr(from, i - from);
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos)
            return false;
        parts.push_back(part);
        from = i + 1;
    }
    return !IsDrivePrefix(parts.front());
}

std::vector<std::string> SafeNameComponents(const std::string& storedName) {
    std::vector<std::string_view> parts;
    if (!SafeNameParts(storedName, parts))
        throw Error("Refused to restore \"" + storedName + "\": the name would leave the target folder.");
    return {parts.begin(), parts.end()};
}

std::string_view TempStemOf(std::string_view name) {
    return name.substr(0, kTempStem);
}

std::optional<std::string_view> TempNameStem(std::string_view entry) {
    const std::size_t mark = entry.rfind(".vk");
    if (entry.size() < 2 || entry[0] != '.' || mark == std::string_view::npos || mark < 2)
        return std::nullopt;
    const std::string_view digits = entry.substr(mark + 3);
    if (digits.empty() || digits.size() > kTempDigits ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::string_view stem = entry.substr(1, mark - 1);
    if (stem.size() > kTempStem)
        return std::nullopt;
    return stem;
}

TTargetFolders::TFolder TTargetFolders::Open(const std::string& root, const std::vector<std::string>& folders,
                                             bool* created) {
    std::lock_guard lock(FMutex);
    TFolder folder = OpenLocked(root, folders, folders.size());
    if (created)
        *created = FCreated.count(folder.get()) > 0;
    return folder;
}

// The folder of the first `depth` components, opened from its parent's open folder.
TTargetFolders::TFolder TTargetFolders::OpenLocked(const std::string& root, const std::vector<std::string>& folders,
                                                   std::size_t depth) {
    constexpr std::size_t kKeptOpen = 64;
    std::string key = root;
    for (std::size_t i = 0; i < depth; ++i)
        key += folders[i] + '/';
    if (const auto found = FOpen.find(key); found != FOpen.end())
        return found->second;
    TFolder folder;
    if (depth == 0) {
        folder = std::make_shared<const UniqueFd>(OpenRoot(root));
    } else {
        const TFolder parent = OpenLocked(root, folders, depth - 1);
        bool created = false;
        folder = std::make_shared<const UniqueFd>(
            OpenOrMakeFolder(parent->get(), folders[depth - 1], key, created, FCreated.count(parent.get()) > 0));
        if (created)
            FCreated.insert(folder.get());
    }
    // Only when first opened, before the run writes there: a folder made by this run holds
    // nothing, and later the run's own temporary files may be there.
    if (FLeftover && FSwept.insert(key).second && !FCreated.count(folder.get()))
        RemoveLeftovers(folder->get(), FLeftover);
    FOpen.emplace(key, folder);
    FOrder.push_back(std::move(key));
    if (FOrder.size() > kKeptOpen) {
        const auto oldest = FOpen.find(FOrder.front());
        FCreated.erase(oldest->second.get());
        FOpen.erase(oldest);
        FOrder.pop_front();
    }
    return folder;
}

UniqueFd OpenTargetFolder(const std::string& root, const std::vector<std::string>& folders) {
    UniqueFd dir = OpenRoot(root);
    std::string shown = root;
    for (const std::string& folder : folders) {
        shown += folder + "/";
        bool created = false;
        dir = OpenOrMakeFolder(dir.get(), folder, shown, created);
    }
    return dir;
}

std::optional<struct stat> StatInFolder(int folderFd, const std::string& name) {
    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return st;
}

void WriteFileInFolder(int folderFd, const std::string& name, const std::string& shownPath,
                       const std::function<void(const ByteSink&)>& produce, double fileDate, std::int32_t attributes,
                       const std::optional<struct stat>& existing) {
    if (existing && S_ISDIR(existing->st_mode))
        Fail(shownPath, EISDIR);
    if (attributes & faSymLink) {
        std::string target;
        produce([&](const char* data, std::size_t size) {
            // No longer target can be made: refuse before holding a damaged archive's gigabytes.
            if (target.size() + size >= PATH_MAX)
                Fail(shownPath, ENAMETOOLONG);
            target.append(data, size);
        });
        WriteLinkInFolder(folderFd, name, shownPath, target, fileDate, existing);
        return;
    }

    const bool replacing = existing && S_ISREG(existing->st_mode);
    const mode_t mode =
        replacing ? RestoredMode(existing->st_mode & 0777, attributes) : NewFileMode(attributes, CurrentUmask());
    // Created with its final mode, unless the umask would take bits from it.
    const bool chmod = (mode & CurrentUmask()) != 0;
    // Only root can give a file away; for anyone else the replacement is theirs.
    const bool chown =
        replacing && ::geteuid() == 0 && (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid());

    // Unnamed while it is written, so a killed restore leaves nothing; a named temporary file
    // only where the file system cannot make unnamed ones.
    UniqueFd fd = OpenUnnamed(folderFd, chmod ? 0600 : mode);
    const bool unnamed = static_cast<bool>(fd);
    std::string temp;
    for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
        temp = TempName(name);
        fd.reset(::openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, chmod ? 0600 : mode));
        if (!fd && errno != EEXIST)
            Fail(shownPath, errno);
    }
    if (!fd)
        Fail(shownPath, EEXIST);

    try {
        produce([&](const char* data, std::size_t size) {
            if (!WriteAll(fd.get(), data, size))
                Fail(shownPath, errno);
        });
        if (!FinishTimeAndMode(fd.get(), fileDate, mode, chmod, chown ? &*existing : nullptr))
            Fail(shownPath, errno);
        // Replacing a file: the new content must be on the disk before the name moves to it, or
        // a crash could leave neither version.
        if (existing && ::fsync(fd.get()) != 0)
            Fail(shownPath, errno);
        if (unnamed) {
            // A new file takes its name at once; one that replaces another gets a temporary name
            // first, as linking never replaces.
            if (!existing && LinkUnnamed(fd.get(), folderFd, name)) {
                if (::close(fd.release()) != 0) {
                    const int error = errno;
                    ::unlinkat(folderFd, name.c_str(), 0);
                    Fail(shownPath, error);
                }
                return;
            }
            if (!existing && errno != EEXIST)
                Fail(shownPath, errno);
            temp = LinkUnderTempName(fd.get(), folderFd, name, shownPath);
        }
        if (::close(fd.release()) != 0)
            Fail(shownPath, errno);
        if (::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) != 0)
            Fail(shownPath, errno);
    } catch (...) {
        fd.reset();
        if (!temp.empty())
            ::unlinkat(folderFd, temp.c_str(), 0);
        throw;
    }
}

void WriteLinkInFolder(int folderFd, const std::string& name, const std::string& shownPath, const std::string& target,
                       double fileDate, const std::optional<struct stat>& existing) {
    if (existing && S_ISDIR(existing->st_mode))
        Fail(shownPath, EISDIR);
    // The system's call would cut the target at a zero byte.
    if (target.empty() || target.find('\0') != std::string::npos)
        Fail(shownPath, EINVAL);
    // Made under a free name, then moved over the old name: a link there is replaced, never followed.
    std::string temp;
    bool made = false;
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
        temp = TempName(name);
        made = ::symlinkat(target.c_str(), folderFd, temp.c_str()) == 0;
        if (!made && errno != EEXIST)
            Fail(shownPath, errno);
    }
    if (!made)
        Fail(shownPath, EEXIST);
    if (!SetLinkTime(folderFd, temp, fileDate) || ::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folderFd, temp.c_str(), 0);
        Fail(shownPath, error);
    }
}

bool WriteNewFileInFolder(int folderFd, const std::string& name, const char* data, std::size_t size, double fileDate,
                          std::int32_t attributes) {
    if (attributes & faSymLink) {
        const std::string target(data, size);
        if (target.empty() || target.find('\0') != std::string::npos ||
            ::symlinkat(target.c_str(), folderFd, name.c_str()) != 0)
            return false;
        if (!SetLinkTime(folderFd, name, fileDate)) {
            ::unlinkat(folderFd, name.c_str(), 0);
            return false;
        }
        return true;
    }
    // An unnamed file gets its name only when complete: a crash leaves neither a partial file
    // nor a temporary one, and linking never replaces what is there.
    const mode_t mode = NewFileMode(attributes, CurrentUmask());
    const bool chmod = (mode & CurrentUmask()) != 0;
    UniqueFd fd = OpenUnnamed(folderFd, chmod ? 0600 : mode);
    if (!fd || !WriteAll(fd.get(), data, size) || !FinishTimeAndMode(fd.get(), fileDate, mode, chmod))
        return false;
    if (!LinkUnnamed(fd.get(), folderFd, name))
        return false;
    if (::close(fd.release()) != 0) {
        ::unlinkat(folderFd, name.c_str(), 0);
        return false;
    }
    return true;
}

TTargetFile::TTargetFile(const std::string& root, const std::string& storedName, bool keepPaths,
                         TTargetFolders& folders) {
    TStoredPlace place;
    if (const TRefusal refusal = PlaceStoredName(storedName, keepPaths, place); refusal != TRefusal::None)
        throw Error("Refused to restore \"" + storedName + "\": " + RefusalText(refusal));
    const std::vector<std::string> parts(place.Folders.begin(), place.Folders.end());
    FName = place.Name;
    FPath = root;
    for (const std::string& part : parts)
        FPath += part + "/";
    FPath += FName;
    FFolder = folders.Open(root, parts);
    FExisting = StatInFolder(FFolder->get(), FName);
}

void TTargetFile::Write(const std::function<void(const ByteSink&)>& produce, double fileDate,
                        std::int32_t attributes) const {
    WriteFileInFolder(FFolder->get(), FName, FPath, produce, fileDate, attributes, FExisting);
}

} // namespace vk
