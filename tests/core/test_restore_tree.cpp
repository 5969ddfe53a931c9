/*
 * Builds restore trees from flat lists of files and checks their folders, column texts,
 * highlighting, check states and filtering. Most cases share a fixture with one seven-file tree
 * and look nodes up by backslash path, so expectations don't depend on node numbers. Ticks are set
 * through SetCheck and read back through Check and CheckedFiles. A filter set by SetFilter narrows
 * what those two report without discarding hidden ticks, so the order of tick and filter calls
 * matters within a test. Two further cases build their own trees for an empty list and for very
 * large sizes.
 */
#include "archive/restore_tree.h"
#include "support/daycount.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

// The default date is the same 45000.5 that ColumnTexts formats for its expected strings, so the
// two must change together. The point is narrowed to 16 bits.
TEffectiveFile File(const std::string& name, std::int32_t size, int point, double date = 45000.5) {
    TEffectiveFile f;
    f.Name = name;
    f.Size = size;
    f.PointIndex = static_cast<std::uint16_t>(point);
    f.FileDate = date;
    return f;
}

// Names of a node's children, in order.
std::vector<std::string> Children(const TRestoreTree& tree, int node) {
    std::vector<std::string> names;
    for (int child : tree.Node(node).Children)
        names.push_back(tree.Node(child).Name);
    return names;
}

// The name match is exact and case-sensitive, which keeps "src" and "Src" apart. A miss records a
// failure without ending the test and returns -1, so a caller must not index the tree with the
// result unchecked.
int Child(const TRestoreTree& tree, int node, const std::string& name) {
    for (int child : tree.Node(node).Children)
        if (tree.Node(child).Name == name)
            return child;
    ADD_FAILURE() << name << " not below " << tree.Node(node).Name;
    return -1;
}

// Opened point 2: the files of point 2 are new there, the others referenced.
class RestoreTree : public ::testing::Test {
protected:
    // Sizes below src add up to 1000 + 3000 + 10 = 4010 and the whole list to 6095. List positions
    // count too: src\d.pas is at index 4. Adding or moving an entry therefore changes expected
    // values in several tests.
    RestoreTree()
        : tree("Project", 2,
               {File("src\\a.pas", 1000, 2), File("doc\\b.txt", 2072, 0), File("top.txt", 1, 1),
                File("src\\sub\\c.pas", 3000, 1), File("src\\d.pas", 10, 0), File("lib\\x\\y.o", 5, 0),
                File("Src\\e.pas", 7, 0)}) {}

    // Descends one path part per round: "src\d.pas" looks up "src" below the root, then "d.pas"
    // below that node. A failed lookup ends the walk with -1. The root has no path here and is
    // reached through kRoot.
    int Node(const std::string& path) const {
        int node = TRestoreTree::kRoot;
        std::size_t from = 0;
        while (true) {
            const std::size_t at = path.find('\\', from);
            // For the last part at is npos, so the length is a huge number that substr cuts to the
            // end of the path.
            node = Child(tree, node, path.substr(from, at - from));
            if (at == std::string::npos || node < 0)
                return node;
            from = at + 1;
        }
    }

    // The test framework makes a new fixture object for each test, so ticks and filters do not
    // carry over from one test to the next.
    TRestoreTree tree;
};

TEST_F(RestoreTree, FoldersFirstInOrderOfMentionThenFilesInListOrder) {
    EXPECT_EQ(Children(tree, TRestoreTree::kRoot), (std::vector<std::string>{"src", "doc", "lib", "Src", "top.txt"}));
    // "sub" is met after a.pas and still goes before every file; case makes two folders.
    EXPECT_EQ(Children(tree, Node("src")), (std::vector<std::string>{"sub", "a.pas", "d.pas"}));
    EXPECT_EQ(Children(tree, Node("Src")), (std::vector<std::string>{"e.pas"}));
    // EffectiveIndex refers back to the list given to the constructor, not to the order in the
    // tree, where d.pas comes after sub and a.pas.
    EXPECT_EQ(tree.Node(Node("src\\d.pas")).EffectiveIndex, 4);
    EXPECT_EQ(tree.NodePath(Node("src\\sub\\c.pas")), "src\\sub\\c.pas");
    EXPECT_EQ(tree.NodePath(TRestoreTree::kRoot), "");
    // Starts at 1, leaving node 0 out of the parent lookup. Row has to be the node's index in its
    // parent's Children, or parent and child links disagree.
    for (int n = 1; n < tree.NodeCount(); ++n) {
        const TFileNodeData& node = tree.Node(n);
        EXPECT_EQ(tree.Node(node.Parent).Children[static_cast<std::size_t>(node.Row)], n);
    }
}

// Sizes are shown in units of 1024 bytes with two decimals: 2072 / 1024 = 2.023 gives "2.02", and
// a single byte rounds to "0.00". Folders that hold files show the sum of their contents, but dots
// for point and date.
TEST_F(RestoreTree, ColumnTexts) {
    struct Case {
        const char* node;
        const char *file, *rpid, *date, *size;
    };
    // Must outlive the cases, which keep only pointers into this string.
    const std::string date = FormatDayCount(45000.5);
    const Case cases[] = {
        {"", "Project", "...", "...", "5.95"}, // 6095 bytes
        {"src", "src", "...", "...", "3.92"},  // 4010 bytes
        {"doc", "doc", "...", "...", "2.02"},
        {"doc\\b.txt", "b.txt", "0", date.c_str(), "2.02"},
        {"top.txt", "top.txt", "1", date.c_str(), "0.00"},
        {"src\\a.pas", "a.pas", "2", date.c_str(), "0.98"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const int node = *c.node ? Node(c.node) : TRestoreTree::kRoot;
        EXPECT_EQ(tree.ColumnText(node, 0), c.file);
        EXPECT_EQ(tree.ColumnText(node, 1), c.rpid);
        EXPECT_EQ(tree.ColumnText(node, 2), c.date);
        EXPECT_EQ(tree.ColumnText(node, 3), c.size);
    }
    EXPECT_EQ(tree.Node(TRestoreTree::kRoot).Size, 6095);
    EXPECT_EQ(tree.Node(Node("src")).Size, 4010);
    EXPECT_EQ(tree.Node(Node("src\\sub")).Size, 3000);
}

// Bold marks a folder with a file of the opened point somewhere below it, blue marks such a file
// itself. Only src\a.pas belongs to point 2, so src and the root are bold, while src\sub, holding
// just a file of point 1, is not.
TEST_F(RestoreTree, BoldFoldersLeadToBlueFilesOfTheOpenedPoint) {
    EXPECT_TRUE(tree.DrawnBold(TRestoreTree::kRoot));
    EXPECT_TRUE(tree.DrawnBold(Node("src")));
    EXPECT_FALSE(tree.DrawnBold(Node("src\\sub")));
    EXPECT_FALSE(tree.DrawnBold(Node("doc")));
    EXPECT_TRUE(tree.DrawnBlue(Node("src\\a.pas")));
    EXPECT_FALSE(tree.DrawnBold(Node("src\\a.pas")));
    EXPECT_FALSE(tree.DrawnBlue(Node("src\\d.pas")));
    EXPECT_FALSE(tree.DrawnBlue(Node("src")));
}

TEST_F(RestoreTree, TicksPropagateDownAndUp) {
    const int root = TRestoreTree::kRoot;
    tree.SetCheck(Node("src"), true);
    EXPECT_EQ(tree.Check(Node("src\\a.pas")), TCheckState::Checked);
    EXPECT_EQ(tree.Check(Node("src\\sub\\c.pas")), TCheckState::Checked);
    // Mixed because doc, lib, Src and top.txt are still unticked.
    EXPECT_EQ(tree.Check(root), TCheckState::Mixed);

    tree.SetCheck(Node("src\\sub\\c.pas"), false);
    // c.pas is the only child of sub, so sub becomes Unchecked, not Mixed. src is left with one
    // unticked and two ticked children.
    EXPECT_EQ(tree.Check(Node("src\\sub")), TCheckState::Unchecked);
    EXPECT_EQ(tree.Check(Node("src")), TCheckState::Mixed);

    tree.SetCheck(root, true);
    for (int n = 0; n < tree.NodeCount(); ++n)
        EXPECT_EQ(tree.Check(n), TCheckState::Checked) << tree.NodePath(n);

    // A mixed folder deep down makes every folder above it mixed.
    tree.SetCheck(Node("lib\\x\\y.o"), false);
    // y.o is the only file below lib, so its state passes unchanged through lib\x up to lib.
    EXPECT_EQ(tree.Check(Node("lib")), TCheckState::Unchecked);
    tree.SetCheck(root, false);
    tree.SetCheck(Node("src\\sub\\c.pas"), true);
    EXPECT_EQ(tree.Check(Node("src\\sub")), TCheckState::Checked);
    EXPECT_EQ(tree.Check(Node("src")), TCheckState::Mixed);
    EXPECT_EQ(tree.Check(root), TCheckState::Mixed);
    tree.SetCheck(Node("src\\sub\\c.pas"), false);
    EXPECT_EQ(tree.Check(root), TCheckState::Unchecked);
}

// The result is a depth-first walk with folders before files, so top.txt comes last although it is
// third in the constructor's list. Ticked folders are walked through but not returned themselves.
TEST_F(RestoreTree, CheckedFilesInTreeOrder) {
    tree.SetCheck(TRestoreTree::kRoot, true);
    tree.SetCheck(Node("doc"), false);
    std::vector<std::string> paths;
    for (int n : tree.CheckedFiles())
        paths.push_back(tree.NodePath(n));
    EXPECT_EQ(paths, (std::vector<std::string>{"src\\sub\\c.pas", "src\\a.pas", "src\\d.pas", "lib\\x\\y.o",
                                               "Src\\e.pas", "top.txt"}));
}

// Every node shown, as "path" per line in tree order (the root as "").
std::vector<std::string> Shown(const TRestoreTree& tree) {
    std::vector<std::string> paths;
    std::vector<int> stack{TRestoreTree::kRoot};
    while (!stack.empty()) {
        const int node = stack.back();
        stack.pop_back();
        paths.push_back(tree.NodePath(node));
        const std::vector<int>& children = tree.ShownChildren(node);
        // ShownRow counts among shown siblings only. With filter "t" the root shows doc and
        // top.txt, so top.txt has shown row 1, while its Row among all children is 4.
        for (std::size_t row = 0; row < children.size(); ++row)
            EXPECT_EQ(tree.ShownRow(children[row]), static_cast<int>(row)) << tree.NodePath(children[row]);
        // Pushed in reverse so that the first child is popped first, which gives the order of a
        // recursive walk.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return paths;
}

// The cases fix the matching rules: letter case is ignored, a slash in the filter matches the
// backslash in paths, a star crosses folder borders, and text without wildcards may occur
// anywhere, also in a folder name. The root stays shown even without a match.
TEST_F(RestoreTree, FilterShowsMatchingFilesWithTheirFolders) {
    using Paths = std::vector<std::string>;
    const struct {
        const char* filter;
        Paths shown;
        int files;
    } cases[] = {
        {"c.pas", {"", "src", "src\\sub", "src\\sub\\c.pas"}, 1},
        {"*.pas", {"", "src", "src\\sub", "src\\sub\\c.pas", "src\\a.pas", "src\\d.pas", "Src", "Src\\e.pas"}, 4},
        {"src/*", {"", "src", "src\\sub", "src\\sub\\c.pas", "src\\a.pas", "src\\d.pas", "Src", "Src\\e.pas"}, 4},
        {"SUB", {"", "src", "src\\sub", "src\\sub\\c.pas"}, 1},
        {"t", {"", "doc", "doc\\b.txt", "top.txt"}, 2},
        {"?.o", {"", "lib", "lib\\x", "lib\\x\\y.o"}, 1},
        {"nothing", {""}, 0},
    };
    for (const auto& c : cases) {
        tree.SetFilter(TNamePattern(c.filter));
        EXPECT_TRUE(tree.Filtered());
        EXPECT_EQ(Shown(tree), c.shown) << c.filter;
        // Counts files without their folders: "*.pas" shows eight nodes but four files.
        EXPECT_EQ(tree.ShownFileCount(), c.files) << c.filter;
    }
    tree.SetFilter(TNamePattern(""));
    EXPECT_FALSE(tree.Filtered());
    EXPECT_EQ(Shown(tree).size(), static_cast<std::size_t>(tree.NodeCount()));
    EXPECT_EQ(tree.ShownFileCount(), 7);
}

TEST_F(RestoreTree, TicksApplyToWhatIsShownAndSurviveClearing) {
    const int root = TRestoreTree::kRoot;
    tree.SetCheck(Node("doc\\b.txt"), true);
    tree.SetFilter(TNamePattern("*.pas"));
    // Only the shown files count: doc is hidden, so nothing shown is ticked.
    EXPECT_EQ(tree.Check(root), TCheckState::Unchecked);
    EXPECT_TRUE(tree.CheckedFiles().empty());

    tree.SetCheck(Node("src"), true);
    EXPECT_EQ(tree.Check(Node("src")), TCheckState::Checked);
    EXPECT_EQ(tree.Check(root), TCheckState::Mixed); // Src\e.pas is shown and not ticked
    tree.SetCheck(Node("Src\\e.pas"), true);
    // The root counts as Checked although top.txt and lib's file are unticked, because the filter
    // hides them.
    EXPECT_EQ(tree.Check(root), TCheckState::Checked);
    tree.SetCheck(Node("src\\d.pas"), false);
    std::vector<std::string> paths;
    for (int n : tree.CheckedFiles())
        paths.push_back(tree.NodePath(n));
    // b.txt is ticked as well but hidden, so it is not handed out.
    EXPECT_EQ(paths, (std::vector<std::string>{"src\\sub\\c.pas", "src\\a.pas", "Src\\e.pas"}));

    // Ticking the root while filtered leaves the hidden files as they were.
    tree.SetCheck(root, true);
    // Replaces the old filter directly. b.txt was ticked before any filter, while top.txt was
    // hidden when the root was ticked, so the root is now Mixed.
    tree.SetFilter(TNamePattern("t"));
    EXPECT_EQ(tree.Check(Node("doc\\b.txt")), TCheckState::Checked);
    EXPECT_EQ(tree.Check(Node("top.txt")), TCheckState::Unchecked);
    EXPECT_EQ(tree.Check(root), TCheckState::Mixed);

    // Cleared: the whole tree with every tick given, states counted over all children again.
    tree.SetFilter(TNamePattern());
    for (const char* ticked : {"doc\\b.txt", "src\\a.pas", "src\\d.pas", "src\\sub\\c.pas", "Src\\e.pas"})
        EXPECT_EQ(tree.Check(Node(ticked)), TCheckState::Checked) << ticked;
    for (const char* clear : {"top.txt", "lib\\x\\y.o", "lib"})
        EXPECT_EQ(tree.Check(Node(clear)), TCheckState::Unchecked) << clear;
    EXPECT_EQ(tree.Check(Node("src")), TCheckState::Checked);
    EXPECT_EQ(tree.Check(root), TCheckState::Mixed);
    // The four .pas files and b.txt. d.pas is among them because ticking the filtered root ticked
    // it again.
    EXPECT_EQ(tree.CheckedFiles().size(), 5u);
}

// With no shown children the root reads Unchecked although seven files are ticked. Those ticks are
// kept and count again once the filter is gone.
TEST_F(RestoreTree, FilterWithoutMatchesOffersNothingTicked) {
    tree.SetCheck(TRestoreTree::kRoot, true);
    tree.SetFilter(TNamePattern("nothing"));
    EXPECT_EQ(tree.Check(TRestoreTree::kRoot), TCheckState::Unchecked);
    EXPECT_TRUE(tree.CheckedFiles().empty());
    tree.SetFilter(TNamePattern());
    EXPECT_EQ(tree.Check(TRestoreTree::kRoot), TCheckState::Checked);
    EXPECT_EQ(tree.CheckedFiles().size(), 7u);
}

TEST(RestoreTreeEmpty, PointWithoutFilesIsARootAlone) {
    TRestoreTree tree("Empty", 0, {});
    EXPECT_EQ(tree.NodeCount(), 1);
    EXPECT_FALSE(tree.HasChildren(TRestoreTree::kRoot));
    // Without files the root shows a point number and blank date and size, not the dots of a
    // filled folder.
    EXPECT_EQ(tree.ColumnText(TRestoreTree::kRoot, 1), "0");
    EXPECT_EQ(tree.ColumnText(TRestoreTree::kRoot, 2), "");
    EXPECT_EQ(tree.ColumnText(TRestoreTree::kRoot, 3), "");
    tree.SetCheck(TRestoreTree::kRoot, true);
    // With no children to derive a state from, the root keeps the tick it was given.
    EXPECT_EQ(tree.Check(TRestoreTree::kRoot), TCheckState::Checked);
    EXPECT_TRUE(tree.CheckedFiles().empty());
}

// Three files of 2147483647 bytes make 6442450941, more than even an unsigned 32-bit total can
// hold. The LL suffix makes the expected product 64-bit too, as a plain int product would
// overflow.
TEST(RestoreTreeTotals, ByteTotalsBeyond32Bits) {
    std::vector<TEffectiveFile> files;
    for (int i = 0; i < 3; ++i)
        files.push_back(File("big\\f" + std::to_string(i), INT32_MAX, 0));
    TRestoreTree tree("Big", 0, files);
    EXPECT_EQ(tree.Node(TRestoreTree::kRoot).Size, 3LL * INT32_MAX);
}

} // namespace
} // namespace vk
