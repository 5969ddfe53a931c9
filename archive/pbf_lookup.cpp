// The archive's exclusions: what the backup's scan leaves out.

#include "archive/pbf.h"
#include "support/kfiles.h"
#include "support/masks.h"
#include "support/stored_text.h"

#include <algorithm>

namespace vk {

bool TPBF::IsMaskExcluded(const std::string& fileName) const {
    return std::any_of(FExcludeMasks.begin(), FExcludeMasks.end(),
                       [&](const std::string& mask) { return MatchesMask(fileName, mask); });
}

bool TPBF::IsFolderExcluded(const std::string& folder) const {
    const std::string rel = ExcludedFolderKey(RelativePath(FProjectFolder, folder));
    return std::any_of(FExcludeFolders.begin(), FExcludeFolders.end(),
                       [&](const std::string& entry) { return ExcludedFolderKey(entry) == rel; });
}

} // namespace vk
