/*
 * Prints a line comparison of two versions of a file: two stored ones, or a stored one and the
 * current file when no second point is given. Both texts are split into lines, matched by line
 * hashes and merged into one prefixed listing. The exit code is 0 whether or not they differ.
 */
#include "archive/file_history.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "support/errors.h"
#include "support/fd.h"
#include "support/linecompare.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vk::cli {

namespace {

// The version the file history viewer shows for a restore point: the newest one stored at or
// before it.
std::string StoredVersion(const TPBF& pbf, const std::string& name, const std::string& pointText) {
    // Walks back towards point 0 until the file turns up. If it was stored at points 0 and 3,
    // asking for point 2 gives the version from 0.
    for (int point = ParsePointIndex(pointText, pbf); point >= 0; --point)
        if (auto file = pbf.FindStoredFile(point, name)) {
            std::string data;
            ReadingStoredFile(*file, [&] { data = pbf.ReadContent(*file); });
            return data;
        }
    throw Error(QuotedName(ShownName(name), true) + " is not stored in restore point " + pointText + " or before it.");
}

} // namespace

int RunCompare(const TArgs& args) {
    const std::vector<std::string>& pos = args.Positional();
    auto pbf = OpenArchive(pos[0], TAccess::Read);
    const std::string name = ToStoredName(pos[1]);
    const TStringList lines1 = SplitListText(StoredVersion(*pbf, name, pos[2]));
    const TStringList lines2 = SplitListText(pos.size() > 3 ? StoredVersion(*pbf, name, pos[3])
                                                            : ReadCurrentFile(CurrentFilePath(*pbf, name)));

    std::vector<TMatchBlock> blocks = FindBlocks(LineHashes(lines1), LineHashes(lines2));
    SortBlocks(blocks);
    static const char* const kPrefix[] = {"  ", "- ", "+ "};
    std::string out;
    for (const TMergedLine& line :
         MergeLines(static_cast<int>(lines1.size()), static_cast<int>(lines2.size()), blocks)) {
        // The mark's numeric value picks the prefix, so kPrefix must stay in the order of the
        // TLineMark values.
        out += kPrefix[static_cast<int>(line.Mark)];
        // Index counts within lines2 for a SecondOnly line and within lines1 for the others; the
        // wrong list would print another line or run past its end.
        out += (line.Mark == TLineMark::SecondOnly ? lines2 : lines1)[static_cast<std::size_t>(line.Index)];
        out += '\n';
    }
    if (!WriteAll(STDOUT_FILENO, out.data(), out.size()))
        throw Error(std::string("Cannot write to standard output: ") + std::strerror(errno));
    return 0;
}

} // namespace vk::cli
