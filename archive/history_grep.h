#pragma once

#include "archive/pbf.h"
#include "support/line_search.h"
#include "support/name_pattern.h"

#include <functional>
#include <string>
#include <vector>

namespace vk {

// Where a search looks: one restore point as it stands, or every stored version of every file.
struct TGrepScope {
    static constexpr int kAllVersions = -1;
    int Point = kAllVersions;
    std::vector<TNamePattern> Names; // a file is searched when one matches; none: every file
};

// What the search found in one file: the restore point (the searched one, or with all versions
// the one that stores the version), the relative name and the matches.
struct TGrepResult {
    int Point = 0;
    std::string Name;
    const TContentMatches* Matches = nullptr;
};

struct TGrepCounts {
    int Files = 0;    // files whose name was searched for
    int Unpacked = 0; // contents unpacked and searched
};

// Searches the stored contents, reporting each file with a match in list order (with all
// versions: restore point by restore point, in storage order). A content is unpacked and searched
// once however many files or versions share it: by its MD5 digest in a hash archive, by its
// stored record otherwise.
TGrepCounts GrepArchive(TPBF& pbf, const TLineRegex& regex, const TGrepScope& scope,
                        const std::function<void(const TGrepResult&)>& report);

} // namespace vk
