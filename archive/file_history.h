#pragma once

#include "archive/pbf.h"

#include <string>
#include <vector>

namespace vk {

// One row of the file history viewer: a restore point that stores the file (new or changed).
struct TFileHistoryRow {
    int PointIndex = 0;
    TEffectiveFile File;
    std::string DateText; // "yyyy.mm.dd hh.nn.ss"
    std::string SizeText; // kilobytes with two decimals and " kb"
};

// The rows of every restore point that stores `relativeName` (exact name), oldest first.
std::vector<TFileHistoryRow> FileHistory(const TPBF& pbf, const std::string& relativeName);

// The project file of that name as it is now on disk.
std::string CurrentFilePath(const TPBF& pbf, const std::string& relativeName);
// Its whole content; throws an error with the reason when it cannot be read.
std::string ReadCurrentFile(const std::string& path);

} // namespace vk
