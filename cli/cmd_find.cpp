/*
 * Searches stored file versions by name pattern, in one restore point or across the archive, and
 * prints them as JSON or aligned columns. Finding nothing is not an error.
 */
#include "archive/history_find.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "support/daycount.h"

#include <cstdio>

namespace vk::cli {

int RunFind(const TArgs& args) {
    auto pbf = OpenArchive(args.Positional()[0], TAccess::Read);
    const TNamePattern pattern(args.Positional()[1]);
    std::vector<TFoundVersion> found;
    if (args.Has("--point"))
        found = FindInPoint(*pbf, ParsePointIndex(args.Value("--point"), *pbf), pattern);
    else
        found = FindVersions(*pbf, pattern);
    if (args.Flag("--json")) {
        PrintJson(FindJson(*pbf, found));
        return 0;
    }
    for (const TFoundVersion& v : found) {
        // A deleted entry shows its restore point's date, and "deleted" in place of a size; other
        // entries show the file's own date.
        const std::string date = FormatDayCount(v.Deleted ? pbf->PointDate(v.Point) : v.File.FileDate);
        const std::string size = v.Deleted ? "deleted" : std::to_string(v.File.Size);
        std::printf("%5d  %-16s %s  %10s  %s\n", v.Point, pbf->PointVersionText(v.Point).c_str(), date.c_str(),
                    size.c_str(), ListedName(v.Name).c_str());
    }
    return 0;
}

} // namespace vk::cli
