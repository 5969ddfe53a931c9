#pragma once

#include "archive/pbf.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

// Where the files of a restore run go below the target, worked out once for the whole run: each
// file's folder and name, and whether its place is its own (no other file of the run goes there,
// and the run makes no folder there), so that it may be written in any order.
class TRestorePlaces {
public:
    struct TPlace {
        int Folder = -1;       // into Folders(); -1: a name the run refuses
        std::string_view Name; // within the file's stored name
    };

    // `files` must outlive the object: the names are views into them.
    TRestorePlaces(const std::vector<TEffectiveFile>& files, bool keepPaths);

    const TPlace& Of(std::size_t file) const { return FPlaces[file]; }
    bool OwnPlace(std::size_t file) const { return FOwn[file]; }
    // The components of a folder below the target; folder 0 is the target itself.
    const std::vector<std::string>& Folder(int folder) const {
        return FFolders[static_cast<std::size_t>(folder)].Parts;
    }

private:
    struct TFolder {
        int Parent = -1;
        std::vector<std::string> Parts;
    };

    std::vector<TPlace> FPlaces;
    std::vector<bool> FOwn;
    std::vector<TFolder> FFolders;
};

} // namespace vk
