#pragma once

namespace vk {

// Sets the process's heap up for long file lists built and used on several threads: one arena
// for every thread, blocks below 32 MiB taken from it instead of mapped one by one, freed memory
// kept for reuse, and its first 30 MiB backed by huge pages where the kernel grants them
// (transparent huge pages in "madvise" mode). On a virtual machine a fault per 4 KiB page can
// cost more than the work done on the page. Called first thing in main().
void TuneHeap();

} // namespace vk
