#include "support/heap_tuning.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>

namespace vk {

namespace {

constexpr std::size_t kHugePage = 2u << 20;
constexpr int kMapFrom = 32 << 20; // the largest fixed threshold glibc takes
constexpr std::size_t kHugeHeap = 30u << 20;

} // namespace

void TuneHeap() {
    ::mallopt(M_ARENA_MAX, 1);
    ::mallopt(M_MMAP_THRESHOLD, kMapFrom);
    ::mallopt(M_TRIM_THRESHOLD, 2 * kMapFrom);
    ::mallopt(M_TOP_PAD, static_cast<int>(kHugePage));
    // The heap grows once and the block goes straight back to malloc, kept as free memory: its
    // pages become resident only as they are used, a huge page at a time.
    void* block = std::malloc(kHugeHeap);
    if (!block)
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t from = (at + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = (at + kHugeHeap) & ~(kHugePage - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    std::free(block);
}

} // namespace vk
