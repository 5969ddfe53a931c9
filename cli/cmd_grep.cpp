/*
 * Searches stored file contents for a regular expression and prints the hits while the search
 * runs. The expression is compiled first, then the archive is opened for reading and a scope is
 * built from the options; GrepArchive reports each hit to a callback that writes one line. As with
 * the usual grep, the result is 0 after a hit and 1 without one.
 */
#include "archive/history_grep.h"
#include "cli/args.h"
#include "cli/cli_common.h"
#include "cli/commands.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace vk::cli {

int RunGrep(const TArgs& args) {
    const TLineRegex regex = [&] {
        try {
            return TLineRegex(args.Positional()[1]);
        } catch (const RegexError& e) {
            throw UsageError(e.what());
        }
    }();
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
    std::string_view named; // the stored name that `head` shows
    std::string head;       // "point:name:"
    std::string out;        // one line of output, built whole: one write per line
    GrepArchive(*pbf, regex, scope, [&](const TGrepHit& hit) {
        found = true;
        // Compares addresses, not characters: head is rebuilt only when the hits move to another
        // stored name, not for each line.
        if (hit.Name.data() != named.data()) {
            named = hit.Name;
            head = std::to_string(hit.Point) + ":" + ListedName(std::string(named)) + ":";
        }
        out = head;
        if (hit.Binary) {
            out += " binary file matches\n";
        } else {
            out += std::to_string(hit.Line);
            out += ':';
            out += hit.Text;
            out += '\n';
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
    });
    return found ? 0 : 1;
}

} // namespace vk::cli
