#pragma once

#include "support/listtext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

// A file a backup left out: it could not be read, or its name cannot be stored.
struct TLeftOutFile {
    std::string Name; // as the archive would name it, with '\'
    // Below the project folder as the file system names it, with '/': a name the format cannot
    // hold may itself hold a '\', which only this tells apart.
    std::string Path;
    std::string Reason; // the system's or the format's reason; empty where none is known
};

// A FIFO, socket or device: never opened, and no error.
struct TSkippedFile {
    std::string Path; // as TLeftOutFile::Path
    std::string Kind; // "FIFO", "socket" or "device"
};

// Whether a backup wrote a restore point. The numbers are the documented results.
enum class TBackupResult : std::uint8_t { Written = 0, NothingNew = 3 };

// What a backup did: its result, what it left out or skipped, and what it stored.
struct TBackupReport {
    TBackupResult Result = TBackupResult::NothingNew;
    std::vector<TLeftOutFile> Unreadable;
    std::vector<TSkippedFile> Skipped;
    TStringList StoredFiles;
};

} // namespace vk
