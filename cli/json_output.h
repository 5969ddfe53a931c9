#pragma once

// The --json forms of the commands that list things: one document per command, its keys fixed
// (README, "Output for scripts"). Dates are local time as "YYYY-MM-DDThh:mm:ss", sizes bytes,
// names relative with '/'.

#include "archive/check.h"
#include "archive/history_find.h"
#include "archive/pbf.h"

#include <string>
#include <vector>

namespace vk::cli {

std::string InfoJson(const TPBF& pbf);
std::string PointsJson(const TPBF& pbf);
// The files of a restore point, as `files` lists them.
std::string FilesJson(const TPBF& pbf, const TEffectiveList& files);
std::string HistoryJson(const TPBF& pbf, const std::string& storedName);
std::string FindJson(const TPBF& pbf, const std::vector<TFoundVersion>& found);
std::string CheckJson(const std::vector<TFinding>& findings);

// Writes a document to standard output.
void PrintJson(const std::string& document);

} // namespace vk::cli
