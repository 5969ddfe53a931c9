/*
 * Cuts an archive opened for writing down to size and prints its size before and after, the first
 * read ahead of Shrink().
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "support/size_text.h"

#include <cstdio>

namespace vk::cli {

int RunShrink(const TArgs& args) {
    auto pbf = OpenArchive(args.Positional()[0], TAccess::Write);
    const std::int64_t before = pbf->ArchiveSize();
    pbf->Shrink();
    std::printf("%s kb -> %s kb\n", FormatKb(before).c_str(), FormatKb(pbf->ArchiveSize()).c_str());
    return 0;
}

} // namespace vk::cli
