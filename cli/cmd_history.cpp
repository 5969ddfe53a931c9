/*
 * Lists the restore points that store their own copy of one file, lowest index first. With --json
 * the function returns before the count is taken, so the error for a name without any stored copy
 * belongs to the text form.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "support/daycount.h"
#include "support/errors.h"

#include <cstdio>

namespace vk::cli {

int RunHistory(const TArgs& args) {
    auto pbf = OpenArchive(args.Positional()[0], TAccess::Read);
    const std::string name = ToStoredName(args.Positional()[1]);
    if (args.Flag("--json")) {
        PrintJson(HistoryJson(*pbf, name));
        return kExitOk;
    }
    int found = 0;
    for (int point = 0; point < pbf->PointCount(); ++point)
        if (auto file = pbf->FindStoredFile(point, name)) {
            std::printf("%5d  %s  %10d  %s\n", point, FormatDayCount(file->FileDate).c_str(), file->Size,
                        pbf->PointVersionText(point).c_str());
            ++found;
        }
    if (found == 0)
        throw Error(QuotedName(args.Positional()[1], true) + " is not stored in any restore point.");
    return kExitOk;
}

} // namespace vk::cli
