#pragma once

#include "archive/pbf.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

// Why a restore cannot create a file under its stored name; one rule for the restore and for
// the check of an archive.
enum class TRefusal : std::uint8_t {
    None,
    LeavesTarget,   // absolute, a drive, an empty, "." or ".." part: it could reach outside the target
    LongPart,       // a part longer than a Linux name may be
    FolderOfOthers, // other files of the run go into a folder of the same name
};

// The reason a user reads, as the end of a sentence naming the file ("... cannot be restored: ").
std::string RefusalText(TRefusal refusal);

// Where a stored name lands below a restore target: the folders it goes into (none without
// paths) and its file name, as views into the name.
struct TStoredPlace {
    std::vector<std::string_view> Folders;
    std::string_view Name;
};

// The one rule for where a stored name lands, for a restore run (TRestorePlaces) and for one file
// (TTargetFile): fills `place` and gives what a restore refuses in the name itself (LeavesTarget,
// LongPart), else None.
TRefusal PlaceStoredName(std::string_view storedName, bool keepPaths, TStoredPlace& place);

// Where the files of a restore run go below the target, worked out once for the whole run: each
// file's folder and name, whether the run refuses it, and whether its place is its own (no other
// file of the run goes there, and the run makes no folder there), so that it may be written in
// any order.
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
    TRefusal Refusal(std::size_t file) const { return FRefusals[file]; }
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
    std::vector<TRefusal> FRefusals;
    std::vector<TFolder> FFolders;
};

} // namespace vk
