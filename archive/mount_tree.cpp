/*
 * Turns a flat list of stored names into nodes addressed by index, with each joined path mapped to
 * its node so that a lookup needs no walk.
 */
#include "archive/mount_tree.h"

#include "archive/restore_file.h"
#include "support/errors.h"

namespace vk {

TMountTree::TMountTree(std::vector<TEffectiveFile> files) : FFiles(std::move(files)) {
    FNodes.push_back({"", true, {}, -1});
    FByPath.emplace("", kRoot);
    for (std::size_t k = 0; k < FFiles.size(); ++k) {
        bool placed = false;
        try {
            // A name that is refused throws here; catching it per file costs that one file, not
            // the whole tree.
            placed = Place(SafeNameComponents(FFiles[k].Name), static_cast<int>(k));
        } catch (const Error&) {
        }
        if (!placed)
            ++FLeftOut;
    }
}

bool TMountTree::Place(const std::vector<std::string>& parts, int file) {
    int parent = kRoot;
    std::string path;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        path += (i ? "/" : "") + parts[i];
        const auto found = FByPath.find(path);
        // Refusal adds no nodes: below a folder created in this call no path can exist yet. With
        // "src" stored as a file, "src/a.c" fails at "src".
        if (found != FByPath.end()) {
            // A folder may be entered again; anything else is a clash.
            if (last || !FNodes[static_cast<std::size_t>(found->second)].IsFolder)
                return false;
            parent = found->second;
            continue;
        }
        const int node = static_cast<int>(FNodes.size());
        FNodes.push_back({parts[i], !last, {}, last ? file : -1});
        FNodes[static_cast<std::size_t>(parent)].Children.push_back(node);
        FByPath.emplace(path, node);
        parent = node;
    }
    return true;
}

int TMountTree::Find(std::string_view path) const {
    const auto found = FByPath.find(std::string(path));
    return found == FByPath.end() ? -1 : found->second;
}

} // namespace vk
