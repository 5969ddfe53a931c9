#include "archive/effective_list.h"

#include <algorithm>
#include <functional>

namespace vk {

TEffectiveList::TEffectiveList(int point, std::vector<TEffectiveFile> files) : FPoint(point), FFiles(std::move(files)) {
    FByName.reserve(FFiles.size());
    for (std::size_t k = 0; k < FFiles.size(); ++k)
        FByName.emplace_back(std::hash<std::string_view>{}(FFiles[k].Name), k);
    std::sort(FByName.begin(), FByName.end());
}

// Names are unique in an effective list; where a damaged one repeats a name, the first entry is
// the one found (equal hashes stay in list order).
const TEffectiveFile* TEffectiveList::Find(std::string_view name) const {
    const std::size_t hash = std::hash<std::string_view>{}(name);
    auto at = std::lower_bound(FByName.begin(), FByName.end(), std::pair<std::size_t, std::size_t>(hash, 0));
    for (; at != FByName.end() && at->first == hash; ++at)
        if (FFiles[at->second].Name == name)
            return &FFiles[at->second];
    return nullptr;
}

const TEffectiveFile* TEffectiveList::FindByDigest(std::string_view name, const TMD5Digest& digest) const {
    const TEffectiveFile* file = Find(name);
    return file && DigestsEqual(file->Digest, digest) ? file : nullptr;
}

const TEffectiveFile* TEffectiveList::FindByDateSize(std::string_view name, std::int64_t size, double fileDate) const {
    const TEffectiveFile* file = Find(name);
    return file && file->Size == size && file->FileDate == fileDate ? file : nullptr;
}

} // namespace vk
