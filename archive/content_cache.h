#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vk {

// Unpacked contents of stored files, kept up to a number of bytes; the least recently used go
// first. A stored record is named by its restore point and position, so every restore point that
// shares a file shares its entry. Safe to use from several threads.
class TContentCache {
public:
    explicit TContentCache(std::size_t limit) : FLimit(limit) {}

    static std::uint32_t Key(std::uint16_t pointIndex, std::uint16_t fileIndex) {
        return static_cast<std::uint32_t>(pointIndex) << 16 | fileIndex;
    }
    // nullptr when not kept.
    std::shared_ptr<const std::string> Find(std::uint32_t key);
    // Content larger than the limit is not kept.
    void Insert(std::uint32_t key, std::shared_ptr<const std::string> content);
    std::size_t Bytes() const;

private:
    using Entry = std::pair<std::uint32_t, std::shared_ptr<const std::string>>;

    mutable std::mutex FMutex;
    std::size_t FLimit;
    std::size_t FBytes = 0;
    std::list<Entry> FEntries; // most recently used first
    std::unordered_map<std::uint32_t, std::list<Entry>::iterator> FByKey;
};

} // namespace vk
