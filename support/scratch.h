#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

namespace vk {

// Memory kept from one piece of work to the next: grown when too small and never zero-filled, so
// a long run of small pieces costs neither allocations nor fresh pages.
class TScratch {
public:
    char* Reserve(std::size_t size) {
        if (size > FCapacity) {
            FCapacity = std::max(size, FCapacity * 2);
            FBytes = std::make_unique_for_overwrite<char[]>(FCapacity);
        }
        return FBytes.get();
    }

private:
    std::unique_ptr<char[]> FBytes;
    std::size_t FCapacity = 0;
};

} // namespace vk
