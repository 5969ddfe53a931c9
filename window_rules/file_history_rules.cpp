/*
 * Stateless decisions for viewing a file's history, each worked out from its arguments alone. A
 * file name leads through its extension to a highlighter, whose enum value in turn indexes a table
 * of names. Separately, restore points give the row to start on, and the number of selected rows
 * gives the button states.
 */
#include "window_rules/file_history_rules.h"

#include "support/paths.h"

#include <utility>

namespace vk {

namespace {

// Searched from the top with an exact comparison, so entries are lower case and carry no dot.
constexpr std::pair<const char*, THighlighter> kExtensions[] = {
    {"pas", THighlighter::pas},   {"dpr", THighlighter::pas},    {"dfm", THighlighter::pas},
    {"sql", THighlighter::sql},   {"pck", THighlighter::sql},    {"tps", THighlighter::sql},
    {"htm", THighlighter::html},  {"html", THighlighter::html},  {"shtml", THighlighter::html},
    {"cpp", THighlighter::cpp},   {"c", THighlighter::cpp},      {"h", THighlighter::cpp},
    {"java", THighlighter::java}, {"cs", THighlighter::cs},      {"bas", THighlighter::bas},
    {"js", THighlighter::js},     {"vbs", THighlighter::vbs},    {"xml", THighlighter::xml},
    {"resx", THighlighter::xml},  {"config", THighlighter::xml}, {"bdsproj", THighlighter::xml},
    {"bat", THighlighter::bat},   {"cmd", THighlighter::bat},    {"perl", THighlighter::perl},
    {"asm", THighlighter::sasm},  {"tex", THighlighter::tex},    {"ini", THighlighter::ini},
    {"css", THighlighter::css},
};

// Indexed by the enum's value without a range check, so the order must match THighlighter: None is
// 0 and gives "", sql is 2. A new enumerator needs its name at the same position here.
constexpr const char* kNames[] = {"",    "pas", "sql", "html", "cpp",  "java", "cs",  "bas", "js",
                                  "vbs", "xml", "bat", "perl", "sasm", "tex",  "ini", "css"};

} // namespace

THighlighter HighlighterForName(const std::string& relativeName) {
    const std::string extension = ExtensionPart(relativeName);
    for (const auto& [name, highlighter] : kExtensions)
        if (extension == name)
            return highlighter;
    return THighlighter::None;
}

const char* HighlighterName(THighlighter highlighter) {
    return kNames[static_cast<int>(highlighter)];
}

int FirstSelectedRow(const std::vector<int>& rowPoints, int pointIndex) {
    int selected = -1;
    for (std::size_t row = 0; row < rowPoints.size(); ++row) {
        if (rowPoints[row] == pointIndex)
            return static_cast<int>(row);
        // The first larger point fixes the candidate as the row before it, and `selected < 0`
        // stops later rows from moving it. Points {2, 5, 9} with pointIndex 6 give row 1.
        if (selected < 0 && rowPoints[row] > pointIndex && row > 0)
            selected = static_cast<int>(row) - 1;
    }
    // With no larger point the last row is taken; for an empty list, 0 - 1 yields the -1.
    return selected >= 0 ? selected : static_cast<int>(rowPoints.size()) - 1;
}

TFileViewButtons FileViewButtons(int selectedRows, bool currentFileExists) {
    // Font is not assigned below and keeps its default of true, so three selected rows leave it as
    // the one enabled button.
    TFileViewButtons b;
    b.Compare = selectedRows == 2;
    b.CompareCurrent = selectedRows == 1 && currentFileExists;
    b.ExportRTF = b.HTML = b.Print = selectedRows == 1 || selectedRows == 2;
    b.Save = selectedRows == 1;
    return b;
}

} // namespace vk
