#include "archive/restore_file.h"

#include "archive/pbf_format.h"
#include "support/daycount.h"
#include "support/errors.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace vk {

namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
    throw Error("Cannot write \"" + path + "\": " + std::strerror(error));
}

bool IsDrivePrefix(const std::string& part) {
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

std::string TempName(const std::string& name) {
    static std::mt19937_64 random{std::random_device{}()};
    return "." + name.substr(0, 200) + ".vk" + std::to_string(random() % 1000000000);
}

} // namespace

std::vector<std::string> SafeNameComponents(const std::string& storedName) {
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 0; i <= storedName.size(); ++i) {
        if (i == storedName.size() || storedName[i] == '\\' || storedName[i] == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += storedName[i];
        }
    }
    for (const std::string& p : parts)
        if (p.empty() || p == "." || p == ".." || p.find('\0') != std::string::npos)
            throw Error("Refused to restore \"" + storedName + "\": the name would leave the target folder.");
    if (IsDrivePrefix(parts.front()))
        throw Error("Refused to restore \"" + storedName + "\": the name would leave the target folder.");
    return parts;
}

int TTargetFolders::Open(const std::string& root, const std::vector<std::string>& folders) {
    std::string key = root;
    for (const std::string& folder : folders)
        key += folder + '/';
    if (!FFolder || key != FKey) {
        FFolder = OpenTargetFolder(root, folders);
        FKey = std::move(key);
    }
    return FFolder.get();
}

UniqueFd OpenTargetFolder(const std::string& root, const std::vector<std::string>& folders) {
    const char* rootPath = root.empty() ? "/" : root.c_str();
    UniqueFd dir(::open(rootPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir && errno == ENOENT) {
        MakeFolders(root);
        dir.reset(::open(rootPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!dir)
        Fail(root, errno);
    std::string shown = root;
    for (const std::string& folder : folders) {
        shown += folder + "/";
        int next = ::openat(dir.get(), folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(dir.get(), folder.c_str(), 0777) != 0 && errno != EEXIST)
                Fail(shown, errno);
            next = ::openat(dir.get(), folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0)
            Fail(shown, errno);
        dir.reset(next);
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

    const bool replacing = existing && S_ISREG(existing->st_mode);
    const mode_t mode = RestoredMode(replacing ? existing->st_mode & 0777 : 0666 & ~CurrentUmask(), attributes);
    // Created with its final mode, unless the umask would take bits from it.
    const bool chmod = (mode & CurrentUmask()) != 0;
    // Only root can give a file away; for anyone else the replacement is theirs.
    const bool chown =
        replacing && ::geteuid() == 0 && (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid());

    std::string temp;
    UniqueFd fd;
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
        const std::time_t mtime = DayCountToFileTime(fileDate);
        timespec times[2] = {{mtime, 0}, {mtime, 0}};
        if ((mtime != -1 && ::futimens(fd.get(), times) != 0) ||
            (chown && ::fchown(fd.get(), existing->st_uid, existing->st_gid) != 0) ||
            ((chmod || chown) && ::fchmod(fd.get(), mode) != 0))
            Fail(shownPath, errno);
        // Replacing a file: the new content must be on the disk before the name moves to it, or
        // a crash could leave neither version.
        if (existing && ::fsync(fd.get()) != 0)
            Fail(shownPath, errno);
        if (::close(fd.release()) != 0)
            Fail(shownPath, errno);
        if (::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) != 0)
            Fail(shownPath, errno);
    } catch (...) {
        fd.reset();
        ::unlinkat(folderFd, temp.c_str(), 0);
        throw;
    }
}

TTargetFile::TTargetFile(const std::string& root, const std::string& storedName, bool keepPaths,
                         TTargetFolders& folders) {
    std::vector<std::string> parts = SafeNameComponents(storedName);
    FName = std::move(parts.back());
    parts.pop_back();
    if (!keepPaths)
        parts.clear();
    FPath = root;
    for (const std::string& part : parts)
        FPath += part + "/";
    FPath += FName;
    FFolder = folders.Open(root, parts);
    FExisting = StatInFolder(FFolder, FName);
}

void TTargetFile::Write(const std::function<void(const ByteSink&)>& produce, double fileDate,
                        std::int32_t attributes) const {
    WriteFileInFolder(FFolder, FName, FPath, produce, fileDate, attributes, FExisting);
}

} // namespace vk
