/*
 * Builds the history of the files whose names match a pattern, either across all restore points or
 * as one restore point stands. The full history takes two passes. The first collects the matching
 * stored records and gives each distinct name a number. The second goes through the restore points
 * and compares the files present in each with those of the one before, which is how a deletion
 * shows. The passes share tables indexed by file number or by record position, so the order of the
 * records must not change between them.
 */
#include "archive/history_find.h"

#include <algorithm>
#include <unordered_map>

namespace vk {

namespace {

constexpr int kNoFile = -1;

// The matching stored records: per restore point and stored file, the number of the file (by
// name, in order of first appearance) or kNoFile.
struct TMatches {
    // Indexed by restore point and then by position in its stored list, the same pair a
    // TFileReference holds, so two lookups turn a reference into a file number.
    std::vector<std::vector<int>> FileOf;
    std::vector<std::string> Names;
    std::vector<TFileReference> Records;
    // Runs parallel to Records: the file number of the record at the same position.
    std::vector<int> RecordFile;
    int FirstPoint = -1; // the first restore point that stores a match
};

TMatches MatchStoredFiles(const TPBF& pbf, const TNamePattern& pattern) {
    TMatches m;
    m.FileOf.resize(static_cast<std::size_t>(pbf.PointCount()));
    std::unordered_map<std::string, int> byName;
    for (int p = 0; p < pbf.PointCount(); ++p) {
        const TPoint& point = pbf.Point(p);
        // A list longer than the count is damage the reader of the records reports; ignore its tail.
        const std::size_t stored = std::min<std::size_t>(point.FileList.size(), point.NewCount);
        std::vector<int>& fileOf = m.FileOf[static_cast<std::size_t>(p)];
        fileOf.assign(stored, kNoFile);
        for (std::size_t i = 0; i < stored; ++i) {
            if (!pattern.MatchesKey(TNamePattern::Key(point.FileList[i])))
                continue;
            auto [it, added] = byName.try_emplace(point.FileList[i], static_cast<int>(m.Names.size()));
            if (added)
                m.Names.push_back(point.FileList[i]);
            fileOf[i] = it->second;
            m.Records.push_back({static_cast<std::uint16_t>(p), static_cast<std::uint16_t>(i)});
            m.RecordFile.push_back(it->second);
            if (m.FirstPoint < 0)
                m.FirstPoint = p;
        }
    }
    return m;
}

} // namespace

std::vector<TFoundVersion> FindVersions(const TPBF& pbf, const TNamePattern& pattern) {
    const TMatches m = MatchStoredFiles(pbf, pattern);
    const std::vector<TEffectiveFile> records = pbf.ResolveReferences(m.Records);

    std::vector<std::vector<TFoundVersion>> byFile(m.Names.size());
    std::size_t next = 0;                        // next record, in restore point order
    std::vector<int> alive;                      // matching files of the previous restore point
    std::vector<int> seenAt(m.Names.size(), -1); // last restore point that had the file
    // Relies on being called for rising restore points, since next only moves forward and alive
    // describes the previous call. For a file stored in point 0, referenced in point 1 and absent
    // from point 2, seenAt is still 1 at point 2, so a deleted line is added there. The file is
    // then no longer in alive, so point 3 adds no second one.
    const auto point = [&](int p, const std::vector<TFileReference>& refs) {
        std::vector<int> present;
        for (; next < records.size() && m.Records[next].PointIndex == p; ++next) {
            const int file = m.RecordFile[next];
            TFoundVersion version;
            version.Name = m.Names[static_cast<std::size_t>(file)];
            version.Point = p;
            version.File = records[next];
            byFile[static_cast<std::size_t>(file)].push_back(std::move(version));
            present.push_back(file);
        }
        for (const TFileReference& ref : refs) {
            const std::vector<int>& fileOf = m.FileOf[ref.PointIndex];
            // A row ends at the stored count, so the index is checked before it is used.
            if (ref.FileIndex < fileOf.size() && fileOf[ref.FileIndex] != kNoFile)
                present.push_back(fileOf[ref.FileIndex]);
        }
        for (const int file : present)
            seenAt[static_cast<std::size_t>(file)] = p;
        for (const int file : alive)
            if (seenAt[static_cast<std::size_t>(file)] != p) {
                TFoundVersion gone;
                gone.Name = m.Names[static_cast<std::size_t>(file)];
                gone.Point = p;
                gone.Deleted = true;
                byFile[static_cast<std::size_t>(file)].push_back(std::move(gone));
            }
        alive = std::move(present);
    };
    // Without a match byFile has no rows either, and the result is empty.
    if (m.FirstPoint >= 0)
        pbf.ForEachPointReferences(m.FirstPoint, pbf.PointCount() - 1, point);

    std::vector<TFoundVersion> found;
    for (auto& lines : byFile)
        for (auto& line : lines)
            found.push_back(std::move(line));
    return found;
}

std::vector<TFoundVersion> FindInPoint(const TPBF& pbf, int pointIndex, const TNamePattern& pattern) {
    std::vector<TFoundVersion> found;
    for (const TEffectiveFile& file : pbf.EffectiveList(pointIndex, true))
        if (pattern.Matches(file.Name)) {
            TFoundVersion version;
            version.Name = file.Name;
            // Not pointIndex: a file looked up in point 5 but last stored in point 2 gets 2.
            version.Point = file.PointIndex;
            version.File = file;
            found.push_back(std::move(version));
        }
    return found;
}

} // namespace vk
