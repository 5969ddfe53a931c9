#pragma once

#include "archive/pbf.h"
#include "support/name_pattern.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

enum class TCheckState : std::uint8_t { Unchecked, Checked, Mixed };

// One node of the tree a restore point is shown as: the project (root), a folder or a file.
struct TFileNodeData {
    std::string Name;
    std::int64_t Size = 0; // a file's own size; the total of the files below for root and folders
    double FileDate = 0;   // files only
    int PointIndex = 0;    // files: the point storing the data; others: the opened point when it leads to one
    int EffectiveIndex = 0;
    bool IsFile = false;
    int Parent = -1;
    int Row = 0;               // position among the parent's children
    std::vector<int> Children; // folders first (in order of first mention), then files (in list order)
    TCheckState Check = TCheckState::Unchecked;
    int CheckedChildren = 0; // among the children shown
    int MixedChildren = 0;
};

// A restore point's files as a tree of folders split at '\', with three-state ticks that keep
// folders consistent with their children. Node 0 is the root. A filter may narrow what is shown
// to the matching files and their folders: ticks then apply to what is shown, a folder's state
// follows its children shown, and hidden files keep their ticks until they are shown again.
class TRestoreTree {
public:
    static constexpr int kRoot = 0;

    TRestoreTree(const std::string& projectName, int pointIndex, const std::vector<TEffectiveFile>& files);

    int NodeCount() const { return static_cast<int>(FNodes.size()); }
    const TFileNodeData& Node(int index) const { return FNodes.at(static_cast<std::size_t>(index)); }
    int PointIndex() const { return FPointIndex; }
    bool HasChildren(int node) const { return !Node(node).Children.empty(); }

    // Shows only the files whose relative name matches and the folders above them; the empty
    // pattern shows the whole tree.
    void SetFilter(const TNamePattern& pattern);
    bool Filtered() const { return FFiltered; }
    bool IsShown(int node) const { return !FFiltered || FShown[static_cast<std::size_t>(node)]; }
    // The children shown, in order; a node's row is its place among them.
    const std::vector<int>& ShownChildren(int node) const;
    int ShownRow(int node) const;
    int ShownFileCount() const { return FShownFiles; }

    // Ticks or clears a node and everything shown below it; the folders above follow.
    void SetCheck(int node, bool checked);
    TCheckState Check(int node) const { return Node(node).Check; }
    // The ticked file nodes shown, in tree order (the order a restore run visits them).
    std::vector<int> CheckedFiles() const;

    // The names from the node up to, not including, the root, joined with '\'.
    std::string NodePath(int node) const;

    // Column texts: 0 "File", 1 "rpid", 2 "Modify date/time", 3 "Size (kb)".
    std::string ColumnText(int node, int column) const;
    // Nodes that lead to files stored in the opened point are drawn bold; such files are blue.
    bool DrawnBold(int node) const;
    bool DrawnBlue(int node) const;

private:
    int FolderNode(const std::string& name, bool inPoint);
    int AddNode(TFileNodeData data);
    void AddSizeToFolders(int node, std::int64_t size);
    void SetSubtree(int node, TCheckState state);
    void ChildChanged(int parent, TCheckState before, TCheckState after);
    TCheckState StateOf(int node) const;
    // Folder states from the ticks of the files shown, bottom up.
    void RecountChecks();

    std::vector<TFileNodeData> FNodes;
    int FPointIndex = 0;
    bool FFiltered = false;
    int FShownFiles = 0;
    std::vector<char> FShown;                     // per node, while filtered
    std::vector<std::vector<int>> FShownChildren; // per node, while filtered
    std::vector<int> FShownRow;                   // per node, while filtered
    std::vector<std::string> FKeys;               // per file node: its folded relative name (TNamePattern::Key)
};

} // namespace vk
