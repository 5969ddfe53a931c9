#include "archive/folder_scan.h"

#include "archive/pbf_format.h"
#include "support/daycount.h"
#include "support/errors.h"
#include "support/fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vk {

namespace {

constexpr std::size_t kHashPiece = 256 * 1024;

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The format separates names with backslashes and lines with CR LF.
bool NameFitsFormat(const std::string& name) {
    return name.find_first_of("\\\r\n") == std::string::npos;
}

class Walker {
public:
    Walker(const TScanRules& rules, std::vector<TScanEntry>& out) : FRules(rules), FOut(out) {}

    void Folder(const std::string& path, const std::string& rel) {
        std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
        if (!dir) {
            if (rel.empty())
                throw Error("Cannot read the project folder \"" + path + "\"");
            FOut.push_back({rel, path, false, false});
            return;
        }
        while (dirent* e = ::readdir(dir.get())) {
            const std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            Entry(path, rel, name, e->d_type);
        }
    }

private:
    enum class Kind { File, Folder, FolderLink, Other };

    // What an entry is, following a symbolic link only to learn what it points at.
    static Kind Classify(const std::string& path, unsigned char type, bool& link) {
        link = false;
        if (type == DT_REG)
            return Kind::File;
        if (type == DT_DIR)
            return Kind::Folder;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return Kind::Other;
        if (S_ISLNK(st.st_mode)) {
            link = true;
            if (::stat(path.c_str(), &st) != 0)
                return Kind::Other;
            return S_ISDIR(st.st_mode) ? Kind::FolderLink : S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
        }
        return S_ISDIR(st.st_mode) ? Kind::Folder : S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
    }

    void Entry(const std::string& folder, const std::string& rel, const std::string& name, unsigned char type) {
        const std::string path = folder + name;
        bool link = false;
        const Kind kind = Classify(path, type, link);
        if (kind == Kind::FolderLink)
            return;
        if (kind == Kind::Folder) {
            const std::string sub = rel + name + "\\";
            if (FRules.IsFolderExcluded && FRules.IsFolderExcluded(sub))
                return;
            if (!NameFitsFormat(name)) {
                FOut.push_back({sub, path + "/", false, false});
                return;
            }
            if (FRules.OnFolder)
                FRules.OnFolder(sub);
            Folder(path + "/", sub);
            return;
        }
        if (FRules.IsMaskExcluded && FRules.IsMaskExcluded(name))
            return;
        FOut.push_back({rel + name, path, kind == Kind::File && NameFitsFormat(name), link});
    }

    const TScanRules& FRules;
    std::vector<TScanEntry>& FOut;
};

} // namespace

std::vector<TScanEntry> WalkProjectFolder(const std::string& root, const TScanRules& rules) {
    std::vector<TScanEntry> entries;
    Walker(rules, entries).Folder(root, "");
    return entries;
}

std::uint8_t FileAttributes(const std::string& name, unsigned mode) {
    int attributes = faArchive;
    if ((mode & S_IWUSR) == 0)
        attributes |= faReadOnly;
    if (!name.empty() && name[0] == '.')
        attributes |= faHidden;
    return static_cast<std::uint8_t>(attributes);
}

TFileFacts CheckFile(const TScanEntry& entry, bool hash) {
    TFileFacts facts;
    if (!entry.Storable)
        return facts;
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (entry.FollowLink ? 0 : O_NOFOLLOW);
    UniqueFd fd(::open(entry.Path.c_str(), flags));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize)
        return facts;
    facts.Size = st.st_size;
    facts.Device = st.st_dev;
    facts.Inode = st.st_ino;
    facts.FileDate = FileTimeToDayCount(st.st_mtime);
    const std::size_t slash = entry.Path.find_last_of('/');
    facts.Attributes = FileAttributes(entry.Path.substr(slash + 1), st.st_mode);
    if (hash) {
        // Only the size listed is hashed: that is what gets stored.
        Md5 md5;
        std::vector<char> piece(kHashPiece);
        std::int64_t done = 0;
        while (done < facts.Size) {
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(facts.Size - done, kHashPiece));
            const ssize_t got = PreadFully(fd.get(), piece.data(), want, done);
            if (got <= 0)
                return facts;
            md5.Update(piece.data(), static_cast<std::size_t>(got));
            done += got;
        }
        facts.Digest = md5.Finish();
    } else if (facts.Size > 0) {
        char byte;
        if (PreadFully(fd.get(), &byte, 1, 0) != 1)
            return facts;
    }
    facts.Readable = true;
    return facts;
}

} // namespace vk
