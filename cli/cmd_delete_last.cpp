#include "cli/cli_common.h"
#include "cli/commands.h"

#include <cstdio>

namespace vk::cli {

int RunDeleteLast(const std::vector<std::string>& words) {
    const TArgs args(words, {}, {});
    args.ExpectPositional(1, 1);
    auto pbf = OpenArchive(args.Positional()[0], TAccess::Write);
    if (pbf->PointCount() == 0) {
        std::printf("The archive has no restore points.\n");
        return 0;
    }
    pbf->DeleteLastPoint();
    std::printf("Deleted restore point %d; %d left.\n", pbf->PointCount(), pbf->PointCount());
    return 0;
}

} // namespace vk::cli
