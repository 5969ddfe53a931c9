/*
 * Keeps a list in order of last use and a map of iterators into it, changed together under one
 * mutex.
 */
#include "archive/content_cache.h"

namespace vk {

std::shared_ptr<const std::string> TContentCache::Find(std::uint32_t key) {
    std::lock_guard lock(FMutex);
    const auto found = FByKey.find(key);
    if (found == FByKey.end())
        return nullptr;
    // Moving the node leaves its iterator valid, so the map needs no update.
    FEntries.splice(FEntries.begin(), FEntries, found->second);
    return found->second->second;
}

void TContentCache::Insert(std::uint32_t key, std::shared_ptr<const std::string> content) {
    std::lock_guard lock(FMutex);
    if (content->size() > FLimit || FByKey.count(key))
        return;
    FBytes += content->size();
    FEntries.emplace_front(key, std::move(content));
    FByKey.emplace(key, FEntries.begin());
    // Stops before the new front entry, which fits the limit by itself.
    while (FBytes > FLimit) {
        FBytes -= FEntries.back().second->size();
        FByKey.erase(FEntries.back().first);
        FEntries.pop_back();
    }
}

std::size_t TContentCache::Bytes() const {
    std::lock_guard lock(FMutex);
    return FBytes;
}

} // namespace vk
