#include "archive/restore_places.h"

#include "archive/restore_file.h"

#include <functional>
#include <unordered_map>

namespace vk {

namespace {

struct TPlaceHash {
    std::size_t operator()(const std::pair<int, std::string_view>& place) const {
        return std::hash<std::string_view>{}(place.second) ^
               (static_cast<std::size_t>(place.first) * 0x9E3779B97F4A7C15u);
    }
};

} // namespace

TRestorePlaces::TRestorePlaces(const std::vector<TEffectiveFile>& files, bool keepPaths)
    : FPlaces(files.size()), FOwn(files.size(), false), FFolders(1) {
    // Place -> the first file going there; stored folder text -> folder. Neighbours mostly share a
    // folder, and then its text is found without splitting it again.
    std::unordered_map<std::pair<int, std::string_view>, std::size_t, TPlaceHash> first;
    first.reserve(files.size());
    std::unordered_map<std::string_view, int> byStoredFolder;
    // (parent, component) -> folder
    std::unordered_map<std::pair<int, std::string_view>, int, TPlaceHash> children;
    const auto folderOf = [&](const std::vector<std::string_view>& components) {
        int folder = 0;
        for (const std::string_view component : components) {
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
    std::vector<std::string_view> parts;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string_view name = files[i].Name;
        if (!SafeNameParts(name, parts))
            continue;
        TPlace& place = FPlaces[i];
        place.Name = parts.back();
        place.Folder = 0;
        if (keepPaths && parts.size() > 1) {
            const std::string_view storedFolder = name.substr(0, name.size() - place.Name.size());
            const auto [at, added] = byStoredFolder.try_emplace(storedFolder, 0);
            if (added) {
                parts.pop_back();
                at->second = folderOf(parts);
            }
            place.Folder = at->second;
        }
        const auto [at, added] = first.try_emplace({place.Folder, place.Name}, i);
        FOwn[i] = added;
        FOwn[at->second] = FOwn[at->second] && added;
    }
    // A file where the run also makes a folder (only a damaged archive holds such names): which
    // comes first would depend on the order of writing, so no place is anyone's own.
    for (std::size_t f = 1; f < FFolders.size(); ++f)
        if (first.count({FFolders[f].Parent, FFolders[f].Parts.back()}) > 0)
            FOwn.assign(files.size(), false);
}

} // namespace vk
