/*
 * Deletes the newest restore point, refusing an archive that has none.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "support/errors.h"

#include <cstdio>

namespace vk::cli {

int RunDeleteLast(const TArgs& args) {
    auto pbf = OpenArchive(args.Positional()[0], TAccess::Write);
    if (pbf->PointCount() == 0)
        throw Error("There is no restore point to delete: the archive has none.");
    pbf->DeleteLastPoint();
    // The count after deletion is also the deleted point's number: from three points, number 2
    // goes and 2 stay.
    std::printf("Deleted restore point %d; %d left.\n", pbf->PointCount(), pbf->PointCount());
    return 0;
}

} // namespace vk::cli
