#include "archive/archive_in_use.h"

namespace vk {

bool ArchiveInUse(const std::string& path, TFileSystem& fileSystem) {
    // The probe's lock goes with its own handle; a holder's lock is never touched.
    std::unique_ptr<TFileHandle> probe = fileSystem.Open(path, TOpenMode::ReadOnly);
    return probe && !probe->TryLockExclusive();
}

} // namespace vk
