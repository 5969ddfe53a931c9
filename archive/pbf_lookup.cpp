// The archive's exclusions: what the backup's scan leaves out.

#include "archive/pbf.h"
#include "support/masks.h"
#include "support/paths.h"
#include "support/stored_text.h"

#include <algorithm>

namespace vk {

// One matching mask is enough; an empty list excludes nothing.
bool TPBF::IsMaskExcluded(const std::string& fileName) const {
    return std::any_of(FProperties.ExcludeMasks.begin(), FProperties.ExcludeMasks.end(),
                       [&](const std::string& mask) { return MatchesMask(fileName, mask); });
}

// Tests this folder alone by equality: a subfolder of an excluded folder does not match through
// its parent.
bool TPBF::IsFolderExcluded(const std::string& folder) const {
    // Both sides pass through ExcludedFolderKey, so they are compared in the same form.
    const std::string rel = ExcludedFolderKey(RelativePath(FProperties.ProjectFolder, folder));
    return std::any_of(FProperties.ExcludeFolders.begin(), FProperties.ExcludeFolders.end(),
                       [&](const std::string& entry) { return ExcludedFolderKey(entry) == rel; });
}

} // namespace vk
