/*
 * Prints one line per restore point, counting down from the highest index, or hands the whole list
 * to the JSON printer.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "support/daycount.h"
#include "support/listtext.h"
#include "support/size_text.h"

#include <cstdio>

namespace vk::cli {

int RunPoints(const TArgs& args) {
    auto pbf = OpenArchive(args.Positional()[0], TAccess::Read);
    if (args.Flag("--json")) {
        PrintJson(PointsJson(*pbf));
        return 0;
    }
    for (int i = pbf->PointCount() - 1; i >= 0; --i) {
        const TStringList lines = SplitListText(pbf->PointDescription(i));
        // Files new in the point and files it refers to are added up: 3 new and 40 referred to
        // give "43 (3)".
        const std::string files = std::to_string(pbf->PointNewCount(i) + pbf->PointRefCount(i)) + " (" +
                                  std::to_string(pbf->PointNewCount(i)) + ")";
        std::printf("%5d  %s  %12s  %-14s %-16s %s\n", i, FormatDayCount(pbf->PointDate(i)).c_str(),
                    FormatKb(pbf->PointSize(i)).c_str(), files.c_str(), pbf->PointVersionText(i).c_str(),
                    lines.empty() ? "" : lines[0].c_str());
    }
    return 0;
}

} // namespace vk::cli
