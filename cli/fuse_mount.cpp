// The thin libfuse side of "mount": every operation is TMountFs's; this file turns its results
// into what the kernel expects.
#define FUSE_USE_VERSION 31

#include "cli/fuse_mount.h"

#include "support/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk::cli {

namespace {

// private_data is the address ServeMount gave to fuse_new. The context exists only during a FUSE
// callback, so this must not be called from elsewhere.
TMountFs& Fs() {
    return *static_cast<TMountFs*>(fuse_get_context()->private_data);
}

void FillStat(const TMountAttr& attr, struct stat* st) {
    std::memset(st, 0, sizeof *st);
    switch (attr.Kind) {
    case TMountKind::Folder:
        st->st_mode = S_IFDIR;
        // A folder traditionally has at least two links, its name and its own "." entry.
        st->st_nlink = 2;
        break;
    case TMountKind::File:
        st->st_mode = S_IFREG;
        st->st_nlink = 1;
        break;
    case TMountKind::Link:
        st->st_mode = S_IFLNK;
        st->st_nlink = 1;
        break;
    }
    // Added to the file type bits set above, so the switch has to come first.
    st->st_mode |= static_cast<mode_t>(attr.Mode);
    st->st_size = static_cast<off_t>(attr.Size);
    // st_blocks counts units of 512 bytes, rounded up: 513 bytes give 2, an empty file 0.
    st->st_blocks = static_cast<blkcnt_t>((attr.Size + 511) / 512);
    // Everything belongs to the user who runs the mount; with default_permissions the kernel
    // checks the modes against this owner.
    st->st_uid = ::getuid();
    st->st_gid = ::getgid();
    st->st_atim.tv_sec = st->st_mtim.tv_sec = st->st_ctim.tv_sec = attr.MTime;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
    TMountAttr attr;
    const int rc = Fs().GetAttr(path, attr);
    if (rc == 0)
        FillStat(attr, st);
    return rc;
}

int ReadLink(const char* path, char* buffer, size_t size) {
    std::string target;
    const int rc = Fs().ReadLink(path, target);
    if (rc == 0 && size > 0) {
        // FUSE expects a terminated string and 0, not a length as readlink(2) returns, so a long
        // target is cut to leave room for the zero.
        const std::size_t n = std::min(target.size(), size - 1);
        std::memcpy(buffer, target.data(), n);
        buffer[n] = '\0';
    }
    return rc;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t filler, off_t, fuse_file_info*, fuse_readdir_flags flags) {
    std::vector<TMountEntry> entries;
    const int rc = Fs().ReadDir(path, entries);
    if (rc != 0)
        return rc;
    // When the kernel asks for names with attributes, the filled stat is marked as complete, which
    // saves a getattr per entry.
    const auto plus = (flags & FUSE_READDIR_PLUS) ? FUSE_FILL_DIR_PLUS : static_cast<fuse_fill_dir_flags>(0);
    filler(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    filler(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    for (const TMountEntry& entry : entries) {
        struct stat st;
        FillStat(entry.Attr, &st);
        // Offset 0 hands over the whole folder in one call, and libfuse splits it up itself. A
        // nonzero result then means that its buffer could not grow.
        if (filler(buffer, entry.Name.c_str(), &st, 0, plus) != 0)
            return -ENOMEM;
    }
    return 0;
}

int Open(const char* path, fuse_file_info* fi) {
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    std::uint64_t handle = 0;
    const int rc = Fs().Open(path, handle);
    if (rc == 0) {
        // libfuse passes this value back to Read and Release, which is why they ignore the path.
        fi->fh = handle;
        // A mounted file never changes: what the kernel cached stays good.
        fi->keep_cache = 1;
    }
    return rc;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    return static_cast<int>(Fs().Read(fi->fh, buffer, size, offset));
}

int Release(const char*, fuse_file_info* fi) {
    return Fs().Release(fi->fh);
}

// libfuse replaces private_data with what init returns, so the pointer must be handed back or Fs()
// would lose it.
void* Init(fuse_conn_info*, fuse_config*) {
    return fuse_get_context()->private_data;
}

// A comma in an option value must be escaped for libfuse's option parser.
std::string OptionValue(const std::string& text) {
    // The backslash is escaped too, since it is the escape character: a,b becomes a\,b.
    std::string out;
    for (const char c : text) {
        if (c == ',' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

// Blocks until the mount ends. libfuse keeps the address of fs, which must stay alive throughout;
// each failure undoes the steps before it in reverse order.
void ServeMount(TMountFs& fs, const std::string& archive, const std::string& folder, bool background) {
    fuse_operations ops{};
    ops.getattr = GetAttr;
    ops.readlink = ReadLink;
    ops.readdir = ReadDir;
    ops.open = Open;
    ops.read = Read;
    ops.release = Release;
    ops.init = Init;

    const std::string options = "ro,default_permissions,subtype=vorkeep,fsname=" + OptionValue(archive);
    std::vector<std::string> words = {"vorkeep-cli", "-o", options};
    std::vector<char*> argv;
    // The pointers refer to the strings in words, which must not change while argv is in use.
    for (std::string& word : words)
        argv.push_back(word.data());
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
    fuse* f = fuse_new(&args, &ops, sizeof ops, &fs);
    fuse_opt_free_args(&args);
    if (!f)
        throw Error("The FUSE file system could not be set up.");
    if (fuse_mount(f, folder.c_str()) != 0) {
        fuse_destroy(f);
        throw Error("Could not mount at \"" + folder + "\" (is /dev/fuse there, and fusermount3 installed?).");
    }
    fuse_session* session = fuse_get_session(f);
    if (fuse_set_signal_handlers(session) != 0) {
        fuse_unmount(f);
        fuse_destroy(f);
        throw Error("Could not set up the signal handlers.");
    }
    // Printed before going to the background, where standard error is redirected to /dev/null.
    std::fprintf(stderr, "Restore points of \"%s\" are at \"%s\". End with: fusermount3 -u \"%s\"%s\n", archive.c_str(),
                 folder.c_str(), folder.c_str(), background ? "" : " or Ctrl+C");
    std::fflush(stderr);
    // Forks for the background, so it comes before the loop starts its threads, which would not
    // survive a fork. It also changes to the root folder, so relative paths would no longer fit.
    fuse_daemonize(background ? 0 : 1);
    // Several threads: a long read of one large file does not hold up listing or reading others.
    fuse_loop_mt(f, 0);
    // Reached after an unmount or a signal such as Ctrl+C has ended the loop.
    fuse_remove_signal_handlers(session);
    fuse_unmount(f);
    fuse_destroy(f);
}

} // namespace vk::cli
