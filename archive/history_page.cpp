/*
 * Produces a project's history as an HTML page and writes it to a file. Data from the archive is
 * first gathered into plain points, from which the page is put together as text by filling the
 * placeholders of two templates: one for the head of the page, one repeated for each described
 * point. Texts from the project are escaped before they go into a template.
 */
#include "archive/history_page.h"

#include "archive/pbf.h"
#include "support/atomicfile.h"
#include "support/daycount.h"
#include "support/html_escape.h"
#include "support/replace_all.h"

#include <algorithm>
#include <cstdio>

namespace vk {

// The page declares UTF-8, the bytes it holds.
const char* const kHistoryHeaderTemplate =
    R"(<html><head><title>[Title]</title>)"
    R"(<meta http-equiv="Content-Type" content="text/html; charset=UTF-8"></head>)"
    R"(<body bgcolor="#ffffff" leftmargin=5 topmargin=5 rightmargin=5 bottommargin=5>)"
    R"(<div>&nbsp; <font size=4 color="#037ee2" face="Arial"><b><i>[ProjectName]</i></b></font></div>)"
    R"(<hr noshade size=1 color="#808080"><div><br><i>[ProjectDesc]</i><br><br></div>)";

// Filling [Version] leaves [VersionDesc] alone, because the closing bracket is part of the text
// searched for.
const char* const kHistoryPointTemplate =
    R"(<div><br></div><div>)"
    R"(<table width="100%" border=1 cellpadding=2 bordercolor="#808080" cellspacing=0 bgcolor="#ffffff">)"
    R"(<tr valign=top><td bgcolor="#f4f4f4"><div><font size=2 color="#000000" face="Arial"><b>[Version]</b>)"
    R"(</div></td></tr><tr valign=top><td><div>)"
    R"(<table width="100%" border=0 cellpadding=2 bordercolor="#c0c0c0" cellspacing=0 bgcolor="#ffffff">)"
    R"(<tr valign=top><td width=30></td><td width=*>)"
    R"(<font size=2 color="#000000" face="MS Sans Serif">[VersionDesc]</font></td></tr></table></div></td>)"
    R"(</tr></table></div>)";

namespace {

// CR LF, a lone CR and a lone LF each become one "<br>".
std::string LineBreaksAsBr(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Steps onto the LF of a CR LF pair, so that the pair gives one break: "a\r\nb" becomes
        // "a<br>b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        out += text[i] == '\r' || text[i] == '\n' ? std::string("<br>") : std::string(1, text[i]);
    }
    return out;
}

} // namespace

std::string HistoryVersionTitle(const TVersion& version, double date) {
    const TDateParts d = DecodeDayCount(date);
    char day[32];
    std::snprintf(day, sizeof day, "%04d.%02d.%02d", d.Year, d.Month, d.Day);
    return "Version " + std::to_string(version.Major) + "." + std::to_string(version.Minor) + "." +
           std::to_string(version.Release) + "." + std::to_string(version.Build) + " (" + day + ")";
}

std::string HistoryPage(const std::string& projectName, const std::string& description,
                        const std::vector<THistoryPoint>& points) {
    const std::string name = EscapeHtml(projectName);
    std::string header = ReplaceAll(kHistoryHeaderTemplate, "[Title]", name + " project history");
    header = ReplaceAll(header, "[ProjectName]", name);
    header = ReplaceAll(header, "[ProjectDesc]", EscapeHtml(description));
    std::string page = header + "\r\n";
    // Goes backwards, so the last restore point comes first on the page. Points without a
    // description get no block, and if none has one the page is just its head and the closing
    // tags.
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        if (it->Description.empty())
            continue;
        std::string block =
            ReplaceAll(kHistoryPointTemplate, "[Version]", EscapeHtml(HistoryVersionTitle(it->Version, it->Date)));
        // Escaping has to come before the line breaks are replaced, or the inserted <br> tags
        // would themselves be escaped and show as text.
        block = ReplaceAll(block, "[VersionDesc]", LineBreaksAsBr(EscapeHtml(it->Description)));
        page += block + "\r\n";
    }
    // Closes the body and html elements that the header template leaves open.
    return page + "</body></html>";
}

std::string HistoryPage(const TPBF& pbf) {
    std::vector<THistoryPoint> points;
    for (int i = 0; i < pbf.PointCount(); ++i)
        points.push_back({pbf.PointVersion(i), pbf.PointDate(i), pbf.PointDescription(i)});
    return HistoryPage(pbf.ProjectName(), pbf.Properties().Description, points);
}

std::string HistoryFileName(const std::string& projectName) {
    // A slash in the project name would make the proposal a path into another folder.
    std::string name = projectName;
    // A project named "a/b" gives "a_b.htm".
    std::replace(name.begin(), name.end(), '/', '_');
    return name + ".htm";
}

std::string HistoryFileName(const TPBF& pbf) {
    return HistoryFileName(pbf.ProjectName());
}

void ExportHistory(const TPBF& pbf, const std::string& fileName) {
    // The whole page is built before the write begins, so a failure while reading the archive
    // leaves an existing file as it was.
    WriteFileAtomically(fileName, HistoryPage(pbf));
}

} // namespace vk
