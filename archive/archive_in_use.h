#pragma once

#include "archive/archive_io.h"

#include <string>

namespace vk {

// Does another holder (this process or another) keep the archive at `path` open for writing,
// so its writer's lock cannot be taken? False when nothing is there or it cannot be opened to
// look.
bool ArchiveInUse(const std::string& path, TFileSystem& fileSystem = PosixFileSystem());

} // namespace vk
