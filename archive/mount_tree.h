#pragma once

#include "archive/pbf.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vk {

// One folder or file below a mounted restore point's folder.
struct TMountNode {
    std::string Name;
    bool IsFolder = false;
    std::vector<int> Children; // in order of first mention
    int File = -1;             // a file's index in the effective list
};

// A restore point's effective list as folders and files found by their path ("src/main.c").
// Names restore would refuse, and names that clash with one already placed (a second file of
// the same name, a file where a folder is, or the reverse), are left out and counted.
class TMountTree {
public:
    static constexpr int kRoot = 0;

    explicit TMountTree(std::vector<TEffectiveFile> files);

    // -1 when nothing is at the path; "" is the restore point's folder itself.
    int Find(std::string_view path) const;
    const TMountNode& Node(int index) const { return FNodes.at(static_cast<std::size_t>(index)); }
    const TEffectiveFile& File(const TMountNode& node) const { return FFiles.at(static_cast<std::size_t>(node.File)); }
    std::size_t LeftOut() const { return FLeftOut; }

private:
    bool Place(const std::vector<std::string>& parts, int file);

    std::vector<TEffectiveFile> FFiles;
    std::vector<TMountNode> FNodes;
    std::unordered_map<std::string, int> FByPath;
    std::size_t FLeftOut = 0;
};

} // namespace vk
