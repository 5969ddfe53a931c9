#pragma once

#include "archive/overwrite.h"

namespace vk {

// How a restore run writes its files.
struct TRestoreOptions {
    // Below their stored folders; otherwise every file goes straight into the target.
    bool KeepPaths = true;
    // What happens to every file that exists at the target (SkipAll, OverwriteAll, OnlyNewer);
    // None asks about each through the run's question.
    TOverwriteChoice Overwrite = TOverwriteChoice::None;
};

} // namespace vk
