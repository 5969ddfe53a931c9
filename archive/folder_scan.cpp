#include "archive/folder_scan.h"

#include "archive/pbf_format.h"
#include "support/daycount.h"
#include "support/errors.h"
#include "support/stored_text.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace vk {

namespace {

constexpr std::size_t kHashPiece = 256 * 1024;
constexpr std::size_t kListBuffer = 64 * 1024;

using TFolderFd = std::shared_ptr<const UniqueFd>;

// The format separates names with backslashes and lines with CR LF.
constexpr const char* kBackslashName = "the name holds a backslash, which the archive cannot store";
constexpr const char* kLineBreakName = "the name holds a line break, which the archive cannot store";

struct TListed {
    std::string Name;
    unsigned char Type;
};

// Every entry of an open folder but "." and "..", in the order the file system gives them,
// read straight from the folder's descriptor through a large buffer. The descriptor stays
// open: its files are opened relative to it later.
bool ListFolder(int folder, std::vector<char>& buffer, std::vector<TListed>& out) {
    for (;;) {
        const ssize_t got = ::getdents64(folder, buffer.data(), buffer.size());
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer.data() + at);
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                out.push_back({e->d_name, e->d_type});
            at += e->d_reclen;
        }
    }
}

class Walker {
public:
    Walker(const TScanRules& rules, const std::function<void(TScanEntry&&)>& found) : FRules(rules), FFound(found) {}

    void Root(const std::string& path) {
        auto folder = std::make_shared<const UniqueFd>(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        std::vector<TListed> entries;
        if (!*folder || !ListFolder(folder->get(), FBuffer, entries))
            throw Error("Cannot read the project folder \"" + path + "\"");
        Entries(folder, entries, path, "");
    }

private:
    enum class Kind { File, Folder, Link, Special, Failed };

    void Folder(const TFolderFd& parent, const std::string& name, const std::string& path, const std::string& rel) {
        // Never through a link: the entry was classified as a real folder a moment ago.
        UniqueFd opened(::openat(parent->get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        int error = opened ? 0 : errno;
        auto folder = std::make_shared<const UniqueFd>(std::move(opened));
        std::vector<TListed> entries;
        if (error == 0 && !ListFolder(folder->get(), FBuffer, entries))
            error = errno;
        if (error != 0) {
            TScanEntry failed = Unstorable(rel, path);
            failed.Error = error;
            FFound(std::move(failed));
            return;
        }
        Entries(folder, entries, path, rel);
    }

    void Entries(const TFolderFd& folder, const std::vector<TListed>& entries, const std::string& path,
                 const std::string& rel) {
        for (const TListed& e : entries)
            Entry(folder, path, rel, e.Name, e.Type);
    }

    static TScanEntry Unstorable(std::string rel, std::string path) {
        TScanEntry entry;
        entry.Rel = std::move(rel);
        entry.Path = std::move(path);
        entry.Storable = false;
        return entry;
    }

    static const char* SpecialKind(unsigned char type) {
        switch (type) {
        case DT_FIFO:
            return "FIFO";
        case DT_SOCK:
            return "socket";
        case DT_CHR:
        case DT_BLK:
            return "device";
        default:
            return "special file";
        }
    }

    // What an entry is, never following a symbolic link; the folder's listing mostly tells
    // without a call. `error` is why it could not be learnt.
    static Kind Classify(int folder, const std::string& name, unsigned char& type, int& error) {
        error = 0;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                error = errno;
                return Kind::Failed;
            }
            type = static_cast<unsigned char>(IFTODT(st.st_mode));
        }
        switch (type) {
        case DT_REG:
            return Kind::File;
        case DT_DIR:
            return Kind::Folder;
        case DT_LNK:
            return Kind::Link;
        default:
            return Kind::Special;
        }
    }

    void Entry(const TFolderFd& folder, const std::string& path, const std::string& rel, const std::string& name,
               unsigned char type) {
        int error = 0;
        const Kind kind = Classify(folder->get(), name, type, error);
        if (kind == Kind::Folder) {
            const std::string sub = rel + name + kStoredSeparator;
            if (FRules.IsFolderExcluded && FRules.IsFolderExcluded(sub))
                return;
            if (std::string problem = NameProblem(name); !problem.empty()) {
                TScanEntry bad = Unstorable(sub, path + name + "/");
                bad.Reason = std::move(problem);
                FFound(std::move(bad));
                return;
            }
            if (FRules.OnFolder)
                FRules.OnFolder(sub);
            Folder(folder, name, path + name + "/", sub);
            return;
        }
        if (FRules.IsMaskExcluded && FRules.IsMaskExcluded(name))
            return;
        TScanEntry entry = Unstorable(rel + name, path + name);
        entry.Error = error;
        if (kind == Kind::Special)
            entry.Skipped = SpecialKind(type);
        else if (kind != Kind::Failed)
            entry.Reason = NameProblem(name);
        if (kind != Kind::Special && kind != Kind::Failed && entry.Reason.empty()) {
            entry.Storable = true;
            entry.Link = kind == Kind::Link;
            entry.Folder = folder;
        }
        FFound(std::move(entry));
    }

    const TScanRules& FRules;
    const std::function<void(TScanEntry&&)>& FFound;
    std::vector<char> FBuffer = std::vector<char>(kListBuffer);
};

} // namespace

void WalkProjectFolder(const std::string& root, const TScanRules& rules,
                       const std::function<void(TScanEntry&&)>& found) {
    Walker(rules, found).Root(root);
}

std::uint8_t FileAttributes(const std::string& name, unsigned mode) {
    int attributes = faArchive;
    if (!name.empty() && name[0] == '.')
        attributes |= faHidden;
    if (S_ISLNK(mode))
        return static_cast<std::uint8_t>(attributes | faSymLink);
    if ((mode & S_IWUSR) == 0)
        attributes |= faReadOnly;
    if ((mode & S_IXUSR) != 0)
        attributes |= faExecutable;
    if ((mode & (S_IRGRP | S_IROTH)) == 0)
        attributes |= faPrivate;
    return static_cast<std::uint8_t>(attributes);
}

std::string NameProblem(const std::string& name) {
    if (name.find('\\') != std::string::npos)
        return kBackslashName;
    if (name.find_first_of("\r\n") != std::string::npos)
        return kLineBreakName;
    return {};
}

namespace {

// Whether opening the file for reading is allowed now: the owner's read bit answers for the
// owner without a call; anyone else asks the kernel, which also knows ACLs and capabilities.
// 0 when it is, else why not.
int ReadableNow(int folder, const char* path, const struct statx& sx) {
    // Read once per thread (a system call each time otherwise): the program never changes its user.
    thread_local const uid_t euid = ::geteuid();
    if (sx.stx_uid == euid && (sx.stx_mode & S_IRUSR) != 0)
        return 0;
    return ::faccessat(folder, path, R_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// The date/size method reads nothing of an unchanged file: one statx gives what it compares,
// and the permission to read stands for the test that the file reads.
TFileFacts CheckByStatus(const TScanEntry& entry, const std::string& name) {
    TFileFacts facts;
    const int folder = entry.Folder ? entry.Folder->get() : AT_FDCWD;
    const char* path = entry.Folder ? name.c_str() : entry.Path.c_str();
    const int flags = AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW;
    struct statx sx {};
    if (::statx(folder, path, flags, STATX_TYPE | STATX_MODE | STATX_UID | STATX_SIZE | STATX_MTIME | STATX_INO, &sx) !=
        0) {
        facts.Error = errno;
        return facts;
    }
    if (entry.Link ? !S_ISLNK(sx.stx_mode) : !S_ISREG(sx.stx_mode))
        return facts; // replaced since it was listed
    if (sx.stx_size > static_cast<std::uint64_t>(kMaxFileSize)) {
        facts.Error = EFBIG;
        return facts;
    }
    facts.Size = static_cast<std::int64_t>(sx.stx_size);
    facts.Device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    facts.Inode = sx.stx_ino;
    facts.FileDate = FileTimeToDayCount(static_cast<std::time_t>(sx.stx_mtime.tv_sec));
    facts.Attributes = FileAttributes(name, sx.stx_mode);
    // A link's target is read with the folder's permission alone.
    facts.Error = entry.Link ? 0 : ReadableNow(folder, path, sx);
    facts.Readable = facts.Error == 0;
    return facts;
}

// A link's facts with the digest of its target.
TFileFacts CheckLink(const TScanEntry& entry, const std::string& name) {
    TFileFacts facts;
    const int folder = entry.Folder ? entry.Folder->get() : AT_FDCWD;
    const char* path = entry.Folder ? name.c_str() : entry.Path.c_str();
    struct stat st {};
    std::string target;
    if (::fstatat(folder, path, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        facts.Error = errno;
        return facts;
    }
    if (!S_ISLNK(st.st_mode))
        return facts; // replaced since it was listed
    facts.Error = ReadLinkTarget(folder, path, target);
    if (facts.Error != 0)
        return facts;
    facts.Size = static_cast<std::int64_t>(target.size());
    facts.Device = st.st_dev;
    facts.Inode = st.st_ino;
    facts.FileDate = FileTimeToDayCount(st.st_mtime);
    facts.Attributes = FileAttributes(name, st.st_mode);
    facts.Digest = Md5OfString(target);
    facts.Readable = true;
    return facts;
}

} // namespace

int ReadLinkTarget(int folder, const char* path, std::string& target) {
    // A target longer than the system's path limit cannot be made again: refuse it.
    target.assign(PATH_MAX, '\0');
    const ssize_t got = ::readlinkat(folder, path, target.data(), target.size());
    if (got < 0)
        return errno;
    if (static_cast<std::size_t>(got) >= target.size())
        return ENAMETOOLONG;
    target.resize(static_cast<std::size_t>(got));
    return 0;
}

TFileFacts CheckFile(const TScanEntry& entry, bool hash) {
    TFileFacts facts;
    if (!entry.Storable)
        return facts;
    const std::string name = entry.Path.substr(entry.Path.find_last_of('/') + 1);
    if (!hash)
        return CheckByStatus(entry, name);
    if (entry.Link)
        return CheckLink(entry, name);
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    UniqueFd fd(entry.Folder ? ::openat(entry.Folder->get(), name.c_str(), flags) : ::open(entry.Path.c_str(), flags));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        facts.Error = errno;
        return facts;
    }
    if (!S_ISREG(st.st_mode))
        return facts;
    if (st.st_size > kMaxFileSize) {
        facts.Error = EFBIG; // more than the format holds
        return facts;
    }
    facts.Size = st.st_size;
    facts.Device = st.st_dev;
    facts.Inode = st.st_ino;
    facts.FileDate = FileTimeToDayCount(st.st_mtime);
    facts.Attributes = FileAttributes(name, st.st_mode);
    // Only the size listed is hashed: that is what gets stored.
    Md5 md5;
    std::vector<char> piece(kHashPiece);
    std::int64_t done = 0;
    while (done < facts.Size) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(facts.Size - done, kHashPiece));
        const ssize_t got = PreadFully(fd.get(), piece.data(), want, done);
        if (got <= 0) {
            facts.Error = got < 0 ? errno : 0;
            return facts;
        }
        md5.Update(piece.data(), static_cast<std::size_t>(got));
        done += got;
    }
    facts.Digest = md5.Finish();
    facts.Readable = true;
    return facts;
}

} // namespace vk
