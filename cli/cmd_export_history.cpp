/*
 * Opens the archive for reading and has ExportHistory write its history to the given path.
 */
#include "archive/history_page.h"
#include "cli/cli_common.h"
#include "cli/commands.h"

namespace vk::cli {

int RunExportHistory(const TArgs& args) {
    auto pbf = OpenArchive(args.Positional()[0], TAccess::Read);
    ExportHistory(*pbf, args.Positional()[1]);
    return 0;
}

} // namespace vk::cli
