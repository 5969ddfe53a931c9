/*
 * Lists the files in effect at a restore point, the newest one by default, as JSON or as
 * tab-separated lines.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "support/daycount.h"
#include "support/errors.h"

#include <cstdio>

namespace vk::cli {

int RunFiles(const TArgs& args) {
    auto pbf = OpenArchive(args.Positional()[0], TAccess::Read);
    // With JSON an archive without points gives an empty list instead of an error, before any
    // POINT is looked at.
    if (args.Flag("--json") && pbf->PointCount() == 0) {
        PrintJson(FilesJson(*pbf, {}));
        return kExitOk;
    }
    // Without this test the default point below would be -1.
    if (args.Positional().size() == 1 && pbf->PointCount() == 0)
        throw Error("The archive has no restore points.");
    const int point =
        args.Positional().size() > 1 ? ParsePointIndex(args.Positional()[1], *pbf) : pbf->PointCount() - 1;
    const TEffectiveList files = pbf->EffectiveList(point, true);
    if (args.Flag("--json")) {
        PrintJson(FilesJson(*pbf, files));
        return kExitOk;
    }
    for (const TEffectiveFile& file : files)
        std::printf("%s\t%d\t%s\t%d\n", ListedName(file.Name).c_str(), file.Size, FormatDayCount(file.FileDate).c_str(),
                    file.PointIndex);
    return kExitOk;
}

} // namespace vk::cli
