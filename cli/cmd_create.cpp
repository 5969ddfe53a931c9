/*
 * Creates a new, empty-handed archive file for a project folder from the command's options. The
 * folder, masks, excluded folders and archive path are all checked first, and CreateNew comes
 * last, so a refused command leaves no file behind. Masks and excluded folders are joined into
 * list texts for it.
 */
#include "archive/pbf.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "support/errors.h"
#include "support/exclusions.h"
#include "support/listtext.h"
#include "support/masks.h"
#include "support/stored_text.h"

#include <cstdio>
#include <filesystem>

namespace vk::cli {

namespace {

// An excluded folder typed on the command line, checked to lie below the project folder, as the
// exclusions dialog stores it.
std::string TypedExcludedFolder(const std::string& typed) {
    std::string entry = ToStoredName(typed);
    const std::string here = std::string(".") + kStoredSeparator;
    // Strips each leading "./" in its stored form, so "././build" ends as "build".
    while (entry.rfind(here, 0) == 0)
        entry.erase(0, here.size());
    // An entry left empty, one starting with a separator, and one with ".." anywhere in it are
    // refused, the last even inside a name such as "a..b".
    if (entry.empty() || entry[0] == kStoredSeparator || entry.find("..") != std::string::npos)
        throw UsageError("--exclude-folder takes a folder below the project folder, not \"" + typed + "\"");
    return ExcludedFolderEntryFor(entry);
}

} // namespace

int RunCreate(const TArgs& args) {
    const std::string compare = args.Value("--compare", "hash");
    const std::string compression = args.Value("--compression", "zlib");

    const std::string archive = args.Positional()[0];
    const std::string folder = AbsoluteFolder(args.Value("--folder"));
    if (!std::filesystem::is_directory(folder))
        throw Error("The project folder \"" + folder + "\" does not exist.");
    TStringList masks = args.Values("--mask");
    // Like a bad --exclude-folder, a bad mask is a mistake in the command line.
    for (const std::string& mask : masks) {
        if (!IsValidMaskText(mask))
            throw UsageError(std::string(kInvalidFileMask) + ": \"" + mask + "\"");
        try {
            // ValidateMask reports by throwing Error, which is turned into UsageError so that both
            // mask checks fail in the same way.
            ValidateMask(mask);
        } catch (const Error& e) {
            throw UsageError(e.what());
        }
    }
    TStringList folders;
    for (const std::string& typed : args.Values("--exclude-folder"))
        folders.push_back(TypedExcludedFolder(typed));
    // symlink_status looks at the link itself, so a symbolic link whose target is gone also counts
    // as existing and is refused.
    if (std::filesystem::exists(std::filesystem::symlink_status(archive)))
        throw Error("\"" + archive + "\" already exists; it is not replaced.");

    TPBF(archive).CreateNew(args.Value("--name"), MemoTextToStored(args.Value("--description")), folder,
                            ListText(masks), ListText(folders), compare == "hash",
                            compression == "zlib" ? kCompressionZlib : kCompressionNone);
    std::printf("Created \"%s\" for project \"%s\" in %s\n", archive.c_str(), args.Value("--name").c_str(),
                folder.c_str());
    return kExitOk;
}

} // namespace vk::cli
