// Lookups on the archive's effective list and exclusions: what the backup's scan compares with.

#include "archive/pbf.h"
#include "support/masks.h"
#include "support/paths.h"
#include "support/stored_text.h"

#include <algorithm>

namespace vk {

// Names are unique in an effective list, so the first entry with the name is the only candidate.
const TEffectiveFile* TPBF::FindByDigest(const std::string& name, const TMD5Digest& digest) const {
    const auto found = FEffectiveIndex.find(name);
    if (found == FEffectiveIndex.end())
        return nullptr;
    const TEffectiveFile& file = FEffectiveFiles[found->second];
    return DigestsEqual(file.Digest, digest) ? &file : nullptr;
}

const TEffectiveFile* TPBF::FindByDateSize(const std::string& name, std::int64_t size, double fileDate) const {
    const auto found = FEffectiveIndex.find(name);
    if (found == FEffectiveIndex.end())
        return nullptr;
    const TEffectiveFile& file = FEffectiveFiles[found->second];
    return file.Size == size && file.FileDate == fileDate ? &file : nullptr;
}

bool TPBF::IsMaskExcluded(const std::string& fileName) const {
    return std::any_of(FProperties.ExcludeMasks.begin(), FProperties.ExcludeMasks.end(),
                       [&](const std::string& mask) { return MatchesMask(fileName, mask); });
}

bool TPBF::IsFolderExcluded(const std::string& folder) const {
    const std::string rel = ExcludedFolderKey(RelativePath(FProperties.ProjectFolder, folder));
    return std::any_of(FProperties.ExcludeFolders.begin(), FProperties.ExcludeFolders.end(),
                       [&](const std::string& entry) { return ExcludedFolderKey(entry) == rel; });
}

} // namespace vk
