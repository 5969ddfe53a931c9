#include "cli/cli_common.h"
#include "cli/commands.h"
#include "support/errors.h"

#ifdef VORKEEP_FUSE
#include "cli/fuse_mount.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statfs.h>
#endif

namespace vk::cli {

#ifdef VORKEEP_FUSE
namespace {

// A word the shell takes as it is, for a command the user copies from a message.
std::string ShellWord(const std::string& text) {
    const bool plain = !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                               "0123456789/._-+,:@%=") == std::string::npos;
    if (plain)
        return text;
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void CheckMountFolder(const std::string& folder, const std::string& typed) {
    // The mount of a process that was killed stays until it is unmounted and answers nothing
    // but ENOTCONN; a stat may still come from the kernel's cache, a statfs never does.
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0 && errno == ENOTCONN)
        throw Error("\"" + typed + "\" is a stale mount: run fusermount3 -u " + ShellWord(folder));
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw Error("\"" + typed + "\" is not a folder.");
}

} // namespace
#endif

int RunMount([[maybe_unused]] const TArgs& args) {
#ifndef VORKEEP_FUSE
    throw Error("This vorkeep-cli was built without libfuse3, so it cannot mount archives.");
#else
    const auto absolute = [](const std::string& path) {
        return std::filesystem::absolute(path).lexically_normal().string();
    };
    const std::string archive = absolute(args.Positional()[0]);
    std::string folder = absolute(args.Positional()[1]);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    CheckMountFolder(folder, args.Positional()[1]);
    TMountOptions options;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    options.Umask = mask;
    TMountFs fs(OpenArchive(archive, TAccess::Read), options);
    fs.OnError = [](const std::string& message) { std::fprintf(stderr, "vorkeep-cli mount: %s\n", message.c_str()); };
    ServeMount(fs, archive, folder, args.Flag("--background"));
    return 0;
#endif
}

} // namespace vk::cli
