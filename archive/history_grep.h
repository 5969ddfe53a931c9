#pragma once

#include "archive/pbf.h"
#include "support/line_search.h"
#include "support/name_pattern.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

// Where a search looks: one restore point as it stands, or every stored version of every file.
struct TGrepScope {
    static constexpr int kAllVersions = -1;
    int Point = kAllVersions;
    std::vector<TNamePattern> Names; // a file is searched when one matches; none: every file
};

// One thing the search found: a matched line of a file, or that a binary file matches. Point is
// the searched restore point, or with all versions the one that stores the version.
struct TGrepHit {
    int Point = 0;
    std::string_view Name; // relative
    bool Binary = false;   // the file holds a zero byte and some line matched; no line is given
    int Line = 0;          // from 1
    std::string_view Text; // without its line break
};

struct TGrepCounts {
    int Files = 0;    // files whose name was searched for
    int Unpacked = 0; // contents unpacked and searched
};

// Searches the stored contents and reports what it finds as it goes: file by file in list order
// (with all versions: restore point by restore point, in storage order), each file's lines in
// order. A content is unpacked and searched once however many files or versions share it (by its
// MD5 digest in a hash archive, by its stored record otherwise), so long as its matched lines fit
// in keptBytes, kept for the files still to come; a content whose lines do not is searched again.
inline constexpr std::size_t kGrepKeptBytes = 8 << 20;
TGrepCounts GrepArchive(TPBF& pbf, const TLineRegex& regex, const TGrepScope& scope,
                        const std::function<void(const TGrepHit&)>& report, std::size_t keptBytes = kGrepKeptBytes);

} // namespace vk
