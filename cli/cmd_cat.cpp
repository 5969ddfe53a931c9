/*
 * Writes one file's content, as of a given restore point, to standard output. The typed name is
 * converted to its stored form before the lookup in that point's effective list, and a name not
 * found there is an error.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "support/errors.h"
#include "support/fd.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vk::cli {

int RunCat(const TArgs& args) {
    auto pbf = OpenArchive(args.Positional()[0], TAccess::Read);
    const int point = ParsePointIndex(args.Positional()[1], *pbf);
    const std::string name = ToStoredName(args.Positional()[2]);
    const TEffectiveList files = pbf->EffectiveList(point, true);
    if (const TEffectiveFile* file = files.Find(name)) {
        ReadingStoredFile(*file, [&] {
            pbf->ReadContentTo(*file, [](const char* data, std::size_t size) {
                // This plain Error is not one of the types ReadingStoredFile rewrites, so failed
                // output keeps its own message.
                if (!WriteAll(STDOUT_FILENO, data, size))
                    throw Error(std::string("Cannot write to standard output: ") + std::strerror(errno));
            });
        });
        return kExitOk;
    }
    throw Error(QuotedName(args.Positional()[2], true) + " is not in restore point " + args.Positional()[1] + ".");
}

} // namespace vk::cli
