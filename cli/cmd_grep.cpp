#include "archive/history_grep.h"
#include "cli/args.h"
#include "cli/cli_common.h"
#include "cli/commands.h"

#include <cstdio>

namespace vk::cli {

int RunGrep(const std::vector<std::string>& words) {
    const TArgs args(words, {"--point", "--name"}, {"--all"});
    args.ExpectPositional(2, 2);
    if (args.Has("--point") && args.Flag("--all"))
        throw UsageError("--point and --all cannot be given together");
    const TLineRegex regex(args.Positional()[1]);
    auto pbf = OpenArchive(args.Positional()[0], TAccess::Read);
    if (pbf->PointCount() == 0)
        return 1;
    TGrepScope scope;
    if (args.Has("--point"))
        scope.Point = ParsePointIndex(args.Value("--point"), *pbf);
    else if (!args.Flag("--all"))
        scope.Point = pbf->PointCount() - 1;
    for (const std::string& mask : args.Values("--name"))
        scope.Names.emplace_back(mask);

    bool found = false;
    GrepArchive(*pbf, regex, scope, [&](const TGrepResult& result) {
        found = true;
        const std::string name = ListedName(result.Name);
        if (result.Matches->Binary)
            std::printf("%d:%s: binary file matches\n", result.Point, name.c_str());
        for (const TMatchedLine& line : result.Matches->Lines) {
            std::printf("%d:%s:%d:", result.Point, name.c_str(), line.Number);
            std::fwrite(line.Text.data(), 1, line.Text.size(), stdout);
            std::fputc('\n', stdout);
        }
    });
    return found ? 0 : 1;
}

} // namespace vk::cli
