#pragma once

#include <string>
#include <vector>

namespace vk {

// Decisions of the file history viewer that need no window.

// The highlighter of a file, by its extension compared with letter case (a.PAS gets none).
enum class THighlighter { None, pas, sql, html, cpp, java, cs, bas, js, vbs, xml, bat, perl, sasm, tex, ini, css };

THighlighter HighlighterForName(const std::string& relativeName);
// "pas", "sql", ...; empty for None.
const char* HighlighterName(THighlighter highlighter);

// The history row selected first, given the restore point of each row (ascending): the row of
// `pointIndex`, else the newest row older than it, else the last row; -1 for no rows.
int FirstSelectedRow(const std::vector<int>& rowPoints, int pointIndex);

// Which tool buttons are enabled for a number of selected rows; whether the project file exists
// is looked at once, when the viewer is shown.
struct TFileViewButtons {
    bool Compare = false;
    bool CompareCurrent = false;
    bool Font = true;
    bool ExportRTF = false;
    bool HTML = false;
    bool Print = false;
    bool Save = false;
    bool operator==(const TFileViewButtons&) const = default;
};

TFileViewButtons FileViewButtons(int selectedRows, bool currentFileExists);

} // namespace vk
