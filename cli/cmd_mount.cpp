#include "cli/cli_common.h"
#include "cli/commands.h"
#include "support/errors.h"

#ifdef VORKEEP_FUSE
#include "cli/fuse_mount.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#endif

namespace vk::cli {

int RunMount(const std::vector<std::string>& words) {
    const TArgs args(words, {}, {"--background"});
    args.ExpectPositional(2, 2);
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
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        throw Error("\"" + args.Positional()[1] + "\" is not a folder.");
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
