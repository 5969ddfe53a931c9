/*
 * Builds a tree of folders and files from a flat list of stored names and keeps three-state ticks
 * on it, optionally narrowed by a name filter. Nodes live in one vector and refer to each other by
 * index, with parents always added before their children. The constructor gathers children in
 * separate lists and joins them at the end; sizes are summed upwards as files arrive. Ticking
 * changes the shown subtree and then corrects the folders above, while a new filter recounts all
 * shown folders from their children.
 */
#include "archive/restore_tree.h"

#include "support/daycount.h"
#include "support/size_text.h"
#include "support/stored_text.h"

#include <string_view>
#include <unordered_map>

namespace vk {

namespace {

// Builds the child lists apart (folders, files) so that a folder met late still goes before
// every file without shifting them, and finds folders by their path in one lookup.
struct TTreeBuilder {
    // Both lists are indexed by node number, so every added node, even a file, needs an entry in
    // each.
    std::vector<std::vector<int>> Folders;
    std::vector<std::vector<int>> Files;
    std::unordered_map<std::string, int> ByPath; // "src\forms\" -> node
};

} // namespace

TRestoreTree::TRestoreTree(const std::string& projectName, int pointIndex, const std::vector<TEffectiveFile>& files)
    : FPointIndex(pointIndex), FShownFiles(static_cast<int>(files.size())) {
    // Leaves room for one folder per eight files plus the root: 800 files reserve 901 nodes. More
    // folders only cost a reallocation.
    FNodes.reserve(files.size() + files.size() / 8 + 1);
    FKeys.reserve(FNodes.capacity());
    TFileNodeData root;
    root.Name = projectName;
    root.PointIndex = pointIndex;
    AddNode(std::move(root));

    TTreeBuilder builder;
    builder.Folders.emplace_back();
    builder.Files.emplace_back();
    // The node of a folder ("src\\forms\\"), made with the levels above it when missing.
    const auto folderNode = [&](const std::string& folder) {
        if (const auto found = builder.ByPath.find(folder); found != builder.ByPath.end())
            return found->second;
        int parent = kRoot;
        std::size_t from = 0;
        for (std::size_t at = folder.find(kStoredSeparator); at != std::string::npos;
             at = folder.find(kStoredSeparator, at + 1)) {
            // Each prefix is keyed with its separator: for "src\forms\" first "src\", then
            // "src\forms\". The 0 is a placeholder, replaced as soon as the node exists.
            auto [it, added] = builder.ByPath.try_emplace(folder.substr(0, at + 1), 0);
            if (added) {
                TFileNodeData data;
                data.Name = folder.substr(from, at - from);
                data.Parent = parent;
                // AddNode may move the node vector, so folders are passed on as numbers and not as
                // references.
                it->second = AddNode(std::move(data));
                builder.Folders[static_cast<std::size_t>(parent)].push_back(it->second);
                builder.Folders.emplace_back();
                builder.Files.emplace_back();
            }
            parent = it->second;
            from = at + 1;
        }
        // The given text ends with a separator, so the last level handled is the folder itself.
        return parent;
    };
    // Neighbours mostly share their folder: it is then not looked up again.
    std::string_view lastFolder;
    int lastNode = kRoot;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TEffectiveFile& file = files[i];
        const std::size_t cut = file.Name.rfind(kStoredSeparator);
        int parent = kRoot;
        if (cut != std::string::npos) {
            const std::string_view folder = std::string_view(file.Name).substr(0, cut + 1);
            // The remembered folder starts empty and a real one has at least its separator, so the
            // first file in a folder always triggers a lookup. The view points into the caller's
            // list, which does not change during the loop.
            if (folder != lastFolder) {
                lastNode = folderNode(std::string(folder));
                lastFolder = folder;
            }
            parent = lastNode;
        }
        TFileNodeData data;
        data.Name = cut == std::string::npos ? file.Name : file.Name.substr(cut + 1);
        data.Size = file.Size;
        data.FileDate = file.FileDate;
        data.PointIndex = file.PointIndex;
        data.EffectiveIndex = static_cast<int>(i);
        data.IsFile = true;
        data.Parent = parent;
        const int node = AddNode(std::move(data));
        // Folders made since the last file get empty keys here, which keeps the key at the same
        // index as its node.
        FKeys.resize(FNodes.size());
        FKeys.back() = TNamePattern::Key(file.Name);
        builder.Files[static_cast<std::size_t>(parent)].push_back(node);
        builder.Folders.emplace_back();
        builder.Files.emplace_back();
        AddSizeToFolders(node, file.Size);
    }

    // Once all nodes exist, folders are placed before files, each group in order of first
    // appearance. Rows are numbered from this joined list, so a folder with two subfolders gives
    // its first file row 2.
    for (std::size_t n = 0; n < FNodes.size(); ++n) {
        std::vector<int>& children = FNodes[n].Children;
        children = std::move(builder.Folders[n]);
        children.insert(children.end(), builder.Files[n].begin(), builder.Files[n].end());
        for (std::size_t row = 0; row < children.size(); ++row)
            FNodes[static_cast<std::size_t>(children[row])].Row = static_cast<int>(row);
    }
}

int TRestoreTree::AddNode(TFileNodeData data) {
    FNodes.push_back(std::move(data));
    return static_cast<int>(FNodes.size() - 1);
}

// Every folder above the file adds its size and, when the file is stored in the opened point,
// leads to it.
void TRestoreTree::AddSizeToFolders(int node, std::int64_t size) {
    const bool inPoint = FNodes[static_cast<std::size_t>(node)].PointIndex == FPointIndex;
    // The climb includes the root, whose negative parent ends it. A file of 10 bytes in
    // "src\forms\" adds 10 to forms, src and the root.
    for (int up = FNodes[static_cast<std::size_t>(node)].Parent; up >= 0;
         up = FNodes[static_cast<std::size_t>(up)].Parent) {
        TFileNodeData& folder = FNodes[static_cast<std::size_t>(up)];
        folder.Size += size;
        if (inPoint)
            folder.PointIndex = FPointIndex;
    }
}

// Derives a folder's state from its counts, which must be up to date. With three shown children,
// two ticked and none mixed give Mixed; three ticked give Checked. A node without shown children
// has nothing to derive from and keeps its own state.
TCheckState TRestoreTree::StateOf(int index) const {
    const TFileNodeData& node = Node(index);
    const int n = static_cast<int>(ShownChildren(index).size());
    if (n == 0)
        return node.Check;
    if (node.CheckedChildren == n)
        return TCheckState::Checked;
    if (node.CheckedChildren == 0 && node.MixedChildren == 0)
        return TCheckState::Unchecked;
    return TCheckState::Mixed;
}

// The filtered lists are filled only while a filter is set; without one they are empty and must
// not be indexed.
const std::vector<int>& TRestoreTree::ShownChildren(int node) const {
    return FFiltered ? FShownChildren[static_cast<std::size_t>(node)] : Node(node).Children;
}

int TRestoreTree::ShownRow(int node) const {
    return FFiltered ? FShownRow[static_cast<std::size_t>(node)] : Node(node).Row;
}

// Rebuilds everything shown from scratch, so filters do not add up. File ticks are left as they
// are: a ticked file that gets hidden is ticked again when it reappears, but does not count in the
// meantime.
void TRestoreTree::SetFilter(const TNamePattern& pattern) {
    FFiltered = !pattern.Empty();
    FShown.clear();
    FShownChildren.clear();
    FShownRow.clear();
    FShownFiles = 0;
    const std::size_t count = FNodes.size();
    if (FFiltered) {
        FShown.assign(count, 0);
        FShown[kRoot] = 1;
        for (std::size_t n = 0; n < count; ++n) {
            if (!FNodes[n].IsFile || !pattern.MatchesKey(FKeys[n]))
                continue;
            ++FShownFiles;
            // Shows the match and its folders, stopping at the first node already shown, because
            // everything above that one is shown too. Marking the root beforehand gives every
            // climb an end, and keeps the root visible when nothing matches.
            for (int at = static_cast<int>(n); at >= 0 && !FShown[static_cast<std::size_t>(at)]; at = Node(at).Parent)
                FShown[static_cast<std::size_t>(at)] = 1;
        }
        FShownChildren.resize(count);
        FShownRow.assign(count, 0);
        for (std::size_t n = 0; n < count; ++n) {
            if (!FShown[n])
                continue;
            for (const int child : FNodes[n].Children)
                if (FShown[static_cast<std::size_t>(child)]) {
                    // The row is the list's length before the push. If only the third and fifth
                    // child are shown, they get rows 0 and 1.
                    FShownRow[static_cast<std::size_t>(child)] = static_cast<int>(FShownChildren[n].size());
                    FShownChildren[n].push_back(child);
                }
        }
    } else {
        for (const TFileNodeData& node : FNodes)
            FShownFiles += node.IsFile ? 1 : 0;
    }
    // Must come last, as the counts depend on which children are shown now.
    RecountChecks();
}

// A parent's number is always below its children's, so one backward pass sees every child first.
void TRestoreTree::RecountChecks() {
    for (std::size_t n = FNodes.size(); n-- > 0;) {
        const int node = static_cast<int>(n);
        // Hidden folders keep outdated counts, which no shown folder reads; they are recounted
        // when a later filter shows them again.
        if (!IsShown(node) || FNodes[n].IsFile)
            continue;
        TFileNodeData& folder = FNodes[n];
        folder.CheckedChildren = 0;
        folder.MixedChildren = 0;
        for (const int child : ShownChildren(node)) {
            folder.CheckedChildren += Node(child).Check == TCheckState::Checked;
            folder.MixedChildren += Node(child).Check == TCheckState::Mixed;
        }
        // A root with nothing shown below it offers nothing ticked.
        folder.Check = ShownChildren(node).empty() && FFiltered ? TCheckState::Unchecked : StateOf(node);
    }
}

void TRestoreTree::SetCheck(int node, bool checked) {
    // The old state must be read before the subtree is overwritten, since the parent's counts are
    // corrected by the difference between old and new.
    const TCheckState before = Check(node);
    const TCheckState after = checked ? TCheckState::Checked : TCheckState::Unchecked;
    SetSubtree(node, after);
    if (before != after && Node(node).Parent >= 0)
        ChildChanged(Node(node).Parent, before, after);
}

void TRestoreTree::SetSubtree(int node, TCheckState state) {
    std::vector<int> stack{node};
    while (!stack.empty()) {
        const int index = stack.back();
        stack.pop_back();
        TFileNodeData& current = FNodes[static_cast<std::size_t>(index)];
        // Only shown children are followed, so ticking a folder under a filter leaves its hidden
        // files untouched.
        const std::vector<int>& children = ShownChildren(index);
        current.Check = state;
        // The count can be set before the children are reached, because each of them is on the
        // stack and will get the same state.
        current.CheckedChildren = state == TCheckState::Checked ? static_cast<int>(children.size()) : 0;
        current.MixedChildren = 0;
        stack.insert(stack.end(), children.begin(), children.end());
    }
}

// Keeps the counts of a folder in step with one child's change, and goes up while the
// folder's own state changes with it.
void TRestoreTree::ChildChanged(int parent, TCheckState before, TCheckState after) {
    while (parent >= 0 && before != after) {
        TFileNodeData& folder = FNodes[static_cast<std::size_t>(parent)];
        // The comparisons count as 0 or 1. When the first of two unticked files is ticked, the
        // folder goes from 0 to 1 ticked and becomes Mixed, so its parent gains one mixed child.
        // Ticking the second makes the folder Checked, and the parent then loses a mixed child and
        // gains a ticked one.
        folder.CheckedChildren += (after == TCheckState::Checked) - (before == TCheckState::Checked);
        folder.MixedChildren += (after == TCheckState::Mixed) - (before == TCheckState::Mixed);
        before = folder.Check;
        after = StateOf(parent);
        folder.Check = after;
        parent = folder.Parent;
    }
}

// Lists ticked files in the order the tree shows them. Files hidden by the filter are left out
// even when ticked, because only shown children are visited.
std::vector<int> TRestoreTree::CheckedFiles() const {
    std::vector<int> files;
    std::vector<int> stack{kRoot};
    while (!stack.empty()) {
        const TFileNodeData& node = FNodes[static_cast<std::size_t>(stack.back())];
        const int index = stack.back();
        stack.pop_back();
        // An unticked folder has nothing ticked among its shown descendants, so the whole branch
        // can be skipped.
        if (node.Check == TCheckState::Unchecked)
            continue;
        if (node.IsFile)
            files.push_back(index);
        const std::vector<int>& children = ShownChildren(index);
        // Pushed in reverse, so that the first child is taken from the stack first and its subtree
        // is finished before the next child.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return files;
}

std::string TRestoreTree::NodePath(int node) const {
    std::string path;
    // Builds the path from the end and leaves out the root, whose name is the project's: forms
    // below src gives "src\forms", and the root itself gives an empty text.
    for (int at = node; at > kRoot; at = Node(at).Parent)
        path = path.empty() ? Node(at).Name : Node(at).Name + "\\" + path;
    return path;
}

std::string TRestoreTree::ColumnText(int node, int column) const {
    const TFileNodeData& data = Node(node);
    // This looks at all children, not just the shown ones, so a filter does not change how a
    // folder's columns read; its size also stays that of all its files.
    const bool leaf = data.Children.empty();
    switch (column) {
    case 0:
        return data.Name;
    case 1:
        return leaf ? std::to_string(data.PointIndex) : "...";
    case 2:
        return leaf ? (data.IsFile ? FormatDayCount(data.FileDate) : std::string()) : "...";
    case 3:
        // A root without files never added a size: its text stays empty.
        return data.IsFile || !leaf ? FormatKb(data.Size) : std::string();
    default:
        return {};
    }
}

bool TRestoreTree::DrawnBold(int node) const {
    // The root carries the opened point from the start and is therefore always bold; other folders
    // take that number over from a file stored in it.
    return !Node(node).IsFile && Node(node).PointIndex == FPointIndex;
}

bool TRestoreTree::DrawnBlue(int node) const {
    return Node(node).IsFile && Node(node).PointIndex == FPointIndex;
}

} // namespace vk
