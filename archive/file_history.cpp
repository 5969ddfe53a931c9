/*
 * Collects the stored versions of one project file across the restore points, with texts ready for
 * display, and reads the file's present content from disk for comparison with them.
 */
#include "archive/file_history.h"

#include "support/daycount.h"
#include "support/errors.h"
#include "support/fd.h"
#include "support/size_text.h"
#include "support/stored_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vk {

namespace {

std::string HistoryDate(double value) {
    const TDateParts p = DecodeDayCount(value);
    char text[32];
    std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d.%02d.%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
    return text;
}

} // namespace

std::vector<TFileHistoryRow> FileHistory(const TPBF& pbf, const std::string& relativeName) {
    std::vector<TFileHistoryRow> rows;
    // Points are visited in index order, which puts the oldest first. A point where the lookup
    // finds nothing gives no row.
    for (int point = 0; point < pbf.PointCount(); ++point)
        if (auto file = pbf.FindStoredFile(point, relativeName))
            rows.push_back({point, *file, HistoryDate(file->FileDate), FormatKb(file->Size) + " kb"});
    return rows;
}

std::string CurrentFilePath(const TPBF& pbf, const std::string& relativeName) {
    return pbf.ProjectFolder() + ToNativeName(relativeName);
}

std::string ReadCurrentFile(const std::string& path) {
    UniqueFd fd(OpenForReading(path));
    if (!fd)
        throw Error("Cannot read \"" + path + "\": " + std::strerror(errno));
    std::string data;
    char buffer[65536];
    // Reads until a call returns 0, the end of the file. The negative case must be handled before
    // the append, where the cast would turn it into a huge length.
    for (ssize_t n; (n = ReadSome(fd.get(), buffer, sizeof buffer)) != 0;) {
        if (n < 0)
            throw Error("Cannot read \"" + path + "\": " + std::strerror(errno));
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

} // namespace vk
