/*
 * Turns the stored names of a restore run into numbered folders and file names, then finds the
 * files that meet at one place or sit where a folder is needed. Each accepted name is split, its
 * folders are looked up or added in a table, and its folder number and name are hashed. Sorting
 * those hashes brings possible clashes together, and the real keys then settle them. The results
 * are vectors indexed like the input files, with names kept as views into that input.
 */
#include "archive/restore_places.h"

#include "archive/restore_file.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace vk {

namespace {

using TPlaceKey = std::pair<int, std::string_view>; // folder, name

struct TPlaceHash {
    // Folder 0 adds nothing to the mix, so a file directly in the target hashes as its name alone.
    // Different places may share a hash, so users of it must still compare the keys.
    std::size_t operator()(const TPlaceKey& place) const {
        return std::hash<std::string_view>{}(place.second) ^
               (static_cast<std::size_t>(place.first) * 0x9E3779B97F4A7C15u);
    }
};

// A place's hash beside the file going there: sorted by hash, files meeting at one place lie
// together without a table of every name.
struct THashedPlace {
    std::size_t Hash;
    std::uint32_t File;
    bool operator<(const THashedPlace& other) const { return Hash < other.Hash; }
};

} // namespace

TRefusal PlaceStoredName(std::string_view storedName, bool keepPaths, TStoredPlace& place) {
    // The parts are collected in the caller's own vector, so a loop that reuses one place also
    // reuses its memory. After LeavesTarget the place's name is not updated and must not be read.
    std::vector<std::string_view>& parts = place.Folders;
    if (!SafeNameParts(storedName, parts))
        return TRefusal::LeavesTarget;
    place.Name = parts.back();
    parts.pop_back();
    // Dropping the folders before the length check means that an overlong folder refuses the file
    // only when paths are kept.
    if (!keepPaths)
        parts.clear();
    const auto isLong = [](std::string_view part) { return part.size() > NAME_MAX; };
    if (isLong(place.Name) || std::any_of(parts.begin(), parts.end(), isLong))
        return TRefusal::LongPart;
    return TRefusal::None;
}

std::string RefusalText(TRefusal refusal) {
    switch (refusal) {
    case TRefusal::None:
        break;
    case TRefusal::LeavesTarget:
        return "the name would leave the target folder.";
    case TRefusal::LongPart:
        return "a part of the name is longer than " + std::to_string(NAME_MAX) + " bytes.";
    case TRefusal::FolderOfOthers:
        return "other files of the restore point go into a folder of that name.";
    }
    return {};
}

TRestorePlaces::TRestorePlaces(const std::vector<TEffectiveFile>& files, bool keepPaths)
    : FPlaces(files.size()), FOwn(files.size(), false), FRefusals(files.size(), TRefusal::None), FFolders(1) {
    // (parent, component) -> folder, and the last stored folder text met: neighbours mostly
    // share a folder, and then it is not split and looked up again.
    std::unordered_map<TPlaceKey, int, TPlaceHash> children;
    // Walks down from the target, adding a folder for each unknown step. With an empty table, the
    // components src and forms become folders 1 (parent 0) and 2 (parent 1); src and lib
    // afterwards reuse 1 and add 3.
    const auto folderOf = [&](const std::vector<std::string_view>& components) {
        int folder = 0;
        for (const std::string_view component : components) {
            // The current table size is the number a new folder will get, so the push below must
            // follow every successful insertion.
            const auto [at, added] = children.try_emplace({folder, component}, static_cast<int>(FFolders.size()));
            if (added) {
                std::vector<std::string> path = FFolders[static_cast<std::size_t>(folder)].Parts;
                path.emplace_back(component);
                FFolders.push_back({folder, std::move(path)});
            }
            folder = at->second;
        }
        return folder;
    };
    std::string_view lastStoredFolder;
    int lastFolder = 0;
    std::vector<THashedPlace> hashed;
    hashed.reserve(files.size());
    TStoredPlace stored;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string_view name = files[i].Name;
        FRefusals[i] = PlaceStoredName(name, keepPaths, stored);
        if (FRefusals[i] != TRefusal::None)
            continue;
        TPlace& place = FPlaces[i];
        place.Name = stored.Name;
        place.Folder = 0;
        if (!stored.Folders.empty()) {
            // The folder text keeps its final separator, so it is never empty here and the first
            // such file always goes through the lookup.
            const std::string_view storedFolder = name.substr(0, name.size() - place.Name.size());
            if (storedFolder != lastStoredFolder) {
                lastFolder = folderOf(stored.Folders);
                lastStoredFolder = storedFolder;
            }
            place.Folder = lastFolder;
        }
        FOwn[i] = true;
        // Only accepted files are hashed, so a refused name cannot cost another file its own
        // place.
        hashed.push_back({TPlaceHash{}({place.Folder, place.Name}), static_cast<std::uint32_t>(i)});
    }
    std::sort(hashed.begin(), hashed.end());
    const auto keyOf = [this](std::uint32_t file) { return TPlaceKey{FPlaces[file].Folder, FPlaces[file].Name}; };
    for (std::size_t from = 0; from < hashed.size();) {
        std::size_t to = from + 1;
        while (to < hashed.size() && hashed[to].Hash == hashed[from].Hash)
            ++to;
        // Within a run of equal hashes each pair is compared by folder and name. Three files at
        // one place all lose the mark, while a mere hash collision changes nothing.
        for (std::size_t a = from; a < to; ++a)
            for (std::size_t b = a + 1; b < to; ++b)
                if (keyOf(hashed[a].File) == keyOf(hashed[b].File))
                    FOwn[hashed[a].File] = FOwn[hashed[b].File] = false;
        from = to;
    }
    // A file where the run also makes a folder (only a damaged archive holds such names) is
    // refused: whichever came first would make the other fail, and the folder may hold many.
    std::vector<std::uint32_t> refused;
    for (std::size_t f = 1; f < FFolders.size(); ++f) {
        const TPlaceKey folder{FFolders[f].Parent, FFolders[f].Parts.back()};
        // The file number 0 is only a filler, as the ordering looks at the hash alone.
        const auto [first, last] =
            std::equal_range(hashed.begin(), hashed.end(), THashedPlace{TPlaceHash{}(folder), 0});
        for (auto file = first; file != last; ++file)
            if (keyOf(file->File) == folder)
                refused.push_back(file->File);
    }
    // Several files at the folder's place are all refused, while the files inside the folder keep
    // theirs.
    for (const std::uint32_t file : refused) {
        FRefusals[file] = TRefusal::FolderOfOthers;
        FPlaces[file].Folder = -1;
        FOwn[file] = false;
    }
}

} // namespace vk
