#pragma once

// The first half of a backup: the walk of the project folder, every file checked on the workers
// while the walk goes on, and each compared, in scan order, with the effective list of the newest
// restore point. It reads the archive only through its lookups; the block writer
// (archive/block_writer.h) stores what it found.

#include "archive/backup_report.h"
#include "archive/folder_scan.h"
#include "archive/pbf.h"
#include "support/listtext.h"
#include "support/workpool.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

// A file the running backup must store.
struct TFileToBackup {
    std::string Name;
    double FileDate = 0;
    std::uint8_t Attributes = 0;
    std::int32_t Size = 0;
    TMD5Digest Digest{};
};

struct TBackupScan {
    std::vector<TFileToBackup> FilesToBackup;
    std::vector<TScanEntry> Sources; // where each file to store is read from
    std::vector<TFileReference> References;
    std::vector<TLeftOutFile> Unreadable;
    std::vector<TSkippedFile> Skipped;
    int Found = 0; // files the new restore point holds, stored or referenced
};

// `newest`: the effective list of the archive's newest restore point, which unchanged files are
// found in. Tasks that `pool` still runs hold no reference into the result.
TBackupScan ScanForBackup(const TPBF& pbf, const TEffectiveList& newest, TWorkPool& pool, bool quiet);

} // namespace vk
