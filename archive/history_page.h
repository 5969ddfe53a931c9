#pragma once

#include "archive/pbf_format.h"

#include <string>
#include <vector>

namespace vk {

class TPBF;

// The project's version history as one HTML page: a header with the project's name and
// description, then one box per restore point that has a description, newest first. The page
// is the two templates below filled in with HTML-escaped texts; the line breaks of a restore
// point's description become "<br>", those of the project's description stay as they are.

// Placeholders [Title], [ProjectName], [ProjectDesc], filled in this order.
extern const char* const kHistoryHeaderTemplate;
// Placeholders [Version], [VersionDesc], filled in this order.
extern const char* const kHistoryPointTemplate;

struct THistoryPoint {
    TVersion Version;
    double Date = 0; // day-count date
    std::string Description;
};

// The page for the restore points in archive order (oldest first).
std::string HistoryPage(const std::string& projectName, const std::string& description,
                        const std::vector<THistoryPoint>& points);
std::string HistoryPage(const TPBF& pbf);
// "Version 1.2.3.45 (2005.03.07)".
std::string HistoryVersionTitle(const TVersion& version, double date);
// The file name the save dialog proposes: the project name (a slash made '_') and ".htm".
std::string HistoryFileName(const std::string& projectName);
std::string HistoryFileName(const TPBF& pbf);
// Replaces the file atomically; throws vk::Error on failure.
void ExportHistory(const TPBF& pbf, const std::string& fileName);

} // namespace vk
