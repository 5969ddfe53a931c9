#pragma once

#include "archive/pbf_format.h"
#include "support/md5.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vk {

// A file as it stands in a restore point.
struct TEffectiveFile : TFileEntry {
    std::string Name;
    std::uint16_t PointIndex = 0; // restore point whose block stores the record
    std::uint16_t FileIndex = 0;  // position among that block's stored files
};

// Every file as it stands in one restore point (TPBF::EffectiveList): a file stored in the point
// itself, or one an older point stores, in the point's order, with an index by name. A plain value:
// it does not change once made and does not refer to the archive.
class TEffectiveList {
public:
    TEffectiveList() = default;
    TEffectiveList(int point, std::vector<TEffectiveFile> files);

    // The restore point it shows; -1 for an empty list of no point.
    int Point() const { return FPoint; }
    const std::vector<TEffectiveFile>& Files() const { return FFiles; }
    std::size_t size() const { return FFiles.size(); }
    bool empty() const { return FFiles.empty(); }
    const TEffectiveFile& operator[](std::size_t index) const { return FFiles[index]; }
    std::vector<TEffectiveFile>::const_iterator begin() const { return FFiles.begin(); }
    std::vector<TEffectiveFile>::const_iterator end() const { return FFiles.end(); }

    // The entry with the stored name, or null.
    const TEffectiveFile* Find(std::string_view name) const;
    // The entry for a scanned file, when the file is unchanged.
    const TEffectiveFile* FindByDigest(std::string_view name, const TMD5Digest& digest) const;
    const TEffectiveFile* FindByDateSize(std::string_view name, std::int64_t size, double fileDate) const;

private:
    int FPoint = -1;
    std::vector<TEffectiveFile> FFiles;
    // (hash of the name, position) sorted: positions, not views, so a copy needs no new index.
    std::vector<std::pair<std::size_t, std::size_t>> FByName;
};

} // namespace vk
