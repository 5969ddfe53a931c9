#pragma once

#include "archive/pbf.h"
#include "support/name_pattern.h"

#include <string>
#include <vector>

namespace vk {

// One line of a file's history: a version stored in a restore point (new or changed there), or
// the first restore point that no longer has the file.
struct TFoundVersion {
    std::string Name; // relative name, as stored
    int Point = 0;
    bool Deleted = false;
    TEffectiveFile File; // the stored record (date, size, digest); not filled when Deleted
};

// Every stored version of every file whose relative name matches, across all restore points:
// grouped by file in the order the files first appear, each file's lines in restore point order,
// a deletion after the last version before it. Reads only the block headers kept in memory, the
// references of each block from the first match on, and the entries of the matching records.
std::vector<TFoundVersion> FindVersions(const TPBF& pbf, const TNamePattern& pattern);

// The matching files of one restore point as they stand there, in its list order; Point is the
// restore point that stores each file's version.
std::vector<TFoundVersion> FindInPoint(const TPBF& pbf, int pointIndex, const TNamePattern& pattern);

} // namespace vk
